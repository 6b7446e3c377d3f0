// A stand-in for the counter's vendor components, loaded by the back office
// as its USB drawer and SMS gateway plug-ins. Each call is appended as a line
// to the file that ZAN_TEST_PLUGIN_LOG names, so a test sees what ran and in
// which order. The gateway refuses the connection for the password
// "refused" and refuses a message whose first value is "bad number".
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char* format, const char* a = "", const char* b = "", const char* c = "", const char* d = "")
{
    const char* path = std::getenv("ZAN_TEST_PLUGIN_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, format, a, b, c, d);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void OpenUSB() { record("OpenUSB"); }
__attribute__((visibility("default"))) void DrawerOpen(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    record("DrawerOpen %s", text);
}
__attribute__((visibility("default"))) void CloseUSB() { record("CloseUSB"); }

__attribute__((visibility("default"))) void StartCon(const char* host, const char* port, const char* account,
                                                     const char* password, int* returnCode)
{
    record("StartCon %s %s %s %s", host, port, account, std::strcmp(password, "refused") == 0 ? "refused" : "***");
    *returnCode = std::strcmp(password, "refused") == 0 ? 1 : 0;
}
__attribute__((visibility("default"))) void SendMsg(const char* first, const char* second, int* returnCode,
                                                    char* reply, int replyCapacity)
{
    record("SendMsg %s %s", first, second);
    if (std::strcmp(first, "bad number") == 0) {
        *returnCode = 7;
        std::snprintf(reply, replyCapacity, "%s", "門號錯誤");
    } else {
        *returnCode = 0;
    }
}
__attribute__((visibility("default"))) void EndCon() { record("EndCon"); }
}

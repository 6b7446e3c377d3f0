// A session of the cycle's own for asking the server the size of a name in
// a folder (SIZE), before the uploads go: what each name held before its
// upload began, and whether a file whose last upload may have ended inside
// its final rename is there whole (UploadMarks). One login serves all the
// names (the client library logs in again by itself where the server
// dropped the connection); a server that cannot be reached is not asked
// again: every size is then unknown.
#pragma once

#include <FtpClient.h>

#include <QString>
#include <memory>

namespace update_service {

class ServerSizes {
public:
    explicit ServerSizes(platform::FtpClient::Options options);

    // The size of name in the remote folder ("" = the login folder): -1 when
    // the server has no such file (or tells no size); false when it could
    // not be asked.
    bool sizeOf(const QString& folder, const QString& name, qint64& size);

private:
    platform::FtpClient::Options options_;
    std::unique_ptr<platform::FtpClient> session_;
    bool unreachable_ = false;
};

}  // namespace update_service

// The cycle's own session for asking the server the size of a name in a
// folder (SIZE), beside the uploads' sessions: before each upload (what the
// name held before it began) and for a file whose last upload may have
// ended inside its final rename (UploadMarks). One login serves the cycle
// (the client library logs in again by itself where the server dropped the
// connection); a server that cannot be reached is not asked again this
// cycle: every size is then unknown.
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

// The size session: logged in on first use, the folder changed for each
// question (a remote folder is a rule's whole folder text, as the uploads
// send it).
#include "ServerSizes.h"

namespace update_service {

ServerSizes::ServerSizes(platform::FtpClient::Options options) : options_(std::move(options))
{
}

bool ServerSizes::sizeOf(const QString& folder, const QString& name, qint64& size)
{
    size = -1;
    if (unreachable_)
        return false;
    if (!session_) {
        session_ = std::make_unique<platform::FtpClient>(options_);
        unreachable_ = !session_->isOpen() || !session_->login();
        if (unreachable_)
            return false;
    }
    return session_->changeFolder(folder) && session_->sizeOf(name, size);
}

}  // namespace update_service

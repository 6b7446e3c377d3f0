// The upload folders' refusals, each said once while it stands.
#include "UploadRefusals.h"

#include <utility>

namespace update_service {

QString UploadRefusals::why(Kind kind)
{
    switch (kind) {
    case CannotTravel:
        return QStringLiteral("檔名含無法傳送的字元,不上傳");
    case UnknownBytes:
        return QStringLiteral("檔名不是系統編碼,無法讀取,不上傳");
    case NameTooLong:
        return QStringLiteral("檔名過長,不上傳");
    case NotRegular:
        return QStringLiteral("非一般檔案,不上傳");
    case MoreNames:
        return QStringLiteral("檔案有多個連結,不上傳");
    case BeingWritten:
    case kKinds:
        break;
    }
    return QStringLiteral("檔案寫入中,留待下次傳送");
}

void UploadRefusals::beginListing()
{
    now_.clear();
    new_ = {};
}

void UploadRefusals::refuse(Kind kind, const QString& source, const QByteArray& name, const QString& shown)
{
    // Said before, or already in this listing (two rules on one folder).
    const QByteArray key = QByteArray::number(int(kind)) + '\0' + source.toUtf8() + '\0' + name;
    const bool said = said_.contains(key) || now_.contains(key);
    now_.insert(key);
    if (!said)
        new_[kind].append(why(kind) + QStringLiteral(",檔名:") + shown);
}

std::array<QStringList, UploadRefusals::kKinds> UploadRefusals::takeNewLines()
{
    return std::exchange(new_, {});
}

void UploadRefusals::endListing()
{
    said_ = std::exchange(now_, {});
}

}  // namespace update_service

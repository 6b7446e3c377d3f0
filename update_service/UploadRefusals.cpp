// The upload folders' refusals, each said once while it stands.
#include "UploadRefusals.h"

#include <utility>

namespace update_service {

QString UploadRefusals::why(Kind kind)
{
    switch (kind) {
    case OwnFiles:
        return QStringLiteral("上傳目錄存有本服務的設定、金鑰、程式或記錄檔,略過上傳規則");
    case CannotTravel:
        return QStringLiteral("檔名含無法傳送的字元,不上傳");
    case ReadOtherwise:
        return QStringLiteral("檔名在伺服器上可能被讀成另一個名稱,不上傳");
    case CaseTwin:
        return QStringLiteral("檔名與另一個上傳到同一目錄的檔案只差大小寫,不上傳");
    case TemporaryName:
        return QStringLiteral("檔名是上傳暫存檔的名稱,不上傳");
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
    // BeingWritten ends here; kKinds shares the way out because it is the number of kinds, not a
    // refusal.
    return QStringLiteral("檔案寫入中,留待下次傳送");
}

void UploadRefusals::beginListing()
{
    // Opens the round that endListing closes; new lines not yet taken are dropped here.
    said_.beginRound();
    new_ = {};
    inListing_.clear();
}

void UploadRefusals::refuse(Kind kind, const QString& source, const QByteArray& name, const QString& shown)
{
    // Said before, or already in this listing (two rules on one folder).
    const QByteArray key = QByteArray::number(int(kind)) + '\0' + source.toUtf8() + '\0' + name;
    // The kind is part of the key, so the same file refused for another reason is another entry:
    // CaseTwin gives "3", the folder and the name, parted by zero bytes. As a set, it counts a
    // repeat once.
    inListing_.insert(key);
    if (said_.isNew(key))
        new_[kind].append(why(kind) + (kind == OwnFiles ? QStringLiteral(":") : QStringLiteral(",檔名:")) + shown);
}

std::array<QStringList, UploadRefusals::kKinds> UploadRefusals::takeNewLines()
{
    // Leaves empty lists behind, so a second call without new refusals returns no lines.
    return std::exchange(new_, {});
}

void UploadRefusals::endListing()
{
    // inListing_ stays filled, so refusedInListing still answers until the next beginListing.
    said_.endRound();
}

}  // namespace update_service

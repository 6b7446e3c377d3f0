// Byte arrays, hex, UTF-8 and checksums.
#include "basBase.h"

#include <AppError.h>

namespace basBase {

QString UTF8ToStr(const QByteArray& bytes, int count)
{
    if (bytes.isEmpty())
        throw platform::AppError(9, QStringLiteral("Subscript out of range"));
    return QString::fromUtf8(bytes.left(count));
}

}  // namespace basBase

/*
 * Turns Variant values into display text and wraps the library's colour and font lookups for the
 * dialogs.
 */
#include "DialogSupport.h"

#include "VbRuntime.h"

#include <AppError.h>
#include <ScreenFonts.h>
#include <VbColor.h>

namespace DialogSupport {

QString textOf(const QVariant& value)
{
    if (vb::IsNull(value))
        throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
    return vb::CStr(value);
}

QString textOr(const QVariant& value, const QString& whenMissing)
{
    // Only Empty takes the default; a Null still reaches textOf and throws error 94.
    return vb::IsEmpty(value) ? whenMissing : textOf(value);
}

QColor colour(qint64 value)
{
    return platform::VbColor::toColor(value);
}

QFont digitKeyFont()
{
    return platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 24, true);
}

QFont functionKeyFont()
{
    return platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 18, true);
}

}  // namespace DialogSupport

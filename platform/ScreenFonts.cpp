#include "ScreenFonts.h"

#include "Twips.h"

#include <cmath>

namespace platform::ScreenFonts {
namespace {

const QString kSansCjk = QStringLiteral("Noto Sans CJK TC");
const QString kSerifCjk = QStringLiteral("Noto Serif CJK TC");

bool isOneOf(const QString& name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names)
        if (name.compare(QString::fromUtf16(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QStringList familiesFor(const QString& faceName)
{
    const QString name = faceName.trimmed();
    if (isOneOf(name, {u"新細明體", u"細明體", u"PMingLiU", u"MingLiU"}))
        return {QStringLiteral("AR PL UMing TW"), kSerifCjk, kSansCjk};
    if (isOneOf(name, {u"標楷體", u"DFKai-SB"}))
        return {QStringLiteral("AR PL UKai TW"), kSerifCjk, kSansCjk};
    if (isOneOf(name, {u"Times New Roman"}))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), kSerifCjk};
    if (isOneOf(name, {u"Arial", u"Tahoma", u"MS Sans Serif", u"Microsoft Sans Serif"}))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), kSansCjk};
    if (name.isEmpty())
        return {kSansCjk};
    return {name, kSansCjk};
}

QFont font(const QString& faceName, double points, bool bold)
{
    QFont result;
    result.setFamilies(familiesFor(faceName));
    // Points are 20 twips; a pixel is 15.
    result.setPixelSize(std::max(1, int(std::lround(points * 20.0 / Twips::kPerPixel))));
    result.setBold(bold);
    return result;
}

}  // namespace platform::ScreenFonts

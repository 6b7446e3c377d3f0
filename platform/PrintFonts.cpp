// Face mapping and measures of printed text.
#include "PrintFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <cmath>

namespace platform::PrintFonts {
namespace {

// Turns the layouts' face names into fonts built on installed families, and measures and wraps
// text with them in twips. familiesFor picks the family list, font builds the QFont from it, and
// textWidth and wrap both measure with that font, so their widths agree. lineHeight and baseline
// depend on the point size alone and do not look at the installed face.
const QString kSansCjk = QStringLiteral("Noto Sans CJK TC");
const QString kSerifCjk = QStringLiteral("Noto Serif CJK TC");
const QString kMonoCjk = QStringLiteral("Noto Sans Mono CJK TC");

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
    if (isOneOf(name, {u"8 cpi", u"8 cpi (RED)", u"control"}))
        return {kMonoCjk, QStringLiteral("DejaVu Sans Mono")};
    if (isOneOf(name, {u"新細明體", u"細明體", u"PMingLiU", u"MingLiU"}))
        return {QStringLiteral("AR PL UMing TW"), kSerifCjk, kSansCjk};
    if (isOneOf(name, {u"標楷體", u"DFKai-SB"}))
        return {QStringLiteral("AR PL UKai TW"), kSerifCjk, kSansCjk};
    if (isOneOf(name, {u"Arial", u"MS Sans Serif", u"Microsoft Sans Serif"}))
        return {QStringLiteral("Liberation Sans"), kSansCjk};
    if (isOneOf(name, {u"Times New Roman"}))
        return {QStringLiteral("Liberation Serif"), kSerifCjk};
    if (name.isEmpty())
        return {kSansCjk};
    // An unlisted face is tried under its own name first, with the CJK sans face behind it for
    // glyphs it lacks.
    return {name, kSansCjk};
}

QFont font(const QString& faceName, double points, bool bold)
{
    QFont result;
    result.setFamilies(familiesFor(faceName));
    // One pixel stands for one twip: 8 points give 160, 10.5 give 210. The floor of 1 is there
    // because Qt refuses a pixel size of 0 or less.
    result.setPixelSize(std::max(1, int(std::lround(points * 20))));
    result.setBold(bold);
    result.setStyleStrategy(QFont::PreferOutline);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

double textWidth(const QString& text, const QString& faceName, double points, bool bold)
{
    if (text.isEmpty())
        return 0;
    return QFontMetricsF(font(faceName, points, bold)).horizontalAdvance(text);
}

double lineHeight(double points)
{
    // 8 points give 184 twips, 10.5 give 241.5, rounded to 242.
    return std::round(points * 23);
}

double baseline(double points)
{
    return points * 18;
}

QStringList wrap(const QString& text, const QString& faceName, double points, bool bold, double firstWidth,
                 double nextWidth)
{
    const QFontMetricsF metrics(font(faceName, points, bold));
    auto width = [&](const QString& piece) { return metrics.horizontalAdvance(piece); };
    // Empty text still yields one (empty) piece, so a caller gets at least one line. The half twip
    // absorbs rounding in the measured widths.
    if (text.isEmpty() || width(text) <= firstWidth + 0.5)
        return {text};
    QStringList pieces;
    QString rest = text;
    double room = firstWidth;
    while (!rest.isEmpty() && width(rest) > room + 0.5) {
        qsizetype fit = 0;
        while (fit < rest.size() && width(rest.left(fit + 1)) <= room + 0.5)
            ++fit;
        // Forcing one character guarantees progress. If the first room is narrower than the next,
        // nothing is forced: the first piece stays empty and the text starts on the next line.
        if (fit == 0 && room >= nextWidth)
            fit = 1;
        qsizetype cut = fit;
        // The cut would fall inside a Latin word, so it moves back behind the last blank: "abc
        // defg" with six characters fitting is cut at 4, into "abc " and "defg". Without such a
        // blank the word itself is split.
        if (fit < rest.size() && fit > 0 && rest[fit] != u' ' && rest[fit].unicode() < 0x2E80) {
            qsizetype blank = rest.lastIndexOf(u' ', fit - 1);
            if (blank > 0)
                cut = blank + 1;
        }
        pieces.append(rest.left(cut));
        rest = rest.mid(cut);
        room = nextWidth;
    }
    // Nothing is left when the last character had to be forced out; no empty piece follows it
    // then.
    if (!rest.isEmpty() || pieces.isEmpty())
        pieces.append(rest);
    return pieces;
}

}  // namespace platform::PrintFonts

/*
 * Measures a caption from the pixels a panel really draws and compares that with the lines
 * CaptionFit says it should show. Rows of the grabbed picture that hold ink are grouped into
 * bands, and thin bands are joined to the line above. Each band is then checked against the height
 * of a one-line caption, which the caller measures first with oneLineHeight on the same panel.
 */
#include "CaptionInk.h"

#include <CaptionFit.h>
#include <ElasticPanel.h>

#include <QApplication>
#include <QImage>
#include <algorithm>

namespace zantest {

namespace {

// Nearer the caption's colour than the panel's: ink (smoothed edges count
// from half way).
bool isInk(QColor pixel, QColor back, QColor fore)
{
    // Projects the pixel onto the line from panel colour to caption colour. With black on white,
    // grey 127 is ink and grey 128 is not. If both colours are equal, both sides are 0 and nothing
    // counts as ink.
    const double dr = fore.red() - back.red(), dg = fore.green() - back.green(), db = fore.blue() - back.blue();
    const double along = (pixel.red() - back.red()) * dr + (pixel.green() - back.green()) * dg +
                         (pixel.blue() - back.blue()) * db;
    return along > 0.5 * (dr * dr + dg * dg + db * db);
}

// The "…" of a shortened caption is U+2026, below the limit, so it doesn't make a line Chinese.
bool hasChinese(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

}  // namespace

QList<InkBand> captionBands(platform::ElasticPanel* panel)
{
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage picture = panel->grab().toImage();
    // Inside the frame: its bevel is drawn in other colours.
    const QRect inside = panel->contentsRect();
    QList<InkBand> bands;
    bool inBand = false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool ink = false;
        for (int x = inside.left(); x <= inside.right() && !ink; ++x)
            ink = isInk(picture.pixelColor(x, y), panel->BackColor(), panel->ForeColor());
        if (ink && !inBand)
            bands.append({y, y});
        // A band exists here: an inked row has either just opened one or continues the last. A
        // single blank row ends it.
        if (ink)
            bands.last().bottom = y;
        inBand = ink;
    }
    return bands;
}

int oneLineHeight(platform::ElasticPanel* panel, const QString& shortCaption)
{
    const QString caption = panel->Caption();
    panel->setCaption(shortCaption);
    const QList<InkBand> bands = captionBands(panel);
    panel->setCaption(caption);
    // Returns 0 unless the caption made exactly one band; readsAtItsSize reports that as a fault.
    return bands.size() == 1 ? bands.first().height() : 0;
}

// A line's parts that stand apart from it: a "_" below it.
QList<InkBand> withPartsJoined(const QList<InkBand>& bands, int oneLine)
{
    QList<InkBand> lines;
    for (const InkBand& band : bands) {
        // With oneLine 20, a band under 5 px joins the line above; a thin band at the very top has
        // none to join and stays.
        if (!lines.isEmpty() && band.height() < oneLine / 4)
            lines.last().bottom = band.bottom;
        else
            lines << band;
    }
    return lines;
}

::testing::AssertionResult readsAtItsSize(platform::ElasticPanel* panel, int oneLine, Shown shown)
{
    const QList<InkBand> bands = withPartsJoined(captionBands(panel), oneLine);
    const QStringList lines =
        platform::CaptionFit::shownLines(panel->font(), platform::CaptionFit::captionArea(panel), panel->Caption());
    QStringList faults;
    if (oneLine <= 0)
        faults << QStringLiteral("no one-line caption to measure against");
    // Blanks are dropped on both sides, so one lost at a line break isn't taken for missing text.
    const QString caption = QString(panel->Caption()).remove(u' ');
    if (shown == Shown::Whole && lines.join(QString()).remove(u' ') != caption)
        faults << QStringLiteral("not whole");
    if (shown == Shown::Shortened && !lines.last().endsWith(u'…'))
        faults << QStringLiteral("not shortened");
    if (bands.size() != lines.size())
        faults << QStringLiteral("%1 bands of ink for %2 lines at the panel's size").arg(bands.size()).arg(lines.size());
    // Stops at the shorter list, since a differing count is already noted as a fault.
    for (qsizetype i = 0; i < std::min(bands.size(), lines.size()); ++i) {
        // With oneLine 20, a Chinese line must be 17 to 30 px high, another 12 to 30.
        const int least = hasChinese(lines[i]) ? oneLine * 85 / 100 : oneLine * 6 / 10;
        if (bands[i].height() < least || bands[i].height() > oneLine * 3 / 2)
            faults << QStringLiteral("line %1 \"%2\" is %3 px high at %4").arg(i).arg(lines[i]).arg(bands[i].height())
                          .arg(bands[i].top);
        // A band ending at row 20 and the next starting at 23 leave two blank rows and pass;
        // starting at 22 fails.
        if (i > 0 && bands[i].top - bands[i - 1].bottom - 1 < 2)
            faults << QStringLiteral("line %1 \"%2\" touches the one above").arg(i).arg(lines[i]);
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    QStringList found;
    for (const InkBand& band : bands)
        found << QStringLiteral("%1-%2").arg(band.top).arg(band.bottom);
    return ::testing::AssertionFailure() << panel->objectName().toStdString() << " " << panel->width() << "x"
                                         << panel->height() << ", one line " << oneLine << " px: "
                                         << faults.join(QStringLiteral("; ")).toStdString() << " (bands "
                                         << found.join(u' ').toStdString() << "; lines \""
                                         << lines.join(QStringLiteral(" / ")).toStdString() << "\")";
}

}  // namespace zantest

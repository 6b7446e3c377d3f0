// The ink spacer of the receipt slips: the row after it takes the spacer's
// place and never prints over the row above, whatever the spacer's height.
#include <InkSpacer.h>
#include <PrintDocument.h>
#include <Printers.h>

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The height of one spacer line in the device font of the given size.
double spacerHeight(double points)
{
    platform::PrintDocument vsp;
    vsp.setDevice(QStringLiteral("K1"));
    vsp.setMarginTop(0);
    vsp.StartDoc();
    vsp.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp.setFontSize(points);
    vsp.Text(QStringLiteral(" \r\n"));
    const double height = vsp.CurrentY();
    vsp.KillDoc();
    return height;
}

TEST(InkSpacer, TheNextRowTakesTheSpacersPlaceButNeverRisesAboveIt)
{
    QTemporaryDir dir;
    platform::Printers::configure(QStringLiteral("K1"), dir.filePath(QStringLiteral("k1.txt")), QStringLiteral("record"));
    platform::Printers::setTestPrinters({QStringLiteral("K1")});
    const struct {
        double spacerSize;  // points of the device font
        double moveUp;      // the slip's offset after the spacer
    } cases[] = {{8, 100}, {8, 200}, {8, 250}, {8, 300}, {12, 250}, {12, 300}, {8, 5000}};
    for (const auto& c : cases) {
        platform::PrintDocument vsp;
        vsp.setDevice(QStringLiteral("K1"));
        vsp.setMarginTop(0);
        vsp.StartDoc();
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontSize(12);
        vsp.Paragraph(QStringLiteral("炒飯-大  1  招待"));
        const double rowBottom = vsp.CurrentY();
        vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        vsp.setFontSize(c.spacerSize);
        inkSpacerLine(vsp, QStringLiteral(" \r\n"), c.moveUp);
        EXPECT_DOUBLE_EQ(vsp.CurrentY(), std::max(rowBottom, rowBottom + spacerHeight(c.spacerSize) - c.moveUp))
            << c.spacerSize << " pt, up " << c.moveUp;
        vsp.KillDoc();
    }
    platform::Printers::clearTestPrinters();
}

}  // namespace

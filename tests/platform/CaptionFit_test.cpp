// Captions as a cook reads them from across the kitchen: a word is never
// broken in two (a time placeholder wider than its button is drawn a
// little smaller), and a message taller than its panel shows its beginning.
#include <CaptionButton.h>
#include <CaptionFit.h>
#include <ElasticPanel.h>
#include <ScreenFonts.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using platform::CaptionFit::captionArea;
using platform::CaptionFit::fits;
using platform::CaptionFit::fittingFont;
using platform::CaptionFit::lines;

TEST(CaptionFitTest, AWordWiderThanItsButtonIsDrawnSmallerNotBrokenInTwo)
{
    struct Case {
        QString caption;
        QStringList shown;
    } const cases[] = {
        {QStringLiteral("hh:mm:ss"), {QStringLiteral("hh:mm:ss")}},
        {QStringLiteral("HH:MM"), {QStringLiteral("HH:MM")}},
        {QStringLiteral("A1\r\n確定"), {QStringLiteral("A1"), QStringLiteral("確定")}},
    };
    platform::CaptionButton button;
    button.resize(57, 34);  // the empty panel's time button, 855 x 510 twips
    button.setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 13.5, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QRect area = captionArea(&button);
        const QFont drawn = fittingFont(button.font(), area, c.caption);
        EXPECT_TRUE(fits(drawn, area, c.caption));
        EXPECT_EQ(lines(drawn, area.width(), c.caption), c.shown);
        EXPECT_GE(QFontInfo(drawn).pixelSize(), QFontInfo(button.font()).pixelSize() / 2);
    }
}

// The red header of a store file that is not there: the reason comes
// first, and it is what shows, however long the path after it.
TEST(CaptionFitTest, AMessageTallerThanItsPanelShowsItsBeginning)
{
    platform::ElasticPanel header;
    header.resize(300, 30);
    header.setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 15.75, true));
    header.setBackColor(Qt::red);
    header.setForeColor(Qt::white);
    header.setCaption(QStringLiteral("找不到資料庫檔案:") + QStringLiteral("/srv/store/").repeated(12) +
                      QStringLiteral("STORE.db"));
    header.show();
    QApplication::processEvents();
    const QImage shown = header.grab().toImage();
    const QRect area = captionArea(&header);
    int firstInk = -1;
    for (int y = header.contentsRect().top(); y < shown.height() && firstInk < 0; ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shown.pixelColor(x, y).green() > 128) {  // white ink on red
                firstInk = y;
                break;
            }
    EXPECT_GT(firstInk, area.top()) << "the first line starts inside the panel, not above it";
    const QFont drawn = fittingFont(header.font(), area, header.Caption());
    EXPECT_LT(QFontInfo(drawn).pixelSize(), QFontInfo(header.font()).pixelSize()) << "drawn smaller to fit";
    EXPECT_TRUE(lines(drawn, area.width(), header.Caption()).first().startsWith(QStringLiteral("找不到資料庫檔案")));
}

}  // namespace

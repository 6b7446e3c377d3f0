// Captions as a cook reads them from across the kitchen: a word is never
// broken in two (a time placeholder wider than its button is drawn a
// little smaller), and a message taller than its panel shows its beginning.
#include <CaptionButton.h>
#include <CaptionFit.h>
#include <ElasticPanel.h>
#include <ScreenFonts.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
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

// Where a caption breaks: at a blank, after a mark that ends a clause
// (，、：；。, ":" and ";" outside a name), after an arrow or after a
// path's "/", where its line has one; never inside a phrase (連線錯誤,
// 資料庫檔案) or a name. Each width is that of the text that sets it, so
// the breaks are the rule's, not the font's.
TEST(CaptionFitTest, ALineBreaksAtABlankAMarkOrAPathsSeparatorNeverInsideAPhrase)
{
    struct Case {
        QString caption;
        QString widest;  // the line that sets the width
        QStringList shown;
    } const cases[] = {
        {QStringLiteral("連線錯誤:Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=/srv/store/STORE.db;"),
         QStringLiteral("Driver};Database=/srv/store/"),
         {QStringLiteral("連線錯誤:Provider=MSDASQL;"), QStringLiteral("Driver={SQLite3 ODBC"),
          QStringLiteral("Driver};Database=/srv/store/"), QStringLiteral("STORE.db;")}},
        {QStringLiteral("找不到資料庫檔案:/srv/store/STORE.db"), QStringLiteral("找不到資料庫檔案:"),
         {QStringLiteral("找不到資料庫檔案:"), QStringLiteral("/srv/store/"), QStringLiteral("STORE.db")}},
        {QStringLiteral("找不到系統設定檔:/srv/ZAN.INI, 沒有顯示器無法開啟設定畫面, 程式結束"),
         QStringLiteral("沒有顯示器無法開啟設定畫面,"),
         {QStringLiteral("找不到系統設定檔:"), QStringLiteral("/srv/ZAN.INI,"), QStringLiteral("沒有顯示器無法開啟設定畫面,"),
          QStringLiteral("程式結束")}},
        {QStringLiteral("無此菜號:999"), QStringLiteral("無此菜號:"), {QStringLiteral("無此菜號:"), QStringLiteral("999")}},
        {QStringLiteral("牛肉麵，加辣、少蔥；不要香菜。"), QStringLiteral("牛肉麵，加辣、"),
         {QStringLiteral("牛肉麵，加辣、"), QStringLiteral("少蔥；"), QStringLiteral("不要香菜。")}},
        {QStringLiteral("出菜..-->同區續出"), QStringLiteral("出菜..-->"),
         {QStringLiteral("出菜..-->"), QStringLiteral("同區續出")}},
        {QStringLiteral("出菜時間 16:20"), QStringLiteral("出菜時間"), {QStringLiteral("出菜時間"), QStringLiteral("16:20")}},
        {QStringLiteral("外帶12號-1\r\n確定要清除這張單嗎?"), QStringLiteral("確定要清除這張單嗎?"),
         {QStringLiteral("外帶12號-1"), QStringLiteral("確定要清除這張單嗎?")}},
    };
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const int width = QFontMetrics(font).horizontalAdvance(c.widest) + 2;
        EXPECT_EQ(lines(font, width, c.caption).join(u'|').toStdString(), c.shown.join(u'|').toStdString());
    }
}

// A phrase wider than its control is drawn smaller, whole on its line,
// rather than broken inside; only past half its size does it break.
TEST(CaptionFitTest, APhraseWiderThanItsControlIsDrawnSmallerNotBrokenInside)
{
    const QString caption = QStringLiteral("資料庫檔案已被覆蓋或更換");
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14, true);
    const int whole = QFontMetrics(font).horizontalAdvance(caption);
    const int height = QFontMetrics(font).height() * 3;
    const QFont drawn = fittingFont(font, QRect(0, 0, whole * 3 / 4, height), caption);
    EXPECT_LT(QFontInfo(drawn).pixelSize(), QFontInfo(font).pixelSize());
    EXPECT_EQ(lines(drawn, whole * 3 / 4, caption), QStringList{caption});
    const QFont tiny = fittingFont(font, QRect(0, 0, whole / 3, height), caption);
    EXPECT_TRUE(fits(tiny, QRect(0, 0, whole / 3, height), caption)) << "past half its size it breaks, every character shown";
}

// The red header of a store file put over the store: whatever the header's
// width, the command to run stands whole on one line, and the path breaks
// only after one of its "/", never inside a folder's or the file's name.
TEST(CaptionFitTest, ANameIsNeverBrokenAcrossLines)
{
    const QString command = QStringLiteral("restore-store.sh");
    const QString path = QStringLiteral("/srv/kitchen-store/demo/STORE.db");
    const QString caption = QStringLiteral("資料庫連線中斷:資料庫檔案已被覆蓋或更換, 請以 ") + command +
                            QStringLiteral(" 還原備份:") + path;
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14, true);
    // From the narrowest line that holds the command whole.
    for (int width = QFontMetrics(font).horizontalAdvance(command); width <= 700; width += 7) {
        SCOPED_TRACE(width);
        const QStringList shown = lines(font, width, caption);
        const std::string asShown = shown.join(QStringLiteral(" / ")).toStdString();
        qsizetype at = 0;
        for (const QString& line : shown.mid(0, shown.size() - 1)) {
            at = caption.indexOf(line, at);
            ASSERT_GE(at, 0) << "a line not of the caption: " << asShown;
            at += line.size();  // where this line broke
            const qsizetype inCommand = at - caption.indexOf(command), inPath = at - caption.indexOf(path);
            EXPECT_FALSE(inCommand > 0 && inCommand < command.size()) << asShown;
            if (inPath > 0 && inPath < path.size()) {
                EXPECT_EQ(caption.at(at - 1), u'/') << "a path broken inside a name: " << asShown;
            }
        }
        EXPECT_EQ(shown.join(QString()).remove(u' '), QString(caption).remove(u' ')) << "a character lost: " << asShown;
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

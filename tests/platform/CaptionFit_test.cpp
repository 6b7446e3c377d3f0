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

int inkHeightOfLines(const QFont& font, int width, const QString& text)
{
    return platform::CaptionFit::inkSize(font, width, text).height();
}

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
// (，、：；。, "," ":" and ";" outside a name), after an arrow or after a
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
        // The day-end's question: the aside in brackets goes on, the date stays.
        {QStringLiteral("營業日:2026/12/14確認要日結轉檔(工作資料清除)?"), QStringLiteral("營業日:2026/12/14確認要日結轉檔"),
         {QStringLiteral("營業日:2026/12/14確認要日結轉檔"), QStringLiteral("(工作資料清除)?")}},
        {QStringLiteral("找不到資料庫檔案:/srv/廚房/STORE.db"), QStringLiteral("找不到資料庫檔案:"),
         {QStringLiteral("找不到資料庫檔案:"), QStringLiteral("/srv/廚房/"), QStringLiteral("STORE.db")}},
        // A half-width comma between Chinese clauses, as the boxes write it.
        {QStringLiteral("您選的營業日與系統作業記錄中的日期不同,請問營業日是否為2026/12/16"),
         QStringLiteral("您選的營業日與系統作業記錄中的日期不同,"),
         {QStringLiteral("您選的營業日與系統作業記錄中的日期不同,"), QStringLiteral("請問營業日是否為2026/12/16")}},
    };
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const int width = QFontMetrics(font).horizontalAdvance(c.widest) + 2;
        EXPECT_EQ(lines(font, width, c.caption).join(u'|').toStdString(), c.shown.join(u'|').toStdString());
    }
}

// A date, a time, a number or a table wider than its line is drawn smaller,
// whole on one line, never broken after a "/" as a path is.
TEST(CaptionFitTest, ADateATimeANumberOrATableIsNeverBroken)
{
    struct Case {
        QString caption;
        QString name;   // what stands whole on one line
        QString width;  // the text that sets the line's width
    } const cases[] = {
        {QStringLiteral("營業日:2026/12/14"), QStringLiteral("2026/12/14"), QStringLiteral("2026/12")},
        {QStringLiteral("營業日:2026/12/14確認要日結轉檔"), QStringLiteral("2026/12/14"), QStringLiteral("2026/12/14確認")},
        {QStringLiteral("出菜時間:12:30:45"), QStringLiteral("12:30:45"), QStringLiteral("12:30")},
        {QStringLiteral("金額:1,234,567"), QStringLiteral("1,234,567"), QStringLiteral("1,234")},
        {QStringLiteral("併桌:A12/3"), QStringLiteral("A12/3"), QStringLiteral("A12")},
    };
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QRect area(0, 0, QFontMetrics(font).horizontalAdvance(c.width) + 2, QFontMetrics(font).height() * 4);
        const QFont drawn = fittingFont(font, area, c.caption);
        const QStringList shown = lines(drawn, area.width(), c.caption);
        EXPECT_TRUE(fits(drawn, area, c.caption));
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& line) { return line.contains(c.name); }))
            << shown.join(QStringLiteral(" / ")).toStdString();
    }
}

// A message taller than its area shows as many whole lines as the area
// holds, the last of them ending in "…" in the line's width; one that fits
// shows whole, without the mark.
TEST(CaptionFitTest, AMessageTallerThanItsAreaEndsInAnEllipsisOnItsLastWholeLine)
{
    const QFont font = platform::ScreenFonts::font(QStringLiteral("新細明體"), 12, true);
    const QString message = QStringLiteral("資料庫檔案已被覆蓋或更換, 旁邊的記錄檔(-wal)不屬於它:/srv/store/STORE.db; "
                                           "此檔若就是最新資料, 請結束所有程式後以 sqlite3 執行 "
                                           "PRAGMA wal_checkpoint(TRUNCATE); 若是放回的備份, 請以 restore-store.sh 還原");
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("資料庫檔案已被覆蓋或更換,")) + 2;
    const QStringList all = lines(font, width, message);
    ASSERT_GT(all.size(), 3);
    const QRect threeLines(0, 0, width, inkHeightOfLines(font, width, all.mid(0, 3).join(u'\n')));
    const QStringList shown = platform::CaptionFit::shownLines(font, threeLines, message);
    ASSERT_EQ(shown.size(), 3) << shown.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(shown.mid(0, 2), all.mid(0, 2));
    EXPECT_TRUE(shown[2].endsWith(u'…')) << shown[2].toStdString();
    EXPECT_TRUE(all[2].startsWith(shown[2].chopped(1).trimmed())) << shown[2].toStdString();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown[2]), width);

    const QRect room(0, 0, width, inkHeightOfLines(font, width, message));
    EXPECT_EQ(platform::CaptionFit::shownLines(font, room, message), all);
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

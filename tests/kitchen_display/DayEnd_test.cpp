// The day-end "日結轉" on both engines: the password and the prompts, the
// business date's stamp (later pre-orders stay open), the export file byte
// for byte, the clean-up of old closed rows, the application log, and the
// upload to a real FTP server.
#include "OrderScreenFixture.h"

#include <AdoRecordset.h>
#include <CaptionFit.h>
#include <Clock.h>
#include <ConfirmBox.h>
#include <ConnectionText.h>
#include <Cp950.h>
#include <DayEnd.h>
#include <DayEndClosings.h>
#include <DayEndFile.h>
#include <DayEndUpload.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <FtpServer.h>
#include <OrderScreenActions.h>
#include <Paths.h>
#include <SmallDisk.h>
#include <TcpRelay.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basFTP.h>
#include <bmMain.h>
#include <frmFgDate.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::answerConfirmBox;
using testsupport::press;
using zantest::ItemRow;
using zantest::OrderScreenTest;

namespace {

const QString kFile = QStringLiteral("ZANLOG240305_A01.txt");

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

QByteArray fileOf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

const QString kHeading = QStringLiteral("桌號,點單代號,項 次,品  名,點單時間,備餐OK時間,出餐劃單時間,POS機號");

class DayEndTest : public OrderScreenTest {
protected:
    void SetUp() override
    {
        OrderScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZAN::bmMain::DayEndPWD = QStringLiteral("8899");
        writeIni({QStringLiteral("StoreNo=A01")});
    }
    void TearDown() override
    {
        ZAN::DayEndUpload::WaitForTransfers();
        basFTP::gConnection = basFTP::Connection();
        ZAN::bmMain::DayEndPWD.clear();
        OrderScreenTest::TearDown();
    }

    // The password typed on the keyboard; what the keyboard showed.
    std::function<void(QWidget*)> typePassword(const QString& password)
    {
        return [this, password](QWidget* window) {
            keyboardCaption = window->windowTitle();
            typedText = testsupport::control<QLineEdit>(window, QStringLiteral("txtDisp"));
            testsupport::typeText(window, password);
            shownWhileTyping = typedText->displayText();
            testsupport::saveScreenshot(window, QStringLiteral("ZAN_dayend_password"));
            press(window, QStringLiteral("cmdEnter"));
        };
    }
    // Touches the day on the calendar.
    static std::function<void(QWidget*)> pickDay(int day)
    {
        return [day](QWidget*) {
            platform::FlexGrid* cal = frmFgDate::instance().fgCal;
            for (int row = 1; row < cal->Rows(); ++row)
                for (int col = 0; col < cal->Cols(); ++col)
                    if (cal->TextMatrix(row, col) == QString::number(day)) {
                        testsupport::touchCell(cal, row, col);
                        return;
                    }
            ADD_FAILURE() << "no day " << day << " on the calendar";
        };
    }

    // The day-end with the password and "確定".
    void dayEnd()
    {
        windowActions.push_back(typePassword(QStringLiteral("8899")));
        windowActions.push_back(answerConfirmBox(asked));
        actions.cmdDayEnd_Click();
    }
    // A day-end that fails: the password, "確定", and the screen's box that
    // says why (its text into failures); no other box.
    void failingDayEnd()
    {
        windowActions.push_back(typePassword(QStringLiteral("8899")));
        windowActions.push_back(answerConfirmBox(asked));
        windowActions.push_back(answerConfirmBox(failures));
        actions.cmdDayEnd_Click();
        EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
    }
    // No order, no application log, no activity or error log.
    void startAfresh()
    {
        for (const char* table : {"ORDERI", "ORDERH", "xxAPLOG"})
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        QFile::remove(path(QStringLiteral("ZAN.ERR")));
    }

    ZAN::OrderScreenActions actions{screen};
    QStringList asked, failures;
    QString keyboardCaption, shownWhileTyping;
    QLineEdit* typedText = nullptr;
};

TEST_P(DayEndTest, TheDayEndClosesTheDayWritesItsFileAndClearsOldRows)
{
    // A realistic day: prepared and never served, served without being
    // prepared, served with an empty mark, untouched, a comma in a name, a
    // check number without the terminal prefix, yesterday's leftover, a row
    // closed by an earlier day-end of the same date, and tomorrow's pre-order.
    addHead(QStringLiteral("內用3號-37"), QStringLiteral("內用3號"), 37);
    addHead(QStringLiteral("外帶2號-40"), QStringLiteral("外帶2號"), 40, QDate(2024, 3, 6));
    addItem({.key = QStringLiteral("內用3號-37"), .served = QDate(2001, 1, 1), .ksMark = QStringLiteral("12:10:00"),
             .fileDate = at(5, 11, 58, 1)});
    addItem({.key = QStringLiteral("內用3號-37"), .time = QStringLiteral("12:05:00"), .item = QStringLiteral("炒飯"),
             .served = at(5, 12, 20, 30), .ksMark = QStringLiteral("12:20:30"), .listNo = 2,
             .fileDate = at(5, 12, 4, 50)});
    addItem({.key = QStringLiteral("內用5號-38"), .item = QStringLiteral("紅茶"), .served = at(5, 12, 25),
             .listNo = 10, .fileDate = at(5, 12, 6)});
    addItem({.key = QStringLiteral("內用6號-39"), .time = QStringLiteral("13:00:00"),
             .item = QStringLiteral("雞排,加辣"), .listNo = 3, .checkNo = QStringLiteral("POS2"),
             .fileDate = at(5, 12, 59)});
    addItem({.key = QStringLiteral("內用7號-30"), .time = QStringLiteral("21:00:00"), .orderDate = QDate(2024, 3, 4),
             .checkNo = QString(), .fileDate = at(4, 20, 59)});
    addItem({.key = QStringLiteral("內用1號-20"), .time = QStringLiteral("10:00:00"), .served = at(5, 10, 30),
             .ksMark = QStringLiteral("10:29:00"), .fileDate = at(5, 9, 59), .opDate = QDate(2024, 3, 5)});
    const long tomorrow = addItem({.key = QStringLiteral("外帶2號-40"), .time = QStringLiteral("11:00:00"),
                                   .orderDate = QDate(2024, 3, 6), .fileDate = at(5, 13, 0)});
    const long closedYesterday = addItem({.key = QStringLiteral("內用8號-8"), .fileDate = at(4, 12, 0),
                                          .opDate = QDate(2024, 3, 4)});
    const long closedBefore = addItem({.key = QStringLiteral("內用9號-9"), .orderDate = QDate(2024, 3, 3),
                                       .fileDate = at(3, 12, 0), .opDate = QDate(2024, 3, 3)});
    addHead(QStringLiteral("內用9號-9"), QStringLiteral("內用9號"), 9, QDate(2024, 3, 3), QDate(2024, 3, 3));

    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back([this](QWidget* window) {
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_dayend_confirm"));
        answerConfirmBox(asked)(window);
    });
    actions.cmdDayEnd_Click();

    EXPECT_EQ(keyboardCaption, QStringLiteral("請輸入作業密碼"));
    EXPECT_EQ(shownWhileTyping, QStringLiteral("****")) << "the password is typed into a masked entry";
    EXPECT_EQ(asked, QStringList{QStringLiteral("營業日:2024/03/05確認要日結轉檔(工作資料清除)?")});
    EXPECT_EQ(readBytes(kFile),
              fileOf({kHeading,
                      QStringLiteral("內用7號,內用7號-30,1,牛肉麵,2024/03/04 21:00:00,2024/03/04 ,,"),
                      QStringLiteral("內用1號,內用1號-20,1,牛肉麵,2024/03/05 10:00:00,2024/03/05 10:29:00,2024/03/05 10:30:00,01"),
                      QStringLiteral("內用3號,內用3號-37,1,牛肉麵,2024/03/05 12:00:00,2001/01/01 12:10:00,2001/01/01 00:00:00,01"),
                      QStringLiteral("內用3號,內用3號-37,2,炒飯,2024/03/05 12:05:00,2024/03/05 12:20:30,2024/03/05 12:20:30,01"),
                      QStringLiteral("內用5號,內用5號-38,10,紅茶,2024/03/05 12:00:00,2024/03/05 12:25:00,2024/03/05 12:25:00,01"),
                      QStringLiteral("內用6號,內用6號-39,3,雞排,加辣,2024/03/05 13:00:00,2024/03/05 ,,POS2")}));
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 1);
    EXPECT_FALSE(vb::IsDate(item(tomorrow).opDate)) << "tomorrow's pre-order stays open for its own day";
    // What it closed, kept for a restore of an older backup: the day's rows
    // and yesterday's leftover, not the row an earlier day-end closed, nor
    // tomorrow's pre-order.
    const QList<DayEndClosings::Closing> closed = DayEndClosings::read(path(QStringLiteral("LOG"))).closings;
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].businessDate, QDate(2024, 3, 5));
    EXPECT_EQ(closed[0].items.count(), 5);
    EXPECT_FALSE(closed[0].items.contains(tomorrow));
    EXPECT_EQ(closed[0].heads.count(), 1);
    EXPECT_FALSE(vb::IsDate(headOPDate(QStringLiteral("外帶2號-40"))));
    EXPECT_EQ(vb::CDate(headOPDate(QStringLiteral("內用3號-37"))).date(), QDate(2024, 3, 5));
    EXPECT_TRUE(item(closedYesterday).exists) << "one day is kept by default";
    EXPECT_FALSE(item(closedBefore).exists);
    EXPECT_EQ(count(QStringLiteral("OrderPID = '內用9號-9'"), QStringLiteral("ORDERH")), 0);
    EXPECT_EQ(appLog(), (QStringList{QStringLiteral("日結轉|營業日:2024/03/05|ZAN"),
                                     QStringLiteral("ClearOrderDOM|清檔作業完成, 清除資料日期:2024/03/04(之前)|ZAN")}));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("沒有設定FTP主機, 不執行FTP傳檔.")));
    EXPECT_EQ(screen.events.first(), QStringLiteral("hold"));
    EXPECT_EQ(screen.events.last(), QStringLiteral("release on"));
    EXPECT_TRUE(screen.events.contains(QStringLiteral("refill")));
}

TEST_P(DayEndTest, ASecondDayEndOfTheSameDateKeepsTheEarlierFileBesideTheNewOne)
{
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            addItem({.key = QStringLiteral("內用2號-2"), .item = QStringLiteral("炒飯"), .fileDate = at(5, 13, 0)});
        windowActions.push_back(typePassword(QStringLiteral("8899")));
        windowActions.push_back(answerConfirmBox(asked));
        actions.cmdDayEnd_Click();
    }
    const QString first = QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 ,,01");
    EXPECT_EQ(readBytes(kFile + QStringLiteral(".bak")), fileOf({kHeading, first}));
    EXPECT_EQ(readBytes(kFile),
              fileOf({kHeading, first, QStringLiteral("內用2號,內用2號-2,1,炒飯,2024/03/05 12:00:00,2024/03/05 ,,01")}));
}

// Dates in forms no writer of the system uses (Qt's own "T" form, slashes,
// no date at all), as an older program or a hand edit may leave them in an
// embedded store, come out as the plain forms do: the whole day is then
// read with its dates as dates. PostgreSQL keeps them as the timestamps they
// name, so both engines write the same lines.
TEST_P(DayEndTest, DatesInOtherFormsAreWrittenAsTheirPlainFormsAre)
{
    addItem({.key = QStringLiteral("內用1號-1"), .served = at(5, 12, 30), .ksMark = QStringLiteral("12:29:00"),
             .fileDate = at(5, 12, 0)});
    addItem({.key = QStringLiteral("內用2號-2"), .orderDate = QStringLiteral("2024-03-04T21:00:00"),
             .served = QStringLiteral("2024-03-05T12:20:30"), .fileDate = at(5, 12, 1)});
    addItem({.key = QStringLiteral("內用3號-3"), .orderDate = QStringLiteral("2024/03/05"),
             .served = QStringLiteral("2024/03/05 12:40:00"), .ksMark = QStringLiteral("12:39:00"),
             .fileDate = at(5, 12, 2), .opDate = QDate(2024, 3, 5)});
    addItem({.key = QStringLiteral("內用4號-4"), .orderDate = QVariant(), .fileDate = at(5, 12, 3),
             .opDate = QDate(2024, 3, 5)});
    dayEnd();

    EXPECT_EQ(readBytes(kFile),
              fileOf({kHeading,
                      QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 12:29:00,2024/03/05 12:30:00,01"),
                      QStringLiteral("內用2號,內用2號-2,1,牛肉麵,2024/03/04 12:00:00,2024/03/05 12:20:30,2024/03/05 12:20:30,01"),
                      QStringLiteral("內用3號,內用3號-3,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 12:39:00,2024/03/05 12:40:00,01"),
                      QStringLiteral("內用4號,內用4號-4,1,牛肉麵, 12:00:00, ,,01")}));
}

// The lines are written into one buffer sized for lines of a usual length;
// a name far longer makes it grow without losing what it holds.
TEST_P(DayEndTest, AnItemNameLongerThanTheWholeDayIsWrittenWhole)
{
    const QString name = QStringLiteral("特製牛肉麵").repeated(200);
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    addItem({.key = QStringLiteral("內用2號-2"), .item = name, .fileDate = at(5, 12, 1)});
    addItem({.key = QStringLiteral("內用3號-3"), .item = QStringLiteral("炒飯"), .fileDate = at(5, 12, 2)});
    dayEnd();

    EXPECT_EQ(readBytes(kFile),
              fileOf({kHeading, QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 ,,01"),
                      QStringLiteral("內用2號,內用2號-2,1,") + name + QStringLiteral(",2024/03/05 12:00:00,2024/03/05 ,,01"),
                      QStringLiteral("內用3號,內用3號-3,1,炒飯,2024/03/05 12:00:00,2024/03/05 ,,01")}));
}

TEST_P(DayEndTest, BeforeHalfPastElevenTheCookPicksTheDayAndIsAskedWhenItDiffersFromTheOpenRows)
{
    platform::Clock::setFixed(at(5, 10, 15));
    const long open = addItem({.key = QStringLiteral("內用1號-1"), .orderDate = QDate(2024, 3, 4)});

    // Picking today while yesterday's rows are open: the question; "取消".
    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back([](QWidget* window) {
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_dayend_calendar"));
        pickDay(5)(window);
    });
    int questionPixels = 0, buttonPixels = 0;
    QStringList questionLines;
    windowActions.push_back([&](QWidget* window) {
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_dayend_other_date"));
        // The question as the box draws it, beside the text of its buttons.
        if (auto* box = dynamic_cast<ConfirmBox*>(window)) {
            const QRect area = platform::CaptionFit::captionArea(box->elaMsg);
            const QFont drawn = platform::CaptionFit::fittingFont(box->elaMsg->font(), area, box->elaMsg->Caption());
            questionPixels = QFontInfo(drawn).pixelSize();
            questionLines = platform::CaptionFit::shownLines(drawn, area, box->elaMsg->Caption());
            buttonPixels = QFontInfo(box->cmdOK->font()).pixelSize();
        }
        answerConfirmBox(asked, false)(window);
    });
    actions.cmdDayEnd_Click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("您選的營業日與系統作業記錄中的日期不同,請問營業日是否為2024/03/05")});
    // It reads at the size of the box's other texts, on two lines, the
    // date whole: not shrunk onto one line.
    EXPECT_GE(questionPixels, buttonPixels) << questionLines.join(u'|').toStdString();
    EXPECT_EQ(questionLines, (QStringList{QStringLiteral("您選的營業日與系統作業記錄中的日期不同,"),
                                          QStringLiteral("請問營業日是否為2024/03/05")}));
    EXPECT_FALSE(vb::IsDate(item(open).opDate));
    EXPECT_TRUE(appLog().isEmpty());

    // Leaving the calendar ends the day-end too.
    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    actions.cmdDayEnd_Click();

    // Picking yesterday, the open rows' day: no question but the last one.
    asked.clear();
    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back(pickDay(4));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdDayEnd_Click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("營業日:2024/03/04確認要日結轉檔(工作資料清除)?")});
    EXPECT_EQ(vb::CDate(item(open).opDate).date(), QDate(2024, 3, 4));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ZANLOG240304_A01.txt"))));

    // No open row left: asked whether to go on; the file holds the heading
    // and the rows closed earlier with that date.
    asked.clear();
    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back(pickDay(4));
    windowActions.push_back(answerConfirmBox(asked));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdDayEnd_Click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("有沒任何新點單資料,要繼續作日結轉傳檔作業嗎?"),
                                  QStringLiteral("營業日:2024/03/04確認要日結轉檔(工作資料清除)?")}));
    EXPECT_EQ(readBytes(QStringLiteral("ZANLOG240304_A01.txt")),
              fileOf({kHeading, QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/04 12:00:00,2024/03/04 ,,01")}));
    EXPECT_EQ(screen.events.count(QStringLiteral("hold")), 4);
    EXPECT_EQ(screen.events.count(QStringLiteral("release on")), 4);
}

TEST_P(DayEndTest, AWrongPasswordChangesNothingAndIsNeverShownOrLogged)
{
    const long open = addItem({.key = QStringLiteral("內用1號-1")});
    windowActions.push_back(typePassword(QStringLiteral("7x3q")));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdDayEnd_Click();
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    actions.cmdDayEnd_Click();

    EXPECT_EQ(asked, QStringList{QStringLiteral("密碼錯誤")});
    EXPECT_FALSE(vb::IsDate(item(open).opDate));
    EXPECT_FALSE(QFile::exists(path(kFile)));
    EXPECT_TRUE(appLog().isEmpty());
    for (const char* log : {"ZAN.LOG", "ZAN.ERR"})
        EXPECT_FALSE(readText(QString::fromLatin1(log)).contains(QStringLiteral("7x3q")));
    EXPECT_TRUE(screen.pollOn);
}

TEST_P(DayEndTest, AFileThatCannotBeWrittenLeavesTheDayOpenAndSaysWhy)
{
    const long open = addItem({.key = QStringLiteral("內用1號-1")});
    addHead(QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), 1);
    // A folder where the file's temporary name should go.
    ASSERT_TRUE(QDir(folder.path()).mkdir(kFile + QStringLiteral(".tmp")));
    failingDayEnd();

    EXPECT_FALSE(vb::IsDate(item(open).opDate));
    EXPECT_FALSE(vb::IsDate(headOPDate(QStringLiteral("內用1號-1"))));
    EXPECT_FALSE(QFile::exists(path(kFile)));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("無法寫入日結檔:") + kFile));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fmKC03_cmdDayEnd_Click")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結轉失敗:無法寫入日結檔:") + kFile));
    EXPECT_EQ(appLog().size(), 1) << "no clean-up after a failed file";
    EXPECT_TRUE(screen.pollOn);
}

struct DiskFault {
    const char* name;
    const char* reason;  // as the box and the logs name it
};

// The program folder on a small disk of its own that is full or read-only
// at a day-end, first with no file of the day yet, then with one; the store
// and the logs stay elsewhere.
TEST_P(DayEndTest, AFullOrReadOnlyFolderLeavesTheDayOpenAndTheEarlierFileAsItWas)
{
    const QString first = QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 ,,01");
    const QString second = QStringLiteral("內用2號,內用2號-2,1,炒飯,2024/03/05 12:00:00,2024/03/05 ,,01");
    for (const DiskFault fault : {DiskFault{"full", "磁碟空間已滿"}, DiskFault{"read-only", "資料夾為唯讀"}}) {
        SCOPED_TRACE(fault.name);
        const bool full = std::string(fault.name) == "full";
        const QString reason = QString::fromUtf8(fault.reason);
        startAfresh();
        testsupport::SmallDisk disk(256 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        platform::Paths::setProgramFolder(disk.path());
        const auto onDisk = [&disk](const QString& name) {
            QFile file(QDir(disk.path()).filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto namesOnDisk = [&disk] {
            return QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        };

        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round == 1 ? "no file of the day yet" : "an earlier file of the day");
            const QString key = QStringLiteral("內用%1號-%1").arg(round);
            addHead(key, key.section(u'-', 0, 0), round);
            addItem({.key = key, .item = round == 1 ? QStringLiteral("牛肉麵") : QStringLiteral("炒飯"),
                     .fileDate = at(5, 11 + round, 0)});
            const long closedLongAgo = addItem({.key = QStringLiteral("內用9號-9"), .opDate = QDate(2024, 3, 1)});
            const QStringList namesBefore = namesOnDisk();
            const QByteArray earlier = onDisk(kFile);
            ASSERT_TRUE(full ? disk.fill() : disk.setReadOnly(true));
            failures.clear();
            failingDayEnd();

            EXPECT_EQ(namesOnDisk(), full ? namesBefore + QStringList{QStringLiteral("fill")} : namesBefore)
                << "no new file, no temporary file, no backup";
            EXPECT_EQ(onDisk(kFile), earlier);
            EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 1) << "the new order's item stays open";
            EXPECT_EQ(count(QStringLiteral("OPDate IS NULL"), QStringLiteral("ORDERH")), 1);
            EXPECT_TRUE(item(closedLongAgo).exists) << "no clean-up after a failed day-end";
            ASSERT_EQ(failures.size(), 1);
            EXPECT_TRUE(failures.first().contains(reason)) << failures.first().toStdString();
            EXPECT_TRUE(failures.first().contains(QStringLiteral("點單未結")));
            const QString activity = readText(QStringLiteral("ZAN.LOG"));
            EXPECT_EQ(activity.count(QStringLiteral("日結轉失敗:無法寫入日結檔:") + kFile + u'(' + reason), round)
                << activity.toStdString();
            EXPECT_EQ(activity.count(QStringLiteral("沒有設定FTP主機")), round - 1) << "no upload after a failed day-end";
            EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")).count(reason), round);

            ASSERT_TRUE(full ? disk.makeRoom() : disk.setReadOnly(false));
            dayEnd();
            EXPECT_EQ(onDisk(kFile), round == 1 ? fileOf({kHeading, first}) : fileOf({kHeading, first, second}));
            EXPECT_EQ(onDisk(kFile + QStringLiteral(".bak")), earlier);
            EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 0);
            EXPECT_EQ(count(QStringLiteral("OPDate IS NULL"), QStringLiteral("ORDERH")), 0);
            EXPECT_FALSE(item(closedLongAgo).exists);
            EXPECT_FALSE(namesOnDisk().contains(kFile + QStringLiteral(".tmp")));
        }
        platform::Paths::setProgramFolder(folder.path());
    }
}

// A stop after the closing was committed and before the file took its name
// leaves the whole export under its temporary name.
TEST_P(DayEndTest, AnExportLeftUnderItsTemporaryNameTakesItsNameAtTheNextStartOrDayEnd)
{
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    dayEnd();
    const QByteArray whole = readBytes(kFile);
    ASSERT_FALSE(whole.isEmpty());
    // Nor did its closing's line get written.
    const QString log = path(QStringLiteral("LOG"));
    ASSERT_TRUE(QFile::remove(DayEndClosings::pathIn(log)));
    const auto leaveUnderTemporaryName = [&] {
        ASSERT_TRUE(QFile::rename(path(kFile), path(kFile + QStringLiteral(".tmp"))));
    };
    // A file cut short under a temporary name is no export: it stays.
    writeBytes(QStringLiteral("ZANLOG240304_A01.txt.tmp"), platform::Cp950::encode(kHeading));

    leaveUnderTemporaryName();
    EXPECT_EQ(ZAN::DayEndUpload::SendWaitingFiles().result(), 0);
    EXPECT_EQ(readBytes(kFile), whole);
    EXPECT_FALSE(QFile::exists(path(kFile + QStringLiteral(".tmp"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結檔暫存檔已補存:") + kFile));
    const QList<DayEndClosings::Closing> kept = DayEndClosings::read(log).closings;
    ASSERT_EQ(kept.size(), 1) << "the closing's line, written from the store";
    EXPECT_EQ(kept[0].businessDate, QDate(2024, 3, 5));
    EXPECT_EQ(kept[0].items.count(), 1);

    leaveUnderTemporaryName();
    platform::Clock::setFixed(at(6, 14, 0));
    addItem({.key = QStringLiteral("內用2號-2"), .orderDate = QDate(2024, 3, 6), .fileDate = at(6, 12, 0)});
    dayEnd();
    EXPECT_EQ(readBytes(kFile), whole);
    EXPECT_EQ(readBytes(QStringLiteral("ZANLOG240306_A01.txt")),
              fileOf({kHeading, QStringLiteral("內用2號,內用2號-2,1,牛肉麵,2024/03/06 12:00:00,2024/03/06 ,,01")}));

    EXPECT_EQ(readBytes(QStringLiteral("ZANLOG240304_A01.txt.tmp")), platform::Cp950::encode(kHeading));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZANLOG240304_A01.txt"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結檔暫存檔不完整, 不補存:ZANLOG240304_A01.txt.tmp")));
}

// A stop after the export was synced but before the closing committed leaves
// a whole export of a day that is still open: it never takes its name (its
// rows would go to head office twice), and the next day-end exports them once.
TEST_P(DayEndTest, AnExportOfAClosingThatNeverCommittedIsDroppedAndItsRowsExportedOnce)
{
    platform::Clock::setFixed(at(7, 14, 0));
    addItem({.key = QStringLiteral("內用3號-3"), .orderDate = QDate(2024, 3, 7), .fileDate = at(7, 12, 0)});
    const QByteArray exported =
        fileOf({kHeading, QStringLiteral("內用3號,內用3號-3,1,牛肉麵,2024/03/07 12:00:00,2024/03/07 ,,01")});
    const QString leftover = QStringLiteral("ZANLOG240307_A01.txt.tmp");
    writeBytes(leftover, exported);

    EXPECT_EQ(ZAN::DayEndUpload::SendWaitingFiles().result(), 0);
    EXPECT_FALSE(QFile::exists(path(leftover)));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZANLOG240307_A01.txt"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("暫存日結檔已刪除:") + leftover));
    EXPECT_TRUE(DayEndClosings::read(path(QStringLiteral("LOG"))).closings.isEmpty())
        << "a closing that never committed closed nothing a restore may close again";

    dayEnd();
    EXPECT_EQ(readBytes(QStringLiteral("ZANLOG240307_A01.txt")), exported);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZANLOG240307_A01.txt.bak"))));
}

// The closing's COMMIT reaches the server and the server makes it, but its
// answer is lost with the connection: whether the day is closed only the
// store can tell. The export stays under its temporary name, and once the
// store answers again it takes its name, because the rows are closed.
TEST_P(DayEndTest, AnExportWhoseCommitsAnswerWasLostWaitsForTheStoreToSayTheDayClosed)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "a connection to a server";
    const platform::ConnectionText direct(database.connectionText);
    testsupport::TcpRelay relay(direct.value(QStringLiteral("Server")),
                                quint16(direct.value(QStringLiteral("Port")).toUInt()));
    QString error;
    ASSERT_TRUE(relay.start(testsupport::TcpRelay::Mode::Forward, &error)) << error.toStdString();
    const QString viaRelay = basADODB::StoreConnectionText(QStringLiteral("127.0.0.1:%1").arg(relay.port()),
                                                           database.name, direct.value(QStringLiteral("Uid")),
                                                           direct.value(QStringLiteral("Pwd")));
    ASSERT_TRUE(basADODB::ConnectADO(viaRelay, basADODB::gCnn));
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    addItem({.key = QStringLiteral("內用2號-2"), .item = QStringLiteral("炒飯"), .fileDate = at(5, 12, 1)});
    const long closedLongAgo = addItem({.key = QStringLiteral("內用9號-9"), .opDate = QDate(2024, 3, 1)});
    const QString temporary = kFile + QStringLiteral(".tmp");

    relay.setMode(testsupport::TcpRelay::Mode::LoseCommitAnswer);
    failingDayEnd();
    platform::AdoConnection store = openAnother();
    EXPECT_EQ(store.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OPDate IS NULL")).value(0).toInt(), 0)
        << "the server made the commit";
    EXPECT_TRUE(ZAN::DayEndFile::IsWhole(path(temporary))) << "the export waits, whole, under its temporary name";
    EXPECT_FALSE(QFile::exists(path(kFile)));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("無法確認點單是否已日結; 日結檔暫存為") + temporary))
        << failures.first().toStdString();
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結轉失敗:日結轉時資料庫連線中斷")));
    EXPECT_EQ(store.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE RNo = ?"), {qlonglong(closedLongAgo)})
                  .value(0)
                  .toInt(),
              1)
        << "no clean-up while the day's outcome is unknown";

    // The store answers again: the rows closed with the date match the
    // export's lines, so the closing committed and the file takes its name.
    relay.setMode(testsupport::TcpRelay::Mode::Forward);
    ASSERT_TRUE(basADODB::ConnectADO(viaRelay, basADODB::gCnn));
    EXPECT_EQ(ZAN::DayEndFile::PlaceLeftovers(basADODB::gCnn), 1);
    EXPECT_EQ(readBytes(kFile),
              fileOf({kHeading, QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 ,,01"),
                      QStringLiteral("內用2號,內用2號-2,1,炒飯,2024/03/05 12:00:00,2024/03/05 ,,01")}));
    EXPECT_FALSE(QFile::exists(path(temporary)));
}

// A COMMIT the server answers with a refusal surely failed: the stamp is
// rolled back, so the export goes with it at once and the day stays open.
TEST_P(DayEndTest, AnExportWhoseCommitTheServerRefusedIsRemovedAndTheDayStaysOpen)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "a refusal at COMMIT: a deferred trigger of the server";
    basADODB::gCnn.execute(QStringLiteral("CREATE FUNCTION refuse_closing() RETURNS trigger LANGUAGE plpgsql AS "
                                          "$$ BEGIN RAISE EXCEPTION 'closing refused'; END $$"));
    basADODB::gCnn.execute(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_closing AFTER UPDATE ON ORDERH "
                                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_closing()"));
    addHead(QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), 1);
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    failingDayEnd();

    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL"), QStringLiteral("ORDERH")), 1);
    EXPECT_FALSE(QFile::exists(path(kFile + QStringLiteral(".tmp"))));
    EXPECT_FALSE(QFile::exists(path(kFile)));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("closing refused"))) << failures.first().toStdString();
    EXPECT_FALSE(failures.first().contains(QStringLiteral("暫存")));
}

TEST_P(DayEndTest, TheFileGoesToTheFtpServerAndIsDeletedHere)
{
    testsupport::FtpServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
    basFTP::gConnection.controlPort = server.port();
    // Tolvix spells its file as it likes; it is found whatever the case.
    writeBytes(QStringLiteral("TOLVIX.INI"), QByteArrayLiteral("[Param]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\n"
                                                               "FTPPwd=s3cret\r\n"));
    addItem({.key = QStringLiteral("內用1號-1"), .fileDate = at(5, 12, 0)});
    windowActions.push_back(typePassword(QStringLiteral("8899")));
    windowActions.push_back(answerConfirmBox(asked));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdDayEnd_Click();
    ASSERT_TRUE(testsupport::runEventsUntil([&] { return asked.size() == 2; }, 60000)) << "the upload's box";

    EXPECT_EQ(asked.value(1), QStringLiteral("FTP傳送檔案OK，檔名:") + kFile);
    QFile sent(server.path(QStringLiteral("upload/") + kFile));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly)) << server.log().toStdString();
    EXPECT_EQ(sent.readAll(),
              fileOf({kHeading, QStringLiteral("內用1號,內用1號-1,1,牛肉麵,2024/03/05 12:00:00,2024/03/05 ,,01")}));
    EXPECT_FALSE(QFile::exists(path(kFile)));
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("s3cret")));
}

struct KeepCase {
    const char* setting;
    int days;
};

class DaysToKeep : public ::testing::TestWithParam<KeepCase> {};

TEST_P(DaysToKeep, FollowTheSettingWithinItsBounds)
{
    EXPECT_EQ(ZAN::DayEnd::DaysToKeep(vb::Val(QString::fromUtf8(GetParam().setting))), GetParam().days);
}

INSTANTIATE_TEST_SUITE_P(Settings, DaysToKeep,
                         ::testing::Values(KeepCase{"400", 31}, KeepCase{"366", 31}, KeepCase{"365", 365},
                                           KeepCase{"30", 30}, KeepCase{"2", 2}, KeepCase{"1", 1}, KeepCase{"0", 1},
                                           KeepCase{"", 1}, KeepCase{"-5", 1}, KeepCase{"abc", 1},
                                           KeepCase{"7天", 7}),
                         [](const auto& info) { return "setting" + std::to_string(info.index); });

TEST_P(DayEndTest, TheCleanUpKeepsRowsClosedOnTheCutOffDayAndOpenRows)
{
    writeIni({QStringLiteral("StoreNo=A01"), QStringLiteral("ClearOrderDOM=30")});
    const long onCutOff = addItem({.key = QStringLiteral("內用1號-1"), .opDate = QDate(2024, 2, 4)});
    const long beforeIt = addItem({.key = QStringLiteral("內用2號-2"), .opDate = QDate(2024, 2, 3)});
    addHead(QStringLiteral("內用2號-2"), QStringLiteral("內用2號"), 2, QDate(2024, 2, 3), QDate(2024, 2, 3));
    const long stillOpen = addItem({.key = QStringLiteral("內用3號-3"), .orderDate = QDate(2024, 1, 1)});

    EXPECT_EQ(ZAN::DayEnd(basADODB::gCnn).clearOldRows(30), QDate(2024, 2, 4));
    EXPECT_TRUE(item(onCutOff).exists);
    EXPECT_FALSE(item(beforeIt).exists);
    EXPECT_TRUE(item(stillOpen).exists);
    EXPECT_EQ(count(QStringLiteral("1 = 1"), QStringLiteral("ORDERH")), 0);
    EXPECT_EQ(appLog(), QStringList{QStringLiteral("ClearOrderDOM|清檔作業完成, 清除資料日期:2024/02/04(之前)|ZAN")});
}

// The clean-up also removes what finished prints left behind by programs
// that kept it (KDS slips marked printed with their rows, rows of no slip,
// claims on delayed tickets that are done, closed or gone), and keeps what
// is still on its way: a slip not yet printed, the claim on a ticket not yet
// done, and an item row whose marked-item ticket is still owed.
TEST_P(DayEndTest, TheCleanUpRemovesWhatFinishedPrintsLeftAndKeepsWhatIsOnItsWay)
{
    const long owed = addItem({.key = QStringLiteral("內用1號-1"), .opDate = QDate(2024, 2, 3)});
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TicketDueRow (HeadRNo, ItemRNo) VALUES (1, ?)"), {qlonglong(owed)});
    const auto insert = [](const QString& sql, const QVariantList& rows) {
        for (const QVariant& row : rows)
            basADODB::gCnn.execute(sql, row.toList());
    };
    insert(QStringLiteral("INSERT INTO KdsSlip (RNo, KPort, SlipNo, Printed) VALUES (?, 'K1', ?, ?)"),
           {QVariantList{1, QStringLiteral("0001"), QStringLiteral("Y")}, QVariantList{2, QStringLiteral("0002"), QVariant()}});
    insert(QStringLiteral("INSERT INTO KdsSlipRow (SlipRNo, ItemRNo) VALUES (?, ?)"),
           {QVariantList{1, 11}, QVariantList{1, 12}, QVariantList{2, 13}, QVariantList{99, 14}});
    insert(QStringLiteral("INSERT INTO KPDelayLog (RNo, DoFlag, OPDate) VALUES (?, ?, ?)"),
           {QVariantList{1, QStringLiteral("Y"), QVariant()}, QVariantList{2, QString(), QVariant()},
            QVariantList{3, QString(), QDate(2024, 3, 4)}});
    insert(QStringLiteral("INSERT INTO KPDelayClaim (DelayRNo, Claimant, ClaimedAt) VALUES (?, 'other', 0)"),
           {QVariantList{1}, QVariantList{2}, QVariantList{3}, QVariantList{99}});

    // Tickets owed past a month go with their rows; a younger one keeps them.
    platform::Clock::setFixed(at(5, 10, 0));
    const long owedLongAgo = addItem({.key = QStringLiteral("內用2號-2"), .opDate = QDate(2024, 1, 20)});
    insert(QStringLiteral("INSERT INTO TicketDue (HeadRNo, OrderPID, FileDate) VALUES (?, ?, ?)"),
           {QVariantList{1, QStringLiteral("內用1號-1"), at(3, 12, 0).addDays(-29)},
            QVariantList{2, QStringLiteral("內用2號-2"), QDateTime(QDate(2024, 1, 20), QTime(12, 0))}});
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TicketDueRow (HeadRNo, ItemRNo) VALUES (2, ?)"),
                           {qlonglong(owedLongAgo)});

    ZAN::DayEnd(basADODB::gCnn).clearOldRows(30);
    EXPECT_TRUE(item(owed).exists);
    EXPECT_FALSE(item(owedLongAgo).exists);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("菜條待印超過31天, 不再列印, 點單數:1")));
    const auto column = [](const QString& sql) {
        QStringList values;
        for (platform::AdoRecordset rows = basADODB::gCnn.execute(sql); !rows.eof(); rows.moveNext())
            values << vb::CStr(rows.value(0));
        return values.join(u' ');
    };
    EXPECT_EQ(column(QStringLiteral("SELECT SlipNo FROM KdsSlip ORDER BY RNo")), u"0002");
    EXPECT_EQ(column(QStringLiteral("SELECT ItemRNo FROM KdsSlipRow ORDER BY RNo")), u"13");
    EXPECT_EQ(column(QStringLiteral("SELECT DelayRNo FROM KPDelayClaim ORDER BY RNo")), u"2");
    EXPECT_EQ(column(QStringLiteral("SELECT HeadRNo FROM TicketDue ORDER BY RNo")), u"1");
    EXPECT_EQ(column(QStringLiteral("SELECT ItemRNo FROM TicketDueRow ORDER BY RNo")), QString::number(owed));
}

INSTANTIATE_TEST_SUITE_P(Engines, DayEndTest,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace

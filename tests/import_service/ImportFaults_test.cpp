// Faults on the road of a print file: a file still being written, a ticket
// its POS wrote in two goes, a database
// that goes away in the middle of an import, empty, garbled and non-CP950
// files, and crashes between the claim and the end of the import. In each no
// order is lost or written twice, and the log says what happened.
#include "ImportFixture.h"

#include <Commands.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <Paths.h>
#include <PrintFileOrders.h>
#include <Prompts.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <bmMain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <Clock.h>
#include <unistd.h>

namespace testsupport {
namespace {

using import_service::ImportService;

const QString kFile = QStringLiteral("POS20240501A00001.PRT");
const QStringList kOrder = {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                            QStringLiteral("  *加辣")};

class ImportFaultTest : public RunningImportServiceTest {
protected:
    long orders() const { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")); }
    long orderItems() const { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERI")); }
    QStringList errorFolder() const { return entries(path(QStringLiteral("ERROR"))); }
    QString activityLog() const { return readText(QStringLiteral("ZAN_PF.LOG")); }
};

TEST_P(ImportFaultTest, AFileIsClaimedOnlyOnceItStayedTheSameOverTwoScans)
{
    QString file = drop(1, kFile, kOrder.mid(0, 3));
    ASSERT_TRUE(service.Tick());  // first seen
    // The POS terminal is still writing between the scans.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write(platform::Cp950::encode(u"  *加辣\r\n紅茶\r\n"));
    out.close();
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(entries(posFolder(1)), QStringList{kFile});
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔寫入中, 下次再轉:") + kFile));

    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(orderItems(), 3);  // the whole file, as finished
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(gridRows.filter(QStringLiteral("出單檔寫入中")).size(), 1);
}

TEST_P(ImportFaultTest, AFileIsClaimedOnlyAfterTheSettleTime)
{
    service.scan.settleTime = std::chrono::milliseconds(5000);
    drop(1, kFile, kOrder);
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 0);
    platform::Clock::advance(5100);
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1);
}

// A file that its writer closed while the scan watched its folder, and that
// nobody holds open, is taken at the next scan; one still held, or written
// again between two scans, waits: the held one until it is closed, the
// rewritten one the settle time.
TEST_P(ImportFaultTest, AFileSeenFinishedIsTakenAtTheNextScanOthersWait)
{
    service.scan.settleTime = std::chrono::milliseconds(5000);
    ASSERT_TRUE(service.Tick());  // the folders are watched from here on
    drop(1, kFile, kOrder);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1) << "a finished file waited the settle time";

    QFile writer(QDir(posFolder(2)).filePath(QStringLiteral("POS20240501A00002.PRT")));
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write(printFileBytes(kOrder));
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(scanTwice());
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1) << "a file held open by its writer was taken";
    writer.close();
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 2) << "a file closed at last waited the settle time";

    const QString rewritten = drop(3, QStringLiteral("POS20240501A00003.PRT"), kOrder.mid(0, 3));
    ASSERT_TRUE(service.Tick());
    QFile more(rewritten);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write(platform::Cp950::encode(u"  *加辣\r\n"));
    more.close();
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 2) << "a file written again between scans was taken before the settle time";
    platform::Clock::advance(5100);
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 3);
    EXPECT_EQ(orderItems(), 6) << "each file whole";
}

// Files renamed in one by one over seconds, as a terminal or a script drops
// them, while the scan runs on its half-second ticks with the real settle
// time: each is taken at the second scan after its own arrival, as a file
// that arrives alone is; files still arriving never hold the others back.
TEST_P(ImportFaultTest, FilesArrivingOneByOneAreEachTakenAsALoneFileIs)
{
    service.scan.settleTime = std::chrono::milliseconds(1500);
    constexpr int kScanMs = 500;
    const QString staging = path(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(staging));
    int dropped = 0;
    auto renameIn = [&](int folder) {
        const QString name = QStringLiteral("POS20240501B%1.PRT").arg(++dropped, 5, 10, QChar(u'0'));
        const QString written = QDir(staging).filePath(name);
        QFile out(written);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(printFileBytes(kOrder));
        out.close();
        EXPECT_TRUE(QFile::rename(written, QDir(posFolder(folder)).filePath(name)));
        return name;
    };
    auto filed = [this](const QString& name) { return QFile::exists(QDir(path(QStringLiteral("LOG"))).filePath(name)); };
    auto tick = [&] {
        platform::Clock::advance(kScanMs);
        return service.Tick();
    };
    ASSERT_TRUE(service.Tick());  // the folders are watched from here on

    // A file alone: seen at the next scan, taken at the one after.
    const QString alone = renameIn(1);
    ASSERT_TRUE(tick());
    EXPECT_FALSE(filed(alone));
    ASSERT_TRUE(tick());
    ASSERT_TRUE(filed(alone)) << "a file arriving alone waited past its second scan";

    // Six seconds of arrivals, a few between every two scans, into every
    // folder; each must be in LOG at the second scan after its arrival.
    QList<QPair<QString, int>> arrivals;  // name, the scan it arrived before
    const int firstScan = 2;
    for (int scan = firstScan; scan < firstScan + 12; ++scan) {
        for (int n = 0; n < 3; ++n) {
            platform::Clock::advance(kScanMs / 4);
            arrivals.append({renameIn((scan + n) % 4 + 1), scan});
        }
        platform::Clock::advance(kScanMs / 4);
        ASSERT_TRUE(service.Tick());
        for (const auto& [name, arrivedBefore] : std::as_const(arrivals)) {
            const int scansSince = scan - arrivedBefore + 1;
            if (scansSince >= 2)
                EXPECT_TRUE(filed(name)) << qPrintable(name) << " not taken at the second scan after its arrival";
            else
                EXPECT_FALSE(filed(name)) << qPrintable(name) << " taken at its first scan";
        }
    }
    ASSERT_TRUE(tick());
    EXPECT_EQ(orders(), 1 + arrivals.size());
}

// The folder as ZAN.INI may spell it, with a separator at its end: the scan
// knows its files by the same names whatever the spelling, so a finished file
// is still taken at the second scan.
TEST_P(ImportFaultTest, AFolderSpelledWithATrailingSeparatorTakesFinishedFilesAtTheSecondScan)
{
    service.scan.settleTime = std::chrono::milliseconds(5000);
    const QStringList endings = {QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("//")};
    for (int n = 1; n <= endings.size(); ++n)
        setIni(QStringLiteral("KPFileDir") + QString::number(n), posFolder(n) + endings[n - 1]);
    start();
    ASSERT_TRUE(service.Tick());  // the folders are watched from here on
    for (int n = 1; n <= endings.size(); ++n)
        drop(n, QStringLiteral("POS20240501C0000%1.PRT").arg(n), kOrder);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), endings.size()) << "a finished file waited the settle time";
}

TEST_P(ImportFaultTest, AFileWrittenBeforeTheServiceStartedIsTakenAtTheSecondScan)
{
    service.scan.settleTime = std::chrono::milliseconds(1500);
    QString file = drop(1, kFile, kOrder);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    old.close();
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
}

TEST_P(ImportFaultTest, AFileHeldOpenByAWriterWaitsUntilItIsClosed)
{
    QString file = drop(1, kFile, kOrder);
    QFile writer(file);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    ASSERT_TRUE(scanTwice());
    ASSERT_TRUE(service.Tick());
    if (orders() == 1)
        GTEST_SKIP() << "this file system offers no leases";
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.tmp")});
    writer.write(platform::Cp950::encode(u"紅茶\r\n"));
    writer.close();
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(orderItems(), 3);
}

TEST_P(ImportFaultTest, FailedFilesOfTheSameNameAreEachKept)
{
    dropBytes(1, kFile, QByteArray());
    ASSERT_TRUE(scanTwice());
    dropBytes(1, kFile, QByteArray("\r\n \r\n"));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(errorFolder(), (QStringList{QStringLiteral("POS20240501A00001_20240305-140509.PRT"),
                                          QStringLiteral("POS20240501A00001_20240305-140509_2.PRT")}));
}

struct BadContent {
    const char* name;
    QByteArray bytes;
    const char* logged;
};

TEST_P(ImportFaultTest, EmptyOrGarbledFilesAreSetAsideWithoutANumber)
{
    const BadContent cases[] = {
        {"empty", QByteArray(), "出單檔沒有內容, 不轉入:"},
        {"blank lines", QByteArray(" \r\n\t\r\n"), "出單檔沒有內容, 不轉入:"},
        {"binary", QByteArray("\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00>\x00", 20),
         "出單檔內容無法辨識(非文字資料), 不轉入:"},
        {"binary without a NUL byte", QByteArray("\x81\x7F\xFF\x01\x02\xC8\x30\x80\x1F\xFE\xFF\x03P01\r\n\x90\x05\x81\x10"),
         "出單檔內容無法辨識(非文字資料), 不轉入:"},
        {"larger than any print file", printFileBytes({QStringLiteral("P01")}) + QByteArray(1024 * 1024, 'x'),
         "出單檔過大(超過1MB), 不轉入:"},
    };
    for (const BadContent& bad : cases) {
        SCOPED_TRACE(bad.name);
        gridRows.clear();
        for (const QString& kept : errorFolder())
            QFile::remove(path(QStringLiteral("ERROR/") + kept));
        dropBytes(1, kFile, bad.bytes);
        ASSERT_TRUE(scanTwice());
        EXPECT_EQ(orders(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM xxNO")), 0);
        EXPECT_TRUE(entries(posFolder(1)).isEmpty());
        ASSERT_EQ(errorFolder().size(), 1);
        EXPECT_EQ(readBytes(QStringLiteral("ERROR/") + errorFolder()[0]), bad.bytes);
        EXPECT_TRUE(gridHas(QString::fromUtf8(bad.logged) + kFile)) << gridRows.join(u'\n').toStdString();
    }
}

TEST_P(ImportFaultTest, InvalidCp950BytesAreImportedAsQuestionMarksAndLogged)
{
    QByteArray bytes = printFileBytes({QStringLiteral("外帶")}) + "\x81\x20\xA4\xA4\r\n" + "\xFF" "Tea\r\n";
    dropBytes(1, kFile, bytes);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    auto names = rows(QStringLiteral("SELECT ItemName FROM ORDERI ORDER BY RNo"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(vb::CStr(names[0][u"itemname"_qs]), QStringLiteral("? 中"));
    EXPECT_EQ(vb::CStr(names[1][u"itemname"_qs]), QStringLiteral("?Tea"));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔有無法辨識的中文字碼, 以?代替:") + kFile));
}

TEST_P(ImportFaultTest, ClaimedFilesLeftByACrashAreTakenUpOnce)
{
    // What a crash leaves in the POS folder, at each point between claim and end.
    // Claimed, not yet imported.
    dropBytes(1, QStringLiteral("POS20240501A00001.tmp"), printFileBytes(kOrder));
    // Its head row was being committed when the program died: row 999 never came.
    dropBytes(1, QStringLiteral("POS20240501B00002.tmp.999"), printFileBytes(kOrder));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 2);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))),
              (QStringList{QStringLiteral("POS20240501A00001.PRT"), QStringLiteral("POS20240501B00002.PRT")}));

    // Committed, then the program died before putting the file away.
    long committed = count(QStringLiteral("SELECT MAX(RNo) FROM ORDERH"));
    QFile::remove(path(QStringLiteral("LOG/POS20240501B00002.PRT")));
    dropBytes(1, QStringLiteral("POS20240501B00002.tmp.") + QString::number(committed), printFileBytes(kOrder));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 2);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("LOG/POS20240501B00002.PRT"))));
    EXPECT_TRUE(gridHas(QStringLiteral("已轉入(ORDERH RNo=%1), 不再重複轉入:POS20240501B00002.PRT").arg(committed)));
}

TEST_P(ImportFaultTest, ANewFileWaitsWhileAClaimedFileOfItsNameStays)
{
    // A claimed file that a terminal still changes is left alone, and so is
    // the new file that would need its name.
    QString claimed = dropBytes(1, QStringLiteral("POS20240501A00001.tmp"), printFileBytes(kOrder));
    drop(1, kFile, kOrder);
    ASSERT_TRUE(service.Tick());
    QFile out(claimed);
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write("x\r\n");
    out.close();
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(entries(posFolder(1)), (QStringList{kFile, QStringLiteral("POS20240501A00001.tmp")}));
    // Both stayed the same since: the claimed one goes first, then the new
    // one takes its name.
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 2);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
}

TEST_P(ImportFaultTest, AFileThatKeepsFailingIsSetAsideWhileTheOthersGoOn)
{
    // Its work copy cannot be written: a folder has its name.
    ASSERT_TRUE(QDir().mkpath(path(kFile)));
    drop(1, kFile, kOrder);
    drop(1, QStringLiteral("POS20240501B00002.PRT"), kOrder);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.tmp")});
    for (int scan = 1; scan < service.scan.mostFailedScans; ++scan)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    ASSERT_EQ(errorFolder().size(), 1);
    EXPECT_EQ(readBytes(QStringLiteral("ERROR/") + errorFolder()[0]), printFileBytes(kOrder));
    EXPECT_TRUE(gridHas(QStringLiteral("轉檔失敗(第1次), 下次再轉:") + kFile));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔連續3次轉檔失敗, 不轉入:") + kFile));
}

TEST_P(ImportFaultTest, LinksAndFoldersNamedLikePrintFilesAreNeverOpened)
{
    QString target = path(QStringLiteral("secret.txt"));
    writeBytes(QStringLiteral("secret.txt"), printFileBytes(kOrder));
    ASSERT_TRUE(QFile::link(target, QDir(posFolder(1)).filePath(QStringLiteral("POS20240501L00001.PRT"))));
    ASSERT_TRUE(QDir().mkpath(QDir(posFolder(1)).filePath(QStringLiteral("POS20240501D00001.PRT"))));
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 0);
    // The link itself went aside; what it points to is untouched.
    ASSERT_EQ(errorFolder().size(), 1);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ERROR/") + errorFolder()[0])).isSymLink());
    EXPECT_EQ(readBytes(QStringLiteral("secret.txt")), printFileBytes(kOrder));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔不是一般檔案(連結或裝置), 不轉入:POS20240501L00001.PRT")));
    // The folder stays, said once.
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501D00001.PRT")});
    EXPECT_EQ(gridRows.filter(QStringLiteral("出單檔名稱為資料夾, 無法轉入:")).size(), 1);
}

TEST_P(ImportFaultTest, AnEmptyFileGetsTimeToBeWritten)
{
    service.scan.emptySettleTime = std::chrono::milliseconds(5000);
    QString late = dropBytes(1, kFile, QByteArray());
    dropBytes(2, QStringLiteral("POS20240501E00001.PRT"), QByteArray());
    ASSERT_TRUE(scanTwice());
    EXPECT_TRUE(errorFolder().isEmpty());
    // One terminal writes its file a moment later; the other never does.
    QFile out(late);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(printFileBytes(kOrder));
    out.close();
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    EXPECT_TRUE(errorFolder().isEmpty());
    platform::Clock::advance(5100);
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(errorFolder().size(), 1);
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔沒有內容, 不轉入:POS20240501E00001.PRT")));
}

// A file that holds no whole order is imported as it stands, and the log
// says which part of a ticket written in two goes it may be; a whole ticket,
// also one of a POS that writes no table line, is said to be no part.
TEST_P(ImportFaultTest, AFileThatHoldsNoWholeOrderIsImportedAndSaidToBeAPart)
{
    const QString firstPart = QStringLiteral("(可能是POS分兩次寫入的前半部), 仍轉入:") + kFile;
    struct Case {
        const char* name;
        QByteArray bytes;
        long items;
        QString said;  // empty: no part said
    };
    const Case cases[] = {
        {"a head without items", printFileBytes({QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("外帶")}), 0,
         QStringLiteral("出單檔沒有品項") + firstPart},
        {"a last line without its line end",
         printFileBytes({QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯")}) + "   x", 1,
         QStringLiteral("出單檔最後一行沒有寫完") + firstPart},
        {"neither a table line nor a date line", printFileBytes({QStringLiteral("雞腿飯"), QStringLiteral("紅茶")}), 2,
         QStringLiteral("出單檔沒有桌號行和日期行(可能是POS分兩次寫入的後半部), 以檔名的桌號(A00001)轉入:") + kFile},
        {"a whole ticket without a table line",
         printFileBytes({QStringLiteral("P01"), QStringLiteral("2024/05/01 12:30"), QStringLiteral("雞腿飯")}), 1, QString()},
    };
    long imported = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gridRows.clear();
        const long itemsBefore = orderItems();
        dropBytes(1, kFile, c.bytes);
        ASSERT_TRUE(scanTwice());
        EXPECT_EQ(orders(), ++imported) << "imported as it stands";
        EXPECT_EQ(orderItems() - itemsBefore, c.items);
        if (c.said.isEmpty())
            EXPECT_TRUE(gridRows.filter(QStringLiteral("POS分兩次寫入")).isEmpty()) << gridRows.join(u'\n').toStdString();
        else
            EXPECT_TRUE(gridHas(c.said)) << gridRows.join(u'\n').toStdString();
    }
}

// A POS that closes its file mid-ticket and writes the rest a second later,
// when the service took the first part as a finished file: two orders, the
// rest under the table its file's name gives, both files in LOG, and the log
// names each part as such. (A POS that writes a ticket in one go, closing
// it once, gets one order: AFileSeenFinishedIsTakenAtTheNextScanOthersWait.)
TEST_P(ImportFaultTest, AFileItsPosClosedMidTicketIsTwoOrdersEachNamedAPart)
{
    service.scan.settleTime = std::chrono::milliseconds(1500);
    const QString name = QStringLiteral("POS20240501T00901.PRT");
    const QByteArray ticket = printFileBytes({QStringLiteral("P01"), QStringLiteral("機:02"),
                                              QStringLiteral("2024/05/01 12:30"), QStringLiteral("Op:007"),
                                              QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("   x2"),
                                              QStringLiteral("紅茶")});
    const qsizetype cut = ticket.indexOf("   x2") + 4;  // after the "x" of the quantity line
    auto write = [this, &name](const QByteArray& bytes) {
        QFile out(QDir(posFolder(1)).filePath(name));
        ASSERT_TRUE(out.open(QIODevice::Append));  // as the POS opens it, made when missing
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
    };
    ASSERT_TRUE(service.Tick());  // the folders are watched from here on
    ASSERT_NO_FATAL_FAILURE(write(ticket.left(cut)));
    ASSERT_TRUE(scanTwice());
    ASSERT_EQ(orders(), 1) << "the first part, closed by its writer, was not taken at the next scan";
    ASSERT_NO_FATAL_FAILURE(write(ticket.mid(cut)));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 2);
    QStringList tables;
    for (const QVariantMap& row : rows(QStringLiteral("SELECT TblName FROM ORDERH ORDER BY RNo")))
        tables << row.first().toString();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("外帶1號"), QStringLiteral("T00901")}));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔最後一行沒有寫完(可能是POS分兩次寫入的前半部), 仍轉入:") + name))
        << gridRows.join(u'\n').toStdString();
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔沒有桌號行和日期行(可能是POS分兩次寫入的後半部), 以檔名的桌號(T00901)轉入:") +
                        name))
        << gridRows.join(u'\n').toStdString();
    EXPECT_TRUE(gridHas(QStringLiteral("LOG資料夾已有同名出單檔, 另存為:")));
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))).size(), 2) << "each part filed";
    EXPECT_TRUE(activityLog().contains(QStringLiteral("可能是POS分兩次寫入的後半部"))) << "said in ZAN_PF.LOG too";
}

// Junk in a print file: a quantity out of any order's range sends the file
// to ERROR/ with the line named (no number drawn); a line too long to be an
// item is left out with its number said, and the good items around it are
// imported.
TEST_P(ImportFaultTest, JunkInAPrintFileIsSaidAndNoGoodItemIsLost)
{
    drop(1, kFile, {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                    QStringLiteral("   x99999999999999999999")});
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM xxNO")), 0);
    EXPECT_EQ(errorFolder().size(), 1);
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔第4行數量超出範圍(x99999999999999999999), 不轉入:") + kFile))
        << gridRows.join(u'\n').toStdString();

    const QString second = QStringLiteral("POS20240501A00002.PRT");
    drop(1, second, {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("   x2"),
                     QString(900, u'Z'), QStringLiteral("排骨飯")});
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    const auto items = rows(QStringLiteral("SELECT ItemName, Qty FROM ORDERI ORDER BY RNo"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(vb::CStr(items[0][u"itemname"_qs]), QStringLiteral("雞腿飯"));
    EXPECT_EQ(vb::Val(vb::CStr(items[0][u"qty"_qs])), 2);
    EXPECT_EQ(vb::CStr(items[1][u"itemname"_qs]), QStringLiteral("排骨飯"));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔第5行過長(900位元組), 不是品項, 已略過:") + second))
        << gridRows.join(u'\n').toStdString();
}

// A print file without a date line (a POS that finished the file late, or
// left its head out) gets the time the file was written, and says so: the
// screens show the orders of a date, and an empty one is none.
TEST_P(ImportFaultTest, AnOrderWithoutADateLineGetsTheTimeItsFileWasWritten)
{
    const QString file = drop(1, kFile, {QStringLiteral("P01"), QStringLiteral("機:01"), QStringLiteral("Op:001"),
                                         QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    const QDateTime written(QDate(2024, 5, 1), QTime(11, 58, 30));
    {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(written, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    const auto heads = rows(QStringLiteral("SELECT OrderDate FROM ORDERH"));
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(vb::CDate(heads[0][u"orderdate"_qs]).date(), written.date());
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔沒有日期行, 以檔案寫入的日期為訂單日期(2024/05/01 11:58:30):") + kFile))
        << gridRows.join(u'\n').toStdString();
}

// The ticket printer of the crash test: the process dies right after the
// order was committed, before the file is put away. An order brought back
// by a copy dropped again prints no ticket: it dies once the order is read
// and committed, the same moment.
class DyingTicket : public import_service::MarkedItemTicket {
public:
    bool PrintMarkItem(const QString&, const QList<qint64>&, int, const TicketTaken&) override { _exit(3); }
};

const bool registered = registerChildRoutine(QStringLiteral("importThenDie"), [](const QStringList& arguments) {
    platform::Paths::setProgramFolder(arguments.value(0));
    platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
    platform::setMessageHandler([](const platform::MessageRequest&) { return int(platform::vbOK); });
    bmMain::InitZANINI(QStringLiteral("ZAN.INI"), arguments.value(0));
    ImportService child;
    DyingTicket ticket;
    child.ticket = &ticket;
    child.import.orderRead = [&child](const import_service::PrintFile&) {
        if (child.import.lastOutcome() == import_service::PrintFileImport::Outcome::Imported)
            _exit(3);
    };
    child.scan.settleTime = std::chrono::milliseconds(0);
    if (child.StartService() != ImportService::StartOutcome::Running)
        return 1;
    child.Tick();
    child.Tick();
    return 2;  // not reached: the ticket ended the process
});

TEST_P(ImportFaultTest, CrashAfterTheCommitWritesTheOrderOnce)
{
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF1"));
    drop(1, kFile, kOrder);
    ASSERT_EQ(runChild(QStringLiteral("importThenDie"), {folder.path()}), 3);
    ASSERT_EQ(orders(), 1);
    long head = count(QStringLiteral("SELECT RNo FROM ORDERH"));
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.tmp.") + QString::number(head)});

    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(orderItems(), 2);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{kFile});
    EXPECT_FALSE(QFile::exists(path(kFile)));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("不再重複轉入:") + kFile));
    // Filed under the name its line, written before the commit, gave it:
    // the line still says which order the file became.
    const PrintFileOrders::Entry line = PrintFileOrders::read(path(QStringLiteral("LOG"))).value(kFile);
    EXPECT_EQ(line.order, head);
    EXPECT_EQ(line.ticket, kFile);
}

// A copy dropped again under the name LOG gave it (a second drop of the same
// name, filed beside the first) brings its order back under the print
// file's own name; the process dies right after that commit: the next scan
// knows the order by the line written before the commit, or, where the
// record took no line then (its disk refused the write), by the line of the
// file the copy is of, and only puts the file away.
TEST_P(ImportFaultTest, CrashAfterTheCommitOfACopyDroppedAgainWritesItsOrderOnce)
{
    drop(1, kFile, kOrder);
    ASSERT_TRUE(scanTwice());
    drop(1, kFile, kOrder);
    ASSERT_TRUE(scanTwice());
    const QStringList filed = entries(path(QStringLiteral("LOG")));
    ASSERT_EQ(filed.size(), 2);
    const QString copy = filed.last();
    ASSERT_NE(copy, kFile);
    const QString record = PrintFileOrders::pathIn(path(QStringLiteral("LOG")));
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF1"));
    // The folders are the child's alone, as after this service's stop.
    service.StopService();
    for (const bool lineWritten : {true, false}) {
        SCOPED_TRACE(lineWritten ? "its line written" : "no line written");
        platform::AdoConnection lost = openAnother();
        lost.execute(QStringLiteral("DELETE FROM ORDERI"));
        lost.execute(QStringLiteral("DELETE FROM ORDERH"));
        ASSERT_FALSE(dropBytes(1, copy, readBytes(QStringLiteral("LOG/") + copy)).isEmpty());
        // Not even root writes into an immutable file.
        if (!lineWritten && !runCommand(QStringLiteral("chattr"), {QStringLiteral("+i"), record}).ok)
            GTEST_SKIP() << "the record cannot be made immutable here";
        const int ended = runChild(QStringLiteral("importThenDie"), {folder.path()});
        if (!lineWritten)
            runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), record});
        ASSERT_EQ(ended, 3);
        ASSERT_EQ(orders(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1'").arg(kFile)), 1)
            << "the order goes under the print file's own name";

        start();
        ASSERT_TRUE(scanTwice());
        EXPECT_EQ(orders(), 1);
        EXPECT_TRUE(entries(posFolder(1)).isEmpty());
        EXPECT_TRUE(activityLog().contains(QStringLiteral("不再重複轉入:") + copy));
        service.StopService();
    }
}

// The ticket printer of the tests of owed tickets: it records what it took,
// or refuses while told to.
class CountingTicket : public import_service::MarkedItemTicket {
public:
    bool PrintMarkItem(const QString&, const QList<qint64>& itemRows, int, const TicketTaken&) override
    {
        if (refuse)
            return false;
        printed.append(basADODB::gCnn.execute(QStringLiteral("SELECT OrderPID FROM ORDERI WHERE RNo = ?"), {itemRows.first()})
                           .value(0)
                           .toString());
        return true;
    }
    QString lastFailure() const override { return QStringLiteral("the printer took nothing"); }
    bool refuse = false;
    QStringList printed;
};

// An order's ticket is owed from the order's own commit on: the program that
// died before printing it prints it at its next start, once; a ticket the
// printer did not take stays owed, the scan goes on importing, and the
// ticket prints once the printer is tried again.
TEST_P(ImportFaultTest, AnOrdersTicketPrintsOnceAfterACrashOrARefusal)
{
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF1"));
    drop(1, kFile, kOrder);
    ASSERT_EQ(runChild(QStringLiteral("importThenDie"), {folder.path()}), 3);
    ASSERT_EQ(orders(), 1);
    const QString firstOrder = rows(QStringLiteral("SELECT OrderPID FROM ORDERH")).value(0).value(QStringLiteral("orderpid")).toString();

    CountingTicket ticket;
    service.ticket = &ticket;
    start();
    EXPECT_EQ(ticket.printed, QStringList{firstOrder}) << "owed from before the crash";
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(ticket.printed, QStringList{firstOrder}) << "the order is not imported again, nor its ticket printed";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 0);

    ticket.refuse = true;
    drop(1, QStringLiteral("POS20240501A00002.PRT"), kOrder);
    ASSERT_TRUE(scanTwice());
    drop(1, QStringLiteral("POS20240501A00003.PRT"), kOrder);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(orders(), 3) << "a printer that takes nothing holds no order back";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 2);
    EXPECT_TRUE(gridHas(QStringLiteral("出單錯誤:OF1=>")));

    ticket.refuse = false;
    service.import.dueTickets.retryAfter = std::chrono::milliseconds(0);
    ASSERT_TRUE(service.Tick());
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(ticket.printed.size(), 3);
    EXPECT_EQ(ticket.printed.removeDuplicates(), 0) << "no ticket twice";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 0);
}

// Owed tickets are the only work of a quiet store: a session that ended
// under them is found lost by the printing itself and opened again, and the
// tickets print without waiting for a print file or a restart.
TEST_P(ImportFaultTest, OwedTicketsOpenALostSessionAgainAndPrint)
{
    if (!isPostgreSQL())
        GTEST_SKIP() << "a server session";
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("OF1"));
    CountingTicket ticket;
    ticket.refuse = true;
    service.ticket = &ticket;
    service.store.firstPause = std::chrono::milliseconds(5000);
    start();
    drop(1, kFile, kOrder);
    ASSERT_TRUE(scanTwice());
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 1);

    openAnother().execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    ticket.refuse = false;
    service.import.dueTickets.retryAfter = std::chrono::milliseconds(0);
    ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(service.store.online()) << "the printing found the session gone";
    platform::Clock::advance(5100);
    for (int tick = 0; tick < 4 && ticket.printed.isEmpty(); ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_TRUE(service.store.online());
    EXPECT_EQ(ticket.printed.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 0);
}

TEST_P(ImportFaultTest, ATickDuringAScanIsSkipped)
{
    drop(1, kFile, kOrder);
    bool innerTick = true;
    ASSERT_TRUE(service.Tick());
    service.scan.showWorkList = [&](const QList<import_service::PrintFileWork>&) { innerTick = service.Tick(); };
    ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(innerTick);
    EXPECT_EQ(orders(), 1);
    EXPECT_FALSE(service.scanning());
}

TEST_P(ImportFaultTest, LinkStateOfEachPosFolder)
{
    auto linkState = [](const QString& pos) {
        return platform::SettingsStore::read(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), pos);
    };
    QString missing = path(QStringLiteral("POS2"));
    QDir(missing).removeRecursively();
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(linkState(QStringLiteral("POS1")), QString());
    EXPECT_EQ(linkState(QStringLiteral("POS2")), missing);
    EXPECT_EQ(linkState(QStringLiteral("DBCONN")), QString());
    QDir().mkpath(missing);
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(linkState(QStringLiteral("POS2")), QString());
    // Empty folders log nothing; the missing one is said when found missing and when back.
    EXPECT_EQ(gridRows.filter(QStringLiteral("DoTheJob")),
              (QStringList{QStringLiteral("DoTheJob|POS2出單檔資料夾不存在:") + missing,
                           QStringLiteral("DoTheJob|POS2出單檔資料夾已恢復: ") + missing}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportFaultTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport

// The service's scan and import driven through its real steps, against real
// POS folders and a real SQLite file and PostgreSQL database, with the fixed
// clock: the orders the print files describe, the numbering, and where each
// file ends.
#include <FormActions.h>
#include "ImportFixture.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Cp950.h>
#include <PrintFileOrders.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace testsupport {
namespace {

using import_service::ImportService;

const QString kFile = QStringLiteral("POS20240501A00001.PRT");

QString text(const QVariant& value)
{
    return vb::CStr(value);
}

class ImportTest : public ImportServiceTest {
protected:
    void SetUp() override
    {
        ImportServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        writeBeverageList();
        service.LoadBeverageListAtSetUp();
        start();
    }

    QList<QVariantMap> heads() const { return rows(QStringLiteral("SELECT * FROM ORDERH ORDER BY RNo")); }
    QList<QVariantMap> items() const { return rows(QStringLiteral("SELECT * FROM ORDERI ORDER BY RNo")); }
    // The item rows of the order as "ListNo|ItemName|ItemType|Qty|RefKPType|KPort".
    QStringList itemSummary(const QString& orderPID) const
    {
        QStringList result;
        const auto found = rows(QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = '%1' ORDER BY RNo").arg(orderPID));
        for (const QVariantMap& row : found)
            result.append(QStringList{text(row[u"listno"_qs]), text(row[u"itemname"_qs]), text(row[u"itemtype"_qs]),
                                      text(row[u"qty"_qs]), text(row[u"refkptype"_qs]), text(row[u"kport"_qs])}
                              .join(u'|'));
        return result;
    }
};

TEST_P(ImportTest, TakeAwayOrderBecomesOneHeadAndItsItems)
{
    drop(1, kFile,
         {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"), QStringLiteral("Op:007"),
          QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("   x2"), QStringLiteral("  *加辣"),
          QStringLiteral("紅茶")});
    ASSERT_TRUE(scanTwice());

    const auto head = heads();
    ASSERT_EQ(head.size(), 1);
    const QVariantMap& h = head[0];
    EXPECT_EQ(text(h[u"orderpid"_qs]), QStringLiteral("外帶1號-1"));
    EXPECT_EQ(text(h[u"orderdate"_qs]), QStringLiteral("2024/05/01"));
    EXPECT_EQ(text(h[u"tblno"_qs]), QStringLiteral("0"));
    EXPECT_EQ(text(h[u"tblname"_qs]), QStringLiteral("外帶1號"));
    EXPECT_EQ(text(h[u"tblseq"_qs]), QStringLiteral("1"));
    EXPECT_EQ(text(h[u"servid"_qs]), QStringLiteral("007"));
    EXPECT_EQ(text(h[u"userid"_qs]), QStringLiteral("機:02"));
    EXPECT_EQ(text(h[u"remark"_qs]), kFile);
    EXPECT_EQ(text(h[u"posid"_qs]), QStringLiteral("POS1"));
    EXPECT_EQ(text(h[u"storeid"_qs]), QStringLiteral("S001"));
    EXPECT_TRUE(vb::IsNull(h[u"opdate"_qs]));
    EXPECT_TRUE(vb::IsNull(h[u"upddate"_qs]));
    EXPECT_FALSE(vb::IsNull(h[u"filedate"_qs]));

    EXPECT_EQ(itemSummary(QStringLiteral("外帶1號-1")),
              (QStringList{QStringLiteral("1|雞腿飯|-|2|K|P*"), QStringLiteral("2|*加辣|A1|1|K|P*"),
                           QStringLiteral("3|紅茶|-|1|B|")}));
    for (const QVariantMap& item : items()) {
        EXPECT_EQ(text(item[u"servtype"_qs]), QStringLiteral("外帶"));
        EXPECT_EQ(text(item[u"ordertime"_qs]), QStringLiteral("14:05:09"));
        EXPECT_EQ(text(item[u"refcheckno"_qs]), QStringLiteral("機:02"));
        EXPECT_EQ(text(item[u"orderuserid"_qs]), QStringLiteral("007"));
        EXPECT_EQ(text(item[u"orderdate"_qs]), QStringLiteral("2024/05/01"));
        EXPECT_EQ(text(item[u"delmark"_qs]), QString());
        EXPECT_EQ(text(item[u"ksmark"_qs]), QString());
        EXPECT_TRUE(vb::IsNull(item[u"upddate"_qs]));
        EXPECT_TRUE(vb::IsNull(item[u"opdate"_qs]));
    }

    // The file ends in LOG, its cleaned text beside it, nothing left behind.
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{kFile});
    EXPECT_FALSE(QFile::exists(path(kFile)));
    EXPECT_TRUE(readText(QStringLiteral("POS20240501A00001.TXT")).startsWith(QStringLiteral("P01\r\n機:02\r\n")));
    EXPECT_TRUE(gridHas(QStringLiteral("POS1_轉檔作業=>") + kFile));
    EXPECT_TRUE(gridHas(QStringLiteral("DoTheJob|轉檔作業完成")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("POS1_轉檔作業=>") + kFile));
    EXPECT_EQ(service.import.lastFile().head.orderKey, QStringLiteral("外帶1號-1"));
}

TEST_P(ImportTest, DineInTableSetAndFallbackTableOrders)
{
    drop(2, QStringLiteral("POS20240501T00012.PRT"),
         {QStringLiteral("P02"), QStringLiteral("2024/05/01 18:00"), QStringLiteral("<B>桌號</B>"),
          QStringLiteral("   x12"), QStringLiteral("套餐A"), QStringLiteral("  薯條"), QStringLiteral("  可樂"),
          QStringLiteral("#####")});
    drop(3, QStringLiteral("POS20240501B00007.PRT"), {QStringLiteral("牛肉麵")});
    drop(4, QStringLiteral("POS20240501C00001.PRT"), {QStringLiteral("Uber"), QStringLiteral("雞排")});
    ASSERT_TRUE(scanTwice());

    auto head = rows(QStringLiteral("SELECT OrderPID, TblName, TblNo, POSID FROM ORDERH ORDER BY RNo"));
    ASSERT_EQ(head.size(), 3);
    // The three files share the numbering key 20240501 of their names.
    EXPECT_EQ(text(head[0][u"orderpid"_qs]), QStringLiteral("內用  12-1"));
    EXPECT_EQ(text(head[0][u"tblno"_qs]), QStringLiteral("1"));
    EXPECT_EQ(text(head[0][u"posid"_qs]), QStringLiteral("POS2"));
    EXPECT_EQ(text(head[1][u"orderpid"_qs]), QStringLiteral("B00007-2"));
    EXPECT_EQ(text(head[1][u"tblno"_qs]), QStringLiteral("1"));
    EXPECT_EQ(text(head[2][u"orderpid"_qs]), QStringLiteral("Uber1號-3"));
    EXPECT_EQ(text(head[2][u"tblno"_qs]), QStringLiteral("1"));
    EXPECT_EQ(itemSummary(QStringLiteral("內用  12-1")),
              (QStringList{QStringLiteral("1|套餐A|S1|1|K|"), QStringLiteral("2|薯條|S2|1|K|"),
                           QStringLiteral("3|可樂|S2|1|K|")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ServType <> ''")), 0);
}

TEST_P(ImportTest, ValuesFromThePrintFileAreStoredAsWritten)
{
    drop(1, kFile, {QStringLiteral("外帶"), QStringLiteral("Joe's 麵"), QStringLiteral("Robert'); DROP TABLE ORDERI;--"),
                    QStringLiteral("Op:O'Neil")});
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(itemSummary(QStringLiteral("外帶1號-1")),
              (QStringList{QStringLiteral("1|Joe's 麵|-|1|K|"), QStringLiteral("2|Robert'); DROP TABLE ORDERI;--|-|1|K|")}));
    EXPECT_EQ(text(heads()[0][u"servid"_qs]), QStringLiteral("O'Neil"));
}

TEST_P(ImportTest, OpenKeyCollisionDrawsTheNextNumber)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxNO (NoType, NoCode, NoBy, NoNext) VALUES ('', 'ZAN', '20240501', 7)"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, TblName, TblSeq) VALUES ('外帶1號-7', '外帶1號', 7)"));
    // A closed order of the same key is no collision.
    basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERH (OPDate, OrderPID) VALUES ('2024-04-30', '外帶1號-8')"));
    drop(1, kFile, {QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    ASSERT_TRUE(scanTwice());

    auto created = rows(QStringLiteral("SELECT OrderPID, TblSeq FROM ORDERH WHERE Remark = '%1'").arg(kFile));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(text(created[0][u"orderpid"_qs]), QStringLiteral("外帶1號-8"));
    EXPECT_EQ(text(created[0][u"tblseq"_qs]), QStringLiteral("8"));
    // Both numbers are used up.
    EXPECT_EQ(count(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = 'ZAN' AND NoBy = '20240501'")), 9);
}

TEST_P(ImportTest, NumberingFailureWritesNothingAndKeepsTheFile)
{
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    drop(1, kFile, {QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    for (int box = 0; box < service.scan.mostFailedScans; ++box)
        windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    // The store answers, so the failure is the file's: it is tried again at
    // the next scans and then set aside.
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.tmp")});
    for (int scan = 1; scan < service.scan.mostFailedScans; ++scan)
        ASSERT_TRUE(service.Tick());

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI")), 0);
    EXPECT_TRUE(shownMessages.contains(QStringLiteral("資料庫存取錯誤, 請重新啟動程式或重開機")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("ZAN取號錯誤:20240501-SeqNo:1")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.ERR")).contains(QStringLiteral("getZANNo")));
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    EXPECT_EQ(entries(path(QStringLiteral("ERROR"))), QStringList{QStringLiteral("POS20240501A00001_20240305-140509.PRT")});
    // Each try says why in words, once.
    EXPECT_FALSE(gridHas(QStringLiteral("DoKPFile failed")));
    EXPECT_EQ(gridRows.filter(QStringLiteral("轉檔失敗(第1次), 下次再轉:") + kFile + QStringLiteral(" 資料庫寫入失敗(")).size(), 1)
        << gridRows.join(u'\n').toStdString();
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔連續3次轉檔失敗, 不轉入:") + kFile));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔保留於:")));
}

TEST_P(ImportTest, FilesOfAFolderAreImportedInNameOrderWithoutRegardToCase)
{
    drop(1, QStringLiteral("pos20240501b00002.prt"), {QStringLiteral("內用"), QStringLiteral("二號餐")});
    drop(1, QStringLiteral("POS20240501A00001.PRT"), {QStringLiteral("內用"), QStringLiteral("一號餐")});
    drop(1, QStringLiteral("readme.txt"), {QStringLiteral("not a print file")});
    ASSERT_TRUE(scanTwice());

    auto head = rows(QStringLiteral("SELECT OrderPID, Remark FROM ORDERH ORDER BY RNo"));
    ASSERT_EQ(head.size(), 2);
    EXPECT_EQ(text(head[0][u"remark"_qs]), QStringLiteral("POS20240501A00001.PRT"));
    EXPECT_EQ(text(head[1][u"remark"_qs]), QStringLiteral("POS20240501B00002.PRT"));
    EXPECT_EQ(text(head[0][u"orderpid"_qs]), QStringLiteral("內用1號-1"));
    EXPECT_EQ(text(head[1][u"orderpid"_qs]), QStringLiteral("內用1號-2"));
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))),
              (QStringList{QStringLiteral("POS20240501A00001.PRT"), QStringLiteral("POS20240501B00002.PRT")}));
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("readme.txt")});
    EXPECT_EQ(gridRows.filter(QStringLiteral("轉檔作業完成")).size(), 1);
}

// A terminal that numbers its files anew (or the same sample dropped again)
// brings a name that LOG holds already: each drop is an order of its own,
// and each file is kept, the later ones beside the first under a name with
// the time they were filed, so that every order can be read again from LOG.
TEST_P(ImportTest, AFileWhoseNameIsFiledAlreadyIsFiledBesideTheEarlierOne)
{
    const QStringList dishes{QStringLiteral("雞腿飯"), QStringLiteral("排骨飯"), QStringLiteral("牛肉麵")};
    for (const QString& dish : dishes) {
        drop(1, kFile, {QStringLiteral("外帶"), dish});
        ASSERT_TRUE(scanTwice());
    }

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1'").arg(kFile)), 3);
    EXPECT_TRUE(entries(posFolder(1)).isEmpty());
    const QStringList filed{kFile, QStringLiteral("POS20240501A00001_20240305-140509.PRT"),
                            QStringLiteral("POS20240501A00001_20240305-140509_2.PRT")};
    ASSERT_EQ(entries(path(QStringLiteral("LOG"))), filed);
    for (int drop = 0; drop < filed.size(); ++drop)
        EXPECT_TRUE(platform::Cp950::decode(readBytes(QStringLiteral("LOG/") + filed[drop])).contains(dishes[drop]))
            << filed[drop].toStdString();
    EXPECT_TRUE(gridHas(QStringLiteral("LOG資料夾已有同名出單檔, 另存為:") + path(QStringLiteral("LOG/") + filed[1])));

    // Its order committed, the program died before filing it: the file is
    // put away beside the one of that name as well.
    const long committed = count(QStringLiteral("SELECT MAX(RNo) FROM ORDERH"));
    dropBytes(1, QStringLiteral("POS20240501A00001.tmp.") + QString::number(committed),
              printFileBytes({QStringLiteral("外帶"), QStringLiteral("滷肉飯")}));
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 3);
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))).size(), 4);
    EXPECT_TRUE(platform::Cp950::decode(readBytes(QStringLiteral("LOG/POS20240501A00001_20240305-140509_3.PRT")))
                    .contains(QStringLiteral("滷肉飯")));
}

// A file dropped again to bring back an order the store lost (a restore took
// its rows; its file stayed in LOG) is that order again: dated and timed as
// the first order was, not by the copy's time nor the import's, and its line
// in LOG/.orders names the first file as its print file. Dropped once more
// while that order is in the store, it is an order of its own.
TEST_P(ImportTest, AFileDroppedAgainForALostOrderIsThatOrderAgain)
{
    const struct {
        const char* name;
        QStringList lines;
        QDateTime written;  // by the POS, where it dates the order
    } tickets[] = {
        {"POS20240501A00001.PRT", {QStringLiteral("P01"), QStringLiteral("2024/03/05 11:00"), QStringLiteral("外帶"),
                                   QStringLiteral("雞腿飯")}, {}},
        // The second part of a ticket written in two goes: no date line.
        {"POS20240501T00901.PRT", {QStringLiteral("牛肉麵"), QStringLiteral("   x1")}, QDateTime(QDate(2024, 3, 4), QTime(20, 0))},
    };
    const auto dated = [this] {
        QStringList orders;
        for (const QVariantMap& row : rows(QStringLiteral("SELECT h.OrderDate, i.OrderTime FROM ORDERH h JOIN ORDERI i ON "
                                                          "i.OrderPID = h.OrderPID ORDER BY h.RNo")))
            orders << text(row[u"orderdate"_qs]) + u' ' + text(row[u"ordertime"_qs]);
        return orders;
    };
    for (const auto& ticket : tickets) {
        SCOPED_TRACE(ticket.name);
        const QString name = QString::fromLatin1(ticket.name);
        const auto dropTheTicket = [&] {
            QFile file(dropBytes(1, name, printFileBytes(ticket.lines)));
            if (ticket.written.isValid() && file.open(QIODevice::ReadWrite))
                file.setFileTime(ticket.written, QFileDevice::FileModificationTime);
            file.close();
            return scanTwice();
        };
        ASSERT_TRUE(dropTheTicket());
        const QStringList first = dated();
        ASSERT_EQ(first.size(), 1);
        platform::Clock::advance(3600 * 1000);
        platform::AdoConnection restore = openAnother();
        restore.execute(QStringLiteral("DELETE FROM ORDERI"));
        restore.execute(QStringLiteral("DELETE FROM ORDERH"));

        // As a person copies it: the copy written now.
        ASSERT_FALSE(dropBytes(1, name, readBytes(QStringLiteral("LOG/") + name)).isEmpty());
        ASSERT_TRUE(scanTwice());
        EXPECT_EQ(dated(), first);
        EXPECT_TRUE(gridHas(QStringLiteral("出單檔與LOG資料夾的") + name + QStringLiteral("是同一張出單")));
        const QStringList filed = entries(path(QStringLiteral("LOG")));
        ASSERT_EQ(filed.size(), 2);
        const QHash<QString, PrintFileOrders::Entry> lines = PrintFileOrders::read(path(QStringLiteral("LOG")));
        EXPECT_EQ(lines.value(filed.last()).ticket, name) << "the copy is its first file's print file";

        ASSERT_FALSE(dropBytes(1, name, readBytes(QStringLiteral("LOG/") + name)).isEmpty());
        ASSERT_TRUE(scanTwice());
        EXPECT_EQ(dated().size(), 2) << "a drop while its order is in the store is an order of its own";
        const QString third = entries(path(QStringLiteral("LOG"))).last();
        EXPECT_EQ(PrintFileOrders::read(path(QStringLiteral("LOG"))).value(third).ticket, third);

        restore.execute(QStringLiteral("DELETE FROM ORDERI"));
        restore.execute(QStringLiteral("DELETE FROM ORDERH"));
        ASSERT_TRUE(QDir(path(QStringLiteral("LOG"))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("LOG"))));
    }
}

// A file dropped again for a lost order takes the key (table text and
// number) its first order had, which the kitchen's tickets print, and draws
// no number; where another open order holds that key now, it takes a new one
// and the log says which key the kitchen's tickets show and which the
// screens show.
TEST_P(ImportTest, AFileDroppedAgainTakesTheKeyItsTicketsPrintWhereItIsFree)
{
    const QString other = QStringLiteral("POS20240501A00002.PRT");
    drop(1, kFile, {QStringLiteral("P01"), QStringLiteral("機:01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    drop(2, other, {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("外帶"), QStringLiteral("排骨飯")});
    ASSERT_TRUE(scanTwice());
    const auto keyOf = [this](const QString& name) {
        const QList<QVariantMap> found = rows(QStringLiteral("SELECT OrderPID FROM ORDERH WHERE Remark = '%1'").arg(name));
        return found.size() == 1 ? text(found[0][u"orderpid"_qs]) : QStringLiteral("%1 orders").arg(found.size());
    };
    const QString printed = keyOf(kFile), otherKey = keyOf(other);
    ASSERT_NE(printed, otherKey);
    platform::AdoConnection restore = openAnother();
    const auto loseTheOrder = [&] {
        for (const char* table : {"ORDERI", "ORDERH"})
            restore.execute(QStringLiteral("DELETE FROM %1 WHERE OrderPID = ?").arg(QLatin1String(table)),
                            {keyOf(kFile)});
    };
    const auto dropAgain = [&] {
        return !dropBytes(1, kFile, readBytes(QStringLiteral("LOG/") + kFile)).isEmpty() && scanTwice();
    };
    const long lastRow = count(QStringLiteral("SELECT MAX(RNo) FROM ORDERH"));

    loseTheOrder();
    ASSERT_TRUE(dropAgain());
    EXPECT_EQ(keyOf(kFile), printed);
    EXPECT_GT(count(QStringLiteral("SELECT MAX(RNo) FROM ORDERH")), lastRow) << "a head row number given again";
    EXPECT_EQ(gridRows.filter(QStringLiteral("已有另一張未結訂單")).size(), 0);

    // The other order moved to the key meanwhile (as the kitchen moves an
    // order to another table).
    loseTheOrder();
    for (const char* table : {"ORDERI", "ORDERH"})
        restore.execute(QStringLiteral("UPDATE %1 SET OrderPID = ? WHERE OrderPID = ?").arg(QLatin1String(table)),
                        {printed, otherKey});
    ASSERT_TRUE(dropAgain());
    const QString now = keyOf(kFile);
    EXPECT_NE(now, printed);
    EXPECT_NE(now, otherKey) << "the number of another order given again";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderPID = '%1'").arg(printed)), 1);
    EXPECT_TRUE(gridHas(QStringLiteral("原訂單的桌次") + printed + QStringLiteral("(廚房的菜條印的)已有另一張未結訂單, "
                                                                                  "重新轉入的訂單改為桌次") +
                        now + u':' + kFile))
        << gridRows.join(u'\n').toStdString();
}

// An idle scan does not read an empty folder again while its entry shows no
// change; a file dropped later changes the folder's times and is found, even
// where the modification time comes back the same (coarse times): the
// time of change still moves.
TEST_P(ImportTest, AFileDroppedIntoAQuietEmptyFolderIsFoundAtTheNextScans)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the scan is the same on both engines";
    // The folder's last change must lie well before the listing that finds it
    // empty: its times are put three seconds back rather than waited for.
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(posFolder(1)).constData(), &made), 0);
    const timespec earlier[2] = {{made.st_atim.tv_sec - 3, made.st_atim.tv_nsec}, {made.st_mtim.tv_sec - 3, made.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(posFolder(1)).constData(), earlier, 0), 0);
    ASSERT_TRUE(service.Tick());
    ASSERT_TRUE(service.Tick());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(posFolder(1)).constData(), &before), 0);

    drop(1, QStringLiteral("POS20240501A00001.PRT"), {QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(posFolder(1)).constData(), times, 0), 0);
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 1);
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{QStringLiteral("POS20240501A00001.PRT")});
}

// An idle scan asks a quiet empty folder only whether it changed, nothing of
// the LOG folder: taken away, LOG is not made again while the folders stay
// quiet, and the next file is filed in a LOG made for it.
TEST_P(ImportTest, AnIdleScanAsksAQuietEmptyFolderOnlyWhetherItChanged)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the scan is the same on both engines";
    // The listing that finds the folders empty comes three seconds after
    // their last change, so their look is trusted.
    platform::Clock::setFixed(QDateTime::currentDateTime().addSecs(3));
    ASSERT_TRUE(service.Tick());
    ASSERT_TRUE(QDir(path(QStringLiteral("LOG"))).removeRecursively());
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("LOG"))));

    drop(1, QStringLiteral("POS20240501A00001.PRT"), {QStringLiteral("外帶"), QStringLiteral("雞腿飯")});
    ASSERT_TRUE(scanTwice());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 1);
    EXPECT_EQ(entries(path(QStringLiteral("LOG"))), QStringList{QStringLiteral("POS20240501A00001.PRT")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport

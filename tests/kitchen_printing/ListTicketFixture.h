// The list tickets' test fixture: one open order on either engine, a
// recording printer "K1" (each document appended to k1.txt), the form
// loaded afresh, and helpers to read what was printed and logged.
#pragma once

#include <AdoRecordset.h>
#include <Databases.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <fdQM3.h>
#include <frmTMSlip.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

inline const QString kListPrinter = QStringLiteral("K1");

struct ListRow {
    QString itemName, itemType;
    double price, qty, amt;
    QString priceCap, remark;
    int typeNo = 10;
    QString kPort = QStringLiteral("K");
    QString refKPType = QStringLiteral("K");
};

class ListTicketTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        platform::Printers::configure(kListPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({kListPrinter});
        fdQM3::gOPDATE = QStringLiteral("2024/05/13");
        fdQM3::gOPDateKey = QStringLiteral("20240513");
        fdQM3::gKPFontSize = 14;
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gCustApp.clear();
        fdQM3::gKPPrintItemCode = QStringLiteral("N");
        for (const char* key : {"KPortFORM", "chkNoBell", "chkPrintKPortRED", "chkPrintKPortCust", "chkNoSeqNo",
                                "chkPrintKPremark"})
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QString::fromLatin1(key));
        head(QStringLiteral("A-7"), QStringLiteral("5"), 4);
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', 'K', '熱炒', '')"));
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        fdQM3::gCustApp.clear();
        fdQM3::gKPPrintItemCode = QStringLiteral("N");
        StoreDatabaseTest::TearDown();
    }

    static void head(const QString& orderPID, const QString& tblName, int custTotal, const QString& remark = QString(),
                     int areaNo = 1, const QString& checkNo = QStringLiteral("1"))
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CustTotal, CheckNo, Remark) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?)"),
            {orderPID, areaNo, tblName, custTotal, checkNo, remark});
    }
    static void rows(const QList<ListRow>& items, const QString& orderPID = QStringLiteral("A-7"),
                     const QString& kpMark = QString())
    {
        int listNo = 0;
        for (const ListRow& r : items)
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, TypeNo, ListNo, ItemName, ItemType, Price, Qty, "
                               "Amt, PriceCap, Remark, KPort, KPMark, OrderUserID, RefKPType, StoreID, ItemCode, ServType) "
                               "VALUES (?, '12:30:45', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'U07', ?, '', '', '')"),
                {orderPID, r.typeNo, ++listNo, r.itemName, r.itemType, r.price, r.qty, r.amt, r.priceCap, r.remark,
                 r.kPort, kpMark, r.refKPType});
    }
    static void param(const QString& id, const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {id});
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
    }
    static void userSetting(const QString& key, const QString& value)
    {
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), key, value);
    }
    static frmTMSlip& loadedForm()
    {
        frmTMSlip& form = frmTMSlip::instance();
        form.Form_Load();
        return form;
    }
    // The last document, one line per operation.
    static QStringList lines() { return platform::RecordingBackend::render(frmTMSlip::instance().vsp->record()); }
    static QString all() { return lines().join(u'\n'); }
    // The cells of the rows printed in the given table format.
    static QStringList tableRows(const QString& format)
    {
        QStringList cells;
        const QString marker = u'"' + format + QStringLiteral("\" [");
        for (const QString& line : lines()) {
            const int at = line.indexOf(marker);
            if (at >= 0)
                cells << line.mid(at + marker.size() - 1);
        }
        return cells;
    }
    // The documents the recording printer received so far.
    int documentsPrinted() const
    {
        return readText(QStringLiteral("k1.txt")).count(QStringLiteral("doc \""));
    }
    static long counterRows(const QString& noCode, const QString& noBy)
    {
        return basADODB::gCnn
            .execute(QStringLiteral("SELECT COUNT(*) FROM xxNO WHERE NoCode = ? AND NoBy = ?"), {noCode, noBy})
            .value(0)
            .toLongLong();
    }
    // Prints once on a PDF printer; the file goes to SCREENSHOT_DIR when set.
    void expectPdf(const QString& fileName, const std::function<bool(const QString& printer)>& print)
    {
        const QString folder = qEnvironmentVariable("SCREENSHOT_DIR", path(QStringLiteral("pdf")));
        QDir().mkpath(folder);
        const QString pdf = folder + u'/' + fileName;
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({kListPrinter, QStringLiteral("PDF")});
        ASSERT_TRUE(print(QStringLiteral("PDF")));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    }
    QString activityLog() const { return readText(QStringLiteral("ZAN.LOG")); }
    QString errorLog() const { return readText(QStringLiteral("ZAN.ERR")); }
};

}  // namespace testsupport

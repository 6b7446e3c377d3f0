// What every test of the receipt-printer form starts from: a store database
// on each engine, the recording printer "K1" (each document appended to
// k1.txt) as the only installed printer, the form loaded afresh with the
// test's settings, and readers for what was printed, stamped and logged.
// The fixtures of the slips, tickets and pass lists are built on it.
#pragma once

#include <AdoRecordset.h>
#include <Clock.h>
#include <Databases.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <frmTMSlip.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <initializer_list>
#include <gtest/gtest.h>

namespace testsupport {

// A station of its own process on the test's store, from a child routine's
// arguments: the program folder, the store's connection text, the file the
// printer writes into (the only printer installed), and the station's clock
// as a time of the given day in the given form. The form is not loaded yet.
inline frmTMSlip& childStation(const QStringList& arguments, const QString& printer, const QDate& day,
                               const QString& timeForm)
{
    platform::Paths::setProgramFolder(arguments.value(0));
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    basADODB::ConnectADO(arguments.value(1), basADODB::gCnn);
    basADODB::SetDBType(basADODB::gCnn, arguments.value(1));
    platform::Clock::setFixed(QDateTime(day, QTime::fromString(arguments.value(3), timeForm)));
    platform::Printers::configure(printer, arguments.value(2), QStringLiteral("record"));
    platform::Printers::setTestPrinters({printer});
    return frmTMSlip::instance();
}

// A station's rounds (a control screen's refreshes, the delayed queue's
// release) every half minute of its clock for two and a half minutes: long
// enough for it to take over a claim another station left, when the store
// answered every round. What the rounds printed.
inline int roundsForTwoMinutes(const std::function<int()>& round)
{
    int printed = 0;
    for (int n = 0; n < 6; ++n) {
        printed += round();
        platform::Clock::advance(30000);
    }
    return printed;
}

class ReceiptFormTest : public StoreDatabaseTest {
protected:
    static inline const QString kPrinter = QStringLiteral("K1");

    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (!storeReady())
            return;
        platform::Printers::configure(kPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({kPrinter});
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        StoreDatabaseTest::TearDown();
    }
    // False when the store database could not be set up (the test failed or
    // was skipped): a fixture's own set-up stops there.
    bool storeReady() const { return !HasFatalFailure() && !IsSkipped(); }

    // A store parameter (xxPARAM), replacing an earlier value.
    static void param(const QString& id, const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ?"), {id});
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
    }
    // A per-user value (QM3\<section>\<key>); the per-user store outlives a
    // test inside one test program, so fixtures remove what they rely on.
    static void userValue(const QString& key, const QString& value, const QString& section = QStringLiteral("KP"))
    {
        platform::SettingsStore::save(QStringLiteral("QM3"), section, key, value);
    }
    static void removeUserValues(std::initializer_list<const char*> keys, const QString& section = QStringLiteral("KP"))
    {
        for (const char* key : keys)
            platform::SettingsStore::remove(QStringLiteral("QM3"), section, QString::fromUtf8(key));
    }

    // Order rows as the slips read them, each {RNo, OrderPID, TblName,
    // OrderTime, TypeNo, ItemName, ItemType, Price, Qty, Amt, PriceCap,
    // DelMark, Remark, OrderUserID, RefKPType}.
    static void insertSlipRows(const QList<QVariantList>& rows)
    {
        const QString sql = QStringLiteral(
            "INSERT INTO ORDERI (RNo, OrderPID, TblName, OrderTime, TypeNo, ItemName, ItemType, Price, Qty, Amt, "
            "PriceCap, DelMark, Remark, OrderUserID, RefKPType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const QVariantList& row : rows)
            basADODB::gCnn.execute(sql, row);
    }
    // The order rows from the given RNo on, the cursor on that row.
    static platform::AdoRecordset rowsFrom(int rowNumber)
    {
        return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo >= ? ORDER BY RNo"), {rowNumber});
    }
    // A row's KSMark; "<null>" for a row without a mark.
    static QString ksMark(int rowNumber)
    {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {rowNumber});
        const QVariant mark = row.value(QStringLiteral("KSMark"));
        return mark.isNull() ? QStringLiteral("<null>") : mark.toString();
    }

    // The form loaded afresh with the current settings, vsp on the test
    // printer (the slips print on the device the caller chose).
    static frmTMSlip& loadedForm()
    {
        frmTMSlip& form = frmTMSlip::instance();
        form.Form_Load();
        form.vsp->setDevice(kPrinter);
        return form;
    }

    // The last document, one line per operation, as the recording back end
    // writes it.
    static QStringList lines() { return platform::RecordingBackend::render(frmTMSlip::instance().vsp->record()); }
    // The cells of the table rows printed in the given format, in print order.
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
    // The documents the test printer received so far.
    int documentsPrinted() const { return readText(QStringLiteral("k1.txt")).count(QStringLiteral("doc \"")); }

    // Prints once on a PDF printer beside the test printer; the file goes to
    // SCREENSHOT_DIR when set, to look at as a cook would.
    void expectPdf(const QString& fileName, const std::function<bool(const QString& printer)>& print)
    {
        const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", path(QStringLiteral("pdf")));
        QDir().mkpath(pdfFolder);
        const QString pdf = pdfFolder + u'/' + fileName;
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({kPrinter, QStringLiteral("PDF")});
        ASSERT_TRUE(print(QStringLiteral("PDF")));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    }

    QString activityLog() const { return readText(QStringLiteral("ZAN.LOG")); }
    QString errorLog() const { return readText(QStringLiteral("ZAN.ERR")); }
};

}  // namespace testsupport

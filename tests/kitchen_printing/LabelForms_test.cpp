// The two kitchen print forms: frmL90's label settings read at load (the
// left margin from the settings store, the store parameters with their
// defaults), the load step of fmZANPrint that reads none, and the printer
// check's exact-name rule that both share, which holds no form when the
// print scheduler is silent.
#include <Databases.h>
#include <FtpServer.h>
#include <PrintDocument.h>
#include <PrintScheduler.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmZANPrint.h>
#include <frmL90.h>
#include <frmVSPBlank.h>

#include <QFile>
#include <cups/cups.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace testsupport {
namespace {

// Drives the real label forms against a test store and checks what they hold afterwards. The first
// fixture writes a parameter row or the margin setting, calls Form_Load again on the form's one
// shared instance, then reads the form's fields and its vsp; these tests run once per database
// engine. Since the instance outlives each case, a value from an earlier load stays unless the
// load replaces it, so the order of rows can matter. The second fixture has a program folder only
// and swaps the printer list or the print scheduler before asking IsPrinterInstalled.
class LabelSettingsTest : public StoreDatabaseTest {
protected:
    // Deletes the row first, so std::nullopt means no row at all while a QString() is a row that
    // is written with empty text. The tables below rely on that difference. A failed ASSERT_TRUE
    // leaves this helper only; the calling test goes on.
    void setParameter(const QString& id, const std::optional<QString>& value)
    {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = '%1'").arg(id));
        if (value) {
            ASSERT_TRUE(basADODB::SetParamValue(id, *value));
        }
    }
    // Keeps the same distinction as setParameter: std::nullopt removes the key, an empty string is
    // saved as a value.
    void setMargin(const std::optional<QString>& value)
    {
        if (value)
            platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("TM"), QStringLiteral("TMXLT"), *value);
        else
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("TM"), QStringLiteral("TMXLT"));
    }
};

TEST_P(LabelSettingsTest, TheLeftMarginComesFromTheSettingsStore)
{
    // Margins from 0 to 300 are kept, with 300 itself still inside; 301 and -1 fall back to 90, as
    // do a missing and an empty setting. Text such as "abc" counts as the number 0, which lies in
    // the range, so it gives 0 and not the default.
    const struct {
        std::optional<QString> stored;
        double margin;
    } cases[] = {{std::nullopt, 90}, {QString(), 90},  {QStringLiteral("abc"), 0},   {QStringLiteral("0"), 0},
                 {QStringLiteral("300"), 300}, {QStringLiteral("301"), 90}, {QStringLiteral("-1"), 90},
                 {QStringLiteral("12.5"), 12.5}};
    frmL90& form = frmL90::instance();
    // Every row loads the same form again, so a refused value must bring back 90 rather than keep
    // the last one: "301" follows "300" and would otherwise still show 300.
    for (const auto& row : cases) {
        setMargin(row.stored);
        form.Form_Load();
        EXPECT_EQ(form.TMXLT, row.margin) << row.stored.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(form.vsp->MarginLeft(), row.margin);
    }
    // The form is shared and the setting is read at each load, so no margin may stay behind for a
    // later one.
    setMargin(std::nullopt);
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_P(LabelSettingsTest, StoreParametersWithTheirDefaults)
{
    frmL90& form = frmL90::instance();
    // Sets one parameter, loads, and takes the parameter away again. The form still holds what the
    // load read, so the expectations can follow, and the next row starts without a leftover row in
    // the table.
    auto loadWith = [&](const QString& id, const std::optional<QString>& value) {
        setParameter(id, value);
        form.Form_Load();
        setParameter(id, std::nullopt);
    };
    // Only "Y", "y" and "1" switch the font. The value is compared as a whole, so "yes" gives the
    // default font just as "N" and a missing row do.
    const struct {
        QString id;
        std::optional<QString> value;
        QString font;  // vsp's font after the load
    } fonts[] = {{QStringLiteral("KPLabelFontSKT"), QStringLiteral("Y"), QStringLiteral("標楷體")},
                 {QStringLiteral("KPLabelFontSKT"), QStringLiteral("y"), QStringLiteral("標楷體")},
                 {QStringLiteral("KPLabelFontSKT"), QStringLiteral("1"), QStringLiteral("標楷體")},
                 {QStringLiteral("KPLabelFontSKT"), QStringLiteral("N"), QStringLiteral("細明體")},
                 {QStringLiteral("KPLabelFontSKT"), QStringLiteral("yes"), QStringLiteral("細明體")},
                 {QStringLiteral("KPLabelFontSKT"), std::nullopt, QStringLiteral("細明體")}};
    for (const auto& row : fonts) {
        loadWith(row.id, row.value);
        EXPECT_EQ(form.vsp->FontName(), row.font) << row.value.value_or(QStringLiteral("(none)")).toStdString();
    }

    // Sizes below 5 and text that is no number take the default of their own parameter, 11 or 12;
    // 5 itself is accepted, and fractions such as 9.5 survive.
    const struct {
        QString id;
        std::optional<QString> value;
        double points;
    } sizes[] = {{QStringLiteral("PrintLabelFontSize"), QStringLiteral("4"), 11},
                 {QStringLiteral("PrintLabelFontSize"), QStringLiteral("x9"), 11},
                 {QStringLiteral("PrintLabelFontSize"), QStringLiteral("5"), 5},
                 {QStringLiteral("PrintLabelFontSize"), QStringLiteral("9.5"), 9.5},
                 {QStringLiteral("PrintLabelFontSize"), QString(), 11},
                 {QStringLiteral("KPLabelFontSize"), QStringLiteral("4"), 12},
                 {QStringLiteral("KPLabelFontSize"), QStringLiteral("x9"), 12},
                 {QStringLiteral("KPLabelFontSize"), QStringLiteral("5"), 5},
                 {QStringLiteral("KPLabelFontSize"), std::nullopt, 12}};
    for (const auto& row : sizes) {
        loadWith(row.id, row.value);
        EXPECT_EQ(row.id == u"KPLabelFontSize" ? form.KPLabelFontSize : form.PrintLabelFontSize, row.points)
            << row.id.toStdString() << "=" << row.value.value_or(QStringLiteral("(none)")).toStdString();
    }

    // The member pointer lets one loop check different fields. One-letter settings are read in
    // upper case, and the Y/N ones become "N" when empty or missing. The two KPSortByType rows
    // must stay in this order, because the second expects the "T" left by the first. SlipRemark1
    // is trimmed, and unlike KPSortByType it is emptied when its row is missing.
    const struct {
        QString id;
        std::optional<QString> value;
        QString read;
        QString frmL90::*setting;
    } texts[] = {{QStringLiteral("KPLabelNoPrice"), QStringLiteral("y"), QStringLiteral("Y"), &frmL90::KPLabelNoPrice},
                 {QStringLiteral("KPLabelNoPrice"), QString(), QStringLiteral("N"), &frmL90::KPLabelNoPrice},
                 {QStringLiteral("KPPrintMenuRemark"), std::nullopt, QStringLiteral("N"), &frmL90::KPPrintMenuRemark},
                 {QStringLiteral("PrintLabelMenuRemark"), QStringLiteral("y"), QStringLiteral("Y"),
                  &frmL90::PrintLabelMenuRemark},
                 {QStringLiteral("PrintLabelTakeOut"), std::nullopt, QStringLiteral("N"), &frmL90::PrintLabelTakeOut},
                 {QStringLiteral("KPSortByType"), QStringLiteral("t"), QStringLiteral("T"), &frmL90::KPSortByType},
                 // not set: the setting keeps what it held
                 {QStringLiteral("KPSortByType"), std::nullopt, QStringLiteral("T"), &frmL90::KPSortByType},
                 {QStringLiteral("SlipRemark1"), QStringLiteral("  謝謝光臨  "), QStringLiteral("謝謝光臨"),
                  &frmL90::SlipRemark1},
                 {QStringLiteral("SlipRemark1"), std::nullopt, QString(), &frmL90::SlipRemark1}};
    for (const auto& row : texts) {
        loadWith(row.id, row.value);
        EXPECT_EQ(form.*row.setting, row.read) << row.id.toStdString();
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// fmZANPrint reads nothing: its margin and font stay whatever the settings say.
TEST_P(LabelSettingsTest, TheOlderFormLoadsWithItsFixedMarginAndFont)
{
    // Both values would show if this form read them: the font would become 標楷體 and the left margin
    // 200 instead of 90.
    setParameter(QStringLiteral("KPLabelFontSKT"), QStringLiteral("Y"));
    setMargin(QStringLiteral("200"));
    fmZANPrint& form = fmZANPrint::instance();
    // The font, top margin and preview flag are first set to values that differ from the expected
    // ones, so the checks below prove that Form_Load sets them and does not just find them so.
    form.vsp->setFontName(QStringLiteral("Arial"));
    form.vsp->setMarginTop(300);
    form.vsp->setPreview(true);
    form.Form_Load();
    setMargin(std::nullopt);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ZAN列印預覽視窗"));
    EXPECT_EQ(form.vsp->FontName(), QStringLiteral("細明體"));
    EXPECT_EQ(form.vsp->MarginLeft(), 90);
    EXPECT_EQ(form.vsp->MarginTop(), 0);
    EXPECT_EQ(form.vsp->MarginRight(), 0);
    EXPECT_EQ(form.vsp->MarginBottom(), 0);
    EXPECT_FALSE(form.vsp->Preview());
    EXPECT_EQ(form.vsp->Orientation(), 0);
    EXPECT_EQ(form.vsp->TableBorder(), 10);
    EXPECT_EQ(form.labelFontSize, 12);
    EXPECT_TRUE(form.SlipRemark1.isEmpty());
    // Loading prepares the form without showing it.
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, LabelSettingsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

class PrinterCheckTest : public ProgramFolderTest {
protected:
    // The test printer list is static and outlives the fixture, so it is dropped here before the
    // base class cleans up.
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(PrinterCheckTest, OnlyTheWholeNameAsListedMatches)
{
    // Loading frmL90 without a store records its unread parameters; the
    // check itself must record nothing.
    frmL90::instance();
    fmZANPrint::instance();
    // Both forms have to be built before the file is removed. A form first built inside the loop
    // would write its load entries afterwards, and the last expectation would fail for the wrong
    // reason.
    QFile::remove(path(QStringLiteral("ZAN.ERR")));
    platform::Printers::setTestPrinters({QStringLiteral("EPSON TM-T88"), QStringLiteral("Kitchen 1")});
    // The refused names each differ from a listed one in a single way: letter case, a trailing
    // blank, a leading blank, only the beginning of the name, or nothing at all.
    const struct {
        QString name;
        bool installed;
    } cases[] = {{QStringLiteral("EPSON TM-T88"), true},  {QStringLiteral("Kitchen 1"), true},
                 {QStringLiteral("epson tm-t88"), false}, {QStringLiteral("EPSON TM-T88 "), false},
                 {QStringLiteral(" Kitchen 1"), false},   {QStringLiteral("EPSON"), false},
                 {QString(), false}};
    for (const auto& row : cases) {
        EXPECT_EQ(frmL90::instance().IsPrinterInstalled(row.name), row.installed) << row.name.toStdString();
        EXPECT_EQ(fmZANPrint::instance().IsPrinterInstalled(row.name), row.installed) << row.name.toStdString();
    }
    // An empty list means that no printer exists, so a name that matched a moment ago must now be
    // refused; the answer is not remembered from the loop.
    platform::Printers::setTestPrinters({});
    EXPECT_FALSE(fmZANPrint::instance().IsPrinterInstalled(QStringLiteral("Kitchen 1")));
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.ERR"))));
}

// A print scheduler that accepts connections and never answers: the forms'
// loads and every printer check after them ask it once in all, so together
// they wait one look-up's deadline; a queue of that scheduler is not
// installed, a printer on a file is; no box, no error entry, and the spell
// is one line of the activity log. The waits are counted as the
// connections the scheduler got; how long the steps take is left to the
// benchmarks.
TEST_F(PrinterCheckTest, ASilentPrintSchedulerIsNoPrinterAndHoldsNoCheck)
{
    testsupport::SilentServer scheduler;
    ASSERT_GT(scheduler.port(), 0);
    // Has to come before the forms and the checks, so that any look-up they start goes to the
    // silent server and is counted there.
    cupsSetServer(("127.0.0.1:" + QByteArray::number(scheduler.port())).constData());
    // Sends the scheduler's messages to the activity log, where the last expectation counts them.
    platform::PrintScheduler::setLog([](const QString& line) { basBase::WriteLog(line); });
    // This printer writes to a file, so it can be found without an answer from the scheduler.
    platform::Printers::configure(QStringLiteral("Receipt"), path(QStringLiteral("receipt.prn")), QStringLiteral("escpos"));
    struct Check {
        const char* form;
        std::function<bool(const QString& printer)> installed;
    } checks[] = {
        {"frmL90", [](const QString& printer) { return frmL90::instance().IsPrinterInstalled(printer); }},
        {"fmZANPrint", [](const QString& printer) { return fmZANPrint::instance().IsPrinterInstalled(printer); }},
        {"frmVSPBlank", [](const QString& printer) { return frmVSPBlank::instance().IsPrinterInstalled(printer); }},
    };
    // Loading frmL90 without a store records its unread parameters; the
    // checks must record nothing.
    frmL90::instance();
    fmZANPrint::instance();
    frmVSPBlank::instance();
    // At most one and not exactly one: when an earlier test has already built the forms, nothing
    // loads here, and the first check below makes the connection instead.
    EXPECT_LE(scheduler.connectionsMade(), 1) << "the forms' loads";
    QFile::remove(path(QStringLiteral("ZAN.ERR")));
    for (const Check& check : checks) {
        SCOPED_TRACE(check.form);
        // Only the scheduler could know this queue, so its silence has to end as a plain "not
        // installed".
        EXPECT_FALSE(check.installed(QStringLiteral("Kitchen")));
        EXPECT_TRUE(check.installed(QStringLiteral("Receipt")));
    }
    // The server name and the log function would outlast this test, so both go back to their
    // defaults before the expectations.
    cupsSetServer(nullptr);
    platform::PrintScheduler::setLog({});
    EXPECT_EQ(scheduler.connectionsMade(), 1) << "one look-up for the loads and all the checks";
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.ERR"))));
    // Three forms ask about two printers each, six checks in all, yet the silence is logged a
    // single time.
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("印表機排程服務無回應")), 1)
        << readText(QStringLiteral("ZAN.LOG")).toStdString();
}

}  // namespace
}  // namespace testsupport

// fdQM3.InitQM3: the back office's start-up parameters, read in a fixed order
// at every connect. A key counts as set when its xxPARAM row holds a value;
// otherwise its default applies.
#include "OkBox.h"
#include "fdQM3.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <Paths.h>
#include <Prompts.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <array>
#include <optional>

namespace fdQM3 {
namespace {

// Fills the back office's global settings from the store's parameter table and the settings store,
// then adjusts the database columns. InitQM3 walks the numbered table kParams in stretches through
// readParams, and between the stretches runs the steps that need more than a plain copy. Those
// steps overwrite or build on globals read just before them, so the order of the calls is part of
// the result. An exception that leaves a step ends the run, and the column changes are then
// skipped. Each kParams row carries one of these conversions, which converted() applies to a text
// that was found.
enum class Conversion { Upper, Number, Trim, AsStored, PriceType, Special };

// One store parameter, numbered as the order of reading numbers it.
struct Param {
    // Looked up as the parameter's name; a row's position in kParams, counted from 1, is its
    // number in the calls below, so inserting a row shifts the numbers of those after it.
    const char* key;
    // At most one of text and number is set in a row. LogoFile has neither, so readParams would
    // pass over it without storing anything.
    QString* text;    // the global of a text parameter
    double* number;   // the global of a number parameter
    // Matters only for a text that was found: a number parameter goes through vb::Val whatever
    // stands here.
    Conversion conversion;
    // A text default is stored without conversion, so it must be written in its final form, such
    // as "N" and not "n".
    const char* fallback;  // the default when the key is not set
};

// Keys 23 (OPDATE), 24 (StoreID), 27 (SlipRemark) and 29 (LogoFile) have
// steps of their own.
const std::array<Param, 61> kParams{{
    {"KPDelay", &gKPDelay, nullptr, Conversion::Upper, ""},
    {"ICType", &gICType, nullptr, Conversion::Upper, ""},
    {"PrintPackALL", &gPrintPackALL, nullptr, Conversion::Upper, ""},
    {"FreeDrinkSet", nullptr, &gFreeDrinkSet, Conversion::Number, "0"},
    {"CalAmtMode", &gCalAmtMode, nullptr, Conversion::AsStored, "1"},
    {"PrintOrderIN", &gPrintOrderIN, nullptr, Conversion::Upper, ""},
    {"InvE_Type", &gInvE_Type, nullptr, Conversion::Upper, ""},
    {"InvELog", &gInvELog, nullptr, Conversion::Upper, ""},
    {"UseInvE", &gUseInvE, nullptr, Conversion::Upper, ""},
    {"InvE_D", &gInvE_D, nullptr, Conversion::Upper, ""},
    {"HideCheckNo", &gHideCheckNo, nullptr, Conversion::Upper, ""},
    {"VIPPointRate", nullptr, &gVIPPointRate, Conversion::Number, "0"},
    {"ICPointRate", nullptr, &gICPointRate, Conversion::Number, "0"},
    {"KPPrintPrice", &gKPPrintPrice, nullptr, Conversion::Upper, ""},
    {"ReturnPassword", &gReturnPassword, nullptr, Conversion::Trim, ""},
    {"CheckLOITEM", &gCheckLOITEM, nullptr, Conversion::Upper, "N"},
    {"SetOrderItemCode", &gSetOrderItemCode, nullptr, Conversion::Upper, "N"},
    {"PrintCheckSort", &gPrintCheckSort, nullptr, Conversion::Upper, "N"},
    {"OpenTableFirst", &gOpenTableFirst, nullptr, Conversion::Upper, "N"},
    {"HideTimeMark", &gHideTimeMark, nullptr, Conversion::Upper, "N"},
    {"CasherNeedCard", &gCasherNeedCard, nullptr, Conversion::Upper, "N"},
    {"CalcCashDrawerAmt", nullptr, &gCalcCashDrawerAmt, Conversion::Number, "0"},
    {"OPDATE", &gOPDATE, nullptr, Conversion::Special, ""},
    {"StoreID", &gStoreID, nullptr, Conversion::Special, ""},
    {"InputCustCount", &gInputCustCount, nullptr, Conversion::AsStored, "N"},
    {"ShowTableTime", &gShowTableTime, nullptr, Conversion::AsStored, "N"},
    {"SlipRemark", &gSlipRemark, nullptr, Conversion::Special, ""},
    {"ImgFilePath", &gImgFilePath, nullptr, Conversion::AsStored, ".\\ImgFile"},
    {"LogoFile", nullptr, nullptr, Conversion::Special, ""},
    {"PrintRptSum", &gPrintRptSum, nullptr, Conversion::Upper, "N"},
    {"ProdAPP", &gProdAPP, nullptr, Conversion::Upper, "N"},
    {"HolidayCheck", &gHolidayCheck, nullptr, Conversion::Upper, "N"},
    {"KPSplitS1item", &gKPSplitS1item, nullptr, Conversion::Upper, "N"},
    {"KPSplitS2item", &gKPSplitS2item, nullptr, Conversion::Upper, "N"},
    {"UseNatecCard", &gUseNatecCard, nullptr, Conversion::Upper, "N"},
    {"CustCheckType", &gCustCheckType, nullptr, Conversion::AsStored, ""},
    {"CheckTblTime", &gCheckTblTime, nullptr, Conversion::Upper, ""},
    {"InputServID", &gInputServID, nullptr, Conversion::Upper, "N"},
    {"S2ItemDeductAmt", nullptr, &gS2ItemDeductAmt, Conversion::Number, "0"},
    {"InputCardType", &gInputCardType, nullptr, Conversion::Upper, "N"},
    {"InputCardNo", &gInputCardNo, nullptr, Conversion::Upper, "N"},
    {"PrintOrderNoAmt", &gPrintOrderNoAmt, nullptr, Conversion::Upper, "N"},
    {"KPPrintItemCode", &gKPPrintItemCode, nullptr, Conversion::Upper, "N"},
    {"CashDrawerPassword", &gCashDrawerPassword, nullptr, Conversion::AsStored, ""},
    {"InputSignID", &gInputSignID, nullptr, Conversion::Upper, "N"},
    {"InputCustCheck", &gInputCustCheck, nullptr, Conversion::Upper, "N"},
    {"KPFontSize", nullptr, &gKPFontSize, Conversion::Number, "14"},
    {"TakeOutPriceType", &gTakeOutPriceType, nullptr, Conversion::PriceType, "1"},
    {"BatchKey", &gBatchKey, nullptr, Conversion::AsStored, ""},
    {"TakeOutNS", &gTakeOutNS, nullptr, Conversion::Upper, "N"},
    {"TakeOutND", &gTakeOutND, nullptr, Conversion::Upper, "N"},
    {"UseXPay", &gUseXPay, nullptr, Conversion::Upper, "N"},
    {"InvNoPrintS2", &gInvNoPrintS2, nullptr, Conversion::Upper, "N"},
    {"CheckSetS2", &gCheckSetS2, nullptr, Conversion::Upper, "N"},
    {"CheckLastOrderTime", nullptr, &gCheckLastOrderTime, Conversion::Number, "0"},
    {"UseItemReturn", &gUseItemReturn, nullptr, Conversion::Upper, "N"},
    {"CalcWeekDayNS", &gCalcWeekDayNS, nullptr, Conversion::Upper, "N"},
    {"CustApp", &gCustApp, nullptr, Conversion::Upper, ""},
    {"AutoAddS2item", &gAutoAddS2item, nullptr, Conversion::Upper, ""},
    {"AutoSet", &gAutoSet, nullptr, Conversion::Upper, ""},
    {"BakPath", &gBakPath, nullptr, Conversion::AsStored, "C:\\QM35_SD"},
}};

const QString kCrLf = QStringLiteral("\r\n");

bool onPostgreSQL()
{
    return basADODB::StoreEngine() == platform::AdoConnection::Engine::PostgreSQL;
}

// The parameter's value when set, else "" (and false).
bool readSet(const char* key, QString& value)
{
    value.clear();
    return basADODB::getParamValue(QString::fromLatin1(key), value);
}

// Upper changes the case but trims nothing, so " y" becomes " Y" and fails a comparison with "Y".
// PriceType lets only "2" and "3" through: "3" stays "3", while "5" or an empty text gives "1".
// The remaining conversions return the value unchanged.
QString converted(Conversion conversion, const QString& value)
{
    switch (conversion) {
    case Conversion::Upper: return value.toUpper();
    case Conversion::Trim: return vb::Trim(value);
    case Conversion::PriceType:
        return value == u"2" || value == u"3" ? value : QStringLiteral("1");
    default: return value;
    }
}

// Keys first .. last (numbered from 1) with their conversions and defaults.
void readParams(int first, int last)
{
    // Both ends are included and must lie within 1 to 61, as the index is not checked. The ranges
    // in InitQM3 leave out 23, 24, 27 and 29: reading 24 here, for example, would store its empty
    // table default instead of the fallback that readParamOr supplies.
    for (int number = first; number <= last; ++number) {
        const Param& param = kParams[number - 1];
        QString value;
        bool set = readSet(param.key, value);
        if (param.number)
            *param.number = vb::Val(set ? value : QString::fromLatin1(param.fallback));
        else if (param.text)
            *param.text = set ? converted(param.conversion, value) : QString::fromUtf8(param.fallback);
    }
}

// A parameter whose default is another global's value at this moment.
void readParamOr(int number, const QString& fallback)
{
    // Works only for a row with a text global, since param.text is used without a null check.
    // Neither the stored value nor the fallback is converted, and the row's own default is
    // ignored.
    const Param& param = kParams[number - 1];
    QString value;
    *param.text = readSet(param.key, value) ? value : fallback;
}

void confirm(const QString& text, const QString& title = QString())
{
    back_office::showOkBox(text, title);
}

QString registryValue(const QString& application, const QString& section, const QString& key)
{
    return platform::SettingsStore::read(application, section, key);
}

// Settles gInvE from two settings, the later one winning: InvE first, then InvPrintType. With InvE
// "N" and InvPrintType "ML01", gInvE goes from "N" to empty to "ML". It must run after keys 8 and
// 9 are read, because it overrides gInvELog and gUseInvE, and reading those keys later would undo
// that.
void readEInvoiceMode()
{
    gInvE = registryValue(QStringLiteral("QM3"), QStringLiteral("SYS"), QStringLiteral("InvE")).toUpper();
    gInvEFolder = QStringLiteral("C:\\551inv\\green_inv_tran\\InvoiceData\\Receiver");
    if (gInvE == u"N")
        gInvE.clear();
    // Unlike InvE this text is not turned to upper case, so "ml01" selects nothing. A missing
    // folder is only reported; the mode stays "ML".
    QString printType = registryValue(QStringLiteral("QM3"), QStringLiteral("IP"), QStringLiteral("InvPrintType"));
    if (printType == u"ML01") {
        gInvE = QStringLiteral("ML");
        if (!basBase::IsFolder(gInvEFolder))
            confirm(QStringLiteral("ML01電子發票資料夾") + kCrLf + gInvEFolder + kCrLf + QStringLiteral("找不到!"),
                    QStringLiteral("訊息視窗"));
    }
    if (printType == u"CHT01")
        gInvE = QStringLiteral("CHT01");
    // Modes "Y" and "ML" need UseInvE to be "Y", both in the global and in the store. The store is
    // written only when the value differs, so a later start with the same settings writes nothing.
    if (gInvE == u"Y" || gInvE == u"ML") {
        gInvELog.clear();
        if (gUseInvE != u"Y") {
            basADODB::SetParamValue(QStringLiteral("UseInvE"), QStringLiteral("Y"));
            gUseInvE = QStringLiteral("Y");
        }
    } else if (gInvE == u"CHT01") {
        // Here UseInvE is emptied in the store as well, at each start. For a gInvE other than
        // these three modes, both globals keep what keys 8 and 9 gave.
        gInvELog.clear();
        gUseInvE.clear();
        basADODB::SetParamValue(QStringLiteral("UseInvE"), QString());
    }
}

// Leaves gCDtype and gCDport either both filled or both empty. Type "LED8N" without a port ends
// with both empty, and so does port "COM1" without a type.
void readCustomerDisplayPort()
{
    gCDtype = vb::Trim(registryValue(QStringLiteral("QM3"), QStringLiteral("CD"), QStringLiteral("CDtype")));
    gCDport = vb::Trim(registryValue(QStringLiteral("QM3"), QStringLiteral("CD"), QStringLiteral("CDport")));
    if (gCDtype.left(6) == u"SCREEN")
        gCDport = QStringLiteral("SCREEN");
    if (gCDport.isEmpty())
        gCDtype.clear();
    if (gCDtype.isEmpty())
        gCDport.clear();
    // Only serial ports are tested and reset; SCREEN or another kind of port is kept as it is.
    if (gCDport.left(3) != u"COM")
        return;
    // A port that cannot be opened is only logged, and gCDtype and gCDport keep their values. Type
    // LED8N passes "2400" to the reset, other types pass an empty value.
    if (basBase::ChkPortOpen(gCDport))
        basBase::ResetComPort(gCDport, gCDtype == u"LED8N" ? QVariant(QStringLiteral("2400")) : QVariant());
    else
        basBase::WriteLog(QStringLiteral("CD連接埠:") + gCDport + QStringLiteral("無法開啟"));
}

// Sets gOPDATE to a valid date text in one fixed form, whatever form the store holds. A stored
// date that is valid is not written back in the new form.
void readBusinessDate()
{
    QString stored;
    bool answered = true;
    try {
        // An OPDATE that is not set becomes an empty text, which is no date and so leads to the
        // reset below. A read that throws is kept apart from that by the flag answered.
        stored = basADODB::readParamValue(QStringLiteral("OPDATE")).value_or(QString());
    } catch (...) {
        basBase::LogError(QStringLiteral("getParamValue"));
        answered = false;
    }
    if (vb::IsDate(stored)) {
        gOPDATE = vb::Format(vb::CDate(stored), QStringLiteral("YYYY/MM/DD"));
    } else {
        gOPDATE = vb::Format(platform::Clock::today(), QStringLiteral("YYYY/MM/DD"));
        // A store that did not answer has said nothing about its business
        // date: today's stands in, the stored one is neither replaced nor
        // reported as wrong.
        if (answered) {
            // The store gets the date before the message box appears, so the correction does not
            // wait for the user's answer.
            basADODB::SetParamValue(QStringLiteral("OPDATE"), gOPDATE);
            QString message = QStringLiteral("營業日期設定錯誤") + kCrLf + QStringLiteral("重設為: ") + gOPDATE;
            platform::MsgBox(message, platform::vbExclamation);
            basBase::WriteLog(message);
        }
    }
    // Derived from gOPDATE in both cases, so the two agree: "2024/03/05" gives "20240305". Code
    // that changes gOPDATE must renew this key too.
    gOPDateKey = vb::Format(vb::CDate(gOPDATE), QStringLiteral("YYYYMMDD"));
}

void readPOSID()
{
    gPOSID = registryValue(QStringLiteral("QM3"), QStringLiteral("SYS"), QStringLiteral("POSID"));
    // The default is saved as well, so the next start finds "WS01" as an ordinary setting.
    if (gPOSID.isEmpty()) {
        gPOSID = QStringLiteral("WS01");
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("SYS"), QStringLiteral("POSID"), gPOSID);
    }
}

void readLogoFile()
{
    QString value;
    // The stored value is a name relative to the DAT folder beside the program folder: "logo.bmp"
    // becomes "<program folder>/../DAT/logo.bmp". When the key is not set, gLogoFile keeps the
    // value it had.
    if (readSet("LogoFile", value))
        basBase::gLogoFile = platform::Paths::programFolder() + QStringLiteral("/../DAT/") + value;
}

// Only the first matching row counts. On PostgreSQL the code type is matched without regard to
// case.
void readEasyCardPayType()
{
    QString sql = QStringLiteral(" Select * From xxCode ");
    sql += onPostgreSQL() ? QStringLiteral(" WHERE upper(CodeType) = 'PAYTYPE' ")
                          : QStringLiteral(" WHERE CodeType = 'PayType' ");
    sql += QStringLiteral(" And Dscp = '悠遊卡' ");
    platform::AdoRecordset rows = basADODB::gCnn.execute(sql);
    gEasyCardPayCode = rows.eof() ? QString() : vb::CStr(rows.value(QStringLiteral("Code")));
    // The empty text is in the list because a store without such a row is no error. Another value,
    // such as "7", brings up the message but stays in gEasyCardPayCode.
    static const QStringList allowed = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"), QString()};
    if (!allowed.contains(gEasyCardPayCode))
        confirm(QStringLiteral("悠遊卡付款別設定錯誤!") + kCrLf + QStringLiteral("需設為1/2/3/4(主要付款別)"));
}

// Keys 35 and 36 both choose gDeductPayName, and key 36 has the last word. With UseNatecCard "FLM"
// and CustCheckType "2" the name is 紅利抵扣; with "FLM" and a type not listed below, Ｖ卡抵扣 remains.
void readDeductionPayType()
{
    readParams(35, 35);
    if (gUseNatecCard == u"FLM") {
        confirm(QStringLiteral("UseNatecCard參數已不再支援!"));
        gDeductPayName = QStringLiteral("Ｖ卡抵扣");
    } else {
        // Clearing it here keeps a name from an earlier connect from surviving when no type below
        // matches.
        gDeductPayName.clear();
    }
    // CustCheckType is kept as stored, so the comparisons below depend on case: "hgo" does not
    // match "HGO".
    readParams(36, 36);
    if (gCustCheckType == u"2")
        gDeductPayName = QStringLiteral("紅利抵扣");
    else if (gCustCheckType == u"3")
        gDeductPayName = QStringLiteral("寄款抵扣");
    else if (gCustCheckType == u"4")
        gDeductPayName = QStringLiteral("會員抵扣");
    else if (gCustCheckType == u"8" || gCustCheckType == u"9")
        gDeductPayName = QStringLiteral("IC卡抵扣");
    else if (gCustCheckType == u"HGO")
        gDeductPayName = QStringLiteral("點數抵扣");
}

// The caller is not told of a failure, so this suits only statements the program can go on
// without, such as the column changes below.
void runIgnoringErrors(const QString& sql)
{
    try {
        basADODB::gCnn.execute(sql);
    } catch (...) {
    }
}

// The declared width of a text column on PostgreSQL; nullopt when the column
// is not there or its texts have no limit.
std::optional<int> postgresWidth(const QString& table, const QString& column)
{
    // PostgreSQL keeps unquoted names in lower case, so MATLIST has to be looked up as "matlist".
    // The limit to current_schema() keeps a table of the same name in another schema from
    // answering.
    platform::AdoRecordset row = basADODB::gCnn.execute(
        QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND table_name = ? AND column_name = ?"),
        {table.toLower(), column.toLower()});
    if (row.eof() || vb::IsNull(row.value(0)))
        return std::nullopt;
    return int(vb::Val(row.value(0)));
}

// Widens a text column of a back-office table to `width`. On PostgreSQL the
// change takes the table's exclusive lock, so it runs only when the column is
// narrower (not on every connect); SQLite does not hold texts to a declared
// width, so there is nothing to widen.
void widenColumn(const QString& table, const QString& column, int width)
{
    // The table and column names go into the statement as plain text, since names cannot be bound
    // as values; pass only fixed names from the code.
    if (!onPostgreSQL())
        return;
    try {
        std::optional<int> current = postgresWidth(table, column);
        // A wider column is never narrowed. For a wanted width of 30, a column of 20 is changed,
        // while one of 30 or 50 and one without a limit are left alone.
        if (!current || *current >= width)
            return;
    } catch (...) {
        // Without a known width the statement is not tried, so a failed lookup does not lead to a
        // table lock.
        return;
    }
    runIgnoringErrors(QStringLiteral("Alter Table %1 Alter Column %2 TYPE Varchar(%3) ").arg(table, column).arg(width));
}

// Case must not matter: the column is added as oldvipno on PostgreSQL but asked for as OldVIPNo.
// An exact comparison would miss it and try to add it again at each connect.
bool hasColumn(const QStringList& columns, const QString& name)
{
    for (const QString& column : columns)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The columns that later versions of the back office need wider or new;
// a database that refuses the statement keeps its columns. A column that is
// already there and wide enough is left alone.
void widenColumns()
{
    widenColumn(QStringLiteral("MATLIST"), QStringLiteral("MatType"), 20);
    try {
        QStringList columns = basADODB::gCnn.tableColumns(QStringLiteral("VIPPointI"));
        // An empty column list means there is nothing to add to, so the statement is left out.
        if (!columns.isEmpty() && !hasColumn(columns, QStringLiteral("OldVIPNo")))
            runIgnoringErrors(onPostgreSQL() ? QStringLiteral("ALTER TABLE vippointi ADD COLUMN oldvipno varchar(15) NULL")
                                             : QStringLiteral("ALTER TABLE VIPPointI ADD OldVIPNo nvarChar(15) NULL "));
    } catch (...) {
    }
    widenColumn(QStringLiteral("vcardlog"), QStringLiteral("cardno"), 30);
    widenColumn(QStringLiteral("vcardlog"), QStringLiteral("remark"), 120);
}

}  // namespace

// Can run again at a later connect, replacing the globals of the last one. After an exception, the
// settings read so far stay in force and the later ones keep their former values, as nothing is
// rolled back.
void InitQM3()
{
    try {
        readParams(1, 8);
        gInvE_D.clear();
        readParams(9, 9);
        // Stands after keys 8 and 9, whose globals it may replace.
        readEInvoiceMode();
        readParams(10, 10);
        readParams(11, 11);
        gNRMENUTITLE = registryValue(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("NRMENUTITLE"));
        readParams(12, 22);
        readCustomerDisplayPort();
        readBusinessDate();
        // The fallback is gCustName as it is at this moment, so that global must be filled before
        // InitQM3 runs. ClearTxnData and DailTXNbackup use the resulting gStoreID to choose the
        // store's rows.
        readParamOr(24, basBase::gCustName);
        readParams(25, 26);
        readParamOr(27, basBase::gCorpName);
        readPOSID();
        readParams(28, 28);
        readLogoFile();
        readParams(30, 34);
        readEasyCardPayType();
        readDeductionPayType();
        // Ends with key 58, CustApp, so the log line after it shows the new value. Its upper-case
        // conversion lets a stored "jx" match the "JX" that DailTXNbackup compares with.
        readParams(37, 58);
        basBase::WriteLog(QStringLiteral("CustApp=") + gCustApp);
        readParams(59, 60);
        // Set ahead of the read, so a backup path stands even if reading key 61 throws.
        gBakPath = QStringLiteral("C:\\QM35_SD");
        readParams(61, 61);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_InitQM3"));
        return;
    }
    // Reached only when the reads above ended without an exception.
    widenColumns();
}

}  // namespace fdQM3

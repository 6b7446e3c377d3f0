// fdVT_OShift: the store's rows in the head office's export tables. Each
// writer inserts one row from a record of the table's fields, on the
// caller's connection (the exchange file the caller opened). A field feeds
// its column as a text, a number (a voucher amount is its count times the
// voucher's value), a ROC date, the store id's company or store part, or a
// date; the values are bound.
#include "HeadOfficeFile.h"
#include "RecordWriter.h"
#include "ShiftValues.h"
#include "fdVT_OShift.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <vector>

namespace fdVT_OShift {
namespace {

// Turns a positional record into one row of a head office table. Each public writer picks a column
// list, a table and the number of fields its record must have. exportStatement checks that number,
// sends each listed field through exportColumn and builds the insert, which writeExportRow
// executes and writeInvoiceRoll runs for the new row's number. Both catch whatever is thrown on
// the way, report it under the public writer's name and return false, so callers need only test
// the result.
enum class Form {
    Text,         // trimmed text
    Number,       // the leading number, times the column's factor
    RocDate,      // "101/05/03"
    RocDateTime,  // "101/05/03 14:05"
    Company,      // the store id's 公司別
    Store,        // the store id's 店別
    Date,         // a date, NULL when the field is empty
    TextFrom3,    // the text from its third character on
};

// The list and not the record decides what is written, so two columns may draw on one field. In
// kINDET, field 19 feeds a count and, with factor 100, an amount: 3 vouchers give 3 and 300.
struct ExportColumn {
    const char* name;
    int field;  // 1-based place in the record
    Form form;
    // Read only for Form::Number; the other forms ignore it.
    int factor = 1;
};

// 28 columns from 27 fields, since the store id in field 21 gives both the company and the store.
// The highest field number must stay within the count that fdVarto_Add_INTRA passes, because
// exportStatement checks the record only against that count.
const std::vector<ExportColumn> kINTRA{
    {"發票號碼", 1, Form::Text},
    {"發票作廢", 2, Form::Number},
    {"收銀員代號", 3, Form::Text},
    {"交易日", 4, Form::RocDate},
    {"交易時間", 5, Form::Text},
    {"統編", 6, Form::Text},
    {"序號", 7, Form::Number},
    {"續頁", 8, Form::Number},
    {"來客數", 9, Form::Number},
    {"銷費金額", 10, Form::Number},
    {"禮券回收", 11, Form::Number},
    {"收現", 12, Form::Number},
    {"刷卡", 13, Form::Number},
    {"找零", 14, Form::Number},
    {"Post", 15, Form::Date},
    {"頁次", 16, Form::Number},
    {"班別", 17, Form::Text},
    {"傳輸完成", 18, Form::Number},
    {"桌號", 19, Form::Text},
    {"空白行", 20, Form::Number},
    {"公司別", 21, Form::Company},
    {"店別", 21, Form::Store},
    {"儲值卡點數", 22, Form::Number},
    {"紅利點數", 23, Form::Number},
    {"信用卡卡號", 24, Form::Text},
    {"信用卡授權碼", 25, Form::Text},
    {"儲值卡調閱編號", 26, Form::Text},
    {"悠遊卡金額", 27, Form::Number},
};
// 13 columns from 12 fields; field 10 is the store id and is used twice.
const std::vector<ExportColumn> kINTRA_D{
    {"序號", 1, Form::Number},
    {"發票號碼", 2, Form::Text},
    {"貨號", 3, Form::Text},
    {"數量", 4, Form::Number},
    {"單價", 5, Form::Number},
    {"折扣", 6, Form::Number},
    {"金額", 7, Form::Number},
    {"Pcount", 8, Form::Number},
    {"Icount", 9, Form::Number},
    {"公司別", 10, Form::Company},
    {"店別", 10, Form::Store},
    {"紅利點數", 11, Form::Number},
    {"服務金額", 12, Form::Number},
};
// The field numbers do not run in step with the columns: near the end the order is 45, 49, 50, 47,
// 48, 46, 51. The number picks the value, so renumbering by position would put amounts into the
// wrong columns.
const std::vector<ExportColumn> kINDET{
    {"列印時間", 1, Form::RocDateTime},
    {"收銀員代號", 2, Form::Text},
    {"接班收銀員代號", 3, Form::Text},
    {"營業日", 4, Form::RocDate},
    {"營業開始時間", 5, Form::Text},
    {"營業交接時間", 6, Form::Text},
    {"發票號碼起", 7, Form::Text},
    {"發票號碼迄", 8, Form::Text},
    {"發票張數", 9, Form::Number},
    {"發票數量", 10, Form::Number},
    {"發票金額", 11, Form::Number},
    {"作廢張數", 12, Form::Number},
    {"作廢數量", 13, Form::Number},
    {"作廢金額", 14, Form::Number},
    {"刷卡張數", 15, Form::Number},
    {"刷卡金額", 16, Form::Number},
    {"刷卡機拖帳張數", 17, Form::Number},
    {"刷卡機拖帳金額", 18, Form::Number},
    {"舊式禮券回收張數", 19, Form::Number},
    {"舊式禮券回收金額", 19, Form::Number, 100},
    {"舊式禮券盤點張數", 20, Form::Number},
    {"舊式禮券盤點金額", 20, Form::Number, 100},
    {"禮券售出啟始號碼", 21, Form::Text},
    {"禮券售出結束號碼", 22, Form::Text},
    {"禮券售出本數", 23, Form::Number},
    {"禮券售出刷卡", 24, Form::Number},
    {"禮券售出收現", 25, Form::Number},
    {"應匯金額", 26, Form::Number},
    {"零找金", 27, Form::Number},
    {"收現金額", 28, Form::Number},
    {"短溢金額", 29, Form::Number},
    {"來客數", 30, Form::Number},
    {"零用金", 31, Form::Number},
    {"折扣張數", 32, Form::Number},
    {"折扣金額", 33, Form::Number},
    {"禮券回收張數", 34, Form::Number},
    {"禮券回收金額", 34, Form::Number, 200},
    {"禮券盤點張數", 35, Form::Number},
    {"禮券盤點金額", 35, Form::Number, 200},
    {"班別", 36, Form::Text},
    {"禮券210回收張數", 37, Form::Number},
    {"禮券210回收金額", 37, Form::Number, 210},
    {"禮券210盤點張數", 38, Form::Number},
    {"禮券210盤點金額", 38, Form::Number, 210},
    {"公司別", 39, Form::Company},
    {"店別", 39, Form::Store},
    {"活動餐券100回收張數", 40, Form::Number},
    {"活動餐券100回收金額", 40, Form::Number, 100},
    {"活動餐券100盤點張數", 41, Form::Number},
    {"活動餐券100盤點金額", 41, Form::Number, 100},
    {"活動餐券50回收張數", 42, Form::Number},
    {"活動餐券50回收金額", 42, Form::Number, 50},
    {"活動餐券50盤點張數", 43, Form::Number},
    {"活動餐券50盤點金額", 43, Form::Number, 50},
    {"儲值卡儲值筆數", 44, Form::Number},
    {"儲值卡儲值金額", 45, Form::Number},
    {"儲值卡盤點筆數", 49, Form::Number},
    {"儲值卡盤點金額", 50, Form::Number},
    {"儲值卡回收筆數", 47, Form::Number},
    {"儲值卡回收金額", 48, Form::Number},
    {"儲值卡信用儲值", 46, Form::Number},
    {"儲值卡販售筆數", 51, Form::Number},
    {"儲值卡販售金額", 52, Form::Number},
    {"悠遊卡回收金額", 53, Form::Number},
    {"悠遊卡盤點金額", 54, Form::Number},
    {"服務張數", 55, Form::Number},
    {"服務金額", 56, Form::Number},
};
// Field 5 is used twice, far apart: whole as 發票號碼起 and without its first two characters as
// 本班發票啟始號碼. "AB12345678" is written as "AB12345678" and as "12345678".
const std::vector<ExportColumn> kINPAR{
    {"公司別", 1, Form::Company},
    {"店別", 1, Form::Store},
    {"目前門市收銀員", 2, Form::Text},
    {"目前營業日期", 3, Form::RocDate},
    {"營業開始時間", 4, Form::Text},
    {"本班發票啟始號碼", 5, Form::TextFrom3},
    {"目前發票號碼", 6, Form::Text},
    {"交易序號", 7, Form::Number},
    {"早班配送截止時間", 8, Form::Text},
    {"下午班配送截止時間", 9, Form::Text},
    {"零找金金額", 10, Form::Number},
    {"零找金核准人員代號", 11, Form::Text},
    {"收銀機編號", 12, Form::Text},
    {"device", 13, Form::Number},
    {"列印時間", 14, Form::RocDateTime},
    {"發票號碼起", 5, Form::Text},
    {"發票號碼迄", 15, Form::Text},
    {"發票張數", 16, Form::Number},
    {"發票數量", 17, Form::Number},
    {"發票金額", 18, Form::Number},
    {"作廢張數", 19, Form::Number},
    {"作廢數量", 20, Form::Number},
    {"作廢金額", 21, Form::Number},
    {"刷卡張數", 22, Form::Number},
    {"刷卡金額", 23, Form::Number},
    {"刷卡機拖帳張數", 24, Form::Number},
    {"刷卡機拖帳金額", 25, Form::Number},
    {"舊式禮券回收張數", 26, Form::Number},
    {"舊式禮券回收金額", 26, Form::Number, 100},
    {"舊式禮券盤點張數", 27, Form::Number},
    {"舊式禮券盤點金額", 27, Form::Number, 100},
    {"禮券售出啟始號碼", 28, Form::Text},
    {"禮券售出結束號碼", 29, Form::Text},
    {"禮券售出本數", 30, Form::Number},
    {"禮券售出刷卡", 31, Form::Number},
    {"禮券售出收現", 32, Form::Number},
    {"應匯金額", 33, Form::Number},
    {"零找金", 34, Form::Number},
    {"收現金額", 35, Form::Number},
    {"短溢金額", 36, Form::Number},
    {"來客數", 37, Form::Number},
    {"零用金", 38, Form::Number},
    {"折扣張數", 39, Form::Number},
    {"折扣金額", 40, Form::Number},
    {"禮券回收張數", 41, Form::Number},
    {"禮券回收金額", 41, Form::Number, 200},
    {"禮券盤點張數", 42, Form::Number},
    {"禮券盤點金額", 42, Form::Number, 200},
    {"禮券210回收張數", 43, Form::Number},
    {"禮券210回收金額", 43, Form::Number, 210},
    {"禮券210盤點張數", 44, Form::Number},
    {"禮券210盤點金額", 44, Form::Number, 210},
    {"存摺存入金額", 45, Form::Number},
    {"空白發票號碼起", 46, Form::Text},
    {"空白發票號碼迄", 47, Form::Text},
    {"獎金", 48, Form::Number},
    {"活動餐券100回收張數", 49, Form::Number},
    {"活動餐券100回收金額", 49, Form::Number, 100},
    {"活動餐券100盤點張數", 50, Form::Number},
    {"活動餐券100盤點金額", 50, Form::Number, 100},
    {"活動餐券50回收張數", 51, Form::Number},
    {"活動餐券50回收金額", 51, Form::Number, 50},
    {"活動餐券50盤點張數", 52, Form::Number},
    {"活動餐券50盤點金額", 52, Form::Number, 50},
    {"儲值卡儲值筆數", 53, Form::Number},
    {"儲值卡儲值金額", 54, Form::Number},
    {"儲值卡盤點筆數", 55, Form::Number},
    {"儲值卡盤點金額", 56, Form::Number},
    {"儲值卡回收筆數", 57, Form::Number},
    {"儲值卡回收金額", 58, Form::Number},
    {"儲值卡信用儲值", 59, Form::Number},
    {"儲值卡販售筆數", 60, Form::Number},
    {"儲值卡販售金額", 61, Form::Number},
    {"悠遊卡回收金額", 62, Form::Number},
    {"悠遊卡盤點金額", 63, Form::Number},
    {"服務張數", 64, Form::Number},
    {"服務金額", 65, Form::Number},
};
// Starts at field 2 because field 1 takes the row number after the insert. Both invoice roll
// tables share this list, so a change here alters both.
const std::vector<ExportColumn> kInvoiceRoll{
    {"公司別", 2, Form::Company},
    {"店別", 2, Form::Store},
    {"申報月份", 3, Form::Text},
    {"申報月份2", 4, Form::Text},
    {"批號", 5, Form::Number},
    {"發票起始號", 6, Form::Text},
    {"發票終止號", 7, Form::Text},
};

// Only converts and touches no database, so a value that fails to convert stops the row before
// anything is sent.
import_service::RecordColumn exportColumn(const ExportColumn& column, const QVariant& value)
{
    using import_service::ColumnKind;
    // The column names are Chinese text held as bytes; reading them as Latin-1 would give names
    // the table does not have.
    const QString name = QString::fromUtf8(column.name);
    switch (column.form) {
    case Form::Text:
        return {name, ColumnKind::Text, value};
    case Form::Number:
        // A count of 2 with factor 200 gives 400; the default factor 1 leaves the number as it is.
        return {name, ColumnKind::Number, shiftNumber(value) * column.factor};
    case Form::RocDate:
        // ROC dates go in as text, not as dates; only Form::Date yields a date column.
        return {name, ColumnKind::Text, basBase::ROCDate8(value)};
    case Form::RocDateTime:
        // The date part and the time part come from the same field; the time is on the 24-hour
        // clock, without seconds.
        return {name, ColumnKind::Text,
                basBase::ROCDate8(value) + u' ' + vb::CDate(value).time().toString(QStringLiteral("HH:mm"))};
    case Form::Company:
        return {name, ColumnKind::Text, back_office::headOfficeCompany(shiftText(value))};
    case Form::Store:
        return {name, ColumnKind::Text, back_office::headOfficeStore(shiftText(value))};
    case Form::Date:
        // A blank field counts as empty too and becomes NULL, so it never reaches the date
        // conversion.
        return shiftText(value).trimmed().isEmpty() ? import_service::RecordColumn{name, ColumnKind::Null, {}}
                                                    : import_service::RecordColumn{name, ColumnKind::Date, value};
    case Form::TextFrom3:
        // Trimmed first, so leading blanks do not count among the two characters dropped. A text
        // of two characters or fewer gives an empty text.
        return {name, ColumnKind::Text, shiftText(value).trimmed().mid(2)};
    }
    // Every Form has a case above that returns. A new Form without a case would end here and write
    // NULL into its column, with no error.
    return {name, ColumnKind::Null, {}};
}

// The statement of the record: every column of the table fed from its field.
import_service::RecordStatement exportStatement(const QString& table, const std::vector<ExportColumn>& columns,
                                                const QVariantList& record, int fieldCount)
{
    // A longer record is refused as well as a shorter one, since either means that the caller's
    // field order differs from the list. The check also keeps record.at below in range. The throw
    // happens inside the writers' try blocks, so callers see false.
    if (record.size() != fieldCount)
        throw platform::AppError(9, QStringLiteral("Subscript out of range"));
    QList<import_service::RecordColumn> values;
    for (const ExportColumn& column : columns)
        values.append(exportColumn(column, record.at(column.field - 1)));
    return import_service::RecordStatement::insert(table, values);
}

// Opens no transaction of its own: whether several rows stand or fall together is up to the caller
// and its connection. The record is only read here.
bool writeExportRow(const char* procName, const QString& table, const std::vector<ExportColumn>& columns,
                    QVariantList& record, int fieldCount, platform::AdoConnection& connection)
{
    try {
        // Building and executing share one try, so a wrong field count is reported just as a
        // refused insert is.
        exportStatement(table, columns, record, fieldCount).execute(connection);
        return true;
    } catch (...) {
        basBase::ShowError(QString::fromLatin1(procName));
        return false;
    }
}

// An invoice roll: its row number goes back into the record's first field.
bool writeInvoiceRoll(const char* procName, const QString& table, QVariantList& record,
                      platform::AdoConnection& connection)
{
    try {
        // The right side runs first, so the size check comes before record[0] is touched, and a
        // failed insert leaves the first field as the caller had it. The 7 counts that field too,
        // although no column reads it.
        record[0] = exportStatement(table, kInvoiceRoll, record, 7).insertReturningRowNumber(connection);
        return true;
    } catch (...) {
        basBase::ShowError(QString::fromLatin1(procName));
        return false;
    }
}

}  // namespace

// Expects 27 fields with the store id in field 21.
bool fdVarto_Add_INTRA(QVariantList& record, platform::AdoConnection& connection)
{
    return writeExportRow("fdVarto_Add_INTRA", QStringLiteral("INTRA_x"), kINTRA, record, 27, connection);
}

// Expects 12 fields with the store id in field 10.
bool fdVarto_Add_INTRA_D(QVariantList& record, platform::AdoConnection& connection)
{
    return writeExportRow("fdVarto_Add_INTRA_D", QStringLiteral("INTRA_Dx"), kINTRA_D, record, 12, connection);
}

// Expects 56 fields with the store id in field 39. Voucher fields hold counts; the amounts are
// worked out from them.
bool fdVarto_Add_INDET(QVariantList& record, platform::AdoConnection& connection)
{
    return writeExportRow("fdVarto_Add_INDET", QStringLiteral("INDET_x"), kINDET, record, 56, connection);
}

// Expects 65 fields with the store id in field 1, unlike the other row writers, which have it
// further back.
bool fdVarto_Add_INPAR(QVariantList& record, platform::AdoConnection& connection)
{
    return writeExportRow("fdVarto_Add_INPAR", QStringLiteral("INPAR_x"), kINPAR, record, 65, connection);
}

// Expects 7 fields with the store id in field 2. On success the first field holds the new row's
// number, which is why the record is not const.
bool fdVarto_Add_INTRAIL(QVariantList& record, platform::AdoConnection& connection)
{
    return writeInvoiceRoll("fdVarto_Add_INTRAIL", QStringLiteral("INTRAIL_x"), record, connection);
}

// Takes the same 7 fields as fdVarto_Add_INTRAIL and differs only in the table it fills.
bool fdVarto_Add_INTRAILP_X(QVariantList& record, platform::AdoConnection& connection)
{
    return writeInvoiceRoll("fdVarto_Add_INTRAILP_X", QStringLiteral("INTRAILP_X"), record, connection);
}

}  // namespace fdVT_OShift

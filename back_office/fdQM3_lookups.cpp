// fdQM3: small lookups and writers that the back-office jobs share. Values
// are bound; "now" is the program's clock, bound like any date.
#include "SqlValues.h"
#include "fdQM3.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Prompts.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <unistd.h>

namespace fdQM3 {

using back_office::dateValue;
using back_office::numberValue;
using back_office::textValue;

// Answers small questions from the store database and writes single parameter and code rows, next
// to a few helpers that need no database. Apart from DBTableExists, which is given its connection,
// the queries run on the shared basADODB::gCnn, and nothing is kept between calls. The xxPARAM and
// xxCODE setters share one pattern: update first, insert when no row was touched. Those setters
// only log a failure, the other gCnn jobs show it, and DBTableExists just answers False.
bool DBTableExists(platform::AdoConnection& connection, const QString& table)
{
    if (connection.isNothing() || !connection.isOpen())
        return false;
    try {
        QString known = basADODB::detail::knownTable(connection, table);
        if (known.isEmpty())
            return false;
        // A table name cannot be bound as a parameter, so the name knownTable returned is joined
        // into the text. The condition 1 <> 1 matches no row; the statement only proves that the
        // table can be queried, and a failure becomes False in the catch.
        connection.execute(QStringLiteral("Select count(*) from ") + known + QStringLiteral(" Where 1 <> 1 "));
        return true;
    } catch (...) {
        return false;
    }
}

// Stores a parameter whether or not it exists yet. An existing row gets UpdDate and a new one
// FileDate, both from the same clock reading. True means that at least one row was written.
bool SetXXParam(const QVariant& paramID, const QVariant& value, const QVariant& remark)
{
    try {
        long affected = 0;
        const QDateTime now = platform::Clock::now();
        basADODB::gCnn.execute(QStringLiteral("UPDATE xxPARAM SET ParamValue = ?, Remark = ?, UpdDate = ? WHERE ParamID = ?"),
                               {textValue(value), textValue(remark), now, textValue(paramID)}, &affected);
        if (affected >= 1)
            return true;
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, Remark, FileDate) VALUES (?, ?, ?, ?)"),
                               {textValue(paramID), textValue(value), textValue(remark), now}, &affected);
        return affected >= 1;
    } catch (...) {
        basBase::LogError(QStringLiteral("SetXXParam"));
        return false;
    }
}

// The remark doubles as a command: "XXX" deletes, "ADD" inserts without looking for an existing
// row, and any other text is stored as the remark by update or insert. These two words can
// therefore not be saved as remarks through this method.
bool SetXXCode(const QVariant& codeType, const QVariant& code, const QVariant& description, const QVariant& remark)
{
    try {
        const QString mode = vb::CStr(remark);
        const QString insert =
            QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark, FileDate) VALUES (?, ?, ?, ?, ?)");
        const QDateTime now = platform::Clock::now();
        long affected = 0;
        if (mode == u"XXX") {
            // The description must match as well, so one of several rows with the same type and
            // code can be removed. The result is True even when nothing matched.
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxCODE WHERE CodeType = ? AND Code = ? AND Dscp = ?"),
                                   {textValue(codeType), textValue(code), textValue(description)});
            return true;
        }
        if (mode == u"ADD") {
            basADODB::gCnn.execute(insert, {textValue(codeType), textValue(code), textValue(description), QString(), now},
                                   &affected);
            return affected >= 1;
        }
        // The description is not part of this condition, so all rows that share the type and code
        // take the new text.
        basADODB::gCnn.execute(QStringLiteral("UPDATE xxCODE SET Dscp = ?, Remark = ?, UpdDate = ? WHERE CodeType = ? AND Code = ?"),
                               {textValue(description), textValue(remark), now, textValue(codeType), textValue(code)},
                               &affected);
        if (affected >= 1)
            return true;
        basADODB::gCnn.execute(insert,
                               {textValue(codeType), textValue(code), textValue(description), textValue(remark), now},
                               &affected);
        return affected >= 1;
    } catch (...) {
        basBase::LogError(QStringLiteral("SetXXCode"));
        return false;
    }
}

namespace {

// The MENUTYPE row of the category taken as a number; eof when none.
platform::AdoRecordset menuType(const QVariant& typeNo)
{
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUTYPE WHERE TypeNo = ?"), {numberValue(typeNo)});
}

}  // namespace

QString getMenuTypeName(const QVariant& typeNo)
{
    try {
        platform::AdoRecordset row = menuType(typeNo);
        return row.eof() ? QString() : vb::CStr(row.value(QStringLiteral("TypeName")));
    } catch (...) {
        basBase::ShowError(QStringLiteral("getMenuTypeName"));
        return {};
    }
}

QString getPriceCap(const QVariant& typeNo, const QVariant& priceKind)
{
    try {
        const QString kind = vb::CStr(priceKind);
        platform::AdoRecordset row = menuType(typeNo);
        // The kind becomes part of a column name below, so only "1", "2" and "3" may pass; "2"
        // reads Price2Cap. An unknown category gives the same empty text as an unknown kind.
        if (row.eof() || (kind != u"1" && kind != u"2" && kind != u"3"))
            return {};
        return vb::CStr(row.value(QStringLiteral("Price") + kind + QStringLiteral("Cap")));
    } catch (...) {
        basBase::ShowError(QStringLiteral("getPriceCap"));
        return {};
    }
}

// On False, whether from an unknown shift or an error in the query, shiftName keeps what the
// caller had in it.
bool getShiftName(const QVariant& shiftID, QString& shiftName)
{
    try {
        platform::AdoRecordset row = basADODB::gCnn.execute(QStringLiteral("SELECT ShiftName FROM SHIFT WHERE ShiftID = ?"),
                                                            {textValue(shiftID)});
        if (row.eof())
            return false;
        shiftName = vb::CStr(row.value(0));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("getShiftName"));
        return false;
    }
}

bool getMainPayType(QString& payType1, QString& payType2, QString& payType3, QString* payType4)
{
    try {
        // The outputs are emptied before the query, so a code without a row reads as empty and no
        // name from an earlier call survives. Finding no rows at all still returns True.
        payType1.clear();
        payType2.clear();
        payType3.clear();
        if (payType4)
            payType4->clear();
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT Code, Dscp From XXCODE") + back_office::payTypeCondition() +
            QStringLiteral(" AND Code IN ('1', '2', '3', '4') ORDER BY Code"));
        for (; !rows.eof(); rows.moveNext()) {
            const QString code = vb::CStr(rows.value(0));
            const QString name = vb::CStr(rows.value(1));
            // The query admits only codes 1 to 4, which is why the last branch can take code 4
            // without testing for it. If a code occurs twice, the later row wins.
            if (code == u"1")
                payType1 = name;
            else if (code == u"2")
                payType2 = name;
            else if (code == u"3")
                payType3 = name;
            else if (payType4)
                *payType4 = name;
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_getMainPayType"));
        return false;
    }
}

// Accepts times of 4, 5 or 8 characters, and the text must have exactly the length asked for. The
// parts are cut by position: "23:59:30" with length 8 gives hour 23, minutes 59 from offset 3, and
// seconds 30.
bool ChkTimeFmt(const QVariant& timeText, const QVariant& length)
{
    try {
        const QString text = vb::CStr(timeText);
        const int expected = int(vb::Val(length));
        if (text.size() != expected)
            return false;
        if (expected != 4 && expected != 5 && expected != 8)
            return false;
        const double hour = vb::Val(text.left(2));
        // In the two shorter forms the minutes are the last two characters, so "0930" and "09:30"
        // both give 30. Only the 8-character form has seconds behind them.
        const double minutes = vb::Val(expected == 8 ? text.mid(3, 2) : text.right(2));
        if (hour < 0 || hour > 23 || minutes < 0 || minutes > 59)
            return false;
        if (expected == 8) {
            const double seconds = vb::Val(text.right(2));
            return seconds >= 0 && seconds <= 59;
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_ChkTimeFmt"));
        return false;
    }
}

// Rejoins quoted fields that were cut at their inner commas: the pieces 'a and b' become 'a,b'
// again. A piece that opens with a quote and does not end with one starts the joining, and the
// next piece ending with a quote finishes it.
bool ValidateArray(QStringList& fields)
{
    qsizetype written = 0;
    bool inQuote = false;
    QString held;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString field = fields[i];
        if (!inQuote) {
            if (field.startsWith(u'\'') && !field.endsWith(u'\'')) {
                inQuote = true;
                held = field;
            } else {
                // The results are packed into the same list. written never runs ahead of i, so no
                // piece is overwritten before it has been read.
                fields[written++] = field;
            }
            continue;
        }
        held += u',' + field;
        if (field.endsWith(u'\'')) {
            fields[written++] = held;
            inQuote = false;
        }
    }
    return true;
}

bool FieldCheck(const QVariant&, const QVariant&)
{
    return true;
}

// Moves the business date only after three checks, and nothing is written until all have passed.
// Each refusal puts its reason in message; an exception is shown instead and leaves message as it
// was.
bool AutoUpdOPDate(const QVariant& newDate, const QVariant& storedText, QString& message)
{
    try {
        QString noUpdate;
        basADODB::getParamValue(QStringLiteral("NoUpdOPDate"), noUpdate);
        if (noUpdate.toUpper() == u"Y") {
            message = QStringLiteral("參數NoUpdOPDate設Y, 不調整營業日:") + vb::CStr(newDate);
            return false;
        }
        if (!basADODB::gCnn.execute(QStringLiteral("SELECT RNo FROM ORDERH WHERE OPDate IS NULL")).eof()) {
            message = QStringLiteral("營業日有問題, 還有資料未結算, 無法自動更新營業日期");
            return false;
        }
        // An order head already closed under the new date blocks the change. The check compares
        // newDate as a date, while the parameter row further down receives storedText as it was
        // passed.
        if (!basADODB::gCnn.execute(QStringLiteral("SELECT RNo FROM ORDERH WHERE OPDate = ?"), {dateValue(newDate)}).eof()) {
            message = QStringLiteral("電腦營業日期有營業資料, 無法自動更新營業日期");
            return false;
        }
        long affected = 0;
        basADODB::gCnn.execute(QStringLiteral("UPDATE xxPARAM SET ParamValue = ?, Remark = ?, UpdDate = ? WHERE ParamID = 'OPDATE'"),
                               {textValue(storedText), textValue(basBase::gUserID), platform::Clock::now()}, &affected);
        if (affected >= 1)
            return true;
        message = QStringLiteral("寫入系統參數失敗, 無法自動更新營業日期");
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_AutoUpdOPDate"));
        return false;
    }
}

// Reports the place of PATH in the environment, counted from 1, and the length of its value. For
// PATH=/bin as the third entry that is entry 3 and length 4, the 9 characters less the 5 of
// "PATH=". An empty PATH is reported like a missing one.
QString PathEnvText()
{
    for (int i = 0; environ[i]; ++i) {
        const QByteArray entry(environ[i]);
        if (!entry.startsWith("PATH="))
            continue;
        const qsizetype length = entry.size() - 5;
        if (length == 0)
            break;
        return QStringLiteral("PATH entry = %1 and length = %2").arg(i + 1).arg(length);
    }
    return QStringLiteral("No PATH environment variable exists.");
}

void GetPathEnv()
{
    platform::MsgBox(PathEnvText());
}

}  // namespace fdQM3

// Store parameters (xxPARAM), code lists (xxCODE) and the application log
// (xxAPLOG) on the store connection. Ids, codes and texts are bound, trimmed
// as the SQL text literal trims them. FileDate and UpdDate are the program's
// clock, bound like any date.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Clock.h>
#include <SettingsStore.h>

namespace basADODB {
namespace {

// Selects the statement form in readParamValue and getCodeDscp: PostgreSQL distinguishes case when
// it compares text, so there both sides of the comparison are put in capitals.
bool isPostgreSQL()
{
    return StoreEngine() == platform::AdoConnection::Engine::PostgreSQL;
}

}  // namespace

// A missing row and a failed read both give "", the failed read after an error box. A caller that
// must tell a missing row from an empty value needs readParamValue.
QString ParamValue(const QVariant& paramID)
{
    try {
        platform::AdoRecordset row = gCnn.execute(QStringLiteral("Select *  from xxPARAM WHERE ParamID = ?"),
                                                  {detail::literalText(paramID)});
        return row.eof() ? QString() : vb::CStr(row.value(QStringLiteral("ParamValue")));
    } catch (...) {
        basBase::ShowError(QStringLiteral("ParamValue"));
        return {};
    }
}

// Has no try of its own, so a database error reaches the caller. No value means no row; an empty
// string means a row whose value is empty. getParamValue builds on this difference.
std::optional<QString> readParamValue(const QVariant& paramID)
{
    QString id = detail::literalText(paramID);
    // On PostgreSQL the id "abc" is bound as "ABC" and compared with upper(ParamID), so it also
    // finds a row stored as "Abc". Other engines get the id as spelled.
    platform::AdoRecordset row =
        isPostgreSQL() ? gCnn.execute(QStringLiteral("Select *  from xxPARAM WHERE upper(ParamID) = ?"), {id.toUpper()})
                       : gCnn.execute(QStringLiteral("Select *  from xxPARAM WHERE ParamID = ?"), {id});
    if (row.eof())
        return std::nullopt;
    return vb::CStr(row.value(QStringLiteral("ParamValue")));
}

// True only for a stored text that is not empty. Errors go to the error log without a box, and the
// result is then False.
bool getParamValue(const QVariant& paramID, QString& value)
{
    try {
        const std::optional<QString> stored = readParamValue(paramID);
        if (!stored)
            return false;
        // Assigned before the test for empty: a row with an empty value clears the caller's
        // variable and still gives False. With no row, or after an error, the variable keeps what
        // it held, so a default set beforehand survives.
        value = *stored;
        return !value.isEmpty();
    } catch (...) {
        basBase::LogError(QStringLiteral("getParamValue"));
        return false;
    }
}

// Tries the update first and inserts only when no row was hit, so the caller need not know whether
// the parameter exists.
bool SetParamValue(const QVariant& paramID, const QVariant& value)
{
    try {
        QString id = detail::literalText(paramID);
        QString text = detail::literalText(value);
        long affected = 0;
        // Read once, so the update and the insert that may follow it carry the same moment.
        const QDateTime now = platform::Clock::now();
        gCnn.execute(QStringLiteral("Update xxPARAM  Set ParamValue = ? , UpdDate = ? WHERE ParamID = ?"),
                     {text, now, id}, &affected);
        if (affected >= 1)
            return true;
        // A new row gets its time in FileDate; UpdDate is not among the inserted columns and is
        // first set here by a later update of the same id.
        gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate)  VALUES ( ? , ? , ? )"),
                     {id, text, now}, &affected);
        return affected >= 1;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SetParamValue"));
        return false;
    }
}

// The outputs are written only when a row is found. `remark` may be null when the caller wants the
// description alone.
bool getCodeDscp(const QVariant& codeType, const QVariant& code, QString& description, QString* remark)
{
    try {
        QString type = detail::literalText(codeType);
        QString sql = isPostgreSQL() ? QStringLiteral("Select *  from xxCODE  WHERE upper(CodeType) = ?")
                                     : QStringLiteral("Select *  from xxCODE  WHERE CodeType = ?");
        // Only the code type is compared without regard to case on PostgreSQL; the code itself
        // must match as spelled on every engine. The values stand in the order of the
        // placeholders, type before code.
        platform::AdoRecordset row = gCnn.execute(sql + QStringLiteral("   AND Code = ?"),
                                                  {isPostgreSQL() ? type.toUpper() : type, detail::literalText(code)});
        if (row.eof())
            return false;
        description = vb::CStr(row.value(QStringLiteral("Dscp")));
        if (remark)
            *remark = vb::CStr(row.value(QStringLiteral("Remark")));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("getCodeDscp"));
        return false;
    }
}

QString getCodeRemark(const QVariant& codeType, const QVariant& code)
{
    try {
        platform::AdoRecordset row =
            gCnn.execute(QStringLiteral("Select *  from xxCODE  WHERE CodeType = ?   AND Code = ?"),
                         {detail::literalText(codeType), detail::literalText(code)});
        return row.eof() ? QString() : vb::CStr(row.value(QStringLiteral("Remark")));
    } catch (...) {
        basBase::ShowError(QStringLiteral("getCodeRemark"));
        return {};
    }
}

// Returns nothing to the caller: a failed insert leaves only an entry in the error log, so logging
// does not stop the work being logged.
void WriteAPLog(const QVariant& progID, const QVariant& actionID, const QVariant& message, const QVariant& remark)
{
    try {
        // The Remark column is written exactly when the caller passed one,
        // even an empty one; otherwise it stays NULL.
        bool withRemark = !vb::IsEmpty(remark);
        // The order must follow the column list below. Without a remark there are six values for
        // six placeholders; with one, seven, the remark standing between the message and the time.
        QVariantList values{detail::literalText(basBase::gUserID), detail::literalText(basBase::gWorkstation),
                            detail::literalText(progID), detail::literalText(actionID),
                            detail::literalText(message)};
        if (withRemark)
            values.append(detail::literalText(remark));
        values.append(platform::Clock::now());
        gCnn.execute(QStringLiteral("INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg, ") +
                         (withRemark ? QStringLiteral(" Remark, ") : QString()) +
                         QStringLiteral(" FileDate  ) VALUES ( ?, ?, ?, ?, ?, ") +
                         (withRemark ? QStringLiteral("?, ") : QString()) + QStringLiteral("?) "),
                     values);
    } catch (...) {
        basBase::LogError(QStringLiteral("WriteAPLog"));
    }
}

// Writes through the caller's connection, not gCnn, and fills the columns Action and Remark where
// WriteAPLog fills ActionID and LogMsg.
void WriteNRMenuLog(const QVariant& progID, const QVariant& action, const QVariant& remark,
                    platform::AdoConnection& connection)
{
    try {
        // The POSID setting goes into LoginWS; when it is empty, the workstation name takes its
        // place.
        QString posID = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("SYS"), QStringLiteral("POSID"));
        if (posID.isEmpty())
            posID = basBase::gWorkstation;
        connection.execute(QStringLiteral("INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  Action,  Remark, "
                                          " FileDate  ) VALUES ( ?, ?, ?, ?, ?, ?) "),
                           {detail::literalText(basBase::gUserID), detail::literalText(posID),
                            detail::literalText(progID), detail::literalText(action), detail::literalText(remark),
                            platform::Clock::now()});
    } catch (...) {
        basBase::LogError(QStringLiteral("WriteNRMenuLog"));
    }
}

// Gives the field name back as its own description, with no lookup.
QString FieldDscp(const QVariant& fieldName)
{
    try {
        // Tested here because vb::CStr reads NULL as "". The throw ends in the catch below, so the
        // caller gets an error box and "".
        if (vb::IsNull(fieldName))
            throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
        return vb::CStr(fieldName);
    } catch (...) {
        basBase::ShowError(QStringLiteral("basADODB_FieldDscp"));
        return {};
    }
}

}  // namespace basADODB

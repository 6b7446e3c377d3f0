// Generic record queries: one statement from a table name and a key or a
// condition. Key values are bound; table names and key columns must be names
// of the connection's schema (else the routine's error box and False);
// conditions are SQL from the calling code.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>

namespace basADODB {
namespace {

// A read into the caller's record set, which keeps what it held when the
// statement fails.
bool readInto(const QString& sql, const QVariantList& values, platform::AdoRecordset& recordset)
{
    platform::AdoRecordset rows = gCnn.execute(sql, values);
    recordset = rows;
    return !rows.eof();
}

QString tableOf(const platform::AdoConnection& connection, const QString& table)
{
    return detail::requireKnownTable(connection, table);
}

// "<table> WHERE <column>" with both checked against the connection's schema.
QString keyedTable(const platform::AdoConnection& connection, const QString& table, const QString& keyColumn)
{
    QString known = tableOf(connection, table);
    return known + QStringLiteral(" WHERE ") + detail::requireKnownColumn(connection, known, keyColumn);
}

// A number key goes in as a number, anything else as its text.
QVariant keyNumber(const QVariant& value)
{
    bool ok = false;
    double number = vb::CStr(value).trimmed().toDouble(&ok);
    return ok ? QVariant(number) : QVariant(vb::CStr(value));
}

}  // namespace

QString FieldText(const platform::AdoRecordset& rows, const QString& field)
{
    return vb::CStr(rows.value(field));
}

QString FieldTextIfAny(const platform::AdoRecordset& rows, const QString& field)
{
    return rows.hasField(field) ? FieldText(rows, field) : QString();
}

bool getRst(const QString& sql, platform::AdoRecordset& recordset)
{
    try {
        return readInto(sql, {}, recordset);
    } catch (...) {
        basBase::ShowError(QStringLiteral("getRst"));
        return false;
    }
}

bool getRec(const QString& table, const QString& condition, platform::AdoRecordset& recordset)
{
    try {
        return readInto(QStringLiteral("Select *  From ") + tableOf(gCnn, table) + QStringLiteral(" Where ") + condition, {},
                        recordset);
    } catch (...) {
        basBase::ShowError(QStringLiteral("getRec"));
        return false;
    }
}

bool getRecByRNo(const QString& table, long rowNumber, platform::AdoRecordset& recordset)
{
    try {
        return readInto(QStringLiteral("Select *  From ") + tableOf(gCnn, table) + QStringLiteral(" Where RNo = ?"),
                        {qlonglong(rowNumber)}, recordset);
    } catch (...) {
        basBase::ShowError(QStringLiteral("getRecByRNo"));
        return false;
    }
}

bool QryByKey(const QString& table, const QString& keyColumn, const QVariant& keyValue,
              platform::AdoRecordset& recordset)
{
    try {
        return readInto(QStringLiteral("SELECT * from ") + keyedTable(gCnn, table, keyColumn) + QStringLiteral(" = ?"),
                        {keyNumber(keyValue)}, recordset);
    } catch (...) {
        basBase::ShowError(QStringLiteral("QryByKey"));
        return false;
    }
}

bool QryByKeyText(const QString& table, const QString& keyColumn, const QVariant& keyText,
                  platform::AdoRecordset* recordset)
{
    try {
        platform::AdoRecordset own;
        return readInto(QStringLiteral("SELECT * from ") + keyedTable(gCnn, table, keyColumn) + QStringLiteral(" = ?"),
                        {detail::literalText(keyText)}, recordset ? *recordset : own);
    } catch (...) {
        basBase::ShowError(QStringLiteral("QryByKeyText"));
        return false;
    }
}

bool DelByRNo(const QString& table, long rowNumber)
{
    try {
        if (rowNumber < 1)
            return false;
        long affected = 0;
        gCnn.execute(QStringLiteral("DELETE FROM ") + tableOf(gCnn, table) + QStringLiteral(" WHERE RNo = ?"),
                     {qlonglong(rowNumber)}, &affected);
        return affected == 1;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DelByRNo"));
        return false;
    }
}

bool DelByKey(const QString& table, const QString& keyColumn, const QVariant& keyValue)
{
    try {
        gCnn.execute(QStringLiteral("DELETE From ") + keyedTable(gCnn, table, keyColumn) + QStringLiteral(" = ?"),
                     {detail::literalText(keyValue)});
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DelByKey"));
        return false;
    }
}

bool DelByPKey(const QString& table, const QString& keyColumn, const QVariant& keyValue,
               platform::AdoConnection* connection)
{
    try {
        // The value is matched as it stands (not trimmed), as before; bound,
        // so an apostrophe in it no longer breaks the statement.
        platform::AdoConnection& target = connection ? *connection : gCnn;
        target.execute(QStringLiteral("DELETE FROM ") + keyedTable(target, table, keyColumn) + QStringLiteral(" = ?"),
                       {vb::CStr(keyValue)});
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DelByPKey"));
        return false;
    }
}

bool DelTable(const QString& table, const QString& condition, platform::AdoConnection* connection)
{
    try {
        platform::AdoConnection& target = connection ? *connection : gCnn;
        QString sql = QStringLiteral("DELETE From ") + tableOf(target, table);
        if (!condition.isEmpty())
            sql += QStringLiteral(" WHERE ") + condition;
        target.execute(sql);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DelTable"));
        return false;
    }
}

long GetRecCount(const QString& sql)
{
    try {
        long count = 0;
        platform::AdoRecordset rows = gCnn.execute(sql);
        for (; !rows.eof(); rows.moveNext())
            ++count;
        return count;
    } catch (...) {
        basBase::ShowError(QStringLiteral("basADODB_GetRecCount"));
        return 0;
    }
}

}  // namespace basADODB

// Generic record queries: one statement from a table name and a key or a
// condition. Key values are bound; table names, key columns and conditions
// come from the calling code.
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

// A number key goes in as a number, anything else as its text.
QVariant keyNumber(const QVariant& value)
{
    bool ok = false;
    double number = vb::CStr(value).trimmed().toDouble(&ok);
    return ok ? QVariant(number) : QVariant(vb::CStr(value));
}

}  // namespace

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
        return readInto(QStringLiteral("Select *  From ") + table + QStringLiteral(" Where ") + condition, {},
                        recordset);
    } catch (...) {
        basBase::ShowError(QStringLiteral("getRec"));
        return false;
    }
}

bool getRecByRNo(const QString& table, long rowNumber, platform::AdoRecordset& recordset)
{
    try {
        return readInto(QStringLiteral("Select *  From ") + table + QStringLiteral(" Where RNo = ?"),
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
        return readInto(QStringLiteral("SELECT * from ") + table + QStringLiteral(" WHERE ") + keyColumn +
                            QStringLiteral(" = ?"),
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
        return readInto(QStringLiteral("SELECT * from ") + table + QStringLiteral(" WHERE ") + keyColumn +
                            QStringLiteral(" = ?"),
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
        gCnn.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {qlonglong(rowNumber)},
                     &affected);
        return affected == 1;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DelByRNo"));
        return false;
    }
}

bool DelByKey(const QString& table, const QString& keyColumn, const QVariant& keyValue)
{
    try {
        gCnn.execute(QStringLiteral("DELETE From ") + table + QStringLiteral(" WHERE ") + keyColumn +
                         QStringLiteral(" = ?"),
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
        (connection ? *connection : gCnn)
            .execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn +
                         QStringLiteral(" = ?"),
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
        QString sql = QStringLiteral("DELETE From ") + table;
        if (!condition.isEmpty())
            sql += QStringLiteral(" WHERE ") + condition;
        (connection ? *connection : gCnn).execute(sql);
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

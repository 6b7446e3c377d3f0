// Values that the back office binds into its statements, in the forms its
// SQL literals had: a text trimmed (NULL reads ""), a date or NULL when it is
// no date, the leading number of a text. One place for the forms: the record
// writer's.
#pragma once

#include "RecordWriter.h"

#include <AdoConnection.h>
#include <basADODB.h>

#include <QVariant>

namespace back_office {

inline QVariant textValue(const QVariant& value)
{
    return import_service::boundValue(import_service::ColumnKind::Text, value);
}
inline QVariant dateValue(const QVariant& value)
{
    return import_service::boundValue(import_service::ColumnKind::Date, value);
}
inline QVariant numberValue(const QVariant& value)
{
    return import_service::boundValue(import_service::ColumnKind::Number, value);
}

inline bool onPostgreSQL()
{
    return basADODB::StoreEngine() == platform::AdoConnection::Engine::PostgreSQL;
}

// The condition on xxCODE's pay types: PostgreSQL stores the code type as
// the POS front end wrote it, in any letter case.
inline QString payTypeCondition()
{
    return onPostgreSQL() ? QStringLiteral(" WHERE upper(CodeType) = 'PAYTYPE' ")
                          : QStringLiteral(" WHERE CodeType = 'PayType' ");
}

}  // namespace back_office

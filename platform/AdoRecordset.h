// Our stand-in for the ADO Recordset: the rows of one query, held in memory,
// with a current record that moves first, next, previous and last. EOF and
// BOF behave as ADO's: both are True on an empty record set; a move past the
// last record sets EOF, before the first BOF; reading a field or moving on
// while there is no current record raises error 3021. Fields are found by
// name without regard to case, or by position.
//
// A record set opened on one table with a lock type other than read-only
// can add and change rows of that table (addNew, setValue, update); rows are
// found again by their identity RNo. A pessimistic record set opened outside
// a transaction holds its rows locked until its update or close.
//
// A handle, like the connection: copies share one record set; a default
// handle is Nothing.
#pragma once

#include "AdoConnection.h"
#include "AdoTypes.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlQuery;

namespace platform {

class AdoRecordset {
public:
    AdoRecordset() = default;  // Nothing
    static AdoRecordset create();

    // Runs the query on the connection and opens the record set over its rows.
    void open(const QString& sql, const AdoConnection& connection, AdoLockType lock = adLockReadOnly,
              const QVariantList& parameters = {});
    void close();

    bool isNothing() const { return !state_; }
    bool isOpen() const;
    bool eof() const;
    bool bof() const;
    long recordCount() const;

    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    int fieldCount() const;
    AdoField field(int index) const;
    AdoField field(const QString& name) const;
    // A field's name and type without its value (left Empty), also when there
    // is no current record: ADO gives a field's name and type at EOF too.
    AdoField fieldInfo(int index) const;
    // A value of the current record, without a copy of its field's description
    // (a list reads every value of every row through here).
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    bool hasField(const QString& name) const;

    void addNew();
    void setValue(const QString& name, const QVariant& value);
    void update();

    // Used by the connection: a record set over a finished query's rows, or a
    // closed one (a statement without rows).
    static AdoRecordset fromQuery(QSqlQuery& query, const AdoConnection& connection);
    // Over rows read by other means (raw values as QtSql gives them).
    static AdoRecordset fromRows(const QStringList& names, const QList<int>& metaTypes, const QList<QVariantList>& rows,
                                 const AdoConnection& connection);
    static AdoRecordset closedSet();

    struct State;

private:
    int indexOf(const QString& name) const;  // -1 when absent
    int requiredIndexOf(const QString& name) const;  // throws when absent
    void requireIndex(int index) const;              // throws when out of range
    void requireOpen() const;
    void requireCurrent() const;
    std::shared_ptr<State> state_;
};

}  // namespace platform

/*
 * Holds the result of a query as rows copied into memory, with a cursor over them and, for sets
 * opened with a lock, a way to write one changed or new row back. Rows arrive through fromQuery or
 * fromRows; open runs the SQL through the connection and takes over the result's State. Reads and
 * moves then touch only memory, while setValue and addNew mark changes that update turns into one
 * INSERT or UPDATE. A pessimistic open may start a transaction, which ends when update commits it
 * or when close, a failed update or the State's destruction rolls it back.
 */
#include "AdoRecordset.h"

#include "AppError.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {
namespace {

// Table and field names go into the SQL text without quotes, since placeholders can stand only for
// values. An empty name, "2ndItem", "Unit Price" or "main.Stock" fails here; "unit_price" passes.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

}  // namespace

struct AdoRecordset::State {
    bool open = false;
    QList<AdoField> fields;          // names and types; values of the current row live in rows
    QList<QVariantList> rows;
    qsizetype position = -1;         // -1 before the first (BOF), rows.size() after the last (EOF)
    // Kept beside position because an empty set is at both ends at once: both flags are true there
    // although position is 0.
    bool bofFlag = true;
    bool eofFlag = true;

    // Editing: the table all fields come from, and the pending change.
    AdoConnection connection;
    // Empty when the fields do not share one named table; update refuses such a set.
    QString table;
    AdoLockType lock = adLockReadOnly;
    // True only if open itself began the transaction. One the caller had already begun is never
    // committed or rolled back from here.
    bool ownsTransaction = false;
    bool adding = false;
    // One flag per field, in the order of fields, not per row: call update before moving to
    // another row, or the marks will apply to the row moved to.
    QList<bool> changed;

    // Ends an owned transaction without keeping its changes. Errors are swallowed because this
    // also runs in the destructor and while another exception is being handled, where a second one
    // must not escape.
    void releaseLock()
    {
        if (ownsTransaction && connection.isOpen() && connection.inTransaction()) {
            try {
                connection.rollbackTrans();
            } catch (...) {
            }
        }
        ownsTransaction = false;
    }

    ~State() { releaseLock(); }
};

AdoRecordset AdoRecordset::create()
{
    AdoRecordset recordset;
    recordset.state_ = std::make_shared<State>();
    return recordset;
}

AdoRecordset AdoRecordset::closedSet()
{
    return create();
}

// Expects an executed query still before its first row, and reads it to the end. That is why
// recordCount is exact and later moves need no database access.
AdoRecordset AdoRecordset::fromQuery(QSqlQuery& query, const AdoConnection& connection)
{
    AdoRecordset recordset = create();
    State& state = *recordset.state_;
    QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        QSqlField column = record.field(i);
        state.fields.append(connection.describeField(column.name(), column.metaType().id(), column.tableName()));
    }
    // The one table every field comes from, when there is one: the table a
    // lockable record set edits.
    for (int i = 0; i < record.count(); ++i) {
        // Once two names differ the table is cleared and stays so: for fields from A, B, A, the
        // second clears it and the third differs from the empty text. A field without a table name
        // among named ones clears it too.
        QString table = record.field(i).tableName();
        if (i == 0)
            state.table = table;
        else if (table.compare(state.table, Qt::CaseInsensitive) != 0)
            state.table.clear();
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(state.fields.size());
        for (int i = 0; i < state.fields.size(); ++i)
            row.append(connection.fieldValue(state.fields[i], query.value(i)));
        state.rows.append(row);
    }
    // Lets the driver release the statement's resources, such as a read lock, now that the rows
    // are copied.
    query.finish();
    state.open = true;
    state.position = 0;
    state.bofFlag = state.eofFlag = state.rows.isEmpty();
    state.connection = connection;
    return recordset;
}

// Builds the set from rows already fetched. metaTypes needs an entry for each name; a row shorter
// than names is filled with null values. No table is recorded, so update refuses the set.
AdoRecordset AdoRecordset::fromRows(const QStringList& names, const QList<int>& metaTypes,
                                    const QList<QVariantList>& rows, const AdoConnection& connection)
{
    AdoRecordset recordset = create();
    State& state = *recordset.state_;
    for (int i = 0; i < names.size(); ++i)
        state.fields.append(connection.describeField(names[i], metaTypes[i], QString()));
    state.rows.reserve(rows.size());
    for (const QVariantList& raw : rows) {
        QVariantList row;
        row.reserve(state.fields.size());
        for (int i = 0; i < state.fields.size(); ++i)
            row.append(connection.fieldValue(state.fields[i], raw.value(i)));
        state.rows.append(row);
    }
    state.open = true;
    state.position = 0;
    state.bofFlag = state.eofFlag = state.rows.isEmpty();
    state.connection = connection;
    return recordset;
}

void AdoRecordset::open(const QString& sql, const AdoConnection& connection, AdoLockType lock,
                        const QVariantList& parameters)
{
    if (!state_)
        state_ = std::make_shared<State>();
    // Must come before the inTransaction test below: a transaction this set still owned on the
    // same connection would otherwise be taken for the caller's and never be ended here.
    close();
    AdoConnection target = connection;
    bool ownsTransaction = false;
    QString text = sql;
    if (lock == adLockPessimistic) {
        if (!target.inTransaction()) {
            target.beginTrans();
            ownsTransaction = true;
        }
        // SQLite's transaction holds the whole file; PostgreSQL locks the rows.
        if (target.engine() == AdoConnection::Engine::PostgreSQL)
            text += QStringLiteral(" FOR UPDATE");
    }
    try {
        // The contents of State are replaced, not the pointer, so handles sharing this State see
        // the new rows too.
        AdoRecordset result = target.execute(text, parameters);
        *state_ = std::move(*result.state_);
        result.state_->ownsTransaction = false;
    } catch (...) {
        // A failed open must not leave its own transaction running. A rollback error is dropped so
        // that the caller gets the statement's error.
        if (ownsTransaction) {
            try {
                target.rollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
    state_->lock = lock;
    state_->ownsTransaction = ownsTransaction;
    state_->changed = QList<bool>(state_->fields.size(), false);
}

void AdoRecordset::close()
{
    if (!state_)
        return;
    // Comes first, while the connection is still at hand; changes not committed under an owned
    // transaction are lost.
    state_->releaseLock();
    state_->open = false;
    state_->rows.clear();
    state_->fields.clear();
    state_->adding = false;
    state_->position = 0;
    state_->bofFlag = state_->eofFlag = true;
}

bool AdoRecordset::isOpen() const
{
    return state_ && state_->open;
}

void AdoRecordset::requireOpen() const
{
    if (!isOpen())
        throw AppError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void AdoRecordset::requireCurrent() const
{
    requireOpen();
    if (state_->bofFlag || state_->eofFlag || state_->position < 0 || state_->position >= state_->rows.size())
        throw AppError(adErrNoCurrentRecord,
                       QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                      "Requested operation requires a current record."));
}

bool AdoRecordset::eof() const
{
    requireOpen();
    return state_->eofFlag;
}

bool AdoRecordset::bof() const
{
    requireOpen();
    return state_->bofFlag;
}

long AdoRecordset::recordCount() const
{
    requireOpen();
    return long(state_->rows.size());
}

void AdoRecordset::moveFirst()
{
    requireOpen();
    // With no rows requireCurrent is certain to throw, so it serves here to raise the "no current
    // record" error.
    if (state_->rows.isEmpty())
        requireCurrent();
    state_->position = 0;
    state_->bofFlag = state_->eofFlag = false;
}

void AdoRecordset::moveLast()
{
    requireOpen();
    if (state_->rows.isEmpty())
        requireCurrent();
    state_->position = state_->rows.size() - 1;
    state_->bofFlag = state_->eofFlag = false;
}

// Stepping off the last row is allowed and sets EOF; only a further step throws. With 3 rows, a
// move from position 2 gives 3 and EOF.
void AdoRecordset::moveNext()
{
    requireOpen();
    if (state_->eofFlag)
        requireCurrent();
    state_->bofFlag = false;
    if (++state_->position >= state_->rows.size()) {
        state_->position = state_->rows.size();
        state_->eofFlag = true;
    }
}

// Mirrors moveNext: from EOF at position 3 it returns to row 2, and from row 0 it goes to -1 and
// BOF.
void AdoRecordset::movePrevious()
{
    requireOpen();
    if (state_->bofFlag)
        requireCurrent();
    state_->eofFlag = false;
    if (--state_->position < 0) {
        state_->position = -1;
        state_->bofFlag = true;
    }
}

int AdoRecordset::fieldCount() const
{
    requireOpen();
    return int(state_->fields.size());
}

// Ignores case and gives the first match when two fields share a name. It does not check for a
// closed set, so callers do that first.
int AdoRecordset::indexOf(const QString& name) const
{
    for (int i = 0; i < state_->fields.size(); ++i)
        if (state_->fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool AdoRecordset::hasField(const QString& name) const
{
    requireOpen();
    return indexOf(name) >= 0;
}

void AdoRecordset::requireIndex(int index) const
{
    requireOpen();
    if (index < 0 || index >= state_->fields.size())
        throw AppError(adErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal."));
}

AdoField AdoRecordset::fieldInfo(int index) const
{
    requireIndex(index);
    return state_->fields[index];
}

AdoField AdoRecordset::field(int index) const
{
    // The index is checked before the row, so a wrong index is reported even at EOF.
    AdoField result = fieldInfo(index);
    requireCurrent();
    result.value = state_->rows[state_->position][index];
    return result;
}

AdoField AdoRecordset::field(const QString& name) const
{
    return field(requiredIndexOf(name));
}

QVariant AdoRecordset::value(int index) const
{
    requireIndex(index);
    requireCurrent();
    return state_->rows[state_->position][index];
}

QVariant AdoRecordset::value(const QString& name) const
{
    return value(requiredIndexOf(name));
}

int AdoRecordset::requiredIndexOf(const QString& name) const
{
    requireOpen();
    const int index = indexOf(name);
    if (index < 0)
        throw AppError(adErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal. (%1)").arg(name));
    return index;
}

// The row exists only in memory until update. Fields never set stay unmarked and are left out of
// the INSERT, so the database fills them.
void AdoRecordset::addNew()
{
    requireOpen();
    if (state_->lock == adLockReadOnly)
        throw AppError(adErrCommandFailed, QStringLiteral("The record set is read-only"));
    QVariantList row;
    for (int i = 0; i < state_->fields.size(); ++i)
        row.append(QVariant());
    state_->rows.append(row);
    state_->position = state_->rows.size() - 1;
    state_->bofFlag = state_->eofFlag = false;
    state_->adding = true;
    state_->changed = QList<bool>(state_->fields.size(), false);
}

void AdoRecordset::setValue(const QString& name, const QVariant& value)
{
    requireCurrent();
    if (state_->lock == adLockReadOnly)
        throw AppError(adErrCommandFailed, QStringLiteral("The record set is read-only"));
    int index = indexOf(name);
    if (index < 0)
        throw AppError(adErrItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                      "name or ordinal. (%1)").arg(name));
    state_->rows[state_->position][index] = value;
    // Marked even if the value is the same as before, so the field is written anyway.
    state_->changed[index] = true;
}

// Writes the marked fields of the current row. With Qty set to 5 in the row whose RNo is 12, it
// runs "UPDATE <table> SET Qty = ? WHERE RNo = ?" with the values 5 and 12. With nothing marked
// and no new row it runs no statement, but still commits an owned transaction.
void AdoRecordset::update()
{
    requireCurrent();
    State& state = *state_;
    if (state.table.isEmpty() || !isPlainName(state.table))
        throw AppError(adErrCommandFailed, QStringLiteral("The record set does not come from one table"));
    QStringList names;
    QVariantList values;
    for (int i = 0; i < state.fields.size(); ++i) {
        if (!state.changed[i])
            continue;
        if (!isPlainName(state.fields[i].name))
            throw AppError(adErrCommandFailed, QStringLiteral("Field name cannot be written: ") + state.fields[i].name);
        names.append(state.fields[i].name);
        values.append(state.rows[state.position][i]);
    }
    int rowNumberIndex = indexOf(QStringLiteral("RNo"));
    try {
        if (state.adding) {
            // The new row's RNo comes back from the INSERT itself: a session's
            // last identity (lastval(), last_insert_rowid()) may be another
            // table's after a trigger.
            QStringList marks(names.size(), QStringLiteral("?"));
            QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(state.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            if (rowNumberIndex >= 0)
                sql += QStringLiteral(" RETURNING RNo");
            AdoRecordset added = state.connection.execute(sql, values);
            if (rowNumberIndex >= 0)
                state.rows[state.position][rowNumberIndex] = added.eof() ? QVariant() : added.value(0);
        } else if (!names.isEmpty()) {
            if (rowNumberIndex < 0)
                throw AppError(adErrRowNotLocated, QStringLiteral("Row cannot be located for updating."));
            QStringList assignments;
            for (const QString& name : names)
                assignments.append(name + QStringLiteral(" = ?"));
            // Appended last because its placeholder is the last one in the statement.
            values.append(state.rows[state.position][rowNumberIndex]);
            long affected = 0;
            state.connection.execute(QStringLiteral("UPDATE %1 SET %2 WHERE RNo = ?")
                                         .arg(state.table, assignments.join(QStringLiteral(", "))),
                                     values, &affected);
            // Zero means the row is gone, more than one that RNo does not single it out. The throw
            // undoes the statement only under an owned transaction; otherwise that is up to the
            // caller.
            if (affected != 1)
                throw AppError(adErrRowNotLocated, QStringLiteral("Row cannot be located for updating."));
        }
        // The commit also gives up the lock taken by open.
        if (state.ownsTransaction) {
            state.connection.commitTrans();
            state.ownsTransaction = false;
        }
    } catch (...) {
        state.releaseLock();
        throw;
    }
    // Reached only on success; after a failure the marks and the new row remain in memory.
    state.adding = false;
    state.changed = QList<bool>(state.fields.size(), false);
}

}  // namespace platform

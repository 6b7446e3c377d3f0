// The store's running numbers read and raised through the session (see
// SqliteRunningNumbers.h).
#include "SqliteRunningNumbers.h"

#include <QFile>
#include <QList>
#include <QMap>

#include <utility>

#include <sqlite3.h>

namespace platform::SqliteRunningNumbers {
namespace {

QByteArray csvField(const QByteArray& text)
{
    return '"' + QByteArray(text).replace('"', "\"\"") + '"';
}

// The line of the number in the statement's row: its three names and the
// number.
QByteArray numberLine(const char* kind, sqlite3_stmt* row)
{
    QByteArray line = kind;
    for (int column = 0; column < 3; ++column)
        line += ',' + csvField(reinterpret_cast<const char*>(sqlite3_column_text(row, column)));
    return line + ',' + QByteArray::number(sqlite3_column_int64(row, 3)) + '\n';
}

// The fields of one CSV line (quoted fields with their quotes doubled).
QList<QByteArray> csvFields(const QByteArray& line)
{
    QList<QByteArray> fields{QByteArray()};
    bool quoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted && c == '"' && at + 1 < line.size() && line[at + 1] == '"')
            fields.last() += line[++at];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.append(QByteArray());
        else if (c != '\r')
            fields.last() += c;
    }
    return fields;
}

bool run(sqlite3* session, const char* sql)
{
    return sqlite3_exec(session, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool insertLines(sqlite3* session, const QByteArray& lines)
{
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(session, "INSERT INTO temp.restore_numbers VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr) !=
        SQLITE_OK)
        return false;
    bool ok = true;
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> fields = csvFields(line);
        if (fields.size() != 5)
            continue;
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(insert, i + 1, fields[i].constData(), int(fields[i].size()), SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return ok;
}

// The raise's statements one by one: a store without a table (no
// AUTOINCREMENT table yet, no xxNO) has no numbers of that kind to raise.
bool runRaise(sqlite3* session)
{
    QFile file(QStringLiteral(":/platform/raise-running-numbers.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sql = file.readAll();
    const char* next = sql.constData();
    while (next && *next) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(session, next, -1, &statement, &tail) != SQLITE_OK) {
            if (!QByteArray(sqlite3_errmsg(session)).startsWith("no such table"))
                return false;
        } else if (statement && sqlite3_step(statement) != SQLITE_DONE) {
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_finalize(statement);
        if (!tail || tail == next)
            break;
        next = tail;
    }
    return true;
}

// Each number of the lines by its kind and names.
QMap<QByteArray, qint64> numbersOf(const QByteArray& lines)
{
    QMap<QByteArray, qint64> numbers;
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> fields = csvFields(line);
        bool ok = false;
        const qint64 number = fields.size() == 5 ? fields[4].toLongLong(&ok) : 0;
        if (!ok || (fields[0] != "seq" && fields[0] != "no"))
            continue;
        const QByteArray key = fields[0] + ',' + csvField(fields[1]) + ',' + csvField(fields[2]) + ',' + csvField(fields[3]);
        numbers[key] = qMax(numbers.value(key, number), number);
    }
    return numbers;
}

}  // namespace

QByteArray merged(const QByteArray& recorded, const QByteArray& current)
{
    QMap<QByteArray, qint64> numbers = numbersOf(recorded);
    const QMap<QByteArray, qint64> now = numbersOf(current);
    for (auto number = now.cbegin(); number != now.cend(); ++number)
        numbers[number.key()] = qMax(numbers.value(number.key(), number.value()), number.value());
    QByteArray lines;
    for (auto number = numbers.cbegin(); number != numbers.cend(); ++number)
        lines += number.key() + ',' + QByteArray::number(number.value()) + '\n';
    return lines;
}

qint64 counterOf(const QByteArray& lines, const QByteArray& table)
{
    return numbersOf(lines).value("seq," + csvField(table) + ",\"\",\"\"", 0);
}

bool reached(sqlite3* session, const QByteArray& lines)
{
    const QMap<QByteArray, qint64> now = numbersOf(read(session));
    const QMap<QByteArray, qint64> wanted = numbersOf(lines);
    for (auto number = wanted.cbegin(); number != wanted.cend(); ++number) {
        // A counter the store lacks counts from 0.
        if (now.value(number.key(), 0) < number.value())
            return false;
    }
    return true;
}

QByteArray read(sqlite3* session)
{
    static const struct {
        const char* kind;
        const char* sql;
    } queries[] = {
        {"seq", "SELECT name, '', '', seq FROM sqlite_sequence"},
        {"no", "SELECT NoType, NoCode, NoBy, NoNext FROM xxNO WHERE NoNext IS NOT NULL"},
    };
    QByteArray lines;
    for (const auto& query : queries) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(session, query.sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
            lines += numberLine(query.kind, statement);
        sqlite3_finalize(statement);
    }
    return lines;
}

void Moves::watch(sqlite3* session)
{
    sqlite3_update_hook(session, &Moves::onWrite, this);
    sqlite3_rollback_hook(session, &Moves::onRollback, this);
}

void Moves::stop(sqlite3* session)
{
    sqlite3_update_hook(session, nullptr, nullptr);
    sqlite3_rollback_hook(session, nullptr, nullptr);
    sqlite3_finalize(counters_);
    sqlite3_finalize(numberRow_);
    counters_ = numberRow_ = nullptr;
}

void Moves::onWrite(void* moves, int operation, const char* database, const char* table, long long row)
{
    auto* self = static_cast<Moves*>(moves);
    if (qstrcmp(database, "main") != 0 || operation == SQLITE_DELETE)
        return;
    if (qstricmp(table, "xxNO") == 0)
        self->numberRows_.insert(row);
    else if (operation == SQLITE_INSERT)
        self->tables_.insert(QByteArray(table));
}

// What a transaction rolled back moved nothing.
void Moves::onRollback(void* moves)
{
    auto* self = static_cast<Moves*>(moves);
    self->tables_.clear();
    self->numberRows_.clear();
    self->readBeforeCommit_.clear();
}

void Moves::readBeforeCommit(sqlite3* session)
{
    if (sqlite3_txn_state(session, "main") != SQLITE_TXN_WRITE)
        return;
    const QByteArray lines = readMoved(session);
    readBeforeCommit_ = readBeforeCommit_.isEmpty() ? lines : merged(readBeforeCommit_, lines);
}

QByteArray Moves::takeCommitted(sqlite3* session)
{
    const QByteArray lines = readMoved(session);
    const QByteArray before = std::exchange(readBeforeCommit_, QByteArray());
    return before.isEmpty() ? lines : lines.isEmpty() ? before : merged(before, lines);
}

// The lines of the numbers moved since the last read; forgotten here.
QByteArray Moves::readMoved(sqlite3* session)
{
    QByteArray lines;
    // One row a table with a counter: its cost follows the schema, not the
    // store's age.
    if (!tables_.isEmpty() &&
        (counters_ || sqlite3_prepare_v2(session, "SELECT name, '', '', seq FROM sqlite_sequence", -1, &counters_,
                                         nullptr) == SQLITE_OK)) {
        while (sqlite3_step(counters_) == SQLITE_ROW) {
            if (tables_.contains(reinterpret_cast<const char*>(sqlite3_column_text(counters_, 0))))
                lines += numberLine("seq", counters_);
        }
        sqlite3_reset(counters_);
    }
    if (!numberRows_.isEmpty() &&
        (numberRow_ ||
         sqlite3_prepare_v2(session, "SELECT NoType, NoCode, NoBy, NoNext FROM xxNO WHERE rowid = ? AND NoNext IS NOT NULL",
                            -1, &numberRow_, nullptr) == SQLITE_OK)) {
        for (const long long row : std::as_const(numberRows_)) {
            sqlite3_bind_int64(numberRow_, 1, row);
            if (sqlite3_step(numberRow_) == SQLITE_ROW)
                lines += numberLine("no", numberRow_);
            sqlite3_reset(numberRow_);
        }
    }
    tables_.clear();
    numberRows_.clear();
    return lines;
}

bool raiseTo(sqlite3* session, const QByteArray& lines)
{
    // Inside the session's own transaction, a savepoint of it: the numbers
    // are raised before anything the transaction draws after them.
    const bool ownTransaction = sqlite3_get_autocommit(session) != 0;
    if (!run(session, ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT raise_numbers"))
        return false;
    const bool raised = run(session, "CREATE TEMP TABLE restore_numbers (kind TEXT, a TEXT, b TEXT, c TEXT, v TEXT)") &&
                        insertLines(session, lines) && runRaise(session) &&
                        run(session, "DROP TABLE temp.restore_numbers");
    if (raised && run(session, ownTransaction ? "COMMIT" : "RELEASE raise_numbers"))
        return true;
    if (ownTransaction) {
        run(session, "ROLLBACK");
    } else {
        run(session, "ROLLBACK TO raise_numbers");
        run(session, "RELEASE raise_numbers");
    }
    return false;
}

}  // namespace platform::SqliteRunningNumbers

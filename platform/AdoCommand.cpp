/*
 * Runs a command by one of three routes: SQL text with its input values bound, a procedure
 * registered on the connection, or a PostgreSQL function called through a SELECT. The parameter
 * list is the state these routes share: refreshParameters fills it, execute reads the inputs from
 * it, and a function's output columns are written back into it. Both calls need an open
 * connection. Callers set inputs before execute and read outputs from the same list afterwards.
 */
#include "AdoCommand.h"

#include "AppError.h"

#include <QRegularExpression>

namespace platform {
namespace {

QString bareName(const QString& name)
{
    // Only one leading "@" goes, so "@Total" and "Total" name the same parameter and the result
    // also matches a column name.
    return name.startsWith(u'@') ? name.mid(1) : name;
}

bool isInput(const AdoParameter& parameter)
{
    // A return value counts as neither input nor output, so it is never bound to a "?".
    return parameter.direction == adParamInput || parameter.direction == adParamInputOutput;
}

bool isOutput(const AdoParameter& parameter)
{
    return parameter.direction == adParamOutput || parameter.direction == adParamInputOutput;
}

// Being noreturn lets the lookup by name end in this call without a return statement.
[[noreturn]] void notFound(const QString& what)
{
    throw AppError(adErrItemNotFound,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                  "ordinal. (%1)").arg(what));
}

// The command's own time-out, when it has one, applies while it runs.
class TimeoutScope {
public:
    TimeoutScope(AdoConnection& connection, std::optional<int> seconds)
        : connection_(connection), previous_(connection.commandTimeout())
    {
        if (seconds && *seconds != previous_)
            connection_.setCommandTimeout(*seconds);
    }
    ~TimeoutScope()
    {
        // An exception leaving a destructor would end the program, so a failed restore is
        // swallowed.
        try {
            if (connection_.isOpen() && connection_.commandTimeout() != previous_)
                connection_.setCommandTimeout(previous_);
        } catch (...) {
        }
    }

private:
    AdoConnection& connection_;
    int previous_;
};

}  // namespace

AdoParameter& AdoCommand::parameter(int index)
{
    if (index < 0 || index >= parameters_.size())
        notFound(QString::number(index));
    // The reference points into the list; a later append or refresh can leave it dangling.
    return parameters_[index];
}

AdoParameter& AdoCommand::parameter(const QString& name)
{
    for (AdoParameter& parameter : parameters_)
        if (bareName(parameter.name).compare(bareName(name), Qt::CaseInsensitive) == 0)
            return parameter;
    notFound(name);
}

void AdoCommand::refreshParameters()
{
    if (connection_.isNothing() || !connection_.isOpen())
        throw AppError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    if (const AdoProcedure* own = connection_.procedure(text_)) {
        // Replaces the whole list, so values set before a refresh are lost.
        parameters_ = own->parameters;
        return;
    }
    if (connection_.engine() != AdoConnection::Engine::PostgreSQL)
        connection_.fail(adErrCommandFailed, QStringLiteral("Could not find stored procedure '%1'.").arg(text_));
    // PostgreSQL folds unquoted names to lower case, hence the lowered name here.
    AdoRecordset found = connection_.execute(
        QStringLiteral("SELECT array_to_string(proargnames, ','), coalesce(array_to_string(proargmodes, ','), '') "
                       "FROM pg_proc WHERE proname = ?"),
        {text_.toLower()});
    if (found.eof())
        connection_.fail(adErrCommandFailed, QStringLiteral("Could not find stored procedure '%1'.").arg(text_));
    QStringList names = found.value(0).toString().split(u',', Qt::SkipEmptyParts);
    // proargmodes is null when all arguments are inputs; the list is then empty and each argument
    // falls back to "i" below.
    QStringList modes = found.value(1).toString().split(u',', Qt::SkipEmptyParts);
    parameters_ = {AdoParameter{QStringLiteral("@RETURN_VALUE"), adInteger, adParamReturnValue, 0, QVariant()}};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString mode = i < modes.size() ? modes[i] : QStringLiteral("i");
        // Names "id,total" with modes "i,o" give "@id" as input and "@total" as output; "t" marks
        // a column of a TABLE result.
        int direction = mode == QStringLiteral("o") || mode == QStringLiteral("t") ? adParamOutput
                        : mode == QStringLiteral("b")                              ? adParamInputOutput
                                                                                   : adParamInput;
        parameters_.append(AdoParameter{u'@' + names[i], adVarWChar, direction, 0, QVariant()});
    }
}

AdoRecordset AdoCommand::execute(long* recordsAffected)
{
    if (connection_.isNothing() || !connection_.isOpen())
        throw AppError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    // Set before the parameter lookup so that it too runs under this time-out; the old one returns
    // on every exit, exceptions included.
    TimeoutScope timeout(connection_, timeoutSeconds_);
    if (type_ == adCmdText) {
        QVariantList values;
        // Binding is by position, so inputs must be appended in the order of their "?" marks.
        for (const AdoParameter& parameter : parameters_)
            if (isInput(parameter))
                values.append(parameter.value);
        return connection_.execute(text_, values, recordsAffected);
    }
    // Parameters the caller appended are kept; the lookup runs only for an empty list.
    if (parameters_.isEmpty())
        refreshParameters();
    if (recordsAffected)
        *recordsAffected = -1;
    if (const AdoProcedure* own = connection_.procedure(text_)) {
        // A body that runs no statement would otherwise leave an earlier call's errors standing.
        connection_.clearErrors();
        own->body(connection_, parameters_);
        return AdoRecordset::closedSet();
    }
    return executeDatabaseFunction();
}

// A PostgreSQL function: its inputs in order, its output columns by name.
AdoRecordset AdoCommand::executeDatabaseFunction()
{
    QVariantList values;
    QStringList marks;
    for (const AdoParameter& parameter : parameters_) {
        if (!isInput(parameter))
            continue;
        values.append(parameter.value);
        marks.append(QStringLiteral("?"));
    }
    // A function name cannot be bound as a value and is written into the SQL, so only a plain
    // identifier passes; "a.b" is refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(text_).hasMatch())
        connection_.fail(adErrCommandFailed, QStringLiteral("Could not find stored procedure '%1'.").arg(text_));
    AdoRecordset rows = connection_.execute(
        QStringLiteral("SELECT * FROM %1(%2)").arg(text_, marks.join(QStringLiteral(", "))), values);
    // Outputs come from the first row, without moving the record set; with no row they keep their
    // former values.
    for (AdoParameter& parameter : parameters_) {
        if (parameter.direction == adParamReturnValue)
            parameter.value = 0;
        else if (isOutput(parameter) && !rows.eof() && rows.hasField(bareName(parameter.name)))
            parameter.value = rows.value(bareName(parameter.name));
    }
    return rows;
}

}  // namespace platform

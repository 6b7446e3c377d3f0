// Our stand-in for the ADO Command: a statement with "?" parameters, or a
// stored procedure with input and output parameters. A stored procedure is
// the database's own function on PostgreSQL (its OUT or TABLE columns become
// the output parameters, named "@" + column) or one that the program
// registered on the connection (AdoConnection::registerProcedure).
#pragma once

#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoTypes.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform {

class AdoCommand {
public:
    void setActiveConnection(const AdoConnection& connection) { connection_ = connection; }
    void setCommandText(const QString& text) { text_ = text; }
    void setCommandType(AdoCommandType type) { type_ = type; }
    // A command without a time-out of its own runs under its connection's:
    // changing the session's time-out costs two statements more per run.
    void setCommandTimeout(int seconds) { timeoutSeconds_ = seconds; }

    // Asks the provider for the procedure's parameters (return value first).
    void refreshParameters();
    void appendParameter(const AdoParameter& parameter) { parameters_.append(parameter); }
    QList<AdoParameter>& parameters() { return parameters_; }
    // By position (0 is the return value of a procedure) or by name without
    // regard to case; raises error 3265 when there is none.
    AdoParameter& parameter(int index);
    AdoParameter& parameter(const QString& name);

    AdoRecordset execute(long* recordsAffected = nullptr);

private:
    AdoRecordset executeDatabaseFunction();
    AdoConnection connection_;
    QString text_;
    AdoCommandType type_ = adCmdText;
    std::optional<int> timeoutSeconds_;
    QList<AdoParameter> parameters_;
};

}  // namespace platform

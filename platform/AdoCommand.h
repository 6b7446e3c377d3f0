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

namespace platform {

class AdoCommand {
public:
    void setActiveConnection(const AdoConnection& connection) { connection_ = connection; }
    void setCommandText(const QString& text) { text_ = text; }
    void setCommandType(AdoCommandType type) { type_ = type; }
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
    int timeoutSeconds_ = 30;
    QList<AdoParameter> parameters_;
};

}  // namespace platform

// The values our data-access layer shares with its callers, numbered as ADO
// numbers them, because the library's routines test those numbers (the field
// types of a table dump, the parameter directions of a stored procedure).
#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Field and parameter types (ADO DataTypeEnum).
enum AdoType {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBSTR = 8, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16, adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18, adUnsignedInt = 19, adBigInt = 20, adUnsignedBigInt = 21, adBinary = 128,
    adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135,
    adVarChar = 200, adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204,
    adLongVarBinary = 205,
};

// Parameter directions (ADO ParameterDirectionEnum).
enum AdoDirection { adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3, adParamReturnValue = 4 };

// Command types (ADO CommandTypeEnum).
enum AdoCommandType { adCmdText = 1, adCmdStoredProc = 4 };

// Lock types (ADO LockTypeEnum). A pessimistic record set holds its rows
// locked from its opening to its update.
enum AdoLockType { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };

// The error numbers the layer raises, as ADO raises them.
enum AdoErrorNumber : long {
    adErrNoCurrentRecord = 3021,       // BOF or EOF is True
    adErrItemNotFound = 3265,          // no field of that name or position
    adErrObjectClosed = 3704,          // the object is closed
    adErrProviderNotFound = 3706,      // a provider we cannot open
    adErrOpenFailed = -2147467259,     // the engine refused the connection
    adErrCommandFailed = -2147217900,  // the engine refused the statement
    adErrRowNotLocated = -2147217864,  // an edited row without its RNo
};

// One entry of a connection's error collection: the errors of its last call.
struct AdoError {
    long number = 0;
    QString description;
    QString source;
    QString sqlState;
    long nativeError = 0;
};

// A field of the current record: its name, its type and its value (a null
// QVariant for a database NULL).
struct AdoField {
    QString name;
    int type = adEmpty;
    QVariant value;
};

// A parameter of a command.
struct AdoParameter {
    QString name;
    int type = adVarWChar;
    int direction = adParamInput;
    int size = 0;
    QVariant value;
};

// One table of a connection as the provider's table schema lists it: its name
// and its type ("TABLE", "VIEW", "SYSTEM TABLE").
struct AdoTableInfo {
    QString name;
    QString type;
};

}  // namespace platform

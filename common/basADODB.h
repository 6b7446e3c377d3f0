// basADODB: the common library's access layer to the store database: the one
// global connection gCnn and its SQL dialect, running numbers, store
// parameters, codes and the application log, message texts, record edit
// locks, table dump files, generic record queries, and the connection set-up
// from stored settings. Definitions are split by topic over basADODB_*.cpp.
//
// The store database is SQLite (one file) or PostgreSQL, reached through the
// ODBC connection texts of StoreConnectionText; the dialect globals make one
// set of SQL texts run on either.
#pragma once

#include <AdoConnection.h>
#include <AdoRecordset.h>

#include <QIODevice>
#include <QString>
#include <QVariant>

#include <optional>

namespace basADODB {

// ---------------------------------------------------------------------------
// Database connection and SQL dialects.
// ---------------------------------------------------------------------------
extern platform::AdoConnection gCnn;  // the store database; replaced by every connect into it
extern QString gGCNT;                 // the connection text last used for gCnn
// The dialect, set only by SetDBType (gDateQuote is basBase::gDateQuote).
extern QString gDBType;     // "SQLITE", "MS_SQL", "ORACLE", "PG_SQL", "ACCESS", "SQL_DB"
// The server's "now" expression. Kept as the dialect sets it, but nothing
// stamps or compares with it: every stamp binds the program's clock
// (platform::Clock), so a server in another time zone changes nothing.
extern QString gNowSQL;
extern QString gNewRNoSQL;  // the query that reads back the identity of the row just inserted (NewRNo)

// Open a new connection object into `connection` (the one it held is
// released). A command time-out of Empty means 0, no limit. The store's
// tables are created on the first connect to a new SQLite store.
bool ConnectADO(const QString& connectionText, platform::AdoConnection& connection,
                const QVariant& commandTimeout = QVariant());
bool ConnectADO3T(const QString& connectionText, platform::AdoConnection& connection);
bool ConnectADB(const QString& connectionText);
bool ConnectMDB(const QString& path, platform::AdoConnection& connection);
bool ConnectSQL(const QString& server, const QString& catalog, const QString& userID, const QString& password,
                platform::AdoConnection& connection);

// The engine the store connection gCnn runs on (None when it is not open).
// Code that needs engine-specific SQL asks this, never the dialect texts.
platform::AdoConnection::Engine StoreEngine();

// Sets the dialect globals from the connection (Nothing: gCnn) and the text
// it was opened with ("" : the connection's own text).
void SetDBType(const platform::AdoConnection& connection = platform::AdoConnection(),
               const QString& connectionText = QString());

QVariant GetDBServerDate();
bool CheckDBSizeMB(const QVariant& limitMB = QVariant());
void ShowADOErrors(const platform::AdoConnection& connection);
void ShowDSNProps();

// The connection text of the store database from the ZAN.INI keys
// DataSource, Catalog, UserID and Password: an empty DataSource, or one that
// names a file, is the store's SQLite file (an empty one: "<Catalog or
// STORE>.db" in the program folder); anything else is a PostgreSQL host
// ("host", "host:port" or "host,port") with Catalog as its database.
QString StoreConnectionText(const QString& dataSource, const QString& catalog, const QString& userID,
                            const QString& password);
// The store named by ZAN.INI (basBase::gIniFile) [PARAM]: DataSource,
// Catalog, UserID and Password, as above.
QString StoreConnectionTextOfIni();

// ---------------------------------------------------------------------------
// Running numbers.
// ---------------------------------------------------------------------------
bool getXXNo(const QVariant& noCode, const QVariant& noBy, long& number, QString& numberText);
// The stored procedure getNoNext on gCnn; a failure goes to the error log
// under errorName.
bool getNoNext(const QVariant& noCode, const QVariant& noBy, QString& numberText, long* number = nullptr,
               const QString& errorName = QStringLiteral("getNoNext"));
bool getNoMDB(const QVariant& noCode, const QVariant& noBy, long& number, QString* numberText = nullptr);
bool getNextNo(const QVariant& noType, const QVariant& noCode, const QVariant& noBy, long& number,
               QString* numberText = nullptr);
long GetNextRNo(const QString& table);

// The number text of the table path: NoBy, then "-000" up to 999, "0000"
// from 1000 on.
QString NumberText(const QString& noBy, long number);

// ---------------------------------------------------------------------------
// Store parameters, codes, application log and message texts.
// An optional argument left Empty (an invalid QVariant) counts as not passed.
// ---------------------------------------------------------------------------
QString ParamValue(const QVariant& paramID);
bool getParamValue(const QVariant& paramID, QString& value);
// The stored text of a store parameter, nullopt when it has no row; throws
// when the store cannot be read (getParamValue logs that and answers false).
std::optional<QString> readParamValue(const QVariant& paramID);
bool SetParamValue(const QVariant& paramID, const QVariant& value);
bool getCodeDscp(const QVariant& codeType, const QVariant& code, QString& description, QString* remark = nullptr);
QString getCodeRemark(const QVariant& codeType, const QVariant& code);
void WriteAPLog(const QVariant& progID, const QVariant& actionID, const QVariant& message,
                const QVariant& remark = QVariant());
void WriteNRMenuLog(const QVariant& progID, const QVariant& action, const QVariant& remark,
                    platform::AdoConnection& connection);
bool InitMsgDB();
QString NRMSG(const QVariant& msgID, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
              const QVariant& arg3 = QVariant());
QString LocalMsg(const QVariant& msgID, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
                 const QVariant& arg3 = QVariant());
QString FieldDscp(const QVariant& fieldName);

// ---------------------------------------------------------------------------
// Record edit locks. The key of the ...ByKey pair is "Column=Value": the
// record whose column (of that table) holds the value.
// ---------------------------------------------------------------------------
bool TXChkLock(const QString& table, long rowNumber);
bool TXChkLockByKey(const QString& table, const QString& keyText);
bool TXUnLock(const QString& table, long rowNumber);
bool TXUnLockByKEY(const QString& table, const QString& keyText);

// ---------------------------------------------------------------------------
// Table dump files: write and load.
// ---------------------------------------------------------------------------
bool SaveDDTable(const QString& title, platform::AdoRecordset& recordset, QIODevice& file);
bool SaveRST2CSV(platform::AdoRecordset& recordset, const QString& path, bool append = false);
bool LoadText2DB(const QString& path, QString& table, platform::AdoConnection& connection, long& lineCount,
                 long& errorCount);
bool LoadTextToDB(const QString& path, QString& table, platform::AdoConnection& connection, long& lineCount);
bool DumpTable(platform::AdoConnection& connection, const QString& table, const QString& path,
               double* elapsedDays = nullptr);

// One value of a Table-CSV line as the field's type writes it; and one value
// of a line read back from its literal form into the value to bind (Empty
// for NULL or an empty value; a date for a date column), which the back
// office's loaders share.
QString TableCsvValue(const platform::AdoField& field);
// The rows of the record set from its position on as Table-CSV lines, the
// field-name line first when asked (a first field RNo left out); AppError on
// a write error.
void WriteTableCsvRows(platform::AdoRecordset& recordset, QIODevice& file, bool withColumnLine);
QVariant TableCsvBoundValue(const QString& literal, bool isDateColumn);

// ---------------------------------------------------------------------------
// Generic record queries.
// ---------------------------------------------------------------------------
// A field of the current record as text, as CStr writes its value ("" for
// NULL). FieldText throws AppError when the set has no such field (or no
// current record); FieldTextIfAny reads a field the selection lacks as "",
// for readers whose selections differ (a grouped selection selects fewer).
QString FieldText(const platform::AdoRecordset& rows, const QString& field);
QString FieldTextIfAny(const platform::AdoRecordset& rows, const QString& field);
bool getRst(const QString& sql, platform::AdoRecordset& recordset);
bool getRec(const QString& table, const QString& condition, platform::AdoRecordset& recordset);
bool getRecByRNo(const QString& table, long rowNumber, platform::AdoRecordset& recordset);
bool QryByKey(const QString& table, const QString& keyColumn, const QVariant& keyValue,
              platform::AdoRecordset& recordset);
bool QryByKeyText(const QString& table, const QString& keyColumn, const QVariant& keyText,
                  platform::AdoRecordset* recordset = nullptr);
bool DelByRNo(const QString& table, long rowNumber);
bool DelByKey(const QString& table, const QString& keyColumn, const QVariant& keyValue);
bool DelByPKey(const QString& table, const QString& keyColumn, const QVariant& keyValue,
               platform::AdoConnection* connection = nullptr);
bool DelTable(const QString& table, const QString& condition, platform::AdoConnection* connection = nullptr);
long GetRecCount(const QString& sql);

// ---------------------------------------------------------------------------
// Connection set-up from the settings store and the ini file.
// ---------------------------------------------------------------------------
extern QString gAPID;  // the running program's application id

bool InitGCNT(const QVariant& applicationID = QVariant(), const QVariant& commandTimeout = QVariant());
bool InitINIgCNT();
bool InitINIgCNT_S();
bool SetINIGCNT();

// ---------------------------------------------------------------------------
// Users and rights.
// ---------------------------------------------------------------------------

}  // namespace basADODB

class QWidget;

namespace basADODB {

// ---------------------------------------------------------------------------
// Users and rights: the login a menu program hands over through the settings
// store (SYS\NR: NRMENUCNTSTR, GrpID, UserID; basBase::SetNRRun), taken over
// once by SetRight, and the group's rights per program in the menu and rights
// database (tables NR_User and NR_Right). The all-rights ids hold every right
// without a query: the settings-store values NR_VOX\Rights\AllRightsID
// ("NRVOX" when absent, as group and user id) and AllRightsGroupID ("KELPO",
// for ChkRightADUQP only). A right that cannot be read is not given.
// ---------------------------------------------------------------------------
extern QString gUserPwd;  // the user's stored (scrambled) password, from NR_User
// The running program's add, delete, update and print rights ("Y" allows).
extern QString gAFlag;
extern QString gDFlag;
extern QString gUFlag;
extern QString gPFlag;

// Takes over the handed-over login (and clears it), checks the user and the
// group's run right for the program, keeps the action rights and hides the
// form's buttons (cmdAddnew, cmdQuery, cmdBrowse, cmdUpdate, cmdDelete,
// cmdPrint) of the actions not allowed. True when the user may run the
// program; otherwise message holds why (or a box told it).
bool SetRight(const QVariant& programID, QString& message, QWidget* form = nullptr);
// The group's run right for the program (on gCnn).
bool ChkRight(const QVariant& groupID, const QVariant& programID);
// The group's flag for the right letter A, D, U, Q or P, upper-cased; "Y"
// for the all-rights groups; "" when not found or unreadable.
QString ChkRightADUQP(const QVariant& groupID, const QVariant& programID, const QVariant& rightLetter);
// Disables the form's menu entries (QActions) of programs the group may not
// run; an entry's program id is the file name without extension of its Tag
// (the action's data). Entries named "menu..." are left alone.
void EnableMenu(QWidget* form);
// Stores the new password (scrambled, EncodePwd) with the time of the change.
bool UpdUserPwd(const QVariant& newPassword, const QVariant& userID);

}  // namespace basADODB

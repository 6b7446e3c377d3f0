/*
 * Writes a message file with the ids and texts a test chooses into its program folder, then starts
 * the program's own message lookup on it through InitMsgDB.
 */
#include "MessageTexts.h"

#include <AdoConnection.h>
#include <StoreSchema.h>
#include <basADODB.h>
#include <basBase.h>

#include <QDir>

namespace testsupport {

bool openMessageTexts(const QString& programFolder, const QList<QPair<QString, QString>>& texts)
{
    platform::AdoConnection file = platform::AdoConnection::create();
    file.setConnectionString(QStringLiteral("Driver={SQLite3 ODBC Driver};Database=") +
                             QDir(programFolder).filePath(QStringLiteral("NRMSG.MDB")));
    file.open();
    StoreSchema::createMessageTable(file);
    for (const auto& [id, text] : texts)
        file.execute(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES (?, ?)"), {id, text});
    file.close();
    // The path must be set before InitMsgDB runs; its result is passed on to the caller.
    basBase::gIniFile = QDir(programFolder).filePath(QStringLiteral("ZAN.INI"));
    return basADODB::InitMsgDB();
}

}  // namespace testsupport

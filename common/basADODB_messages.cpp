// Message texts looked up by id in the message database: an SQLite file in
// the program folder named by the ini key NRMSG ("NRMSG.MDB" when empty),
// table Msg. No program opens it at start-up; a lookup before InitMsgDB
// fails with an error-log entry and gives "".
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AdoCommand.h>
#include <AppError.h>
#include <Paths.h>
#include <Prompts.h>

#include <QFileInfo>

namespace basADODB {
namespace {

platform::AdoConnection messageConnection;
platform::AdoCommand messageCommand;
platform::AdoRecordset messageRecordset;

QString lookUp(const QVariant& msgID, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3)
{
    messageCommand.parameter(0).value = vb::CStr(msgID);
    messageRecordset = messageCommand.execute();
    if (messageRecordset.eof())
        return vb::CStr(msgID);
    QString text = vb::CStr(messageRecordset.value(QStringLiteral("MsgText")));
    // Placeholders after the first argument not given stay in the text.
    if (!vb::IsEmpty(arg1)) {
        text.replace(QStringLiteral("%%1"), vb::CStr(arg1));
        if (!vb::IsEmpty(arg2)) {
            text.replace(QStringLiteral("%%2"), vb::CStr(arg2));
            if (!vb::IsEmpty(arg3))
                text.replace(QStringLiteral("%%3"), vb::CStr(arg3));
        }
    }
    return text;
}

}  // namespace

bool InitMsgDB()
{
    try {
        QString name = basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("NRMSG"));
        if (name.isEmpty())
            name = QStringLiteral("NRMSG.MDB");
        QString path = platform::Paths::resolveNoCase(platform::Paths::join(platform::Paths::programFolder(), name));
        if (!QFileInfo(path).isFile()) {
            platform::MsgBox(QStringLiteral("Error Open MSGDB") + u':' + path, platform::vbInformation);
            return false;
        }
        platform::AdoConnection connection = platform::AdoConnection::create();
        connection.setConnectionString(detail::sqliteConnectionText(path));
        connection.open();
        connection.execute(QStringLiteral("Select count(*) From Msg"));  // a file without the table fails here
        platform::AdoCommand command;
        command.setActiveConnection(connection);
        command.setCommandText(QStringLiteral("Select * From Msg Where MsgID = ?"));
        command.setCommandTimeout(5);
        command.appendParameter({QString(), platform::adVarChar, platform::adParamInput, 30, QVariant()});
        messageConnection = connection;
        messageCommand = command;
        messageRecordset = platform::AdoRecordset::create();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("InitMsgDB"));
        return false;
    }
}

QString NRMSG(const QVariant& msgID, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3)
{
    try {
        return lookUp(msgID, arg1, arg2, arg3);
    } catch (...) {
        basBase::LogError(QStringLiteral("NRMSG"));
        return {};
    }
}

QString LocalMsg(const QVariant& msgID, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3)
{
    try {
        return lookUp(msgID, arg1, arg2, arg3);
    } catch (...) {
        basBase::LogError(QStringLiteral("LocalMsg"));
        return {};
    }
}

}  // namespace basADODB

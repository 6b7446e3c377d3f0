// Connection set-up of gCnn from stored settings: the settings store (the
// connection text and the scrambled database password per application id)
// or the ini key GCNT. A connection text is shown or logged only with its
// password masked.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"
#include "frmSure.h"

#include <ConnectionText.h>
#include <InputBox.h>
#include <NetworkState.h>
#include <ProgramEnd.h>
#include <Prompts.h>
#include <SettingsStore.h>

#include <QFileInfo>

#include <functional>

namespace basADODB {

QString gAPID;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The database password the set-up routines append; used nowhere else.
QString databasePassword;

QString masked(const QString& text)
{
    return platform::ConnectionText::masked(text);
}

QString readParam(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), key);
}

// The answer the password box offers: the ini key DBPwdDefault, "qqqq" (the
// answer it always offered) when the key is absent.
QString defaultPasswordAnswer()
{
    QString answer = readParam(QStringLiteral("DBPwdDefault"));
    return answer.isEmpty() ? QStringLiteral("qqqq") : answer;
}

// Asks for the database password and appends it as the text's password clause.
void askPassword()
{
    databasePassword = platform::PasswordBox(masked(gGCNT), QStringLiteral("資料庫連線密碼"), defaultPasswordAnswer());
    gGCNT = platform::ConnectionText::appended(gGCNT, QStringLiteral("Password"), databasePassword);
}

bool connectStore(const QVariant& commandTimeout = QVariant())
{
    if (!ConnectADO(gGCNT, gCnn, commandTimeout))
        return false;
    SetDBType(gCnn, gGCNT);
    return true;
}

QString iniFailureText()
{
    return QStringLiteral("連線失敗!") + kCrLf + masked(gGCNT) + kCrLf + QStringLiteral("請檢查GCNT設定:") +
           QFileInfo(basBase::gIniFile).absoluteFilePath();
}

// A password pair of any kind: "Password", "Pwd" (the ODBC texts the store is
// reached through), "Jet OLEDB:Database Password".
bool hasPasswordClause(const QString& text)
{
    return platform::ConnectionText(text).hasPassword();
}

}  // namespace

bool InitGCNT(const QVariant& applicationID, const QVariant& commandTimeout)
{
    try {
        if (basBase::ChkInIDE()) {
            gGCNT = readParam(QStringLiteral("GCNT"));
            if (!connectStore()) {
                platform::MsgBox(QStringLiteral("連線失敗!") + kCrLf + masked(gGCNT), platform::vbOKOnly);
                platform::EndProgram();
                return false;
            }
            gAPID = QStringLiteral("QM");
            return true;
        }
        QString application = vb::IsEmpty(applicationID)
                                  ? platform::SettingsStore::read(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("APID"))
                                  : vb::CStr(applicationID);
        gAPID = application;
        gGCNT = platform::SettingsStore::read(QStringLiteral("NR_VOX"), QStringLiteral("ADOCntStr"), application);
        databasePassword = basBase::Encrypt(
            platform::SettingsStore::read(QStringLiteral("NR_VOX"), QStringLiteral("DBPWD"), application),
            basBase::ScramblerKey());
        if (gGCNT.isEmpty()) {
            platform::MsgBox(QStringLiteral("未設定連線字串!") + kCrLf + QStringLiteral("請系統管理人員檢查主選單系統設定"),
                             platform::vbCritical);
            platform::EndProgram();
            return false;
        }
        if (!hasPasswordClause(gGCNT)) {
            const QString key = gGCNT.indexOf(QStringLiteral(".Jet."), 0, Qt::CaseInsensitive) > 0
                                    ? QStringLiteral("Jet OLEDB:Database Password")
                                    : QStringLiteral("Password");
            gGCNT = platform::ConnectionText::appended(gGCNT, key, databasePassword);
        }
        QVariant timeout = vb::IsEmpty(commandTimeout) ? QVariant(0) : QVariant(vb::Val(vb::CStr(commandTimeout)));
        if (connectStore(timeout))
            return true;
        if (platform::NetworkState::isNetworkAlive())
            platform::MsgBox(QStringLiteral("連線失敗!") + kCrLf + masked(gGCNT) + kCrLf, platform::vbCritical);
        else  // the confirm box with an empty caption and only its OK button "確定"
            frmSure::instance().ShowMsg(QStringLiteral("連線失敗!") + kCrLf +
                                            QStringLiteral("[原因]網路已斷線, 請檢查集線器/路由器!!"),
                                        QString(), QStringLiteral("N"));
        platform::EndProgram();
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("basADODB_InitGCNT"));
        return false;
    }
}

namespace {

// InitINIgCNT and InitINIgCNT_S: gCnn from GCNT, the password asked for an
// SQL Server text that has none; a failed connect is reported by `report`.
bool connectFromIni(const std::function<void(const QString&)>& report)
{
    gGCNT = readParam(QStringLiteral("GCNT"));
    if (gGCNT.indexOf(QStringLiteral("SQLOLE"), 0, Qt::CaseInsensitive) > 0 && !hasPasswordClause(gGCNT))
        askPassword();
    if (connectStore())
        return true;
    report(iniFailureText());
    return false;
}

}  // namespace

bool InitINIgCNT()
{
    try {
        return connectFromIni([](const QString& text) { platform::MsgBox(text, platform::vbOKOnly); });
    } catch (...) {
        basBase::LogError(QStringLiteral("basADODB_InitINIgCNT"));
        return false;
    }
}

bool InitINIgCNT_S()
{
    try {
        return connectFromIni([](const QString& text) { basBase::WriteLog(text); });
    } catch (...) {
        basBase::LogError(QStringLiteral("basADODB_InitINIgCNT_S"));
        return false;
    }
}

bool SetINIGCNT()
{
    try {
        gGCNT = readParam(QStringLiteral("GCNT"));
        if (!hasPasswordClause(gGCNT))
            askPassword();
        return connectStore();
    } catch (...) {
        basBase::LogError(QStringLiteral("basADODB_SetINIGCNT"));
        return false;
    }
}

}  // namespace basADODB

// Where the programs' windows go, the runtime folder Qt is given and the
// notice of Qt's left out, all settled before the application is made (see
// the header).
#include "ScreenPlatform.h"

#include "FolderHandle.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace platform::ScreenPlatform {

namespace {
bool chosen = false;
QtMessageHandler qtsOwnHandler = nullptr;

void leaveOutSizeHintsNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (qtsOwnHandler)
        qtsOwnHandler(type, context, message);
}

// The user's name, as Qt names its fallback folder after it; the number
// when the account has no name.
QString userName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

// The folder called name in the temporary folder, made when missing, if it
// is the user's own: reached without a link, owned by the user, and set to
// 0700 through its handle (never the mode of whatever its path leads to
// later). Empty when it is not.
QString ownPrivateFolder(const QString& name)
{
    const FolderHandle temporary(QDir::tempPath());
    temporary.makeFolder(name, 0700);
    const FolderHandle folder = temporary.folder(name);
    const bool own = folder.isOpen() && folder.info().st_uid == ::geteuid() &&
                     ((folder.info().st_mode & 07777) == 0700 || folder.setMode(0700));
    return own ? QDir(QDir::tempPath()).filePath(name) : QString();
}

// A folder of the user beside a name that was taken: one an earlier start
// made, else a new one, mode 0700 as it is made; it stays after the
// program ends, as the usual one does, and serves the next start.
QString newPrivateFolder(const QString& name)
{
    const QStringList earlier =
        QDir(QDir::tempPath()).entryList({name + QStringLiteral("-??????")}, QDir::Dirs | QDir::NoSymLinks, QDir::Name);
    for (const QString& folder : earlier)
        if (const QString own = ownPrivateFolder(folder); !own.isEmpty())
            return own;
    QTemporaryDir made(QDir(QDir::tempPath()).filePath(name + QStringLiteral("-XXXXXX")));
    if (!made.isValid())
        return {};
    made.setAutoRemove(false);
    return made.path();
}

}  // namespace

bool chooseOffscreenWithoutDisplay()
{
    for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(named))
            return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    chosen = true;
    return true;
}

bool choseOffscreen()
{
    return chosen;
}

bool offscreen()
{
    return QGuiApplication::platformName() == u"offscreen";
}

QString offscreenNote()
{
    return QStringLiteral("沒有顯示器(未設定DISPLAY), 畫面在offscreen執行, 看不到視窗; 請在有顯示器的桌面啟動");
}

QString choosePrivateRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const QString name = QStringLiteral("runtime-") + userName();
    QString folder = ownPrivateFolder(name);
    if (folder.isEmpty())
        folder = newPrivateFolder(name);
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    return folder;
}

void prepareApplication()
{
    choosePrivateRuntimeFolder();
    if (!qtsOwnHandler)
        qtsOwnHandler = qInstallMessageHandler(leaveOutSizeHintsNotice);
}

}  // namespace platform::ScreenPlatform

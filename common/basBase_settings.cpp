// Settings: the program's ini file (section PARAM), the per-user settings
// store in place of the registry, and the start-up globals.
#include "basBase.h"

#include <AppError.h>
#include <IniFile.h>
#include <Paths.h>
#include <Processes.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <WidgetText.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

namespace basBase {
namespace {

// 1440 twips to the inch at 96 pixels to the inch. Positions are stored in twips and used in
// pixels, so saving multiplies by this and loading divides.
constexpr int kTwipsPerPixel = 15;
const QString kParam = QStringLiteral("PARAM");

QString rootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegistryRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryRoot::Users: return QStringLiteral("HKEY_USERS");
    }
    return {};
}

// Reads from gIniFile, so InitGlobal has to set that path before its first call. A failed read
// comes back as "", just like an empty entry.
QString readParam(const QString& key)
{
    return ReadINI(gIniFile, kParam, key);
}

QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

// The codes are what SaveFormPos stores under WindowState and applyWindowState takes back.
// Minimized is asked first, since a window can carry both states at once; it then counts as 1.
int windowStateCode(const QWidget* form)
{
    if (form->isMinimized())
        return 1;
    if (form->isMaximized())
        return 2;
    return 0;
}

// Code 1 also makes the form visible, while the other branches only set the state and leave
// showing it to the caller. Any code other than 1 or 2 means a normal window.
void applyWindowState(QWidget* form, int code)
{
    if (code == 1)
        form->showMinimized();
    else if (code == 2)
        form->setWindowState(Qt::WindowMaximized);
    else
        form->setWindowState(Qt::WindowNoState);
}

// A missing or non-numeric entry gives currentPixels, which is already in pixels and is not
// divided. The division drops the remainder: 1500 gives 100, and so does 1514.
int storedTwips(const QString& app, const QString& form, const QString& key, int currentPixels)
{
    bool ok = false;
    int twips = platform::SettingsStore::read(app, form, key).toInt(&ok);
    return ok ? twips / kTwipsPerPixel : currentPixels;
}

}  // namespace

// Errors are swallowed here, so a caller can't tell an unreadable file from an empty value.
QString ReadINI(const QString& iniFile, const QString& section, const QString& key)
{
    try {
        return platform::IniFile::read(platform::Paths::resolveNoCase(iniFile), section, key, gBuild.iniBufferChars);
    } catch (...) {
        return {};
    }
}

void WriteINI(const QString& iniFile, const QString& section, const QString& key, const QString& value)
{
    try {
        platform::IniFile::write(platform::Paths::resolveNoCase(iniFile), section, key, value);
    } catch (...) {
    }
}

// Integers are stored unsigned, so an Int of -1 is kept as 4294967295. Types not listed, Bool and
// Double among them, throw before anything is written, and with no trap here the error reaches the
// caller.
bool SetRegValue(RegistryRoot root, const QString& subKey, const QString& valueName, const QVariant& value)
{
    QVariant stored;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        stored = QVariant(value.toUInt());
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        stored = value;
        break;
    default:
        throw platform::AppError(1001, QStringLiteral("Unsupported value type"));
    }
    return platform::SettingsStore::setRawValue(rootName(root), subKey, valueName, stored);
}

bool DelRegValue(RegistryRoot root, const QString& subKey, const QString& valueName)
{
    return platform::SettingsStore::removeRawValue(rootName(root), subKey, valueName);
}

// The order matters: the paths come first, because every readParam below depends on gIniFile. If a
// step throws, the globals set so far keep their new values and the rest stay as they were.
void InitGlobal(const QString& iniFileName, const QString& folder)
{
    try {
        QString programFolder = platform::Paths::programFolder();
        // From here on, relative paths anywhere in the process start at the program folder.
        QDir::setCurrent(programFolder);
        QString iniName = iniFileName.isEmpty() ? QStringLiteral("NRPARAM.INI") : iniFileName;
        QString program = platform::Paths::programName();
        if (folder.isEmpty()) {
            // Without a folder, DAT and LOG are siblings of the program folder; with one, the ini,
            // log and error files all lie directly in it.
            gIniFile = programFolder + QStringLiteral("/../DAT/") + iniName;
            gLogFile = programFolder + QStringLiteral("/../LOG/") + program + QStringLiteral(".LOG");
            gErrFile = programFolder + QStringLiteral("/../LOG/") + program + QStringLiteral(".ERR");
        } else {
            gIniFile = platform::Paths::join(folder, iniName);
            gLogFile = platform::Paths::join(folder, program + QStringLiteral(".LOG"));
            gErrFile = platform::Paths::join(folder, program + QStringLiteral(".ERR"));
        }
        TrimLogFile(gBuild.logLimitKB);
        TrimErrFile(gBuild.logLimitKB);

        gCustName = readParam(QStringLiteral("CustName"));
        gCorpName = readParam(QStringLiteral("CorpName"));
        gCalendar = orDefault(readParam(QStringLiteral("Calendar")), QStringLiteral("YYYY/MM/DD"));
        gDateSep = orDefault(readParam(QStringLiteral("DateSep")), QStringLiteral("/"));
        gLogoFile = readParam(QStringLiteral("LogoFile"));
        if (gBuild.readsPrintCheckLogo) {
            QString logo = readParam(QStringLiteral("PrintCheckLogo"));
            // The logo is looked for in the DAT folder beside the program even when a folder was
            // passed in. An unset entry stays "" rather than becoming a bare folder path.
            gPrintCheckLogo = logo.isEmpty() ? QString() : programFolder + QStringLiteral("/../DAT/") + logo;
        }
        QString defaultUser = readParam(QStringLiteral("DefUserID"));
        // Only the login name is cut to 20 characters; a DefUserID from the ini file is taken at
        // full length.
        gUserID = defaultUser.isEmpty() ? GetWinUserName().left(20) : defaultUser;
        gWorkstation = GetPCName();
        gAmtFmt = orDefault(readParam(QStringLiteral("AmtFmt")), QStringLiteral("#,##0"));
        gCaptionFile = readParam(QStringLiteral("CaptionFile"));
        gDateQuote = QStringLiteral("'");
    } catch (...) {
        ShowError(QStringLiteral("InitGlobal"));
    }
}

// True means the program was started, not that it has ended.
bool SetNRRun(const QString& commandLine)
{
    try {
        using platform::SettingsStore::save;
        const QString app = QStringLiteral("SYS"), section = QStringLiteral("NR");
        // Stored before the start, so the values are there when the new program runs. The first
        // failed save stops the chain and nothing is started; values already saved stay.
        if (!save(app, section, QStringLiteral("NRMENUCNTSTR"), gMenuCnStr) ||
            !save(app, section, QStringLiteral("GrpID"), gGrpID) ||
            !save(app, section, QStringLiteral("UserID"), gUserID))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + platform::SettingsStore::filePath());
        QString why;
        if (!platform::Processes::startDetached(commandLine, &why))
            throw platform::AppError(53, QStringLiteral("File not found: ") + why);
        return true;
    } catch (...) {
        ShowError(QStringLiteral("SetNRRun"));
        return false;
    }
}

// No trap of its own: a failure goes to the caller's.
void SaveFormPos(const QString& appName, QWidget* form)
{
    const QString name = form->objectName();
    // A minimized or maximized form is stored with its normal frame, so that it has a sensible
    // size to return to later.
    QRect frame = form->isMinimized() || form->isMaximized() ? form->normalGeometry() : form->geometry();
    const std::pair<const char*, int> values[] = {
        {"Left", frame.x() * kTwipsPerPixel},   {"Top", frame.y() * kTwipsPerPixel},
        {"Width", frame.width() * kTwipsPerPixel}, {"Height", frame.height() * kTwipsPerPixel},
        {"WindowState", windowStateCode(form)},
    };
    // A failed save throws at once, leaving the earlier entries new and the later ones old.
    for (const auto& [key, value] : values)
        if (!platform::SettingsStore::save(appName, name, QString::fromLatin1(key), QString::number(value)))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + platform::SettingsStore::filePath());
}

void LoadFormPos(const QString& appName, QWidget* form)
{
    try {
        const QString name = form->objectName();
        // The form is set to normal before its geometry is read and changed, otherwise the
        // fallback values would be those of the maximized window. The remembered state returns at
        // the end if none is stored.
        int remembered = windowStateCode(form);
        if (remembered != 0)
            form->setWindowState(Qt::WindowNoState);
        QRect now = form->geometry();
        // Each value falls back on its own: with only Left stored, the form moves sideways and
        // keeps its top and size.
        form->setGeometry(storedTwips(appName, name, QStringLiteral("Left"), now.x()),
                          storedTwips(appName, name, QStringLiteral("Top"), now.y()),
                          storedTwips(appName, name, QStringLiteral("Width"), now.width()),
                          storedTwips(appName, name, QStringLiteral("Height"), now.height()));
        bool ok = false;
        int state = platform::SettingsStore::read(appName, name, QStringLiteral("WindowState")).toInt(&ok);
        applyWindowState(form, ok ? state : remembered);
    } catch (...) {
    }
}

// Captions come from the section named after the form's objectName. Without a caption file the
// form keeps its built-in texts, and an error midway leaves the captions already set.
void LoadCaption(QWidget* form)
{
    try {
        QString folder = platform::Paths::programFolder();
        QString file = platform::Paths::findNoCase(folder, gCaptionFile.isEmpty() ? QStringLiteral("Caption.txt") : gCaptionFile);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const QHash<QString, QString> captions =
            platform::IniFile::readSection(file, form->objectName(), gBuild.iniBufferChars);
        QString formCaption = captions.value(QStringLiteral("frmcaption"));
        if (!formCaption.isEmpty())
            form->setWindowTitle(formCaption);
        const QList<QWidget*> controls = form->findChildren<QWidget*>();
        for (QWidget* control : controls) {
            const QString key = control->objectName();
            const QString prefix = key.left(3);
            // The prefix test is case-sensitive, whereas the lookup below uses the lower-cased
            // name. A txt control can be hidden through the file but never gets a text from it;
            // other prefixes are skipped.
            bool captioned = prefix == u"lbl" || prefix == u"cmd" || prefix == u"fra" || prefix == u"chk";
            if (!captioned && prefix != u"txt")
                continue;
            QString value = captions.value(key.toLower());
            // The value _X_ hides the control instead of naming it; an absent or empty entry
            // changes nothing.
            if (value == u"_X_")
                control->setVisible(false);
            else if (captioned && !value.isEmpty())
                platform::WidgetText::setCaption(control, value);
        }
    } catch (...) {
    }
}

// The name belongs to the effective user, so under a switched identity it is not the login user's.
// USER is asked only when the user database gives no name.
QString GetWinUserName()
{
    QString name;
    if (const passwd* entry = getpwuid(geteuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(255);
}

// Gives "" when no file with the program's name, matched without regard to case, lies in the
// program folder.
QString ProgramFileDate()
{
    const QString program = platform::Paths::findNoCase(platform::Paths::programFolder(), platform::Paths::programName());
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return QString();
    return vb::CStr(QFileInfo(program).lastModified());
}

QString GetPCName()
{
    return QSysInfo::machineHostName().left(255);
}

bool ChkInIDE()
{
    try {
        // The development environment's own executable runs the program there.
        QString module = QCoreApplication::applicationFilePath().left(255).toUpper();
        return module.endsWith(QStringLiteral("VB6.EXE"));
    } catch (...) {
        ShowError(QStringLiteral("ChkInIDE"));
        return false;
    }
}

}  // namespace basBase

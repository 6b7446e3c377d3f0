// Kept in a QSettings ini file: QSettings takes a lock file around each sync,
// re-reads the file when another process changed it, merges this process's
// changes and replaces the file by rename. Every call here syncs at once. A
// link at the file's name is replaced before a write, never written through.
//
// The file holds connection texts and the scrambled database password: its
// folder is created 0700 and the file 0600 before QSettings first writes it.
// QSettings writes by rename and gives the new file the old one's mode, so it
// stays private; the mode is still checked after every write.
//
// Layout: "Programs/<application>/<section>/<key>" for the programs' values,
// "Registry/<root>/<key path>/<name>" for raw registry values, which carry
// their type as "dword:", "hex:" or "sz:" before the value.
#include "SettingsStore.h"

#include "FileIO.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace platform::SettingsStore {
namespace {

QStringList segmentsOf(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]+"));
    return path.split(separators, Qt::SkipEmptyParts);
}

QString matchNoCase(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return wanted;
}

// Turns a group path into the spelling already in the file, so that
// "harbex\vanlow" and "Harbex\Vanlow" address the same values.
QString resolveGroup(QSettings& settings, const QStringList& segments)
{
    QStringList resolved;
    for (const QString& segment : segments) {
        settings.beginGroup(matchNoCase(settings.childGroups(), segment));
        resolved.append(settings.group().section(u'/', -1));
    }
    for (qsizetype i = 0; i < segments.size(); ++i)
        settings.endGroup();
    return resolved.join(u'/');
}

QString resolveKey(QSettings& settings, const QString& group, const QString& key)
{
    settings.beginGroup(group);
    QString resolved = matchNoCase(settings.childKeys(), key);
    settings.endGroup();
    return group + u'/' + resolved;
}

QString programGroup(QSettings& settings, const QString& application, const QString& section)
{
    return resolveGroup(settings, QStringList{QStringLiteral("Programs")} + segmentsOf(application) + segmentsOf(section));
}

QString registryGroup(QSettings& settings, const QString& root, const QString& keyPath)
{
    return resolveGroup(settings, QStringList{QStringLiteral("Registry")} + segmentsOf(root) + segmentsOf(keyPath));
}

constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// Creates the missing folders of the path, each readable by its owner only.
bool makePrivateFolders(const QString& folder)
{
    QStringList missing;
    QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& path : missing)
        if (!QDir().mkdir(path, kPrivateFolder) && !QFileInfo(path).isDir())
            return false;
    return true;
}

// Takes every right of group and others off an existing file.
bool makePrivate(const QString& path)
{
    constexpr QFile::Permissions groupOrOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFileInfo info(path);
    if (!info.exists() || !(info.permissions() & groupOrOthers))
        return true;
    return QFile::setPermissions(path, kPrivateFile);
}

// QSettings writes through a link at the store's name, into whatever file it
// points at. The store is written where it is instead: a link there is first
// replaced by a private file holding what the link showed (nothing, when
// that was no regular file).
void replaceLinkByFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return;
    constexpr qint64 kLongestStore = 16 * 1024 * 1024;
    const RegularFile::ReadResult shown =
        RegularFile::read(info.symLinkTarget(), kLongestStore, RegularFile::OpenElsewhere::Read);
    FileIO::replaceContents(path, shown.outcome == RegularFile::Outcome::Read ? shown.bytes : QByteArray(),
                            FileIO::PrivateMode);
}

// The store's file for a change that takes values away: not a link.
QString unlinkedPath()
{
    const QString path = filePath();
    replaceLinkByFile(path);
    return path;
}

// The store's file, made ready for a write: its folder there, the file there
// (not a link) and private.
QString writablePath()
{
    QString path = filePath();
    makePrivateFolders(QFileInfo(path).absolutePath());
    replaceLinkByFile(path);
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
            file.close();
    }
    makePrivate(path);
    return path;
}

bool committed(QSettings& settings)
{
    settings.sync();
    bool stayedPrivate = makePrivate(settings.fileName());
    return settings.status() == QSettings::NoError && stayedPrivate;
}

QString encodeRaw(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("hex:") + QString::fromLatin1(value.toByteArray().toHex(','));
    if (value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Int)
        return QStringLiteral("dword:") + QStringLiteral("%1").arg(value.toUInt(), 8, 16, QChar(u'0'));
    return QStringLiteral("sz:") + value.toString();
}

QVariant decodeRaw(const QString& stored)
{
    if (stored.startsWith(QStringLiteral("hex:")))
        return QByteArray::fromHex(stored.mid(4).toLatin1().replace(',', ""));
    if (stored.startsWith(QStringLiteral("dword:")))
        return stored.mid(6).toUInt(nullptr, 16);
    if (stored.startsWith(QStringLiteral("sz:")))
        return stored.mid(3);
    return {};
}

}  // namespace

QString filePath()
{
    QString fromEnvironment = qEnvironmentVariable("ZAN_SETTINGS_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zan-store/settings.ini");
}

bool save(const QString& application, const QString& section, const QString& key, const QString& value)
{
    QSettings settings(writablePath(), QSettings::IniFormat);
    settings.setValue(resolveKey(settings, programGroup(settings, application, section), key), value);
    return committed(settings);
}

QString read(const QString& application, const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    QVariant value = settings.value(resolveKey(settings, programGroup(settings, application, section), key));
    return value.isValid() ? value.toString() : defaultValue;
}

bool remove(const QString& application, const QString& section, const QString& key)
{
    QSettings settings(unlinkedPath(), QSettings::IniFormat);
    QString fullKey = resolveKey(settings, programGroup(settings, application, section), key);
    if (!settings.contains(fullKey))
        return false;
    settings.remove(fullKey);
    return committed(settings);
}

bool keyExists(const QString& root, const QString& keyPath)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.beginGroup(registryGroup(settings, root, keyPath));
    bool exists = !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
    settings.endGroup();
    return exists;
}

bool createKey(const QString& root, const QString& keyPath)
{
    if (keyExists(root, keyPath))
        return true;
    QSettings settings(writablePath(), QSettings::IniFormat);
    settings.setValue(registryGroup(settings, root, keyPath) + QStringLiteral("/(Default)"), encodeRaw(QString()));
    return committed(settings);
}

bool setRawValue(const QString& root, const QString& keyPath, const QString& name, const QVariant& value)
{
    if (!keyExists(root, keyPath))
        return false;  // like the registry function: a key is opened, never created
    QSettings settings(writablePath(), QSettings::IniFormat);
    settings.setValue(resolveKey(settings, registryGroup(settings, root, keyPath), name), encodeRaw(value));
    return committed(settings);
}

QVariant rawValue(const QString& root, const QString& keyPath, const QString& name)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    return decodeRaw(settings.value(resolveKey(settings, registryGroup(settings, root, keyPath), name)).toString());
}

bool removeRawValue(const QString& root, const QString& keyPath, const QString& name)
{
    QSettings settings(unlinkedPath(), QSettings::IniFormat);
    QString fullKey = resolveKey(settings, registryGroup(settings, root, keyPath), name);
    if (!settings.contains(fullKey))
        return false;
    settings.remove(fullKey);
    return committed(settings);
}

}  // namespace platform::SettingsStore

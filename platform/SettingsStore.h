// The per-user settings store, in place of the Windows registry: text values
// under application, section and key, one file shared by the three programs.
// Names compare without regard to case, as registry names do. The file is
// $XDG_CONFIG_HOME/zan-store/settings.ini, or the path in the environment
// variable ZAN_SETTINGS_FILE. It holds connection texts and passwords: only
// its owner may read it (folder 0700 when created, file 0600).
//
// Several programs write the file at once (the import service writes the POS
// link states every half second while the kitchen display reads them): every
// change is merged into the current file under a lock and written whole by
// rename, so no write is lost or torn.
#pragma once

#include <QString>
#include <QVariant>

namespace platform::SettingsStore {

QString filePath();

// SaveSetting / GetSetting / DeleteSetting of the original: a value is
// addressed by application (which may itself hold "\", as "Harbex\Vanlow"),
// section and key.
bool save(const QString& application, const QString& section, const QString& key, const QString& value);
QString read(const QString& application, const QString& section, const QString& key,
             const QString& defaultValue = QString());
bool remove(const QString& application, const QString& section, const QString& key);

// Raw registry values under a root ("HKEY_CURRENT_USER") and a key path
// ("Software\Foo"). Values keep their registry type: a DWORD (quint32), a
// string (QString) or binary (QByteArray).
bool keyExists(const QString& root, const QString& keyPath);
// Creates the key with its empty default value, as an installer would.
bool createKey(const QString& root, const QString& keyPath);
bool setRawValue(const QString& root, const QString& keyPath, const QString& name, const QVariant& value);
QVariant rawValue(const QString& root, const QString& keyPath, const QString& name);
bool removeRawValue(const QString& root, const QString& keyPath, const QString& name);

}  // namespace platform::SettingsStore

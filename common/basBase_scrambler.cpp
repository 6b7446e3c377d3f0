// The password scrambler: a cyclic XOR of character codes with a key text. It
// hides a stored password from a casual look; it is not encryption. User
// passwords in NR_USER.UserPwd are kept as the hex form of the scrambled text,
// the database password in the settings store as the scrambled text itself.
//
// The key is a setting (application "NR_VOX", section "Scrambler", key "Key"
// of the per-user settings store) whose default is the key the stored
// passwords were made with, so they keep working.
#include "basBase.h"

#include <AppError.h>
#include <SettingsStore.h>

namespace basBase {
namespace {

const QString kDefaultKey = QStringLiteral("NR_VOX");

// Characters are scrambled as UTF-16 code units, so every text comes back
// whole, Chinese characters included; for the ASCII passwords the scheme is
// meant for, these are their code-page codes.
QString scrambled(const QString& text, const QString& key)
{
    if (key.isEmpty())
        throw platform::AppError(5, QStringLiteral("Invalid procedure call or argument"));
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = QChar(char16_t(out[i].unicode() ^ key[i % key.size()].unicode()));
    return out;
}

}  // namespace

QString ScramblerKey()
{
    QString key = platform::SettingsStore::read(QStringLiteral("NR_VOX"), QStringLiteral("Scrambler"),
                                                QStringLiteral("Key"));
    return key.isEmpty() ? kDefaultKey : key;
}

QString Encrypt(const QString& text, const QString& key)
{
    if (text.isEmpty())
        return {};
    try {
        return scrambled(text, key);
    } catch (...) {
        ShowError(QStringLiteral("Encrypt"));
        return {};
    }
}

QString EncodePwd(const QString& password)
{
    if (password.isEmpty())
        return {};
    try {
        return HexOut(scrambled(password, ScramblerKey()));
    } catch (...) {
        return {};
    }
}

}  // namespace basBase

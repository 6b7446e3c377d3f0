// The signed manifest of an update program and the rule that admits it: the
// manifest is read strictly (every key known, each once, the signature line
// last), its signature checked over the exact bytes before that line, then
// the name, the bytes, the last day and the family's version.
#include "UpdateSignature.h"

#include "Cp950.h"
#include "RegularFile.h"
#include "SettingsStore.h"
#include "WriteAll.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::UpdateSignature {
namespace {

constexpr qsizetype kLongestManifest = 4096;
const QByteArray kSignatureKey = "signature=";
const QStringList kKeys = {QStringLiteral("name"), QStringLiteral("version"), QStringLiteral("sha256"),
                           QStringLiteral("valid-until")};

// The signed part (every byte before the signature line) and the
// signature's 64 bytes. The signature line must be the last, and its value
// exactly the base64 the signing script writes: a decoder that skips what is
// no base64 would let a signature pass with anything mixed into it.
bool splitSignature(const QByteArray& text, QByteArray& body, QByteArray& signature)
{
    qsizetype at = text.startsWith(kSignatureKey) ? 0 : text.lastIndexOf("\n" + kSignatureKey);
    if (at < 0)
        return false;
    if (at > 0)
        ++at;  // the signature line begins after the line end
    body = text.left(at);
    QByteArray value = text.mid(at + kSignatureKey.size());
    if (value.endsWith('\n'))
        value.chop(1);
    if (value.endsWith('\r'))
        value.chop(1);
    const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64 || decoded.decoded.toBase64() != value)
        return false;
    signature = decoded.decoded;
    return true;
}

// The values as the signing script writes them: a version of 1 to 18
// digits without a leading 0, the hash as 64 hex digits, the last day as
// YYYY-MM-DD, nothing around them.
const QRegularExpression kVersionForm(QStringLiteral("^[1-9][0-9]{0,17}$"));
const QRegularExpression kHashForm(QStringLiteral("^[0-9A-Fa-f]{64}$"));
const QRegularExpression kDayForm(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));

bool parseBody(const QByteArray& body, Manifest& manifest)
{
    QMap<QString, QString> values;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return false;
        const QString key = QString::fromLatin1(line.left(equals)).trimmed().toLower();
        if (!kKeys.contains(key) || values.contains(key))
            return false;
        values.insert(key, Cp950::decode(line.mid(equals + 1)));
    }
    manifest.name = values.value(QStringLiteral("name")).trimmed();
    const QString version = values.value(QStringLiteral("version"));
    const QString hash = values.value(QStringLiteral("sha256"));
    if (manifest.name.isEmpty() || !kVersionForm.match(version).hasMatch() || !kHashForm.match(hash).hasMatch())
        return false;
    manifest.version = version.toLongLong();
    manifest.sha256 = QByteArray::fromHex(hash.toLatin1());
    if (values.contains(QStringLiteral("valid-until"))) {
        const QString day = values.value(QStringLiteral("valid-until"));
        manifest.validUntil = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (!kDayForm.match(day).hasMatch() || !manifest.validUntil.isValid())
            return false;
    }
    return true;
}

bool failCopy(QString* error, const QString& why, const QByteArray& path = QByteArray())
{
    if (error)
        *error = why + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    if (!path.isEmpty())
        ::unlink(path.constData());
    return false;
}

}  // namespace

QString manifestName(const QString& programName)
{
    return programName + QStringLiteral(".manifest");
}

Refusal verify(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
               const QByteArray& key, const QDate& today, Manifest& manifest)
{
    const Refusal refusal = verifySigned(programName, program, manifestText, key, manifest);
    if (refusal == Refusal::None && manifest.validUntil.isValid() && today > manifest.validUntil)
        return Refusal::Expired;
    return refusal;
}

Refusal verifySigned(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
                     const QByteArray& key, Manifest& manifest)
{
    manifest = Manifest();
    if (key.size() != 32)
        return Refusal::NoKey;
    if (manifestText.isEmpty())
        return Refusal::NoManifest;
    QByteArray body, signature;
    if (manifestText.size() > kLongestManifest || !splitSignature(manifestText, body, signature))
        return Refusal::Malformed;
    if (!matches(body, signature, key))
        return Refusal::BadSignature;
    if (!parseBody(body, manifest))
        return Refusal::Malformed;
    if (manifest.name.compare(programName, Qt::CaseInsensitive) != 0)
        return Refusal::WrongName;
    if (sha256(program) != manifest.sha256)
        return Refusal::WrongBytes;
    return Refusal::None;
}

QString family(const QString& programName)
{
    QString stem = programName.toUpper();
    const qsizetype dot = stem.lastIndexOf(u'.');
    if (dot > 0)
        stem.truncate(dot);
    // The release number at the end belongs to the release, not the family.
    QString withoutRelease = stem;
    while (!withoutRelease.isEmpty() &&
           (withoutRelease.back().isDigit() || QStringLiteral("._-").contains(withoutRelease.back())))
        withoutRelease.chop(1);
    return withoutRelease.isEmpty() ? stem : withoutRelease;
}

qint64 lastVersion(const QString& familyName)
{
    return SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"), familyName).toLongLong();
}

bool rememberVersion(const QString& familyName, qint64 version)
{
    return SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"), familyName,
                               QString::number(version));
}

Refusal versionRule(const Manifest& manifest)
{
    const qint64 last = lastVersion(family(manifest.name));
    // With no release of the family known, any release head office ever
    // signed would pass: only its last day bounds how long it can be served.
    if (last == 0 && !manifest.validUntil.isValid())
        return Refusal::NoLastDay;
    return manifest.version > last ? Refusal::None : Refusal::NotNewer;
}

Refusal admit(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
              const QByteArray& key, const QDate& today, Manifest& manifest)
{
    const Refusal refusal = verify(programName, program, manifestText, key, today, manifest);
    return refusal != Refusal::None ? refusal : versionRule(manifest);
}

QString describe(Refusal refusal, const Manifest& manifest)
{
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::NoKey:
        return QStringLiteral("未設定更新程式驗證公鑰");
    case Refusal::NoManifest:
        return QStringLiteral("沒有更新程式簽章清單");
    case Refusal::Malformed:
        return QStringLiteral("更新程式簽章清單格式錯誤");
    case Refusal::BadSignature:
        return QStringLiteral("更新程式簽章不符");
    case Refusal::WrongName:
        return QStringLiteral("簽章清單的程式名稱不符:") + manifest.name;
    case Refusal::WrongBytes:
        return QStringLiteral("更新程式內容與簽章清單不符");
    case Refusal::Expired:
        return QStringLiteral("更新程式已過有效日期:") + manifest.validUntil.toString(Qt::ISODate);
    case Refusal::NoLastDay:
        return QStringLiteral("簽章清單沒有有效日期,且無已知版本");
    case Refusal::NotNewer:
        return QStringLiteral("更新程式版本未高於前版:") + QString::number(manifest.version) + QStringLiteral("<=") +
               QString::number(lastVersion(family(manifest.name)));
    }
    return QString();
}

bool readArrived(const QString& path, QByteArray& bytes, QString& why)
{
    constexpr qint64 kLongestProgram = 1024LL * 1024 * 1024;
    // Read whoever else has it open (a virus scanner, an indexer, a backup
    // job): the digest and the signature decide what runs, not its readers.
    const RegularFile::ReadResult read = RegularFile::read(path, kLongestProgram, RegularFile::OpenElsewhere::Read);
    bytes = read.bytes;
    if (read.outcome == RegularFile::Outcome::Read)
        return true;
    why = (read.outcome == RegularFile::Outcome::NotRegular ? QStringLiteral("不是一般檔案:")
                                                            : QStringLiteral("無法讀取更新程式:")) +
          QFileInfo(path).fileName();
    return false;
}

bool writeCheckedCopy(const QString& path, const QByteArray& bytes, const QByteArray& expectedSha256,
                      QFileDevice::Permissions permissions, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int out = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return failCopy(error, QStringLiteral("cannot create ") + path);
    if (!WriteAll::write(out, bytes).ok()) {
        ::close(out);
        return failCopy(error, QStringLiteral("cannot write ") + path, native);
    }
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [permission, bit] : bits)
        if (permissions.testFlag(permission))
            mode |= bit;
    if (::fchmod(out, mode) != 0 || ::fsync(out) != 0) {
        ::close(out);
        return failCopy(error, QStringLiteral("cannot finish ") + path, native);
    }
    if (::close(out) != 0)
        return failCopy(error, QStringLiteral("cannot finish ") + path, native);

    // The copy is read back: what is installed or run is what was admitted.
    QFile copy(path);
    if (!copy.open(QIODevice::ReadOnly) || sha256(copy.readAll()) != expectedSha256) {
        ::unlink(native.constData());
        if (error)
            *error = QStringLiteral("the copy differs from the admitted bytes: ") + path;
        return false;
    }
    return true;
}

}  // namespace platform::UpdateSignature

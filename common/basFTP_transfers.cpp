// The two transfers of basFTP on the platform's FTP client: one upload, and
// the download of the files of a folder that match a pattern.
#include "basFTP.h"

#include "basBase.h"

#include <Cp950.h>
#include <FolderHandle.h>
#include <FtpClient.h>
#include <SettingsStore.h>
#include <UploadMarks.h>

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <memory>
#include <sys/stat.h>

namespace basFTP {

Connection gConnection;

namespace {

QString refusalText(const QString& addresses)
{
    return QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:") + addresses;
}

// A connection to an active-mode data port from another address than the
// server's costs the transfer nothing (FtpClient waits for the server's
// own); each such address is logged once a call, however many of the
// call's transfers it reached.
std::function<void(const QString&)> logEachRefusedPeerOnce()
{
    auto logged = std::make_shared<QSet<QString>>();
    return [logged](const QString& address) {
        if (logged->contains(address))
            return;
        logged->insert(address);
        basBase::WriteLog(refusalText(address));
    };
}

platform::FtpClient::Options optionsFor(const QString& host, const QString& user, const QString& password,
                                         bool passive)
{
    platform::FtpClient::Options options;
    options.host = host;
    options.user = user;
    options.password = password;
    options.passive = passive;
    options.port = gConnection.controlPort;
    options.connectTimeoutMs = gConnection.connectTimeoutMs;
    options.responseTimeoutMs = gConnection.responseTimeoutMs;
    options.slowestBytesPerSecond = gConnection.slowestBytesPerSecond;
    options.confirmationWaitMs = gConnection.confirmationWaitMs;
    options.keepFreeBytes = gConnection.keepFreeBytes;
    options.refusedDataPeer = logEachRefusedPeerOnce();
    return options;
}

// Why a file could not be fetched, as the logs say it.
QString fetchFailure(platform::FtpClient::Failure failure)
{
    using Failure = platform::FtpClient::Failure;
    switch (failure) {
    case Failure::TooLarge:
        return QStringLiteral("檔案超過大小上限");
    case Failure::DiskLow:
        return QStringLiteral("磁碟空間不足");
    case Failure::TooSlow:
        return QStringLiteral("傳送逾時");
    case Failure::WrongSize:
        return QStringLiteral("檔案大小與伺服器所報不符");
    case Failure::Stopped:
        return QStringLiteral("傳送已停止");
    case Failure::ForeignPeer:
        return QStringLiteral("資料連線不是來自FTP伺服器,已拒絕");
    default:
        return QStringLiteral("無法存取檔案");
    }
}

bool fail(QString& errMsg, const QString& message)
{
    errMsg = message;
    basBase::WriteLog(message);
    return false;
}

bool stopped(QString& errMsg)
{
    errMsg = QStringLiteral("傳送已停止");
    return false;
}

// The server's own words, as a message ends with them ("" when it gave
// none).
QString serverSaid(const QByteArray& answer)
{
    if (answer.isEmpty())
        return QString();
    return QStringLiteral("(伺服器回應:") + ShownName(platform::Cp950::decode(answer)) + u')';
}

// A refusal in the server's own words that says the file is held by
// another program there (its scanner, head office's import), not that the
// account lacks a right: "550 The process cannot access the file because it
// is being used by another process.", "450 File busy.", "locked".
bool saysInUse(const QByteArray& answer)
{
    const QByteArray words = answer.toLower();
    return words.contains("in use") || words.contains("being used") || words.contains("used by another") ||
           words.contains("busy") || words.contains("locked");
}

// A step that failed; one its caller stopped is no failure to log: the
// caller knows why (the program is ending, or its time is up). A step whose
// data connection came only from elsewhere says whose it was (those
// addresses are in the log already). A transfer the server refused says the
// server's answer ("無法存取檔案(伺服器回應:425 Can't open data
// connection.)").
bool failedStep(const platform::FtpClient& ftp, QString& errMsg, const QString& message)
{
    using Failure = platform::FtpClient::Failure;
    if (ftp.lastFailure() == Failure::Stopped)
        return stopped(errMsg);
    if (ftp.lastFailure() == Failure::ForeignPeer) {
        errMsg = refusalText(ftp.lastError());
        return false;
    }
    if (ftp.lastFailure() == Failure::NotWholeOnServer)
        return fail(errMsg, kSizeNotConfirmed);
    if (ftp.lastFailure() == Failure::MissingOnServer)
        return fail(errMsg, kNotOnServer);
    if (ftp.lastFailure() == Failure::UnconfirmedOnServer)
        return fail(errMsg, kSizeNotTold);
    if (ftp.lastFailure() == Failure::NotRecorded)
        return fail(errMsg, UploadMarks::notWrittenText());
    if (ftp.lastFailure() == Failure::NotConfirmed)
        return fail(errMsg, kNotConfirmed.arg(ftp.lastError()));
    if (ftp.lastFailure() == Failure::RenameFromRefused)
        return fail(errMsg, (saysInUse(ftp.serverRefusal()) ? kRenameRefusedForNow : kRenameRefused) +
                                serverSaid(ftp.serverRefusal()));
    if (ftp.lastFailure() == Failure::RenameToRefused)
        return fail(errMsg, kRenameRefusedForNow + serverSaid(ftp.serverRefusal()));
    if (ftp.lastFailure() == Failure::DeliveryUnknown)
        return fail(errMsg, kDeliveryUnknown);
    return fail(errMsg, message);
}

// Why a listing failed, as the logs say it: the server's refusal, why it
// was cut, or what the library found wrong. The server's answer is the
// reason only when it refuses (4xx, 5xx): a listing that failed after "150
// Here comes the listing." failed for a reason of this side's telling.
QString listingFailure(const platform::FtpClient& ftp)
{
    using Failure = platform::FtpClient::Failure;
    switch (ftp.lastFailure()) {
    case Failure::TooLarge:
        return QStringLiteral("檔案清單超過16MB,未完整接收");
    case Failure::TooSlow:
        return QStringLiteral("傳送逾時");
    case Failure::ForeignPeer:
        return refusalText(ftp.lastError());
    default:
        break;
    }
    const QByteArray answer = ftp.serverAnswer();
    const bool refusal = answer.startsWith('4') || answer.startsWith('5');
    return ShownName(refusal || ftp.lastError().isEmpty() ? platform::Cp950::decode(answer) : ftp.lastError());
}

// How a server takes uploads, said once for each server folder, not at
// every file: one that takes no name beginning with "." gets each file
// under the other temporary name; one that has no rename command gets it
// under its own name, where a cut transfer can lie until the next try.
void sayOnceForTheFolder(const QString& what, const QString& host, const QString& remoteDir,
                         const QByteArray& answer)
{
    static QMutex guard;  // ZAN sends from a thread of its transfers
    static QSet<QString> said;
    const QString where = what + u'\n' + host + u':' + QString::number(gConnection.controlPort) + u'\n' + remoteDir;
    {
        const QMutexLocker locked(&guard);
        if (said.contains(where))
            return;
        said.insert(where);
    }
    basBase::WriteLog(what + host + u'/' + remoteDir + serverSaid(answer));
}

// Where a name lies at head office, as the log says it.
QString serverPlace(const QString& host, const QString& remoteDir, const QString& name)
{
    return host + u'/' + (remoteDir.isEmpty() ? QString() : remoteDir + u'/') + ShownName(name);
}

// A refusal of RNFR that lasted is said in the server's terms: a copy in
// use is no missing right.
void sayHowTheServerTakesUploads(const platform::FtpClient& ftp, const QString& host, const QString& remoteDir,
                                 const QString& remoteFileName)
{
    if (!ftp.dotNameRefused().isEmpty())
        sayOnceForTheFolder(kDotNameRefused, host, remoteDir, ftp.dotNameRefused());
    const QByteArray refusal = ftp.sentUnderOwnName();
    if (!refusal.isEmpty())
        sayOnceForTheFolder(!ftp.renamesRefusedForGood() ? kSentUnderOwnName
                            : saysInUse(refusal)         ? kRenamesHeldForGood
                                                         : kRenamesRefusedForGood,
                            host, remoteDir, refusal);
    if (ftp.resumedUnderOwnName())
        basBase::WriteLog(kOwnNameSentAgain + serverPlace(host, remoteDir, remoteFileName));
}

// A file head office held under the name before the delivery, replaced by
// it or deleted first: said at each delivery, with where it lay.
void sayWhatTheNameHeld(const platform::FtpClient& ftp, const QString& host, const QString& remoteDir,
                        const QString& remoteFileName)
{
    using NameHeld = platform::FtpClient::NameHeld;
    if (ftp.nameHeldBefore() == NameHeld::Nothing)
        return;
    basBase::WriteLog((ftp.nameHeldBefore() == NameHeld::Deleted ? kNameDeleted : kNameReplaced) +
                      serverPlace(host, remoteDir, remoteFileName));
}

// The copies earlier uploads left in the folder, asked to go before this
// upload begins; one the server keeps refusing is given up, with a line.
void removeLeftCopies(platform::FtpClient& ftp, const UploadHooks& hooks, const QString& host,
                      const QString& remoteDir)
{
    for (const QByteArray& copy : hooks.leftovers) {
        if (hooks.keepGoing && !hooks.keepGoing())
            return;
        if (ftp.removeCopy(copy)) {
            if (hooks.copyGone)
                hooks.copyGone(copy);
        } else if (hooks.copyStays && !hooks.copyStays(copy)) {
            basBase::WriteLog(kLeftoverGivenUp + serverPlace(host, remoteDir, platform::Cp950::decode(copy)));
        }
    }
}

}  // namespace

NamePattern::NamePattern(const QString& pattern) : everyName_(pattern.isEmpty())
{
    QString expression;
    for (QChar c : pattern) {
        if (c == u'*')
            expression += QStringLiteral(".*");
        else if (c == u'?')
            expression += u'.';
        else
            expression += QRegularExpression::escape(QString(c));
    }
    wildcard_ = QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
}

bool NamePattern::matches(const QString& name) const
{
    return everyName_ || wildcard_.match(name).hasMatch();
}

bool MatchesPattern(const QString& name, const QString& pattern)
{
    return NamePattern(pattern).matches(name);
}

namespace {

// C0, DEL and C1 (code page 950 decodes a lone 0x80 to U+0080).
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// The length of the UTF-8 sequence a byte begins (0: it begins none).
qsizetype utf8Length(uchar lead)
{
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// A server on the other system trims a name's trailing spaces and dots
// ("SALE.txt " and "SALE.txt." are "SALE.txt" there).
bool endsInSpaceOrDot(const QString& name)
{
    return name.endsWith(u' ') || name.endsWith(u'.');
}

// A name a server on the other system keeps for a device, also with an
// extension ("NUL.txt"): what is stored there goes to the device.
bool isDeviceName(const QString& name)
{
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9\\x{B9}\\x{B2}\\x{B3}]|"
                                                          "LPT[0-9\\x{B9}\\x{B2}\\x{B3}]) *(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    return device.match(name).hasMatch();
}

}  // namespace

bool HoldsControlCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(), isControl);
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/') &&
           !name.contains(u'\\') && QFile::encodeName(name).size() <= NAME_MAX && !HoldsControlCharacter(name) &&
           !endsInSpaceOrDot(name) && !isDeviceName(name);
}

// Control characters as <0D>; a character code page 950 cannot write as
// <U+95E8>, so that two names differing in such characters stay two names
// in the logs (written in code page 950, they would both show "?").
QString SpeltOutName(const QString& name)
{
    QString shown;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = name.at(at).isHighSurrogate() && at + 1 < name.size() ? 2 : 1;
        const QStringView character = QStringView(name).mid(at, length);
        at += length;
        if (isControl(character.front()))
            shown += QStringLiteral("<%1>").arg(character.front().unicode(), 2, 16, QChar(u'0')).toUpper();
        else if (platform::Cp950::decode(platform::Cp950::encode(character)) != character)
            shown += QStringLiteral("<U+%1>").arg(character.toUcs4().value(0), 4, 16, QChar(u'0')).toUpper();
        else
            shown += character;
    }
    return shown;
}

QString ShownName(const QString& name)
{
    // Longer names show their first characters: enough to tell them apart.
    constexpr qsizetype kLongestShown = 100, kStartShown = 60;
    if (name.size() <= kLongestShown)
        return SpeltOutName(name);
    return SpeltOutName(name.left(kStartShown)) + QStringLiteral("...(長度%1)").arg(name.size());
}

QString ShownName(const QByteArray& localName)
{
    QString name;
    for (qsizetype at = 0; at < localName.size();) {
        const qsizetype length = utf8Length(uchar(localName.at(at)));
        const QByteArray sequence = localName.mid(at, length);
        const QString decoded = length > 0 && sequence.size() == length ? QString::fromUtf8(sequence) : QString();
        if (!decoded.isEmpty() && !decoded.contains(QChar::ReplacementCharacter)) {
            name += decoded;
            at += length;
        } else {
            name += QStringLiteral("<%1>").arg(uchar(localName.at(at)), 2, 16, QChar(u'0')).toUpper();
            ++at;
        }
    }
    return ShownName(name);
}

namespace {

// Why a login failed, as the logs say it: a host setting that names no
// host, a name that resolves to nothing, an address where nothing takes the
// connection, nothing answers, or something that is no FTP server answers
// (with the first line it sent, as soon as it came), and a server that
// refuses the connection (a 421 "too many connections") are the
// installer's to mend, or the server's, each said as such with the
// server's own words; "無法登入FTP" is a refused user or password.
QString loginFailure(const platform::FtpClient& ftp)
{
    using Failure = platform::FtpClient::Failure;
    const QString host = ShownName(ftp.host());
    const QString notFtp = QStringLiteral("FTP主機沒有以FTP回應(該埠上可能不是FTP服務):") + host;
    switch (ftp.lastFailure()) {
    case Failure::NotAHost:
        return QStringLiteral("FTP主機的設定不是主機名稱或IP位址:") + host;
    case Failure::NoSuchHost:
        return QStringLiteral("找不到FTP主機(名稱無法解析):") + host;
    case Failure::NoServer:
        return QStringLiteral("FTP主機不接受連線(主機上沒有FTP服務,或被擋住):") + host;
    case Failure::TooSlow:
        return QStringLiteral("FTP主機沒有回應:") + host;
    case Failure::NotFtp:
        return notFtp + serverSaid(ftp.serverAnswer());
    case Failure::LoginRefused:
        return QStringLiteral("無法登入FTP");
    default:
        break;
    }
    const QByteArray refusal = ftp.serverRefusal();
    if (refusal.startsWith('4'))
        return QStringLiteral("FTP主機暫時不接受登入:") + host + serverSaid(refusal);
    if (!refusal.isEmpty())
        return QStringLiteral("FTP主機拒絕登入:") + host + serverSaid(refusal);
    const QByteArray answer = ftp.serverAnswer();
    const bool ftpAnswered = answer.size() >= 3 && std::all_of(answer.begin(), answer.begin() + 3, [](char c) {
                                 return c >= '0' && c <= '9';
                             });
    if (!ftpAnswered)
        return notFtp + serverSaid(answer);
    return QStringLiteral("FTP主機在登入時關閉了連線:") + host + serverSaid(answer);
}

// The steps both transfers begin with: a session, the login, the remote
// folder ("" stays in the login folder). False with the step's message.
bool openRemoteFolder(platform::FtpClient& ftp, const QString& remoteDir, const QString& folderMessage,
                      QString& errMsg)
{
    if (!ftp.isOpen())
        return fail(errMsg, QStringLiteral("無法開啟連線"));
    if (!ftp.login())
        return failedStep(ftp, errMsg, loginFailure(ftp));
    if (!remoteDir.isEmpty() && !ftp.changeFolder(remoteDir))
        return failedStep(ftp, errMsg, folderMessage + remoteDir);
    return true;
}

}  // namespace

bool PassiveModeSetting()
{
    return platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Vanlow"),
                                         QStringLiteral("chkPassiveMode")) == QStringLiteral("Y");
}

void UsePortFromEnvironment(const char* variable)
{
    bool given = false;
    const int port = qEnvironmentVariableIntValue(variable, &given);
    if (given && port > 0 && port < 65536)
        gConnection.controlPort = port;
}

bool FTP_put(const QString& localPath, const QString& remoteFileName, const QString& host, const QString& user,
             const QString& password, const QString& remoteDir, QString& errMsg)
{
    bool passive = false;
    try {
        passive = PassiveModeSetting();
    } catch (...) {
        basBase::LogError(QStringLiteral("FTP_put-") + remoteFileName);
        return false;
    }
    return PutFileInMode(passive, localPath, remoteFileName, host, user, password, remoteDir, errMsg);
}

bool PutFileInMode(bool passive, const QString& localPath, const QString& remoteFileName, const QString& host,
                   const QString& user, const QString& password, const QString& remoteDir, QString& errMsg,
                   const UploadHooks& hooks)
{
    try {
        platform::FtpClient::Options options = optionsFor(host, user, password, passive);
        options.keepGoing = hooks.keepGoing;
        platform::FtpClient ftp(options);
        if (!openRemoteFolder(ftp, remoteDir, QStringLiteral("無法CD到上傳目錄:"), errMsg))
            return false;
        // Recorded before the session's goodbye, whose answer the server
        // may hold back: a run that ends now has had the delivery.
        const auto tellDelivered = [&](Delivery how) {
            if (hooks.delivered)
                hooks.delivered(how);
        };
        removeLeftCopies(ftp, hooks, host, remoteDir);
        const platform::FtpClient::UploadSteps steps{hooks.recordCopy, hooks.renameRefused, hooks.copyLeft,
                                                     hooks.copyGone};
        const bool put = ftp.put(localPath, remoteFileName, steps, hooks.earlier);
        sayHowTheServerTakesUploads(ftp, host, remoteDir, remoteFileName);
        if (!put)
            return failedStep(ftp, errMsg, QStringLiteral("無法存取檔案") + serverSaid(ftp.serverRefusal()));
        tellDelivered(ftp.foundDelivered() ? Delivery::FoundOnServer : Delivery::Answered);
        sayWhatTheNameHeld(ftp, host, remoteDir, remoteFileName);
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("FTP_put-") + remoteFileName);
        return false;
    }
}

bool FTP_GetDir(const platform::FolderHandle& localDir, const QString& pattern, QStringList& names,
                GetDirReport& report, const QString& host, const QString& user, const QString& password,
                const QString& remoteDir, QString& errMsg, const GetDirLimits& limits)
{
    try {
        if (!localDir.isOpen())
            return fail(errMsg, QStringLiteral("無法存取檔案"));
        platform::FtpClient::Options options = optionsFor(host, user, password, PassiveModeSetting());
        options.mostBytes = limits.mostBytes;
        options.keepGoing = limits.keepGoing;
        platform::FtpClient ftp(options);
        if (!openRemoteFolder(ftp, remoteDir, QStringLiteral("無法CD到下載目錄:"), errMsg))
            return false;

        // A listing that failed is no empty folder: the files head office
        // put out would stop coming unseen.
        QList<QByteArray> listed;
        QList<QByteArray> matching;
        if (!ftp.listNames(listed)) {
            if (ftp.lastFailure() == platform::FtpClient::Failure::Stopped)
                return stopped(errMsg);
            report.listingFailed = listingFailure(ftp);
            return fail(errMsg, QStringLiteral("無法取得檔案清單:") + report.listingFailed);
        }
        // The listing is the server's word: a name that could leave the
        // folder, or that no local file can carry, is never asked for; nor is
        // one whose bytes do not decode whole (two such names, "\xff..." and
        // "?...", would become one local file). A name listed again is the
        // same file: it is taken once.
        const NamePattern wanted(pattern);
        QSet<QByteArray> seen;
        for (const QByteArray& raw : listed) {
            if (limits.keepGoing && !limits.keepGoing())
                return stopped(errMsg);
            if (seen.contains(raw))
                continue;
            seen.insert(raw);
            const QString name = platform::Cp950::decode(raw);
            if (name == QStringLiteral(".") || name == QStringLiteral("..") || !wanted.matches(name))
                continue;
            if (platform::Cp950::encode(name) != raw && platform::Cp950::isUtf8Instead(raw))
                report.notCp950.append(QString::fromUtf8(raw));
            else if (!IsPlainFileName(name) || platform::Cp950::encode(name) != raw)
                report.skipped.append(name);
            else if (limits.mayFetch && !limits.mayFetch(name))
                report.refused.append(name);
            else
                matching.append(raw);
        }
        if (matching.isEmpty())
            return fail(errMsg, QStringLiteral("沒有下載檔案.."));
        if (limits.fetchFirst)
            std::stable_partition(matching.begin(), matching.end(), [&](const QByteArray& raw) {
                return limits.fetchFirst(platform::Cp950::decode(raw));
            });

        // One name that cannot be fetched is that name's failure: the names
        // after it still come, this cycle and every later one. A stopped
        // call asks for nothing more, nor does one whose folder is gone from
        // its path.
        const qsizetype failedBefore = report.failed.size();
        for (const QByteArray& raw : matching) {
            if (!localDir.isStillAtItsPath()) {
                report.folderReplaced = true;
                return fail(errMsg, QStringLiteral("無法存取檔案"));
            }
            const QString name = platform::Cp950::decode(raw);
            if (ftp.get(raw, localDir, name)) {
                names.append(name);
                if (limits.arrived)
                    limits.arrived(name);
                continue;
            }
            report.failed.append({name, fetchFailure(ftp.lastFailure())});
            if (ftp.lastFailure() == platform::FtpClient::Failure::Stopped)
                return failedStep(ftp, errMsg, QString());
        }
        if (report.failed.size() > failedBefore)
            return fail(errMsg, QStringLiteral("無法存取檔案"));
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("FTP_GetDir-") + pattern);
        return false;
    }
}

bool FTP_GetDir(const QString& localDir, const QString& pattern, QStringList& names, GetDirReport& report,
                const QString& host, const QString& user, const QString& password, const QString& remoteDir,
                QString& errMsg, const GetDirLimits& limits)
{
    return FTP_GetDir(platform::FolderHandle(localDir), pattern, names, report, host, user, password, remoteDir,
                      errMsg, limits);
}

}  // namespace basFTP

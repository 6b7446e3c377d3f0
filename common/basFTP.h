// basFTP: the library module that sends one file to an FTP server and fetches
// the files of a remote folder that match a pattern (the day-end upload of
// the kitchen display and the update service's transfers run on these), with
// a test of the network connection state and a TCP connect helper.
//
// Passive or active mode comes from the settings store entry
// Harbex\Vanlow\chkPassiveMode, read at each call: "Y" exactly is passive,
// anything else (also no entry) active. Failures are written to the activity
// log and handed back in the message argument, which is left as the caller
// set it on success; no routine shows a box, so all can run from timers.
//
// In active mode a connection to the data port from another address than
// the server's (another local account that reached the port first) is closed
// before a byte goes, and the transfer goes on waiting for the server's own;
// the log names each such address once a call ("資料連線不是來自FTP伺服器,
// 已拒絕:" + address). A transfer whose own data connection never came after
// such a refusal fails with that text as its message.
#pragma once

#include <DiskRoom.h>
#include <FtpClient.h>

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

class QTcpSocket;

namespace platform {
class FolderHandle;
}

namespace basFTP {

// How the routines reach a server. The control connection goes to port 21
// (tests point it at their own server). Every transfer is bounded by what
// really moves: reaching the server and logging in by the connect time-out,
// each later answer of the server and a stalled transfer by the response
// time-out, and the whole of it by the two time-outs and the bytes that came
// (or the file that goes) at the slowest rate a store's line is expected to
// carry (FtpClient), which the answer to an upload's data may take whole (a
// slow server reads what the sockets hold after the last byte went); a
// size the server announces buys it no time. The
// time-outs are those the kitchen display's day-end upload sets; the other
// programs use them too, so that no transfer can hold a window for ever. A
// download also stops before it leaves its disk with less than keepFreeBytes
// free.
struct Connection {
    int controlPort = 21;
    int connectTimeoutMs = 25000;
    int responseTimeoutMs = 30000;
    int slowestBytesPerSecond = 8 * 1024;
    // How long a server may take to confirm an upload (its 226) after the
    // last byte went: a head office that scans each file first is silent
    // meanwhile.
    int confirmationWaitMs = 120000;
    qint64 keepFreeBytes = platform::DiskRoom::kMarginBytes;
};
extern Connection gConnection;

// The wildcards "*" and "?" of file patterns, matched without regard to
// case; an empty pattern matches every name.
bool MatchesPattern(const QString& name, const QString& pattern);
// The same, made once for a loop over many names.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QRegularExpression wildcard_;
    bool everyName_ = false;
};
// A name that is this one file in its folder wherever it lands, here or on
// a server of the other system (the one check of names that come and that
// go): it cannot leave its folder or hide in it (no "/", "\\", ".", "..",
// no control characters, C1 among them), fits a folder entry (at most 255
// bytes), does not end in a space or a dot (that server trims them: "a.txt "
// is "a.txt" there) and is no name that server keeps for a device (CON, PRN,
// AUX, NUL, COM0..COM9, LPT0..LPT9, also with an extension: "nul.txt").
bool IsPlainFileName(const QString& name);
// A name that holds a control character: C0, DEL or C1 (code page 950
// decodes a lone 0x80 to U+0080).
bool HoldsControlCharacter(const QString& name);
// A name with its control characters spelt out as <0D>, so that it cannot
// break a line of a log or a cycle list, nor forge one, and the characters
// code page 950 cannot write as <U+95E8>, so that two such names written
// into a log or a cycle list stay two names there.
QString SpeltOutName(const QString& name);
// A name as a log line shows it: spelt out, and a long name as its start
// and its length ("<start>...(長度<n>)"), so that a server's names cannot
// fill the log.
QString ShownName(const QString& name);
// The same for a local file name whose bytes are no name of the system's
// encoding (a code-page-950 name in a folder of UTF-8 names): each byte that
// does not decode is shown as <A4>.
QString ShownName(const QByteArray& localName);

// The passive-mode entry of the settings store.
bool PassiveModeSetting();

// A demo or test server on another port than 21: the port named by the
// environment variable goes into gConnection; unset or no port, 21 stays.
void UsePortFromEnvironment(const char* variable);

// What an upload says when the server took the file but then gave its name
// (temporary, or its own on a server without renames) another size than
// the file sent (a server out of room or over a quota kept only part of
// it), holds no file of it, or tells nothing of it (no size, no listing):
// no network fault.
inline const QString kSizeNotConfirmed = QStringLiteral("伺服器上的檔案大小與上傳的不符");
inline const QString kNotOnServer = QStringLiteral("伺服器上沒有上傳的檔案");
inline const QString kSizeNotTold = QStringLiteral("伺服器不告知上傳檔案的大小(無法確認收到完整的檔案)");
// What an upload says when the server took the whole file and did not
// confirm it (226) within the wait after the last byte went
// (Connection::confirmationWaitMs): the seconds waited go in for %1.
inline const QString kNotConfirmed = QStringLiteral("等候伺服器確認收到檔案(226回應)逾時,已等候%1秒");
// How a server takes uploads, said once for each server folder, followed by
// the host, the folder and the server's answer: one that refuses names
// beginning with "." gets each file under "~<name>.part", then renamed; one
// that has no rename command gets it under its own name, where a cut
// transfer can lie until the next try sends it whole.
inline const QString kDotNameRefused =
    QStringLiteral("FTP伺服器不接受上傳用的暫存檔名(以.開頭), 改用暫存檔名~<檔名>.part上傳後改名:");
inline const QString kSentUnderOwnName = QStringLiteral(
    "FTP伺服器不接受上傳檔案改名, 檔案以原檔名直接上傳, 傳送中斷時伺服器上可能留有不完整的檔案直到下次重傳:");
// The same, said once for each server folder, where the server refused to
// rename each copy for some minutes (an account that may store but not
// rename): what to do about it; or, where its refusal said the copy was in
// use (a scanner that held it all that time), that, which no right mends.
inline const QString kRenamesRefusedForGood = QStringLiteral(
    "FTP伺服器持續拒絕上傳檔案改名(FTP帳號可能沒有改名的權限), 檔案改以原檔名直接上傳, "
    "傳送中斷時伺服器上可能留有不完整的檔案; 給FTP帳號改名的權限可使上傳更安全:");
inline const QString kRenamesHeldForGood = QStringLiteral(
    "FTP伺服器持續拒絕上傳檔案改名(伺服器上的暫存檔一直被其他程式使用中), 檔案改以原檔名直接上傳, "
    "傳送中斷時伺服器上可能留有不完整的檔案, 下次重傳時取代:");
// What the log says when an earlier try's store under the file's own name
// was cut short (a power cut, a kill) and the file goes so again at once,
// replacing what the cut transfer left under the name; followed by the
// host, the folder and the name.
inline const QString kOwnNameSentAgain = QStringLiteral(
    "前次以原檔名直接上傳時中斷, 伺服器上的同名檔案可能不完整, 立即以原檔名重新上傳:");
// What the log says of a copy an upload left on the server whose removal
// the server refused at every later upload into the folder, given up;
// followed by the host, the folder and the copy's name.
inline const QString kLeftoverGivenUp =
    QStringLiteral("伺服器一直不肯刪除上傳用的暫存檔, 不再嘗試, 請總部刪除:");
// What an upload says when the server refused to rename the whole copy at
// every try, the copy waiting under its temporary name on the server to be
// renamed at the next try, followed by the server's answer: a refusal of
// RNFR (a scanner for a moment, or an account that may not rename: after
// some minutes the file goes under its own name), or of RNTO after the
// server took RNFR up, or of RNFR saying the copy is in use (a scanner or
// an import holding the new file).
inline const QString kRenameRefused = QStringLiteral(
    "伺服器拒絕改名,檔案以暫存檔名留在伺服器上,下次再改名;若FTP帳號沒有改名的權限,"
    "拒絕持續數分鐘後改以原檔名直接上傳,給帳號改名的權限可使上傳更安全");
inline const QString kRenameRefusedForNow =
    QStringLiteral("伺服器暫時拒絕改名(檔案可能正被掃毒或匯入),檔案以暫存檔名留在伺服器上,下次再改名");
// What an upload says when the server may have renamed the copy (the
// rename's answer lost, or its RNTO refused after a 350) and nothing can
// show whether it did (it tells no size, and its listing does not show
// the copy), and RNFR no longer finds the copy: the file is neither
// taken for delivered nor sent again.
inline const QString kDeliveryUnknown = QStringLiteral(
    "無法確認總部是否已收到檔案(改名的回應沒有收到,伺服器也無法顯示暫存檔),檔案留在原處,不會重傳;"
    "請向總部確認,已收到則將檔案移出上傳目錄");
// What the log says of a file that lay under the name at head office
// before the upload's rename: replaced by it, or deleted first by a server
// whose rename does not replace; followed by the host, the folder and the
// name.
inline const QString kNameReplaced = QStringLiteral("上傳的檔案取代了伺服器上原有的同名檔案:");
inline const QString kNameDeleted = QStringLiteral("伺服器改名時不取代同名檔案,已先刪除伺服器上原有的同名檔案:");

// Stores the local file under the remote file name in the remote folder
// ("" = the login folder); the file takes that name only when the server
// holds it whole, and counts as delivered once the server renamed it there
// (FtpClient::put), or, on a server that has no rename command (or refuses
// both temporary names), answered 226 to it under that name and holds it
// there at its size where it tells one (kSentUnderOwnName). Messages: "無法開啟連線"; for a
// login that failed, what kept it (a host setting that is no host, a name
// that resolves to nothing, a host where nothing takes the connection or
// answers, something that is no FTP server, a server that refuses the
// connection, with its answer) or "無法登入FTP" (a refused user or
// password); "無法CD到上傳目錄:" + folder, "無法存取檔案" (followed by the
// server's answer where it refused: "(伺服器回應:451 ...)"), kRenameRefused
// and kRenameRefusedForNow (a rename the server refused at every try, at
// RNFR or at RNTO after its 350, with its answer so, the whole copy left
// for the next try), kDeliveryUnknown, kSizeNotConfirmed, kNotOnServer (the
// server holds nothing of the name it just took), kSizeNotTold,
// kNotConfirmed (its 226 did not come within the wait, and the copy was
// not whole on the server after it; under the file's own name nothing is
// asked).
bool FTP_put(const QString& localPath, const QString& remoteFileName, const QString& host, const QString& user,
             const QString& password, const QString& remoteDir, QString& errMsg);

// Asked about once a second during a transfer (more often while bytes
// flow), and during the login and the listing: false stops the call at once,
// which then answers False with the message "傳送已停止", not logged (its
// caller knows why). The update service keeps its window answering in it and
// stops on the program's end or its cycle's deadline. Empty: never stops.
using KeepGoing = std::function<bool()>;

// Told the moment the server answered the delivery (the rename's 250, or
// under the file's own name its 226 and the name's size then, where it
// tells one), before the session's goodbye: a run that ends then has had
// the delivery, and records it (UploadMarks). How:
// Answered in this call, or FoundOnServer, the rename an earlier try asked
// found done (or its whole copy renamed now) without the file going again.
enum class Delivery { Answered, FoundOnServer };
using Delivered = std::function<void(Delivery how)>;

// What the caller of PutFileInMode keeps of an upload (its mark,
// UploadMarks) and is told as it goes, in this order: the copies an
// earlier upload left in the server folder are asked to go (each gone, or
// refused again: copyStays, false once it is given up, which the log
// says); what an earlier try of this very file left on the server is
// taken up (a file found delivered goes no more; a question the server
// cannot answer now fails the call and waits, the file not sent); then the
// copy's record before each step (FtpClient::UploadSteps: before a copy is
// stored, before its rename is asked, the server's taking it up (350)
// before the new name goes, before the file goes under its own name, and
// each call's refusal of RNFR of the copy), a copy left behind before its
// removal is asked, and its removal; then the delivery, and in the log
// what the rename replaced or deleted at head office (kNameReplaced,
// kNameDeleted). A step whose record fails (false) is not taken, and the
// call fails with UploadMarks::notWrittenText().
struct UploadHooks {
    KeepGoing keepGoing = {};
    // What an earlier try of this very file left on the server
    // (UploadMarks::earlierCopy).
    platform::FtpClient::EarlierCopy earlier = {};
    std::function<bool(const platform::FtpClient::EarlierCopy& copy)> recordCopy = {};
    std::function<void(const platform::FtpClient::EarlierCopy& copy)> renameRefused = {};
    QList<QByteArray> leftovers = {};
    std::function<bool(const QByteArray& copy)> copyLeft = {};
    std::function<void(const QByteArray& copy)> copyGone = {};
    std::function<bool(const QByteArray& copy)> copyStays = {};
    Delivered delivered = {};
};

// FTP_put in a mode the caller chooses instead of the settings store's (the
// update service uploads in active mode whatever the entry says).
bool PutFileInMode(bool passive, const QString& localPath, const QString& remoteFileName, const QString& host,
                   const QString& user, const QString& password, const QString& remoteDir, QString& errMsg,
                   const UploadHooks& hooks = {});

// What the caller of FTP_GetDir allows it.
struct GetDirLimits {
    qint64 mostBytes = -1;  // a larger file is stopped and removed (-1: no limit)
    // A name this refuses is never asked for (empty: every plain name).
    std::function<bool(const QString& name)> mayFetch;
    // The names this picks are asked for before the others, each group in
    // the listing's order (empty: the listing's order).
    std::function<bool(const QString& name)> fetchFirst;
    // Told each name as it came (it is in names already), before the next
    // is asked for.
    std::function<void(const QString& name)> arrived;
    KeepGoing keepGoing;  // false stops the call: no further name is asked for
};

// The listed names that match and were not fetched.
struct GetDirReport {
    QStringList skipped;  // no plain file name (IsPlainFileName): never asked for
    // Names whose bytes are UTF-8, not code page 950 (a server on another
    // system), as UTF-8 reads them: never asked for.
    QStringList notCp950;
    QStringList refused;  // refused by the caller's mayFetch: never asked for
    struct Failed {
        QString name;
        // "無法存取檔案", "檔案超過大小上限", "磁碟空間不足", "傳送逾時",
        // "檔案大小與伺服器所報不符", "傳送已停止"
        QString why;
    };
    QList<Failed> failed;  // asked for and not kept: nothing of them stays
    // The local folder's path led elsewhere before a name was asked for (a
    // link or another folder put in its place): nothing more was asked for.
    bool folderReplaced = false;
    // The listing failed: the server's answer, or why it was cut ("" when
    // it came whole). An empty folder is no failure.
    QString listingFailed;
};

// Fetches every file of the remote folder whose name matches the pattern
// ("*" and "?", without regard to case) into the local folder, replacing
// files of the same name (FtpClient::get: a link there is replaced, never
// written through), and appends each fetched name to names. A listed name
// that is not a plain file name (IsPlainFileName: "../x", "sub/x", "a\\b", a
// CR or LF, too long ...), whose bytes do not decode whole from code page
// 950, or that the limits refuse is never asked for (a name listed again is
// taken once), and a
// name that cannot be fetched (the server fails to send it, it passes the
// size limit, it is not the size announced, no local file can take it) is
// reported with why; in each case the other files still come. What a
// killed download leaves (its hidden partial file) is recorded as this
// program's own and removed by its caller (TemporaryFiles::removeLeftovers).
// True when the listing was worked through and
// every asked-for file of this call came; a file that did not gives
// "無法存取檔案". Messages as FTP_put, with "無法CD到下載目錄:" + folder, and
// "沒有下載檔案.." when no name is left to ask for: an empty folder, also one
// the server answers with 450 or 550 "No files found". Any other refusal of
// the listing (a 550 "Permission denied", a 425), a listing cut at its
// limit or one that timed out is no empty folder: "無法取得檔案清單:" and the
// server's answer or why (report.listingFailed). The loop over the listed
// names asks keepGoing at each name, so a listing of any size stops at once.
//
// The local folder is the folder held by the handle: every file is written
// into it, and when its path no longer leads to it nothing more is asked for
// (report.folderReplaced). The form with a path opens the folder (not
// through a link at its last part: "無法存取檔案" then).
bool FTP_GetDir(const platform::FolderHandle& localDir, const QString& pattern, QStringList& names,
                GetDirReport& report, const QString& host, const QString& user, const QString& password,
                const QString& remoteDir, QString& errMsg, const GetDirLimits& limits = {});
bool FTP_GetDir(const QString& localDir, const QString& pattern, QStringList& names, GetDirReport& report,
                const QString& host, const QString& user, const QString& password, const QString& remoteDir,
                QString& errMsg, const GetDirLimits& limits = {});

// The network connection state; flags receive the connection's description
// bits (2 = a network connection).
bool IsNetConnected(long& flags);

// Points the socket at host and port and asks it to connect, runs the event
// pump once and waits one second; True. The connection state is not tested.
bool ConnectTCP(const QString& host, int port, QTcpSocket* socket);

}  // namespace basFTP

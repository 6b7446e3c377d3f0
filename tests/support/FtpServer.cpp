#include "FtpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <ftw.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The server: one user with every right in the served folder (or all but
// renaming), names kept as the bytes the client sent, listings in name order
// (so tests know the order of the files) with the extra names of the file
// "extra" (lines of folder and name in hex), a refused login answered at
// once, the data commands of a refused mode removed, so that a client asking
// for it gets "500", uploads read and downloads sent at a limited rate when
// asked (a send of at most that many bytes, then a pause), and SIZE refused,
// or answered with the sizes given for some names ("name:size,..."; a
// negative size answers 550, as a server that cannot tell the size does),
// every listing (NLST, LIST) answered with a given line (a refusal, or an
// empty folder's "No files found"), an active-mode connection made only after a wait, with
// the port it goes to written to the file "active" first; when the other
// account goes first, each port is also added to the file "ports" and the
// server connects to it only once the file "first" has as many lines (the
// other account has connected), or 10 seconds passed. The first rename may be
// done at once but answered only once the file "release" is there, or after
// two minutes (the file "renamed" says it was done; the whole server waits
// meanwhile). A withheld answer (the 226 after a STOR's or a RETR's data, the
// 250 to RNTO, the 221 to QUIT; of a command with one name only) is never
// sent, and no later command on that
// control connection is answered or acted on, QUIT included: the connection
// stays open. "withheld" and the answer go to the log. Active-mode
// connections may come from another address than the control connection's.
// A stored file may be cut to a number of bytes once its data came (its 226
// goes all the same), and the first fetch of a name may wait, as the first
// rename's answer does, until the file "release" is there. Names may be read
// as a server of the other system reads them (backslashes as separators,
// trailing spaces and dots trimmed, entries found without regard to case, a
// device's name the file "device" of the work folder), a stored file may be
// dropped right after its 226 (a server that keeps nothing), and names
// beginning with "." refused to STOR. Every file the server closes under a
// name (a STOR that ended, whole or cut, and a rename's target) is written
// to the file "closings" (the event, the name's path in the served folder
// in hex, its size and SHA-256) as the server holds it then; a hot folder's
// pattern makes the server take each such file whose name matches at once,
// as head office's import that watches the folder does. The first STOR may
// be answered with a given line (a passing 451, a 425), the QUIT of a
// connection that renamed a file left unanswered, a rename onto an
// existing name refused, as a server of the other system does, and the
// control connection closed at the first RNFR, or at the first RNTO once
// the rename is done, before its answer, the server's process ending with
// it where asked. A file closed a moment ago may be held (its rename
// refused with a 550 "being used by another process", or already its
// RNFR), only files of a pattern cut (or only the first stored), and names
// beginning with "." left out of every listing, as the usual listing of a
// Unix-like server does; listings may also show only names of a pattern,
// or every name upper-cased. The connection may also close at the first
// RNTO with nothing renamed. Head office's import may take each file of
// its pattern only once it has lain closed and unchanged a while (never
// one a STOR is still writing), writing "taken" to "closings"; LIST and
// MLSD alone may be refused (NLST answers), and DELE of a file closed a
// moment ago refused as its rename is. It listens on the port given (0:
// one it picks).
const char* kServerScript = R"PY(
import fnmatch, hashlib, logging, os, re, sys, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ActiveDTP, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, modes, permissions, upload_rate, download_rate, refuse_size, extra, announce, listing_reply, active_delay, active_file = sys.argv[1:14]
hold_rename, renamed_file, release_file = sys.argv[14:17]
other_first, ports_file, first_file, withhold, connect_from = sys.argv[17:22]
kept_bytes, hold_fetch = int(sys.argv[22]), sys.argv[23]
windows_names, hot_pattern, device_file = sys.argv[24] == "yes", sys.argv[25], sys.argv[26]
keep_nothing, refuse_dot_names = sys.argv[27] == "yes", sys.argv[28] == "yes"
closings_file, first_stor_answer = sys.argv[29], [sys.argv[30]]
hold_quit_after_rename, rename_no_replace = sys.argv[31] == "yes", sys.argv[32] == "yes"
drop_at, end_at_drop, listen_port = [sys.argv[33]], sys.argv[34] == "yes", int(sys.argv[35])
first_rename_answer, first_rename_done = [sys.argv[36], int(sys.argv[41])], sys.argv[37] == "yes"
rename_unsupported, rnfr_always, confirm_after = sys.argv[38] == "yes", sys.argv[39] == "yes", int(sys.argv[40])
busy_after_closing, kept_pattern = int(sys.argv[42]), sys.argv[43]
hide_dot_names, rnfr_busy_after_closing = sys.argv[44] == "yes", int(sys.argv[45])
list_only, upper_case_listings, cut_first_only = sys.argv[46], sys.argv[47] == "yes", [sys.argv[48] == "yes", True]
quiet_import, lines_reply, dele_busy_after_closing = int(sys.argv[49]), sys.argv[50], int(sys.argv[51])
closed_at = {}
receiving = set()
rename_to_hold = [hold_rename == "yes"]
fetch_to_hold = [hold_fetch != ""]

def note_closing(event, path):
    try:
        with open(path, "rb") as closed:
            data = closed.read()
    except OSError:
        return
    name = os.fsencode(os.path.relpath(path, root))
    with open(closings_file, "a") as closings:
        closings.write("%s %s %d %s\n" % (event, name.hex(), len(data), hashlib.sha256(data).hexdigest()))
    if hot_pattern and not quiet_import and fnmatch.fnmatchcase(os.path.basename(path), hot_pattern):
        os.remove(path)
        logging.info("head office took %s", path)

# Head office's import that takes a file of the pattern once it has lain
# closed and unchanged for a while: what it took is a closing "taken".
def import_quiet_files():
    now = time.time()
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if not fnmatch.fnmatchcase(name, hot_pattern) or os.path.realpath(path) in receiving:
                continue
            try:
                quiet = now - os.stat(path).st_mtime >= quiet_import / 1000.0
            except OSError:
                continue
            if quiet:
                note_closing("taken", path)
                os.remove(path)
                logging.info("head office's import took %s", path)

def wait_for_release():
    deadline = time.time() + 120
    while not os.path.exists(release_file) and time.time() < deadline:
        time.sleep(0.05)
final_answers = {"STOR": "226", "RETR": "226", "RNTO": "250", "QUIT": "221"}

def lines_of(name):
    try:
        with open(name, "rb") as lines:
            return lines.read().count(b"\n")
    except FileNotFoundError:
        return 0
announced = dict((name, int(size)) for name, size in (item.rsplit(":", 1) for item in announce.split(",") if item))

def extra_names(folder):
    try:
        with open(extra, "rb") as listed:
            lines = listed.read().splitlines()
    except FileNotFoundError:
        return []
    names = []
    for line in lines:
        where, name = line.split(b" ")
        if bytes.fromhex(where.decode()) == folder:
            names.append(os.fsdecode(bytes.fromhex(name.decode())))
    return names

device_names = re.compile(r"^(CON|PRN|AUX|NUL|COM[0-9\u00b9\u00b2\u00b3]|LPT[0-9\u00b9\u00b2\u00b3]) *(\..*)?$",
                          re.IGNORECASE | re.DOTALL)

def windows_parts(ftppath):
    parts = []
    for part in ftppath.replace("\\", "/").split("/"):
        if part not in ("", ".", ".."):
            part = part.rstrip(" .") or "."
        parts.append(part)
    return "/".join(parts)

def same_without_case(folder, part):
    if os.path.lexists(os.path.join(folder, part)):
        return part
    try:
        for entry in sorted(os.listdir(folder)):
            if entry.lower() == part.lower():
                return entry
    except OSError:
        pass
    return part

class SortedFS(AbstractedFS):
    def listdir(self, path):
        folder = os.fsencode(os.path.relpath(path, self.root))
        names = super().listdir(path)
        if hide_dot_names:
            names = [name for name in names if not name.startswith(".")]
        if list_only:
            names = [name for name in names if fnmatch.fnmatchcase(name, list_only)]
        if upper_case_listings:
            names = [name.upper() for name in names]
        return sorted(names + extra_names(b"" if folder == b"." else folder))

    # An upper-cased listing's names are the entries' of another case.
    def listed_entry(self, path):
        if not upper_case_listings:
            return path
        folder = os.path.dirname(path)
        return os.path.join(folder, same_without_case(folder, os.path.basename(path)))

    def lstat(self, path):
        return super().lstat(self.listed_entry(path))

    def stat(self, path):
        return super().stat(self.listed_entry(path))

    def ftp2fs(self, ftppath):
        if not windows_names:
            return super().ftp2fs(ftppath)
        path = super().ftp2fs(windows_parts(ftppath))
        relative = os.path.relpath(path, self.root)
        if relative == ".":
            return path
        found = self.root
        for part in relative.split(os.sep):
            found = os.path.join(found, same_without_case(found, part))
        if device_names.match(os.path.basename(found)):
            return device_file
        return found

    def validpath(self, path):
        return path == device_file or super().validpath(path)

class Handler(FTPHandler):
    proto_cmds = dict(FTPHandler.proto_cmds)
    unicode_errors = "surrogateescape"   # names stay the client's bytes
    auth_failed_timeout = 0.1

    def ftp_SIZE(self, path):
        name = os.path.basename(path)
        size = next((size for pattern, size in announced.items() if fnmatch.fnmatchcase(name, pattern)), None)
        if size is not None and size < 0:
            self.respond("550 Could not get file size.")
        elif size is not None:
            self.respond("213 %d" % size)
        else:
            FTPHandler.ftp_SIZE(self, path)

    def ftp_NLST(self, path):
        if listing_reply:
            self.respond(listing_reply)
        else:
            FTPHandler.ftp_NLST(self, path)

    def ftp_LIST(self, path):
        if listing_reply or lines_reply:
            self.respond(listing_reply or lines_reply)
        else:
            FTPHandler.ftp_LIST(self, path)

    def ftp_MLSD(self, path):
        if lines_reply:
            self.respond(lines_reply)
        else:
            FTPHandler.ftp_MLSD(self, path)

    def ftp_DELE(self, path):
        held_since = closed_at.get(os.path.realpath(path))
        if dele_busy_after_closing > 0 and held_since is not None and \
                time.time() - held_since < dele_busy_after_closing / 1000.0:
            logging.info("the new file is held a moment: DELE refused")
            self.respond("550 The process cannot access the file because it is being used by another process.")
            return
        return FTPHandler.ftp_DELE(self, path)

    def connect_later(self, port):
        with open(active_file + ".new", "w") as noted:
            noted.write(str(port))
        os.replace(active_file + ".new", active_file)
        if other_first == "yes":
            with open(ports_file, "a") as ports:
                ports.write("%d\n" % port)
            asked, deadline = lines_of(ports_file), time.time() + 10
            while lines_of(first_file) < asked and time.time() < deadline:
                time.sleep(0.002)
        time.sleep(int(active_delay) / 1000.0)

    def connects_later(self):
        return int(active_delay) > 0 or other_first == "yes"

    def ftp_PORT(self, line):
        if self.connects_later():
            parts = line.split(",")
            self.connect_later(int(parts[4]) * 256 + int(parts[5]))
        FTPHandler.ftp_PORT(self, line)

    renamed_a_file = False

    def ftp_RNTO(self, path):
        if drop_at[0] == "RNTO-undone":
            self._rnfr = None
            self.drop("at RNTO, nothing renamed")
            return
        held_since = closed_at.get(os.path.realpath(self._rnfr or ""))
        if busy_after_closing > 0 and held_since is not None and time.time() - held_since < busy_after_closing / 1000.0:
            self._rnfr = None
            logging.info("the new file is held a moment: the rename refused")
            self.respond("550 The process cannot access the file because it is being used by another process.")
            return
        if first_rename_answer[0] and first_rename_answer[1] > 0:
            answer = first_rename_answer[0]
            first_rename_answer[1] -= 1
            if first_rename_done:
                renamed, _ = self.rename_unanswered(path)
            else:
                self._rnfr = None
            logging.info("answered the first rename with %s", answer)
            self.respond(answer)
            return
        if rename_no_replace and self._rnfr and os.path.lexists(path):
            self._rnfr = None
            self.respond("550 Cannot create a file when that file already exists.")
            return
        if drop_at[0] == "RNTO":
            renamed, _ = self.rename_unanswered(path)
            self.drop("before the answer to RNTO")
            return renamed
        if not rename_to_hold[0]:
            renamed = FTPHandler.ftp_RNTO(self, path)
            if renamed:
                self.renamed_a_file = True
                note_closing("renamed", path)
            return renamed
        rename_to_hold[0] = False
        renamed, answers = self.rename_unanswered(path)
        open(renamed_file, "w").close()
        wait_for_release()
        for line in answers:
            self.respond(line)
        return renamed

    def rename_unanswered(self, path):
        answers = []
        self.respond = lambda line, logfun=None: answers.append(line)
        try:
            renamed = FTPHandler.ftp_RNTO(self, path)
        finally:
            del self.respond
        if renamed:
            note_closing("renamed", path)
        return renamed, answers

    def ftp_RNFR(self, path):
        if drop_at[0] == "RNFR":
            self.drop("at RNFR")
            return
        held_since = closed_at.get(os.path.realpath(path))
        if rnfr_busy_after_closing > 0 and held_since is not None and \
                time.time() - held_since < rnfr_busy_after_closing / 1000.0:
            logging.info("the new file is held a moment: RNFR refused")
            self.respond("550 The process cannot access the file because it is being used by another process.")
            return
        if rnfr_always:
            self._rnfr = path
            self.respond("350 Ready for destination name.")
            return
        taken = FTPHandler.ftp_RNFR(self, path)
        if drop_at[0] == "350" and self._rnfr:
            drop_at[0] = ""
            logging.info("dropped the connection after the 350 to RNFR")
            self.silent = True
            self.close_when_done()
        return taken

    def drop(self, where):
        drop_at[0] = ""
        logging.info("dropped the connection %s", where)
        self.close()
        if end_at_drop:
            logging.info("the server goes down")
            os._exit(0)

    def ftp_RETR(self, file):
        if fetch_to_hold[0] and os.path.basename(file) == hold_fetch:
            fetch_to_hold[0] = False
            logging.info("holding the fetch of %s", hold_fetch)
            wait_for_release()
        return FTPHandler.ftp_RETR(self, file)

    def ftp_STOR(self, file, mode="w"):
        if first_stor_answer[0]:
            self.respond(first_stor_answer[0])
            first_stor_answer[0] = ""
            return
        if refuse_dot_names and os.path.basename(file).startswith("."):
            self.respond("553 Names beginning with a dot are not allowed.")
            return
        receiving.add(os.path.realpath(file))
        return FTPHandler.ftp_STOR(self, file, mode)

    def on_file_received(self, file):
        receiving.discard(os.path.realpath(file))
        closed_at[os.path.realpath(file)] = time.time()
        cut = kept_bytes >= 0 and (not kept_pattern or fnmatch.fnmatchcase(os.path.basename(file), kept_pattern))
        cut = cut and cut_first_only[1]
        if cut_first_only[0]:
            cut_first_only[1] = False
        if keep_nothing:
            os.remove(file)
            logging.info("kept nothing of %s", file)
        elif cut and os.path.getsize(file) > kept_bytes:
            os.truncate(file, kept_bytes)
            logging.info("kept %d bytes of %s", kept_bytes, file)
        note_closing("stored", file)

    def on_incomplete_file_received(self, file):
        receiving.discard(os.path.realpath(file))
        note_closing("cut", file)

    def ftp_EPRT(self, line):
        if self.connects_later():
            self.connect_later(int(line[1:-1].split(line[0])[2]))
        FTPHandler.ftp_EPRT(self, line)

    silent = False
    command = None
    argument = None

    def pre_process_command(self, line, cmd, arg):
        if self.silent:
            logging.info("silent, not even to %s", cmd)
            return
        self.command = cmd
        self.argument = arg
        FTPHandler.pre_process_command(self, line, cmd, arg)

    def withholds(self, resp):
        command, _, name = withhold.partition(" ")
        return (self.command == command and resp.startswith(final_answers.get(command, "-")) and
                (not name or os.path.basename(self.argument or "") == name))

    def respond(self, resp, logfun=logging.debug):
        if self.silent:
            return
        if confirm_after > 0 and self.command == "STOR" and resp.startswith("226"):
            logging.info("confirms the upload in %d ms", confirm_after)
            self.ioloop.call_later(confirm_after / 1000.0, self.confirm_later, resp, logfun)
            return
        if self.withholds(resp):
            self.silent = True
            logging.info("withheld %s", resp)
            return
        FTPHandler.respond(self, resp, logfun)

    def confirm_later(self, resp, logfun):
        if self.connected:
            FTPHandler.respond(self, resp, logfun)

    def ftp_QUIT(self, line):
        if withhold == "QUIT":
            self.silent = True
            logging.info("withheld the answer to QUIT")
            return
        if hold_quit_after_rename and self.renamed_a_file:
            self.silent = True
            logging.info("withheld the answer to QUIT after a rename")
            return
        FTPHandler.ftp_QUIT(self, line)
class ElsewhereDTP(ActiveDTP):
    def connect_af_unspecified(self, addr, source_address=None):
        return ActiveDTP.connect_af_unspecified(self, addr, (connect_from, 0))
if connect_from:
    Handler.active_dtp = ElsewhereDTP
if refuse_size == "yes":
    del Handler.proto_cmds["SIZE"]
if rename_unsupported:
    for command in ("RNFR", "RNTO"):
        del Handler.proto_cmds[command]
if modes == "active":
    for command in ("PASV", "EPSV"):
        del Handler.proto_cmds[command]
elif modes == "passive":
    for command in ("PORT", "EPRT"):
        del Handler.proto_cmds[command]

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm=permissions)
if int(upload_rate) > 0:
    ThrottledDTPHandler.read_limit = int(upload_rate)
    Handler.dtp_handler = ThrottledDTPHandler
if int(download_rate) > 0:
    ThrottledDTPHandler.write_limit = int(download_rate)
    Handler.dtp_handler = ThrottledDTPHandler
Handler.authorizer = authorizer
Handler.abstracted_fs = SortedFS
logging.basicConfig(level=logging.DEBUG)
server = FTPServer(("127.0.0.1", listen_port), Handler)
if quiet_import > 0:
    server.ioloop.call_every(0.2, import_quiet_files)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

QString announcedText(const QMap<QString, qint64>& sizes)
{
    QStringList items;
    for (auto size = sizes.begin(); size != sizes.end(); ++size)
        items.append(size.key() + u':' + QString::number(size.value()));
    return items.join(u',');
}

int removeEntry(const char* path, const struct stat*, int, FTW* where)
{
    return where->level == 0 ? 0 : ::remove(path);
}

// The served folder may hold names that are no valid UTF-8 (code-page-950
// names), which Qt cannot name to delete: its contents go by their bytes.
void removeContents(const QString& folder)
{
    ::nftw(QFile::encodeName(folder).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

FtpServer::FtpServer(DataModes modes) : FtpServer(modes, Behaviour())
{
}

FtpServer::FtpServer(DataModes modes, Behaviour behaviour) : modes_(modes), behaviour_(std::move(behaviour))
{
    if (root_.isValid() && work_.isValid())
        launch(behaviour_, 0);
}

void FtpServer::launch(const Behaviour& behaviour, int port)
{
    const DataModes modes = modes_;
    const QString modeText = modes == PassiveOnly ? QStringLiteral("passive")
                             : modes == ActiveOnly ? QStringLiteral("active")
                                                   : QStringLiteral("both");
    process_.setStandardErrorFile(work_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(kServerScript), root_.path(), user(), password(), modeText,
                    behaviour.refuseRename ? QStringLiteral("elradwMT") : QStringLiteral("elradfmwMT"),
                    QString::number(behaviour.uploadBytesPerSecond), QString::number(behaviour.downloadBytesPerSecond),
                    behaviour.refuseSize ? QStringLiteral("yes") : QStringLiteral("no"),
                    work_.filePath(QStringLiteral("extra")), announcedText(behaviour.announcedSizes),
                    QString::fromLatin1(behaviour.listingReply), QString::number(behaviour.activeConnectDelayMs),
                    work_.filePath(QStringLiteral("active")),
                    behaviour.holdFirstRenameAnswer ? QStringLiteral("yes") : QStringLiteral("no"),
                    work_.filePath(QStringLiteral("renamed")), work_.filePath(QStringLiteral("release")),
                    behaviour.otherAccountFirst ? QStringLiteral("yes") : QStringLiteral("no"),
                    work_.filePath(QStringLiteral("ports")), work_.filePath(QStringLiteral("first")),
                    QString::fromLatin1(behaviour.withholdAnswerTo), QString::fromLatin1(behaviour.activeConnectFrom),
                    QString::number(behaviour.keptUploadBytes), QString::fromLatin1(behaviour.holdFetchOf),
                    behaviour.windowsNames ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::fromLatin1(behaviour.hotFolder), work_.filePath(QStringLiteral("device")),
                    behaviour.keepNothing ? QStringLiteral("yes") : QStringLiteral("no"),
                    behaviour.refuseDotNames ? QStringLiteral("yes") : QStringLiteral("no"),
                    work_.filePath(QStringLiteral("closings")), QString::fromLatin1(behaviour.firstStorAnswer),
                    behaviour.holdQuitAfterRename ? QStringLiteral("yes") : QStringLiteral("no"),
                    behaviour.renameDoesNotReplace ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::fromLatin1(behaviour.dropConnectionAt),
                    behaviour.endAtDrop ? QStringLiteral("yes") : QStringLiteral("no"), QString::number(port),
                    QString::fromLatin1(behaviour.firstRenameAnswer),
                    behaviour.firstRenameDone ? QStringLiteral("yes") : QStringLiteral("no"),
                    behaviour.renameUnsupported ? QStringLiteral("yes") : QStringLiteral("no"),
                    behaviour.rnfrAlwaysTaken ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::number(behaviour.confirmAfterMs), QString::number(behaviour.renameAnswerTimes),
                    QString::number(behaviour.busyAfterClosingMs), QString::fromLatin1(behaviour.keptUploadOf),
                    behaviour.hideDotNames ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::number(behaviour.rnfrBusyAfterClosingMs), QString::fromLatin1(behaviour.listOnly),
                    behaviour.upperCaseListings ? QStringLiteral("yes") : QStringLiteral("no"),
                    behaviour.cutFirstUploadOnly ? QStringLiteral("yes") : QStringLiteral("no"),
                    QString::number(behaviour.importAfterQuietMs), QString::fromLatin1(behaviour.listLinesReply),
                    QString::number(behaviour.deleBusyAfterClosingMs)});
    // Python takes seconds to load the server on a busy machine; its port
    // line is awaited as long as a test may run, never guessed.
    constexpr int kStartBoundMs = 120000;
    port_ = 0;
    if (!process_.waitForStarted(kStartBoundMs))
        return;
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartBoundMs)) {
    }
    port_ = process_.readLine().trimmed().toInt();
}

bool FtpServer::waitForEnd(int timeoutMs)
{
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

bool FtpServer::startAgain()
{
    const int port = port_;
    if (port == 0 || !waitForEnd(0))
        return false;
    Behaviour again = behaviour_;
    again.holdFirstRenameAnswer = false;
    again.withholdAnswerTo = {};
    again.holdFetchOf = {};
    again.firstStorAnswer = {};
    again.holdQuitAfterRename = false;
    again.dropConnectionAt = {};
    again.endAtDrop = false;
    again.firstRenameAnswer = {};
    launch(again, port);
    return port_ == port;
}

FtpServer::~FtpServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    removeContents(root_.path());
}

bool FtpServer::writeRawName(const QByteArray& name, const QByteArray& contents) const
{
    const QByteArray file = QFile::encodeName(root_.path()) + '/' + name;
    FILE* out = std::fopen(file.constData(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(contents.constData(), 1, size_t(contents.size()), out) == size_t(contents.size());
    return std::fclose(out) == 0 && written;
}

bool FtpServer::rawNameExists(const QByteArray& name) const
{
    const QByteArray file = QFile::encodeName(root_.path()) + '/' + name;
    return ::access(file.constData(), F_OK) == 0;
}

bool FtpServer::listAlso(const QString& folder, const QByteArray& name) const
{
    QFile extra(work_.filePath(QStringLiteral("extra")));
    if (!extra.open(QIODevice::Append))
        return false;
    const QByteArray line = QFile::encodeName(folder).toHex() + ' ' + name.toHex() + '\n';
    return extra.write(line) == line.size();
}

QByteArray FtpServer::log() const
{
    QFile file(work_.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FtpServer::renameHeld() const
{
    return QFile::exists(work_.filePath(QStringLiteral("renamed")));
}

void FtpServer::releaseHeld() const
{
    QFile release(work_.filePath(QStringLiteral("release")));
    release.open(QIODevice::WriteOnly);
}

int FtpServer::lastActivePort() const
{
    QFile file(work_.filePath(QStringLiteral("active")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

QList<int> FtpServer::activePorts() const
{
    QFile file(work_.filePath(QStringLiteral("ports")));
    QList<int> ports;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                ports.append(line.toInt());
    return ports;
}

void FtpServer::letServerConnect() const
{
    QFile file(work_.filePath(QStringLiteral("first")));
    if (file.open(QIODevice::Append))
        file.write("\n");
}

bool FtpServer::hasWithheldAnAnswer() const
{
    return log().contains("withheld");
}

QList<FtpServer::Closing> FtpServer::closings() const
{
    QFile file(work_.filePath(QStringLiteral("closings")));
    QList<Closing> closings;
    if (!file.open(QIODevice::ReadOnly))
        return closings;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4)
            closings.append({fields[0], QByteArray::fromHex(fields[1]), fields[2].toLongLong(), fields[3]});
    }
    return closings;
}

namespace {

// The closings under a name, of the import's takings or of the others.
QStringList closingsUnder(const QList<FtpServer::Closing>& closings, const QString& relative, bool taken)
{
    QStringList found;
    for (const FtpServer::Closing& closing : closings)
        if (closing.name == QFile::encodeName(relative) && (closing.event == "taken") == taken)
            found.append(FtpServer::wholeOf(closing.size, closing.sha256));
    return found;
}

}  // namespace

QStringList FtpServer::arrivalsUnder(const QString& relative) const
{
    return closingsUnder(closings(), relative, false);
}

QStringList FtpServer::takenFrom(const QString& relative) const
{
    return closingsUnder(closings(), relative, true);
}

QString FtpServer::wholeOf(const QByteArray& bytes)
{
    return wholeOf(bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString FtpServer::wholeOf(qint64 size, const QByteArray& sha256)
{
    return QString::number(size) + u':' + QString::fromLatin1(sha256);
}

bool FtpServer::quitHeldAfterARename() const
{
    return log().contains("withheld the answer to QUIT after a rename");
}

namespace {

// An upload's temporary name of a name: "." or "~", the name, a tag of ten
// lower-case letters and digits, ".part".
QRegularExpression temporaryNameOf(const QString& name)
{
    return QRegularExpression(QStringLiteral("[.~]") + QRegularExpression::escape(name) +
                              QStringLiteral("\\.[a-z0-9]{10}\\.part"));
}

}  // namespace

int FtpServer::temporaryStores(const QByteArray& name) const
{
    const QRegularExpression stored(QStringLiteral("STOR ") + temporaryNameOf(QString::fromLatin1(name)).pattern() +
                                    QStringLiteral("$"));
    int stores = 0;
    for (const QByteArray& line : log().split('\n'))
        stores += int(stored.match(QString::fromLatin1(line.trimmed())).hasMatch());
    return stores;
}

QStringList FtpServer::temporariesOf(const QString& folder, const QString& name) const
{
    QStringList found;
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    for (const QString& entry : QDir(path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (isTemporaryOf(prefix + entry, name))
            found.append(prefix + entry);
    return found;
}

bool FtpServer::isTemporaryOf(const QString& path, const QString& name)
{
    const QString entry = path.mid(path.lastIndexOf(u'/') + 1);
    return QRegularExpression(QRegularExpression::anchoredPattern(temporaryNameOf(name).pattern())).match(entry).hasMatch();
}

QByteArray FtpServer::deviceBytes() const
{
    QFile file(work_.filePath(QStringLiteral("device")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<UploadLosingServer> uploadLosingServers()
{
    const QString notWhole = QStringLiteral("伺服器上的檔案大小與上傳的不符");
    return {{"keeps 10 bytes", {.keptUploadBytes = 10}, notWhole},
            {"keeps nothing after its 226", {.keepNothing = true}, QStringLiteral("伺服器上沒有上傳的檔案")},
            {"tells no size of the copy and refuses its listing",
             {.announcedSizes = {{QStringLiteral("[.~]*.part"), -1}}, .listingReply = "550 Permission denied."},
             QStringLiteral("伺服器不告知上傳檔案的大小(無法確認收到完整的檔案)")},
            {"has no rename command, keeps 10 bytes under the file's own name",
             {.keptUploadBytes = 10, .renameUnsupported = true, .keptUploadOf = "[!.~]*"},
             notWhole}};
}

namespace {

// A connection from 127.0.0.2 (not the server's address) to the port on
// 127.0.0.1; -1 when none can be had.
int connectFromElsewhere(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(quint16(port));
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace

DataPortRacer::DataPortRacer(const FtpServer& server) : thread_([this, &server] { run(server); })
{
}

DataPortRacer::~DataPortRacer()
{
    stop();
}

void DataPortRacer::stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

int DataPortRacer::connections()
{
    stop();
    return connections_;
}

int DataPortRacer::closedByTheClient()
{
    stop();
    return closedByTheClient_;
}

QByteArray DataPortRacer::received()
{
    stop();
    return received_;
}

void DataPortRacer::run(const FtpServer& server)
{
    std::vector<pollfd> held;
    qsizetype raced = 0;
    while (!stopping_) {
        const QList<int> ports = server.activePorts();
        for (; raced < ports.size(); ++raced) {
            const int fd = connectFromElsewhere(ports.at(raced));
            if (fd >= 0) {
                ++connections_;
                held.push_back({fd, POLLIN, 0});
            }
            server.letServerConnect();
        }
        if (::poll(held.data(), nfds_t(held.size()), 5) <= 0)
            continue;
        for (auto at = held.begin(); at != held.end();) {
            if (!at->revents) {
                ++at;
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(at->fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                received_.append(buffer, got);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                ++closedByTheClient_;
                ::close(at->fd);
                at = held.erase(at);
                continue;
            }
            ++at;
        }
    }
    for (const pollfd& open : held)
        ::close(open.fd);
}

namespace {

// A socket listening on a port of 127.0.0.1 the kernel picks, with a queue
// of 8; the port stays 0 when none could be had.
int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, 8) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

SilentServer::SilentServer()
{
    socket_ = listenOnLoopback(port_);
}

SilentServer::~SilentServer()
{
    if (socket_ >= 0)
        ::close(socket_);
}

int SilentServer::connectionsMade() const
{
    // For a listening socket the kernel reports its queue's length as the
    // unacknowledged count.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (socket_ < 0 || ::getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return int(info.tcpi_unacked);
}

OneLineServer::OneLineServer(const QByteArray& line, AfterTheLine after)
{
    socket_ = listenOnLoopback(port_);
    if (port_ != 0)
        thread_ = std::thread([this, line, after] { run(line, after); });
}

OneLineServer::~OneLineServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

void OneLineServer::run(const QByteArray& line, AfterTheLine after)
{
    std::vector<int> waiting;
    while (!stopping_) {
        pollfd listening{socket_, POLLIN, 0};
        if (::poll(&listening, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (!line.isEmpty())
            (void)::send(connection, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
        if (after == AfterTheLine::Waits)
            waiting.push_back(connection);
        else
            ::close(connection);
    }
    for (const int connection : waiting)
        ::close(connection);
}

}  // namespace testsupport

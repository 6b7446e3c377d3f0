// basBase: the common library's runtime module, shared by the three programs.
// Its routines are the system's error handlers and logs, settings in ini files
// and the per-user settings store, start-up globals, text, date, byte and file
// helpers. Definitions are split by topic over basBase_*.cpp.
#pragma once

#include <DiskRoom.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;
class QWidget;

namespace basBase {

// ---------------------------------------------------------------------------
// Library globals: one value each per program run, set at start-up.
// ---------------------------------------------------------------------------
extern QString gIniFile;        // the program's ini file
extern QString gLogFile;        // activity log <program>.LOG
extern QString gErrFile;        // error log <program>.ERR
extern QString gCustName;
extern QString gCorpName;
extern QString gCalendar;       // date pattern, "YYYY/MM/DD" by default
extern QString gDateSep;        // "/" by default
extern QString gLogoFile;
extern QString gPrintCheckLogo;
extern QString gWorkstation;    // the computer name
extern QString gAmtFmt;         // amount pattern, "#,##0" by default
extern QString gCaptionFile;
extern QString gDateQuote;      // date literal delimiter of the store database's dialect
extern QString gMsg;            // the last message a routine showed or logged

// Login context: set at start-up, replaced by the rights set-up, handed to a
// started program through the settings store (SetNRRun).
extern QString gUserID;
extern QString gGrpID;
extern QString gMenuCnStr;      // connection text of the menu and rights database

// What differs between the builds of the library in the three programs.
struct ProgramBuild {
    int iniBufferChars = 256;       // ReadINI cuts values to one less byte
    int logLimitKB = 1000;          // start-up roll-over of the logs
    bool keepLogBackup = true;      // the rolled .LOG is copied to .LOG.Bak first
    bool readsPrintCheckLogo = true;
    // The activity log rolls over at logLimitKB also while the program runs
    // (a service that runs for months and logs what a server lists).
    bool logLimitWhileRunning = false;
    // No log entry is written into the last bytes of its disk (0: no margin).
    qint64 logKeepFreeBytes = 0;

    static ProgramBuild tolvix() { return {128, 100, false, false, true, platform::DiskRoom::kMarginBytes}; }
};
extern ProgramBuild gBuild;

// ---------------------------------------------------------------------------
// Error handlers, error log and activity log.
// A trap calls one handler with its routine's name ("fmKC03_Timer2_Timer")
// from inside its catch block; the handler reads the error being handled.
// The handlers never throw.
// ---------------------------------------------------------------------------
void ShowError(const QString& procName);     // beep, log entry, warning box
void LogError(const QString& procName);      // log entry only
int ShowErrorAsk(const QString& procName);   // beep, log entry, Yes/No box; the answer (6 Yes, 7 No)

// The text of an error entry without its date line, as the box shows it.
QString ErrorEntryText(const QString& procName, long number, const QString& description);

void WriteLog(const QString& text);                      // to gLogFile
void WriteLog(const QString& text, const QString& path); // to that file, even when path is ""
void WriteTEXT(const QString& text, const QString& path);
void TrimErrFile(const QVariant& limitKB = 100);
void TrimLogFile(const QVariant& limitKB = 100);
// The roll-over step itself: when file is longer than limitBytes, rename it
// to backup (replacing the old backup), or delete it when backup is "".
// When that fails the file stays as it is, the error log tells why, and the
// answer is False.
bool RollOverFile(const QString& file, qint64 limitBytes, const QString& backup);
void ClearFile(const QString& path);
void TxtSaveFile(const QString& path, QWidget* textBox);
void TxtLoadFile(const QString& path, QWidget* textBox);
// The next line (CR LF ends it). False at the end of the file or for an
// empty line; False with the error box ("ReadLine") when the file is not open
// for reading.
bool ReadLine(QIODevice& file, QByteArray& line);
void WriteStrCode(const QString& text, const QString& path);

// ---------------------------------------------------------------------------
// Settings in ini files and the per-user settings store; start-up globals.
// ---------------------------------------------------------------------------
QString ReadINI(const QString& iniFile, const QString& section, const QString& key);
void WriteINI(const QString& iniFile, const QString& section, const QString& key, const QString& value);

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };
bool SetRegValue(RegistryRoot root, const QString& subKey, const QString& valueName, const QVariant& value);
bool DelRegValue(RegistryRoot root, const QString& subKey, const QString& valueName);

void InitGlobal(const QString& iniFileName = QStringLiteral("NRPARAM.INI"), const QString& folder = QString());
bool SetNRRun(const QString& commandLine);
void SaveFormPos(const QString& appName, QWidget* form);
void LoadFormPos(const QString& appName, QWidget* form);
void LoadCaption(QWidget* form);
QString GetWinUserName();
// The date of the program's own file as the windows' headers show it; ""
// when the file is not found.
QString ProgramFileDate();
QString GetPCName();
bool ChkInIDE();

// ---------------------------------------------------------------------------
// SQL quoting and text helpers. None of them throws or logs.
// ---------------------------------------------------------------------------
QString QuotStr(const QVariant& value);
QVariant QuotStrV(const QVariant& value);
QVariant QuotStrR(const QVariant& value);
QVariant RemoveCRLF(const QVariant& value);
QVariant UnQuote(const QVariant& value);
QStringList SplitQuoted(const QString& text, const QString& delimiter, const QString& quote, bool collapse,
                        const QString& escape, bool dropEscape, bool stripQuotes);
QString URLDecode(const QString& text);

// ---------------------------------------------------------------------------
// Files, folders, processes and serial ports.
// ---------------------------------------------------------------------------
// Blocks the thread for the whole milliseconds of seconds x 1000 (fraction
// dropped); the event pump does not run meanwhile.
void Wait(float seconds);

// Paths: "\" and "/" both separate. The tests never fail loudly: a path that
// cannot be examined is no folder and no file.
bool IsFolder(const QString& path);
bool FileExist(const QString& path);
QString AddTailChar(const QString& text, const QString& tail);
// Creates every missing folder of the path from the root down. No trap of its
// own: a folder that cannot be created goes to the caller's trap.
void MakeFolder(const QString& folderPath);
// Fills the list box (a QListWidget) with the names of the plain files of the
// folder, in the order the file system lists them. No trap of its own.
void ListDirFiles(QWidget* listBox, const QString& folder);
QString GetFileExt(const QString& name);          // after the last "."
QString GetPath(const QString& path);             // before the last separator
QString GetFileName(const QString& path);         // after the last separator
QString GetFileNameNoExt(const QString& path);    // before the last "."

// Starting programs. The window style (0 hidden ... 6 minimised without
// focus) is taken for the original's callers; on this platform the started
// program places its own windows. A command that cannot be started gives
// kShellStartFailed + the runtime's error number (53 program not found).
constexpr long kShellStartFailed = -2147221504L;
long ShellWait(const QString& commandLine, int windowStyle = 0);
// 0 the process ended, 258 the time-out passed, -1 the wait failed;
// timeoutMs < 0 waits without limit. The event pump does not run.
long ShellWaitTime(const QString& commandLine, int windowStyle = 6, long timeoutMs = -1);
long ShellWaitFinished(const QString& commandLine, int windowStyle = 6);
long ShellGetHwnd(const QString& commandLine, int windowStyle = 6);
// Opens the file with its program (a program file is started); above 32 on
// success. The parameters go to a program only when a show command is given
// (an invalid QVariant is the missing argument).
long ShellOpen(const QString& file, const QVariant& showCommand = QVariant(), const QString& parameters = QString());
bool IsProcessRun(const QString& text);

// Serial and parallel ports (COMn, LPTn; see platform::PortNames). They never
// raise: a refusal shows a box or writes the activity log, and gives False.
bool ChkPortOpen(const QString& portName);
bool ResetComRTS(const QString& portName);
bool ResetComPort(const QString& portName, const QVariant& baudRate = QVariant());

// ---------------------------------------------------------------------------
// Program self-update.
// ---------------------------------------------------------------------------
// An installation root holds the folders EXE, DAT and LOG; a missing target
// root is the program folder. The running program's own file is never copied;
// every copy replaces its target whole or not at all.
bool UpdateDirFiles(const QString& sourceFolder, const QString& targetFolder);
void UpdateAP(const QString& sourceRoot, const QString& targetRoot = QString());
// False when a file could not be copied (its old copy stays; the log has an
// "Update Failed:" line and the error log why).
bool UpdateEXE(const QString& sourceFolder, const QString& targetRoot = QString());

// ---------------------------------------------------------------------------
// Form and control helpers.
// The input routines find a form's controls by the first three letters of
// their names, compared case-sensitively: "txt" text boxes, "cbo" combo boxes,
// "opt" option buttons, "chk" check boxes. Input fields open to typing are
// light yellow (&HC0FFFF), locked ones grey (&HE0E0E0).
// ---------------------------------------------------------------------------
// Placement at the bottom right or in the centre of the screen, 375 twips
// kept free for the task bar. Failures are ignored.
void FormBottomRight(QWidget* form);
void FormCenter(QWidget* form);
// Selects the whole text of a text box or combo box.
void SelectAllText(QWidget* control);
// Enter or Down send Tab to the focused control, Up sends Shift+Tab.
void KeyDownToTab(int& keyCode, int shift);
void KeyCodeToTab(int keyCode);
// Two short light-red flashes of the control's back colour (0.4 s in all,
// the event pump running between them), then the focus. Failures are ignored.
void FlashCtrl(QWidget* control);
void FormToClipboard(QWidget* form);
void SetChildForm(QWidget* form, QWidget* container);
void LoadChildForm(QWidget* form, QWidget* container);
// Moves the selected items of one list box, with their data, to the end of
// another, the last one first.
void MoveListItems(QWidget* sourceList, QWidget* targetList);
void ClearInputs(QWidget* form);
void LockByTabStop(QWidget* form);
void LockByType(QWidget* form);
void LockAllInputs(QWidget* form);
// Type-ahead completion from a combo box's list, called with the typed
// character's code from the box's key-press handler; compareMode 0 exact,
// 1 without regard to case. A completed character code comes back as 0.
void CBOMatch(QWidget* comboBox, int& keyAscii, int compareMode);

// ---------------------------------------------------------------------------
// Big5 byte-width layout helpers.
// ---------------------------------------------------------------------------
// Fixed columns counted in bytes of the code-page-950 text: a Latin
// character is one byte wide, a Chinese one two. The fill routines cut at
// exactly the width; a Chinese character cut in two comes back as one "?"
// (PadLeftB("中文", 3) is "中?"). A Null value fills the whole field; a
// negative width gives "". Encode the result with platform::Cp950 to get
// the bytes of the field.
QString PadLeftB(const QVariant& value, int width);   // right-aligned, blanks in front
QString PadRightB(const QVariant& value, int width);  // left-aligned, blanks behind
QString ZeroPadB(const QVariant& value, int width);   // right-aligned, "0" in front
// Fields of a byte text (CP950 bytes of a fixed-width record); start and
// count in bytes, start from 1 (below 1 gives ""). NUL becomes one blank,
// the full-width blank U+3000 two blanks.
QString MidAnsi(const QByteArray& bytes, int start, int count);
QString MidAnsiTrim(const QByteArray& bytes, int start, int count);  // NULs kept, blanks trimmed
QString AnsiToStr(const QByteArray& bytes);                          // whole text, trimmed
// Splits a line of exactly width bytes off the text, never splitting a
// Chinese character (one that does not fit goes whole to the rest, a blank
// takes its place). The bytes not placed go to rest; when all were placed
// rest keeps its value, so a caller splitting in a loop clears it first. A
// width below 1 shows the error box and gives "".
QString InvPrinter_getAnsiSubStr(const QVariant& value, qint16 width, QString& rest);

// ---------------------------------------------------------------------------
// Dates and the ROC calendar.
// ---------------------------------------------------------------------------
// A value is a date when vb::IsDate says so ("2024/03/05", "2024-03-05
// 14:05", a QDate/QDateTime). The ROC year is the Gregorian year minus 1911,
// written with at least two digits ("88", "113"). Optional dates are today
// (platform::Clock) when Empty. Each routine traps its errors with the error
// box under its own name and returns "".

// The stored form of a date: "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" for a
// date at midnight; "" for a non-date. It is the text QuotDate puts between
// apostrophes and the form the SQLite store keeps dates in: bind this text
// for a date parameter on SQLite.
QString StoredDateText(const QVariant& value);
// The SQL date literal of the dialect in gDateQuote: "'" gives
// "'2024-03-05 14:05:09'" ("'2024-03-05'" at midnight); "#" gives
// "#2024/03/05 14:05:09#"; "TO_DATE", or the provider "MSDAORA", gives
// "TO_DATE('2024/03/05 14:05:09','YYYY/MM/DD HH24:MI:SS')". A non-date gives
// NULL (unquoted).
QString QuotDate(const QVariant& value, const QVariant& provider = QVariant());
// The date part in the display form of pattern (gCalendar when Empty):
// "CCMMDD" 1130305, "YYYY/MM" 2024/03, "YYMMDD" 240305, "CC/MM/DD" 113/03/05,
// "YYYY/MM/DD" 2024/03/05, "YY/MM/DD" 24/03/05 (these three joined with
// gDateSep); any other pattern formats with gCalendar itself. "" for a non-date.
QString DBDateDisp(const QVariant& value, const QVariant& pattern = QVariant());
// An entry in the gCalendar form to the stored text "YYYY/MM/DD"; "" when it
// is no valid date. Under "CC/MM/DD" both "88/12/31" and "113/03/05" are
// taken; under "YYYY/MM/DD" and the dash forms the 10-character entry is kept
// as entered; other patterns put "20" in front ("24/03/05" -> "2024/03/05").
QString DBDateSave(const QVariant& entry);
QString ROCSDate(const QVariant& date = QVariant());   // "1130305"
QString ROCDate6(const QVariant& date = QVariant());   // "1130305"
QString ROCDate8(const QVariant& date = QVariant());   // "113/03/05"
QString ROCDate12(const QVariant& date = QVariant());  // "113年03月05日"; Null gives "  年  月  日"
// "113/03/05" or "88/12/31" to "YYYY/MM/DD"; "" for any other length or an
// invalid date. Reports nothing.
QString ROCToDate(const QVariant& rocText);
// The weekday as one Chinese numeral ("一" Monday .. "六", "日" Sunday); "" for
// a non-date.
QVariant CWeekDay(const QVariant& value);
// "240305" -> "24/03/05", "20240305" -> "2024/03/05" with gDateSep; a text
// that already holds gDateSep comes back unchanged; other lengths give "".
QString dateAddSep(const QVariant& text);

// ---------------------------------------------------------------------------
// Byte arrays, hex, UTF-8 and checksums.
// ---------------------------------------------------------------------------
// Hex is written upper-case and read in either case, each group up to its
// first character that is no hex digit. A text's UTF-16 bytes are its code
// units low byte first ("AB" is 41 00 42 00).
QString ByteToHex(const QVariant& value);     // low 8 bits: 10 -> "0A", 256 -> "00"; a non-number throws
QString BytesToHex(const QByteArray& bytes);
QString StrToHex(const QString& text);        // low byte of each character's CP950 code
QString HexOut(const QString& text);          // the UTF-16 bytes: "AB" -> "41004200"
quint8 HexByteAt(const QString& hex, int pair);  // pair from 1; 0 when out of range
QString HexToStr(const QString& hex);         // one character per pair of a one-byte code; lead bytes give "?"
QByteArray HexToBytes(const QString& hex);    // an odd length gets a "0" in front
QList<qint32> HexToLongs(const QString& hex); // eight digits each, two's complement; a short last group is dropped
QString LongsToHex(const QList<qint32>& longs);
QString RandomHexByte();
// Hex dumps: every line starts with "." and holds perLine bytes, each as two
// digits and a blank; lines are joined by CR LF. HexDumpA of no bytes shows
// the error box and gives "".
QString HexDump(const QString& text, qint16 perLine = 10);   // of the UTF-16 bytes
QString HexDumpA(const QByteArray& bytes, qint16 perLine = 10);
QByteArray EncodeToBytes(const QString& text);  // UTF-8, no terminating NUL
// The first count bytes decoded as UTF-8 (invalid sequences become U+FFFD);
// no bytes at all throws AppError 9 to the caller.
QString UTF8ToStr(const QByteArray& bytes, int count);
// Copies source[0 .. count-1] (all when Empty) into the same places of
// target, which never grows; a target too small shows the error box after
// the elements that fitted and gives false.
bool BArrayCopy(const QByteArray& source, QByteArray& target, const QVariant& count = QVariant());
// Writes source into target from offset (0 when Empty), growing target; no
// source gives false.
bool BArrayMove(const QByteArray& source, QByteArray& target, const QVariant& offset = QVariant());
// Appends the first count bytes of source (all when Empty or more); no
// source throws AppError 9 to the caller.
bool BArrayAppend(const QByteArray& source, QByteArray& target, const QVariant& count = QVariant());
// For a bit number 0..7: bit = whole part of value / 2^n, modulo 2, and true;
// other bit numbers give false and leave bit alone.
bool GetBit(const QVariant& value, const QVariant& bitNumber, int& bit);
// Sum over the characters of (CP950 code)^2 x position (from 1); the code of
// a double-byte character is its two bytes as a signed 16-bit value. Throws
// AppError 6 (Overflow) past 32,767 characters or the 32-bit range.
qint32 StrChkSum(const QString& text);
bool ChkSumOK(const QString& text, qint32 expected);
void HexLongsSelfTest();

// ---------------------------------------------------------------------------
// Number words, validators and stroke counts.
// ---------------------------------------------------------------------------
// 1234 -> "零零零零壹貳參肆"; "" for a non-number; a text form longer than
// eight characters shows the error box and gives "".
QString Num2Cstr8(const QVariant& value);
// True for a valid unified business number (統一編號) of eight digits.
bool CheckBNO(const QVariant& value);
// 0 when the number text fits the number pattern ("#,##0.00"), 1 when not;
// formatted receives the text in the pattern ("1234.5" -> "1,234.50").
qint16 IdCkNum(const QString& text, const QString& pattern, QString& formatted);
// "VISA", "Master", "AE", "Diners", "JCB", "銀聯卡" or "".
QString getCreditCardType(const QVariant& cardNumber);
// Strokes of the first character from its Big5 code; 0 when unknown.
qint16 Big5Strokes(const QString& text);

// ---------------------------------------------------------------------------
// Password scrambler.
// ---------------------------------------------------------------------------
// The key of the scrambled passwords: the settings-store value
// NR_VOX\Scrambler\Key, "NR_VOX" when absent or empty. Pass it to Encrypt to
// unscramble the stored database password (DBPWD).
QString ScramblerKey();
// XOR of each character with the key repeated; scrambling twice gives the
// text back. An empty key shows the error box and gives ""; "" gives "".
QString Encrypt(const QString& text, const QString& key);
// A user password as stored in NR_USER.UserPwd: HexOut of the password
// scrambled with ScramblerKey() ("abc" -> "2F0030003C00"); "" after an error.
QString EncodePwd(const QString& password);

}  // namespace basBase

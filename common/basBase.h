// basBase: the common library's runtime module, shared by the three programs.
// Its routines are the system's error handlers and logs, settings in ini files
// and the per-user settings store, start-up globals, text, date, byte and file
// helpers. Definitions are split by topic over basBase_*.cpp.
#pragma once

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

    static ProgramBuild tolvix() { return {128, 100, false, false}; }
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
// The roll-over step itself: when file is longer than limitBytes, copy it to
// backup (none when backup is "") and delete it. Failures are ignored.
void RollOverFile(const QString& file, qint64 limitBytes, const QString& backup);
void ClearFile(const QString& path);
void TxtSaveFile(const QString& path, QWidget* textBox);
void TxtLoadFile(const QString& path, QWidget* textBox);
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

// ---------------------------------------------------------------------------
// Program self-update.
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Dates and the ROC calendar.
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Byte arrays, hex, UTF-8 and checksums.
// ---------------------------------------------------------------------------
QString UTF8ToStr(const QByteArray& bytes, int count);

// ---------------------------------------------------------------------------
// Number words, validators and stroke counts.
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Password scrambler.
// ---------------------------------------------------------------------------

}  // namespace basBase

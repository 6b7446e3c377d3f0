// basComDlg: the library's open and save dialogs and its folder browser. The
// dialogs are modal windows shown through the modal seam, so a test or an
// unattended service answers them like any other window. A dialog that is
// cancelled returns "" (or False) and changes nothing.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace basComDlg {

// State of the module, one set per program; "" and 0 until a caller sets it.
// Only SelectDir sets any of it, so the programs' dialogs show every file
// under the dialogs' own captions.
extern QPointer<QWidget> gOwner;   // the window that owns the dialogs
extern QString gBrowseTitle;       // shown by the folder browser
extern long gBrowseFlags;          // 1 = file-system folders only (the only kind here)
extern QString gFilter;            // "description|pattern|description|pattern"
extern QString gOpenTitle;
extern QString gSaveTitle;

// The filter with every "|" replaced by a NUL character.
QString FilterToNul(const QString& filter);

// The chosen folder's full path; "" when cancelled.
QString BrowseFolder();
// Puts a folder chosen under the title "選擇轉入檔案目錄" into the text box;
// a cancel leaves the box as it was.
void SelectDir(QWidget* form, QWidget* textBox);

// The chosen file's full path; "" when cancelled. OpenFileDlgIn starts in the
// folder and, when fileTitle is given, sets it to the file's name alone.
QString OpenFileDlg();
QString OpenFileDlgIn(const QString& initialFolder, QString* fileTitle = nullptr);
// True with path (and fileTitle when given) set when a file was chosen;
// False with both left as they were when cancelled.
bool SelectFile(const QString& initialFolder, QString& path, QString* fileTitle = nullptr);
// The full path entered or chosen; "" when cancelled. No question is asked
// about an existing file.
QString SaveFileDlg();

// The name of the file or folder as the file manager shows it; "" when it
// does not exist.
QString GetDisplayName(const QString& path);

}  // namespace basComDlg

/*
 * The choosers describe a dialog in a DialogSetup and pass it to runDialog, which builds one
 * QFileDialog, shows it modally and turns the outcome into a cleaned path or an empty string. The
 * owner and filter are read from the module's shared state while the dialog is built, and the
 * titles just before, so a caller sets them first. SelectDir and SelectFile catch exceptions and
 * hand them to basBase::ShowError; the other choosers let them through.
 */
#include "basComDlg.h"

#include "basBase.h"

#include <Paths.h>
#include <Prompts.h>
#include <WidgetText.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace basComDlg {

QPointer<QWidget> gOwner;
QString gBrowseTitle;
long gBrowseFlags = 0;
QString gFilter;
QString gOpenTitle;
QString gSaveTitle;

namespace {

// "Text files|*.txt;*.csv|All|*.*" as the dialog's name filters
// "Text files (*.txt *.csv)", "All (*.*)"; none (every file) when empty.
QStringList nameFilters(const QString& filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // Parts are taken in pairs, so a last description without a pattern is dropped:
    // "Text|*.txt|All" gives only "Text (*.txt)". An empty filter splits into one empty part and
    // never enters the loop.
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        const QString patterns = parts[index + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        if (!patterns.isEmpty())
            filters.append(QStringLiteral("%1 (%2)").arg(parts[index], patterns));
    }
    return filters;
}

struct DialogSetup {
    QString objectName;
    QFileDialog::AcceptMode acceptMode;
    QFileDialog::FileMode fileMode;
    QString title;
    QString initialFolder;
};

// Shows one dialog modally and returns the chosen path, "" when cancelled.
QString runDialog(const DialogSetup& setup)
{
    QFileDialog dialog(gOwner.data());
    dialog.setObjectName(setup.objectName);
    // Set before the other properties, because Qt expects this option to be settled before the
    // dialog is configured.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(setup.acceptMode);
    dialog.setFileMode(setup.fileMode);
    if (setup.fileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!setup.title.isEmpty())
        dialog.setWindowTitle(setup.title);
    if (!setup.initialFolder.isEmpty())
        dialog.setDirectory(platform::Paths::normalized(setup.initialFolder));
    const QStringList filters = nameFilters(gFilter);
    if (setup.fileMode != QFileDialog::Directory && !filters.isEmpty())
        dialog.setNameFilters(filters);
    platform::ShowModal(&dialog);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}

// AnyFile also accepts a typed name that does not exist, so a returned path is no proof of a file.
QString openDialog(const QString& initialFolder)
{
    return runDialog({QStringLiteral("dlgOpenFile"), QFileDialog::AcceptOpen, QFileDialog::AnyFile, gOpenTitle, initialFolder});
}

}  // namespace

QString FilterToNul(const QString& filter)
{
    QString withNuls = filter;
    withNuls.replace(u'|', QChar(u'\0'));
    return withNuls;
}

QString BrowseFolder()
{
    return runDialog({QStringLiteral("dlgBrowseFolder"), QFileDialog::AcceptOpen, QFileDialog::Directory, gBrowseTitle, QString()});
}

void SelectDir(QWidget* form, QWidget* textBox)
{
    try {
        // Owner and title must be in place before BrowseFolder reads them. Both stay set
        // afterwards: later dialogs keep this owner until the form is destroyed, when the QPointer
        // turns null.
        gOwner = form;
        gBrowseTitle = QStringLiteral("選擇轉入檔案目錄");
        gBrowseFlags = 1;
        const QString folder = BrowseFolder();
        if (!folder.isEmpty())
            platform::WidgetText::setText(textBox, folder);
    } catch (...) {
        basBase::ShowError(QStringLiteral("SelectDir"));
    }
}

QString OpenFileDlg()
{
    return openDialog(QString());
}

QString OpenFileDlgIn(const QString& initialFolder, QString* fileTitle)
{
    const QString chosen = openDialog(initialFolder);
    if (!chosen.isEmpty() && fileTitle)
        *fileTitle = QFileInfo(chosen).fileName();
    return chosen;
}

bool SelectFile(const QString& initialFolder, QString& path, QString* fileTitle)
{
    try {
        const QString chosen = openDialog(initialFolder);
        if (chosen.isEmpty())
            return false;
        // Assigned only after the cancel test, so a cancel cannot clear the caller's path.
        path = chosen;
        if (fileTitle)
            *fileTitle = QFileInfo(chosen).fileName();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SelectFile"));
        return false;
    }
}

QString SaveFileDlg()
{
    return runDialog({QStringLiteral("dlgSaveFile"), QFileDialog::AcceptSave, QFileDialog::AnyFile, gSaveTitle, QString()});
}

QString GetDisplayName(const QString& path)
{
    // Cleaning drops a trailing slash, which would leave fileName() empty: "/srv/data/" becomes
    // "/srv/data" and gives "data".
    const QString cleaned = QDir::cleanPath(platform::Paths::normalized(path));
    const QFileInfo info(cleaned);
    if (cleaned.isEmpty() || !info.exists())
        return {};
    // A root such as "/" has no file name, so the path itself is returned.
    return info.fileName().isEmpty() ? cleaned : info.fileName();
}

}  // namespace basComDlg

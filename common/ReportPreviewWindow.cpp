// ReportPreviewWindow: the shared button bar, preview pane and list grid of
// the report preview windows, the paging and printing buttons, and the list's
// saves (the files themselves: ListExport).
#include "ReportPreviewWindow.h"
#include "ListExport.h"
#include "VbRuntime.h"
#include "basBase.h"
#include <frmSure.h>

#include <AppError.h>
#include <ElasticPanel.h>
#include <FileCopy.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <Prompts.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Sizes are given in twips. At 96 dots per inch an inch of 1440 twips is 96 pixels, hence 15. The
// divisions are whole-number ones, so a width that is no multiple of 15 loses its fraction.
constexpr int kTwipsPerPixel = 15;

// The parent owns the button, so nothing here or in the window deletes it. A width of 1530 twips
// gives 1530 / 15 = 102 pixels.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int widthTwips)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(widthTwips / kTwipsPerPixel);
    button->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
    return button;
}

// The picture comes from the parent's style, so it follows the platform's look. With no caption,
// the tooltip is the only text that says what the button does. The width is 660 / 15 = 44 pixels
// for each of them.
QPushButton* makePictureButton(QWidget* parent, const char* name, QStyle::StandardPixmap picture,
                               const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(tip);
    button->setFixedWidth(660 / kTwipsPerPixel);
    return button;
}

}  // namespace

// A top-level window without a Qt parent, so no parent widget deletes it. The object name is more
// than decoration: memberLabel puts it in front of the list and save error labels, so changing it
// changes those labels.
ReportPreviewWindow::ReportPreviewWindow(const QString& formName)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(formName);
    buildControls();
}

// Runs once, from the constructor. The document is made before the preview that shows it, and the
// controls before the connections that use them. All are children of this window or of its panels
// and are destroyed with it.
void ReportPreviewWindow::buildControls()
{
    setWindowState(Qt::WindowMaximized);
    // Without the fill the palette colour set below would not be relied on to paint the window's
    // background.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0, 0, 0x80));
    setPalette(background);

    vsp = new platform::PrintDocument(this);
    vsp->setObjectName(QStringLiteral("vsp"));

    vsFrame = new platform::ElasticPanel(this);
    vsFrame->setObjectName(QStringLiteral("vsFrame"));
    // 600 / 15 = 40 pixels. The fixed height leaves all the remaining height to the preview pane,
    // which is given the stretch in the window's layout.
    vsFrame->setFixedHeight(600 / kTwipsPerPixel);
    auto* bar = new QHBoxLayout(vsFrame);
    bar->setContentsMargins(6, 4, 6, 4);
    cmdSetupPrinter = makeButton(vsFrame, "cmdSetupPrinter", QStringLiteral("指定印表機"), 1530);
    cmdFirst = makePictureButton(vsFrame, "cmdFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("第一頁"));
    cmdPrevious = makePictureButton(vsFrame, "cmdPrevious", QStyle::SP_MediaSeekBackward, QStringLiteral("上一頁"));
    cmdNext = makePictureButton(vsFrame, "cmdNext", QStyle::SP_MediaSeekForward, QStringLiteral("下一頁"));
    cmdLast = makePictureButton(vsFrame, "cmdLast", QStyle::SP_MediaSkipForward, QStringLiteral("最後一頁"));
    cmdSaveXLS = makeButton(vsFrame, "cmdSaveXLS", QStringLiteral("存檔XLS"), 975);
    cmdSaveDoc = makeButton(vsFrame, "cmdSaveDoc", QStringLiteral("存檔CSV"), 1035);
    cmdPrintPage = makeButton(vsFrame, "cmdPrintPage", QStringLiteral("列印本頁"), 1305);
    cmdPrint = makeButton(vsFrame, "cmdPrint", QStringLiteral("&P 列印"), 990);
    cmdExit = makeButton(vsFrame, "cmdExit", QStringLiteral("離開"), 1260);
    // Escape acts as a click on this button, so it hides the window through cmdExit_Click.
    cmdExit->setShortcut(Qt::Key_Escape);
    // Both save buttons start hidden and are shown by resetList once the list has a real column
    // count. Hiding them explicitly also keeps them hidden when the window itself is shown.
    cmdSaveXLS->hide();
    cmdSaveDoc->hide();
    // The order of this list is the order on the bar, left to right. cmdExit is left out because
    // it goes behind the stretch, at the right end.
    for (QPushButton* button : {cmdSetupPrinter, cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdSaveXLS, cmdSaveDoc,
                                cmdPrintPage, cmdPrint})
        bar->addWidget(button);
    bar->addStretch();
    bar->addWidget(cmdExit);

    elaMin = new platform::ElasticPanel(this);
    elaMin->setObjectName(QStringLiteral("elaMin"));
    auto* pane = new QVBoxLayout(elaMin);
    pane->setContentsMargins(0, 0, 0, 0);
    vspPreview = new platform::PrintPreview(vsp, elaMin);
    pane->addWidget(vspPreview);
    fgList = new platform::FlexGrid(elaMin);  // never shown: the list copy of the report's table
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vsFrame);
    layout->addWidget(elaMin, 1);

    // The lambda calls the derived window's vsp_EndDoc when the signal arrives. That function is
    // pure virtual here, so no document may end while this constructor is still running.
    connect(vsp, &platform::PrintDocument::endDocument, this, [this] { vsp_EndDoc(); });
    connect(cmdFirst, &QPushButton::clicked, this, &ReportPreviewWindow::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &ReportPreviewWindow::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &ReportPreviewWindow::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &ReportPreviewWindow::cmdLast_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &ReportPreviewWindow::cmdPrint_Click);
    connect(cmdPrintPage, &QPushButton::clicked, this, &ReportPreviewWindow::cmdPrintPage_Click);
    connect(cmdSetupPrinter, &QPushButton::clicked, this, &ReportPreviewWindow::cmdSetupPrinter_Click);
    connect(cmdExit, &QPushButton::clicked, this, &ReportPreviewWindow::cmdExit_Click);
    connect(cmdSaveDoc, &QPushButton::clicked, this, &ReportPreviewWindow::cmdSaveDoc_Click);
    connect(cmdSaveXLS, &QPushButton::clicked, this, &ReportPreviewWindow::cmdSaveXLS_Click);
    connect(vsFrame, &platform::ElasticPanel::Click, this, &ReportPreviewWindow::vsFrame_Click);
}

// For a window named frmPrint, "SaveCSV" becomes "frmPrint_SaveCSV".
QString ReportPreviewWindow::memberLabel(const QString& member) const
{
    return objectName() + u'_' + member;
}

// ---------------------------------------------------------------------------
// Buttons and the button bar.
// A paging or print button that fails asks through ShowErrorAsk; its click
// has no step left after the failing one, so both answers end it. The print
// button is enabled again and the pointer restored on every way out.
// ---------------------------------------------------------------------------

void ReportPreviewWindow::vsFrame_Click()
{
    // Any value other than 0 becomes 0, and 0 becomes 3, so two clicks on a bar at 3 bring it
    // back. A failure is dropped without a message, unlike those of the buttons.
    try {
        vsp->setNavBar(vsp->NavBar() != 0 ? 0 : 3);
    } catch (...) {
    }
}

void ReportPreviewWindow::cmdFirst_Click()
{
    try {
        vsp->setPreviewPage(1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdFirst_Click"));
    }
}

void ReportPreviewWindow::cmdPrevious_Click()
{
    try {
        // On page 1 the click does nothing; from page 4 it goes to page 3.
        if (vsp->PreviewPage() > 1)
            vsp->setPreviewPage(vsp->PreviewPage() - 1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdPrevious_Click"));
    }
}

void ReportPreviewWindow::cmdNext_Click()
{
    try {
        // The test is for inequality with the page count: of 5 pages, page 4 moves to 5 and page 5
        // stays.
        if (vsp->PreviewPage() != vsp->PageCount())
            vsp->setPreviewPage(vsp->PreviewPage() + 1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdNext_Click"));
    }
}

void ReportPreviewWindow::cmdLast_Click()
{
    try {
        vsp->setPreviewPage(vsp->PageCount());
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdLast_Click"));
    }
}

void ReportPreviewWindow::cmdPrint_Click()
{
    // Disabled before the print starts, so a second click cannot begin another one while this
    // runs. A direct call of this public method is not held back by the disabled button.
    cmdPrint->setEnabled(false);
    setCursor(Qt::WaitCursor);
    try {
        vsp->PrintDoc();
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdPrint_Click"));
    }
    // Placed after the try block, so it is reached with or without a failure. An early return
    // added above would leave the button dead and the wait pointer on.
    cmdPrint->setEnabled(true);
    unsetCursor();
}

void ReportPreviewWindow::cmdPrintPage_Click()
{
    try {
        // The page shown is both the first and the last page of the range: with page 3 in view the
        // call asks for 3 to 3.
        vsp->PrintDoc(false, vsp->PreviewPage(), vsp->PreviewPage());
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdPrintPage_Click"));
    }
}

void ReportPreviewWindow::cmdSetupPrinter_Click()
{
    try {
        // An empty document leaves before the dialog opens, so no printer is asked for when there
        // is nothing to print.
        if (vsp->PageCount() == 0)
            return;
        // A refused or cancelled dialog prints nothing; an accepted one goes straight on to print
        // the document.
        if (vsp->PrintDialog(2))
            vsp->PrintDoc();
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

// The window is only hidden, not destroyed, so the document, the list grid and fvHeader remain for
// the next use.
void ReportPreviewWindow::cmdExit_Click()
{
    hide();
}

// ---------------------------------------------------------------------------
// The list grid and its saves.
// ---------------------------------------------------------------------------

void ReportPreviewWindow::resetList(const QVariant& columns)
{
    // Takes the separators as they are now; AddFGLine takes them again for each line.
    fgList->setClipSeparators(vsp->TableSep());
    // An invalid QVariant means that no column count was given. The grid then gets 100 columns and
    // both save buttons disappear, so the buttons offer only lists whose width the caller has
    // fixed.
    const bool withColumns = columns.isValid();
    fgList->setCols(withColumns ? columns.toInt() : 100);
    cmdSaveDoc->setVisible(withColumns);
    cmdSaveXLS->setVisible(withColumns);
    fgList->setRows(0);
}

QVariant ReportPreviewWindow::AddFGLine(const QVariant& pvLine)
{
    try {
        // The document's separators now, so a caller that changed them after
        // the reset is followed.
        const QString separators = vsp->TableSep();
        fgList->setClipSeparators(separators);
        // With separators "|;" the line "A|B;" is stored as "A|B", two cells. Only one ending
        // character is cut, so "A|B;;" keeps one semicolon. The size test comes before
        // separators[1], which does not exist in a shorter string.
        QString line = vb::CStr(pvLine);
        if (!line.isEmpty() && separators.size() > 1 && line.endsWith(separators[1]))
            line.chop(1);
        fgList->AddItem(line);
    } catch (...) {
        basBase::ShowError(memberLabel(QStringLiteral("AddFGLine")));
    }
    // An empty value is returned after a failure too, so a caller cannot learn from it whether the
    // row was added.
    return QVariant();
}

QVariant ReportPreviewWindow::SaveCSV(const QVariant& pvPath, const QVariant& pvFileName)
{
    try {
        const QString folder = vb::CStr(pvPath);
        // A missing folder ends the save without a message, and so does an empty name below; only
        // a bad name or a failed write is reported.
        if (!basBase::IsFolder(folder))
            return QVariant();
        // Only a missing argument falls back to fvHeader. A name passed as "" is valid, stays
        // empty and saves nothing.
        const QString name = vb::CStr(pvFileName.isValid() ? pvFileName : fvHeader);
        if (name.isEmpty())
            return QVariant();
        // Checked before the join, so a name cannot lead out of the chosen folder. The error
        // thrown here is caught a few lines below and shown under the SaveCSV label.
        if (!ListExport::isPlainFileName(name))
            throw platform::AppError(52, QStringLiteral("Bad file name or number: ") + name);
        ListExport::writeCsv(*fgList, platform::Paths::join(folder, name + QStringLiteral(".CSV")));
    } catch (...) {
        basBase::ShowError(memberLabel(QStringLiteral("SaveCSV")));
    }
    return QVariant();
}

// The two workbook saves: the event pump served once, then the file
// written; one that cannot be opened as a workbook is told in the confirm
// box, any other failure is an error under the member's name.
void ReportPreviewWindow::saveWorkbook(const QString& member, const QVariant& psFileName,
                                       const std::function<bool(const QString&)>& write)
{
    try {
        // Waiting events are handled before the file is touched, and their handlers may change the
        // grid; the rows written are those present afterwards.
        QCoreApplication::processEvents();
        const QString path = platform::Paths::normalized(vb::CStr(psFileName));
        // The callback has two ways to fail: false leads to the message box with the path, an
        // exception to the error report. Neither reaches the caller.
        if (!write(path))
            frmSure::instance().ShowMsg(QStringLiteral("無法開啟輸出檔:") + path, QString(), QStringLiteral("N"), nullptr,
                                        QStringLiteral("確定"), QStringLiteral("取消"));
    } catch (...) {
        basBase::ShowError(memberLabel(member));
    }
}

QVariant ReportPreviewWindow::Save2XLS(platform::FlexGrid* pFG, const QVariant& psFileName)
{
    // pFG is dereferenced without a test, so it must not be null. It need only live for the
    // duration of the call, because the callback is run before saveWorkbook returns.
    saveWorkbook(QStringLiteral("Save2XLS"), psFileName,
                 [pFG](const QString& path) { return ListExport::writeWorkbook(*pFG, path); });
    return QVariant();
}

QVariant ReportPreviewWindow::Save2SampleXLS(platform::FlexGrid* pFG, const QVariant& psFileName)
{
    // Same path as Save2XLS with another writer; the member name passed along is what tells the
    // two apart in an error report.
    saveWorkbook(QStringLiteral("Save2SampleXLS"), psFileName,
                 [pFG](const QString& path) { return ListExport::fillSample(*pFG, path); });
    return QVariant();
}

// An override changes what the save dialogs propose, but not SaveCSV, which reads fvHeader itself.
QString ReportPreviewWindow::defaultFileName() const
{
    return vb::CStr(fvHeader);
}

// The window's save dialog with the default file name; "" when cancelled,
// whatever the proposed name holds. No extension is added and no question is
// asked about an existing file.
QString ReportPreviewWindow::askSavePath(const QStringList& filters)
{
    QFileDialog dlgFile(this);
    dlgFile.setObjectName(QStringLiteral("dlgFile"));
    dlgFile.setOption(QFileDialog::DontUseNativeDialog);
    dlgFile.setOption(QFileDialog::DontConfirmOverwrite);
    dlgFile.setAcceptMode(QFileDialog::AcceptSave);
    dlgFile.setFileMode(QFileDialog::AnyFile);
    dlgFile.setNameFilters(filters);
    dlgFile.selectFile(defaultFileName());
    platform::ShowModal(&dlgFile);
    // The result is tested first because selectedFiles can still hold the proposed name after a
    // cancel.
    if (dlgFile.result() != QDialog::Accepted || dlgFile.selectedFiles().isEmpty())
        return QString();
    return QDir::cleanPath(dlgFile.selectedFiles().constFirst());
}

void ReportPreviewWindow::cmdSaveDoc_Click()
{
    try {
        const QString path = askSavePath({QStringLiteral("csv檔案(*.csv)"), QStringLiteral("所有檔案 (*)")});
        if (path.isEmpty())
            return;
        ListExport::writeCsv(*fgList, path);
        // The current folder belongs to the whole process, so relative paths used elsewhere depend
        // on it. It is set to the program folder after a completed save; a cancel or an error
        // leaves it as it is.
        QDir::setCurrent(platform::Paths::programFolder());
    } catch (...) {
        basBase::ShowError(memberLabel(QStringLiteral("cmdSaveDoc_Click")));
    }
}

void ReportPreviewWindow::cmdSaveXLS_Click()
{
    try {
        const QString path = askSavePath({QStringLiteral("xlsx檔案(*.xlsx)"), QStringLiteral("所有檔案 (*)")});
        if (path.isEmpty())
            return;
        // With the store's sample the file starts as a copy of it (an older
        // file of the chosen name replaced); otherwise a new workbook.
        const QString sample = ListExport::sampleWorkbook();
        if (sample.isEmpty()) {
            Save2XLS(fgList, path);
        } else {
            QString reason;
            // The copy must be in place first, since the rows are then appended to the file at
            // that path. A failed copy stops the save before any row is written.
            if (!platform::FileCopy::copyReplacing(sample, path, &reason))
                throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path + u' ' + reason);
            Save2SampleXLS(fgList, path);
        }
        // Also reached when the workbook save failed, because Save2XLS and Save2SampleXLS report
        // their own errors and return normally.
        QDir::setCurrent(platform::Paths::programFolder());
    } catch (...) {
        basBase::ShowError(memberLabel(QStringLiteral("cmdSaveXLS_Click")));
    }
}

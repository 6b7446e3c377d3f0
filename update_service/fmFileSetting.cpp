/*
 * A modal dialog that asks for one transfer rule: its direction, source folder, target folder and
 * file pattern. ShowForm resets the controls, shows the dialog and returns whether it was
 * confirmed; takeResults copies the controls into PutFile, SourceDir, TargetDir and FilePattern.
 * Only the local side is tested as a folder, the source of an upload or the target of a receive.
 * The same two Validate methods run when a box loses the focus and again on OK.
 */
#include "fmFileSetting.h"

#include <ScreenFonts.h>
#include <VbKeys.h>
#include <basBase.h>
#include <basComDlg.h>
#include <frmSure.h>

#include <Prompts.h>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Returns the control under its own type, so that one expression can create it, name it and assign
// it to its member.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

void showNotice(const QString& text, const QString& title)
{
    frmSure::instance().ShowMsg(text, title, QStringLiteral("N"), nullptr, QStringLiteral("確定"));
}

}  // namespace

fmFileSetting::fmFileSetting()
{
    setObjectName(QStringLiteral("fmFileSetting"));
    setWindowTitle(QStringLiteral("檔案傳送設定"));
    setCaptionButtons(true, false, false);
    setWindowFlag(Qt::Tool, true);  // no task-bar entry
    setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, false));
    setKeyPreview(true);


    auto* layout = new QGridLayout(this);
    auto* type = new QGroupBox(this);
    auto* typeRow = new QHBoxLayout(type);
    // Both radio buttons have the group box as parent, which makes them exclusive: checking optPut
    // in ShowForm is enough to clear optGet.
    optPut = named(new QRadioButton(QStringLiteral("上傳"), type), "optPut");
    optGet = named(new QRadioButton(QStringLiteral("接收"), type), "optGet");
    typeRow->addWidget(optPut);
    typeRow->addWidget(optGet);
    layout->addWidget(type, 0, 0, 1, 2);

    cmdSource = named(new QPushButton(QStringLiteral("檔案來源"), this), "cmdSource");
    txtSource = named(new QLineEdit(this), "txtSource");
    cmdTarget = named(new QPushButton(QStringLiteral("傳送到"), this), "cmdTarget");
    txtTarget = named(new QLineEdit(this), "txtTarget");
    txtFilePattern = named(new QLineEdit(this), "txtFilePattern");
    layout->addWidget(cmdSource, 1, 0);
    layout->addWidget(txtSource, 1, 1);
    layout->addWidget(cmdTarget, 2, 0);
    layout->addWidget(txtTarget, 2, 1);
    layout->addWidget(named(new QLabel(QStringLiteral("檔案樣式"), this), "lblFilePattern"), 3, 0);
    layout->addWidget(txtFilePattern, 3, 1);

    auto* buttons = new QHBoxLayout;
    cmdOK = named(new QPushButton(QStringLiteral("確定"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("取消"), this), "cmdCancel");
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setColumnMinimumWidth(1, 420);
    // Comes after the last control is added, because the size hint is worked out from the finished
    // layout.
    setFixedSize(sizeHint());

    setCancelButton(cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &fmFileSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &fmFileSetting::cmdCancel_Click);
    connect(cmdSource, &QPushButton::clicked, this, &fmFileSetting::cmdSource_Click);
    connect(cmdTarget, &QPushButton::clicked, this, &fmFileSetting::cmdTarget_Click);
    for (QLineEdit* box : {txtSource, txtTarget, txtFilePattern})
        box->installEventFilter(this);
}

bool fmFileSetting::ShowForm()
{
    try {
        // Cancelling only hides the dialog, so a true left from an earlier OK would otherwise be
        // returned for it.
        confirmed_ = false;
        optPut->setChecked(true);
        txtSource->clear();
        txtTarget->clear();
        txtFilePattern->clear();
        // Run on the cleared boxes, this empties the results of the previous showing; after a
        // cancel they hold an upload with empty texts.
        takeResults();
        basBase::FormCenter(this);
        platform::ShowModal(this);
        return confirmed_;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmFileSetting_ShowForm"));
        return false;
    }
}

// The local folder keeps its case (two folders may differ only in case
// here); the remote folder and the pattern are upper case.
void fmFileSetting::takeResults()
{
    PutFile = optPut->isChecked();
    const QString source = txtSource->text().trimmed();
    const QString target = txtTarget->text().trimmed();
    // For an upload, " /data/Out " and "in/a" become "/data/Out" and "IN/A"; for a receive the
    // same two texts would become "/DATA/OUT" and "in/a".
    SourceDir = PutFile ? source : source.toUpper();
    TargetDir = PutFile ? target.toUpper() : target;
    FilePattern = txtFilePattern->text().trimmed().toUpper();
}

void fmFileSetting::cmdOK_Click()
{
    // The box being left is checked before the dialog goes, as leaving it would.
    if (!txtSource_Validate() || !txtTarget_Validate())
        return;
    // The results are taken before the dialog is hidden, so they are complete when ShowForm
    // returns true.
    takeResults();
    confirmed_ = true;
    hide();
}

void fmFileSetting::cmdCancel_Click()
{
    hide();
}

// Returns true when the text is refused. An empty text passes, so neither leaving an empty box nor
// OK complains about it.
bool fmFileSetting::refuseFolder(QLineEdit* box, const QString& text)
{
    if (text.isEmpty() || basBase::IsFolder(text))
        return false;
    // The notice and the setFocus call both move the focus; while the flag is up, eventFilter does
    // not start another check from within this one.
    validating_ = true;
    showNotice(QStringLiteral("所指定的目錄不存在"), QStringLiteral("訊息視窗"));
    box->selectAll();
    box->setFocus();
    validating_ = false;
    return true;
}

// The source of an upload is tested as typed (a leading blank fails).
bool fmFileSetting::txtSource_Validate()
{
    // True means the box may be left. In a receive the source is the remote folder, which cannot
    // be looked up here, so it passes untested.
    return !optPut->isChecked() || !refuseFolder(txtSource, txtSource->text());
}

bool fmFileSetting::txtTarget_Validate()
{
    // The mirror case: only a receive has a local target, and it is tested trimmed, as takeResults
    // will store it.
    return optPut->isChecked() || !refuseFolder(txtTarget, txtTarget->text().trimmed());
}

// A folder that is not found only brings the notice; the text stays in the box, and the check on
// leaving or on OK still applies to it.
void fmFileSetting::checkChosenFolder(QLineEdit* box, const QString& message)
{
    basComDlg::SelectDir(this, box);
    if (!box->text().isEmpty() && !basBase::IsFolder(box->text()))
        showNotice(message, QString());
}

void fmFileSetting::cmdSource_Click()
{
    // In a receive the source lies on the server, so the button does nothing.
    if (optPut->isChecked())
        checkChosenFolder(txtSource, QStringLiteral("找不到您所設定的檔案來源"));
}

void fmFileSetting::cmdTarget_Click()
{
    if (optGet->isChecked())
        checkChosenFolder(txtTarget, QStringLiteral("找不到您所設定的接收位置"));
}

// Enter or Down moves to the next box, Up to the one before; Enter never
// reaches the box itself.
void fmFileSetting::Form_KeyDown(int& keyCode, int shift)
{
    using namespace platform::VbKeys;
    QWidget* focused = focusWidget();
    // With the focus elsewhere, on a button for instance, the key is left as it is.
    if (focused != txtSource && focused != txtTarget && focused != txtFilePattern)
        return;
    if (keyCode == vbKeyReturn || keyCode == vbKeyDown || keyCode == vbKeyUp) {
        // KeyCodeToTab needs the code to tell the direction, so it runs before the code is set to
        // zero, which swallows the key.
        basBase::KeyCodeToTab(keyCode);
        keyCode = 0;
    }
    (void)shift;
}

bool fmFileSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == txtSource || watched == txtTarget || watched == txtFilePattern))
        static_cast<QLineEdit*>(watched)->selectAll();
    // Leaving a box for another control of the dialog checks it; "取消" and
    // other windows (a message box) do not.
    QWidget* next = QApplication::focusWidget();
    // next is null when the focus leaves the program, and isAncestorOf turns away controls of
    // other windows. The result of the check is not needed here, as refuseFolder has already put
    // the focus back in the refused box.
    if (event->type() == QEvent::FocusOut && !validating_ && isVisible() && next && next != cmdCancel &&
        isAncestorOf(next)) {
        if (watched == txtSource)
            txtSource_Validate();
        else if (watched == txtTarget)
            txtTarget_Validate();
    }
    // The event goes on to the base class in each case, so the box still handles its own focus
    // change.
    return platform::Form::eventFilter(watched, event);
}

/*
 * Builds the widgets shared by the entry dialogs and runs one modal question at a time. The
 * constructor creates and connects the keys at zero size; a derived pad gives them their places,
 * the digit block through placeDigitBlock. ask fills in the prompt and the default text, shows the
 * pad and waits. Meanwhile the key handlers edit txtDisp and call afterKey so that the derived pad
 * can react. 確定 and 離開 both hide the window, and ok_ tells ask which one it was.
 */
#include "EntryPad.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <WidgetColor.h>

#include <QLineEdit>
#include <QPushButton>

EntryPad::EntryPad(const QString& formName, const QString& keyTen, const QString& loadStatus) : keyTen_(keyTen)
{
    // Set first because trapName builds its error names from objectName().
    setObjectName(formName);
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    constexpr qint64 keyFace = 0x00E0E0E0;
    const QFont functionFont = DialogSupport::functionKeyFont();

    txtDisp = add<QLineEdit>(this, QStringLiteral("txtDisp"), 0, 0, 0, 0);
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The password character is "*", as the pads were designed.
    txtDisp->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x0080FFFF));

    for (int index = 0; index <= 10; ++index) {
        auto* key = addButton(this, QStringLiteral("cmdNum%1").arg(index), index == 10 ? keyTen_ : QString::number(index), 0,
                              0, 0, 0, DialogSupport::digitKeyFont(), keyFace);
        connect(key, &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
        // Keys are added in index order, so cmdNum[n] is key n; placeDigitBlock relies on that.
        cmdNum.push_back(key);
    }
    cmdBack = addButton(this, QStringLiteral("cmdBack"), QString(), 0, 0, 0, 0, functionFont, keyFace);
    cmdBack->setIcon(platform::FormControls::glyphIcon(QStringLiteral("←"), 48));
    cmdBack->setIconSize(QSize(48, 48));
    cmdDel = addButton(this, QStringLiteral("cmdDel"), QStringLiteral("清除"), 0, 0, 0, 0, functionFont, keyFace);
    cmdExit = addButton(this, QStringLiteral("cmdExit"), QStringLiteral("離開"), 0, 0, 0, 0, functionFont, keyFace);
    cmdEnter = addButton(this, QStringLiteral("cmdEnter"), QStringLiteral("確定"), 0, 0, 0, 0, functionFont, keyFace);
    setDefaultButton(cmdEnter);
    connect(cmdBack, &QPushButton::clicked, this, &EntryPad::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &EntryPad::cmdDel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &EntryPad::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &EntryPad::cmdEnter_Click);

    elaSBar = add<platform::ElasticPanel>(this, QStringLiteral("elaSBar"), 0, 0, 0, 0);
    elaMsg = add<platform::ElasticPanel>(elaSBar, QStringLiteral("elaMsg"), 0, 0, 0, 0);
    elaMsg->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, true));
    elaMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // The load.
    try {
        setKeyPreview(true);
        elaMsg->setCaption(loadStatus);
    } catch (...) {
        basBase::ShowError(trapName("Form_Load"));
    }
}

QString EntryPad::trapName(const char* routine) const
{
    return objectName() + u'_' + QLatin1String(routine);
}

// text is written only when 確定 closed the pad; after 離開 or an error it keeps the caller's value.
bool EntryPad::ask(const char* routine, const std::function<Prompt()>& prompt, QString& text, const QVariant& pvDefault)
{
    try {
        // An error from making the prompt, or from a Null default further down, lands in the trap
        // below before the pad is shown.
        const Prompt settings = prompt();
        if (settings.caption)
            setWindowTitle(*settings.caption);
        elaMsg->setCaption(settings.status);
        txtDisp->setEchoMode(settings.password ? QLineEdit::Password : QLineEdit::Normal);
        txtDisp->setText(vb::IsEmpty(pvDefault) ? QString() : DialogSupport::textOf(pvDefault));
        // The same pad can be asked again, so the 確定 of an earlier call must be cleared here, or
        // leaving by 離開 would return true.
        ok_ = false;
        placeBy(basBase::FormBottomRight);
        platform::ShowModal(this);
        if (!ok_)
            return false;
        text = txtDisp->text();
        return true;
    } catch (...) {
        basBase::ShowError(trapName(routine));
        return false;
    }
}

void EntryPad::placeDigitBlock(const double (&lefts)[3], const double (&tops)[4], QWidget* lastKey)
{
    using platform::Twips::place;
    // Keypad order, top row first: rows[1][2] is 6, so key 6 goes to lefts[2], tops[1].
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            place(cmdNum[size_t(rows[row][col])], lefts[col], tops[row], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    place(lastKey, lefts[2], tops[3], 1000, 1000);
}

void EntryPad::appendToDisplay(const QString& text)
{
    txtDisp->setText(txtDisp->text() + text);
}

// ---------------------------------------------------------------------------
// Keys. The digit and clear keys report no errors.
// ---------------------------------------------------------------------------

void EntryPad::cmdNum_Click(int index)
{
    try {
        // Key 10 adds the whole of keyTen_, while cmdBack takes off one character at a time.
        appendToDisplay(index == 10 ? keyTen_ : QString::number(index));
        afterKey(true);
    } catch (...) {
    }
}

void EntryPad::cmdBack_Click()
{
    try {
        const QString text = txtDisp->text();
        if (!text.isEmpty())
            txtDisp->setText(text.left(text.size() - 1));
    } catch (...) {
        basBase::ShowError(trapName("cmdBack_Click"));
    }
    // Stands outside the trap, so the derived pad is told even after a reported error.
    afterKey(false);
}

void EntryPad::cmdDel_Click()
{
    txtDisp->clear();
    afterKey(false);
}

void EntryPad::cmdExit_Click()
{
    try {
        // ok_ is still false from the start of ask, so ask returns false.
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdExit_Click"));
    }
}

void EntryPad::cmdEnter_Click()
{
    try {
        // Set before hiding, since ask reads it once the modal show ends.
        ok_ = true;
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdEnter_Click"));
    }
}

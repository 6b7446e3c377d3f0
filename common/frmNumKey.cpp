/*
 * Adds a decimal point key, a sign key and three ways of asking to the shared NumberPad.
 * ShowInput, ShowInput2 and EnterPWD each hand ask a callback that adjusts the window and returns
 * a Prompt, together with the caller's output and default. The two extra keys change the text in
 * the display while the pad is up.
 */
#include "frmNumKey.h"

#include "DialogSupport.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <WidgetColor.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kGuestCountPrompt = QStringLiteral("輸入客數");
const QString kNumberCaption = QStringLiteral("數字輸入視窗");

}  // namespace

// The base constructor has already created the display and the shared keys, so the body just
// places them and adds its own.
frmNumKey::frmNumKey() : NumberPad(QStringLiteral("frmNumKey"), Keys{QStringLiteral("00"), false, true})
{
    using platform::Twips::place;
    setCaptionButtons(false, false, false);
    setClientSizeTwips(5040, 6015);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00E0E0E0));
    place(txtDisp, 180, 180, 4575, 765);
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 36, true));

    // Created without a size; placeDigitBlock receives it together with the three column and four
    // row positions.
    cmdDot = platform::FormControls::addButton(this, QStringLiteral("cmdDot"), QStringLiteral("."), 0, 0, 0, 0,
                                               DialogSupport::digitKeyFont(), 0x00E0E0E0);
    connect(cmdDot, &QPushButton::clicked, this, &frmNumKey::cmdDot_Click);
    placeDigitBlock({180, 1350, 2520}, {1050, 2100, 3150, 4200}, cmdDot);
    place(cmdBack, 3780, 1080, 1000, 795);
    place(cmdDel, 3780, 1950, 1000, 795);
    place(cmdExit, 3780, 2820, 1000, 795);
    place(cmdEnter, 3750, 3690, 1035, 1515);
    place(elaSBar, 0, 5370, 5040, 645);
    place(elaMsg, 375, 120, 4560, 420);
    // A child of elaSBar, so its position counts from the corner of the bar and not of the window.
    cmdNeg = platform::FormControls::addButton(elaSBar, QStringLiteral("cmdNeg"), QStringLiteral("-"), 30, 60, 630, 525,
                                               platform::ScreenFonts::font(QStringLiteral("Tahoma"), 21.75, true),
                                               0x00E0E0E0);
    cmdNeg->hide();
    connect(cmdNeg, &QPushButton::clicked, this, &frmNumKey::cmdNeg_Click);
}

bool frmNumKey::ShowInput(QString& pvInputText, const QVariant& pvDefault, bool pbShowNeg)
{
    return ask("ShowInput", [&] {
        cmdNeg->setVisible(pbShowNeg);
        return Prompt{kNumberCaption, QStringLiteral("請輸入數字.."), false};
    }, pvInputText, pvDefault);
}

bool frmNumKey::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    return ask("ShowInput2", [&] {
        const QString head = DialogSupport::textOf(pvHead);
        // The heading must match exactly. Any other heading sets the second colour, so the
        // guest-count colour of an earlier call does not stay.
        const qint64 window = head == kGuestCountPrompt ? 0x00C00000 : 0x00C0C0C0;
        platform::WidgetColor::setBackColor(this, DialogSupport::colour(window));
        // An empty heading is replaced by the number caption in both places.
        return Prompt{head.isEmpty() ? kNumberCaption : head, head.isEmpty() ? kNumberCaption : head, false};
    }, pvInputText, pvDefault);
}

// The display is pale cyan while the password is typed.
bool frmNumKey::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    const bool result = ask("EnterPWD", [&] {
        platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x00FFFFC0));
        return Prompt{QStringLiteral("密碼輸入視窗"), QStringLiteral("請輸入密碼"), true};
    }, pvInputText, pvDefault);
    // Runs once ask has returned, whether the entry was confirmed or not.
    platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x0080FFFF));
    return result;
}

void frmNumKey::cmdDot_Click()
{
    try {
        appendToDisplay(QStringLiteral("."));
    } catch (...) {
    }
}

// Toggles the sign: "12" becomes "-12" and then "12" again, and an empty display becomes "-".
void frmNumKey::cmdNeg_Click()
{
    try {
        QString text = txtDisp->text();
        txtDisp->setText(text.startsWith(u'-') ? text.mid(1) : u'-' + text);
    } catch (...) {
    }
}

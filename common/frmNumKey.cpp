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

frmNumKey::frmNumKey() : NumberPad(QStringLiteral("frmNumKey"), Keys{QStringLiteral("00"), false, true})
{
    using platform::Twips::place;
    setCaptionButtons(false, false, false);
    setClientSizeTwips(5040, 6015);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00E0E0E0));
    place(txtDisp, 180, 180, 4575, 765);
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 36, true));

    cmdDot = platform::FormControls::addButton(this, QStringLiteral("cmdDot"), QStringLiteral("."), 0, 0, 0, 0,
                                               DialogSupport::digitKeyFont(), 0x00E0E0E0);
    connect(cmdDot, &QPushButton::clicked, this, &frmNumKey::cmdDot_Click);
    const double lefts[] = {180, 1350, 2520};
    const double tops[] = {1050, 2100, 3150, 4200};
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            place(cmdNum[size_t(rows[row][col])], lefts[col], tops[row], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    place(cmdDot, lefts[2], tops[3], 1000, 1000);
    place(cmdBack, 3780, 1080, 1000, 795);
    place(cmdDel, 3780, 1950, 1000, 795);
    place(cmdExit, 3780, 2820, 1000, 795);
    place(cmdEnter, 3750, 3690, 1035, 1515);
    place(elaSBar, 0, 5370, 5040, 645);
    place(elaMsg, 375, 120, 4560, 420);
    cmdNeg = platform::FormControls::addButton(elaSBar, QStringLiteral("cmdNeg"), QStringLiteral("-"), 30, 60, 630, 525,
                                               platform::ScreenFonts::font(QStringLiteral("Tahoma"), 21.75, true),
                                               0x00E0E0E0);
    cmdNeg->hide();
    connect(cmdNeg, &QPushButton::clicked, this, &frmNumKey::cmdNeg_Click);
}

bool frmNumKey::ShowInput(QString& pvInputText, const QVariant& pvDefault, bool pbShowNeg)
{
    try {
        setWindowTitle(kNumberCaption);
        setStatusText(QStringLiteral("請輸入數字.."));
        setPasswordCharacter(false);
        cmdNeg->setVisible(pbShowNeg);
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput"));
        return false;
    }
}

bool frmNumKey::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    try {
        const QString head = DialogSupport::textOf(pvHead);
        setWindowTitle(head.isEmpty() ? kNumberCaption : head);
        setStatusText(head.isEmpty() ? kNumberCaption : head);
        setPasswordCharacter(false);
        platform::WidgetColor::setBackColor(this, DialogSupport::colour(head == kGuestCountPrompt ? 0x00C00000 : 0x00C0C0C0));
        return showPad(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput2"));
        return false;
    }
}

bool frmNumKey::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    const QColor paleYellow = DialogSupport::colour(0x0080FFFF);
    try {
        setWindowTitle(QStringLiteral("密碼輸入視窗"));
        setStatusText(QStringLiteral("請輸入密碼"));
        setPasswordCharacter(true);
        platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x00FFFFC0));
        const bool result = showPad(pvInputText, pvDefault);
        platform::WidgetColor::setBackColor(txtDisp, paleYellow);
        return result;
    } catch (...) {
        basBase::ShowError(trapName("EnterPWD"));
        platform::WidgetColor::setBackColor(txtDisp, paleYellow);
        return false;
    }
}

void frmNumKey::cmdDot_Click()
{
    try {
        appendToDisplay(QStringLiteral("."));
    } catch (...) {
    }
}

void frmNumKey::cmdNeg_Click()
{
    try {
        QString text = txtDisp->text();
        txtDisp->setText(text.startsWith(u'-') ? text.mid(1) : u'-' + text);
    } catch (...) {
    }
}

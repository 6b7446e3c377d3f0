/*
 * Shows a message box that a one-second timer closes. ShowMsg and ShowGo both go through
 * startCount, which sets the limit, zeroes the tick count and starts Timer1; Timer1_Timer then
 * counts up to the limit. The last tick, a key, a click on the frame or the text and the exit
 * button all end in closeBox, which stops the timer and unloads the form. ShowGo's box starts
 * disabled and is enabled by the first tick that does not close it.
 */
#include "frmMsg.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <WidgetColor.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

const QColor kDarkBlue = DialogSupport::colour(0x00C00000);
const QColor kLightCyan = DialogSupport::colour(0x00FFFF80);

void colourLabel(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLightCyan);
    label->setPalette(palette);
}

}  // namespace

frmMsg::frmMsg()
{
    setObjectName(QStringLiteral("frmMsg"));
    setCaptionButtons(false, false, false, false);
    setClientSizeTwips(7155, 5205);
    platform::WidgetColor::setBackColor(this, kDarkBlue);
    using platform::FormControls::add;
    using platform::ScreenFonts::font;

    Frame1 = add<platform::ElasticPanel>(this, QStringLiteral("Frame1"), 60, 60, 6960, 5070);
    Frame1->setBackColor(kDarkBlue);
    lblCustName = add<QLabel>(Frame1, QStringLiteral("lblCustName"), 150, 210, 2625, 375);
    lblCustName->setFont(font(QStringLiteral("Arial"), 14.25));
    colourLabel(lblCustName);
    lblMsg = add<QLabel>(Frame1, QStringLiteral("lblMsg"), 5670, 150, 1065, 390);
    lblMsg->setFont(font(QStringLiteral("Times New Roman"), 18, true));
    lblMsg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    colourLabel(lblMsg);
    imgLogo = add<QLabel>(Frame1, QStringLiteral("imgLogo"), 180, 750, 615, 585);
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(imgLogo->size()));
    imgLogo->setScaledContents(true);
    txtMsg = add<QPlainTextEdit>(Frame1, QStringLiteral("txtMsg"), 780, 600, 5445, 3375);
    txtMsg->setReadOnly(true);
    txtMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtMsg->setFont(font(QStringLiteral("Times New Roman"), 15.75, true));
    platform::WidgetColor::setBackColor(txtMsg, DialogSupport::colour(0x00C0FFFF));
    platform::WidgetColor::setForeColor(txtMsg, DialogSupport::colour(0x000000C0));
    // Mouse events of a QPlainTextEdit arrive at its viewport, and the widget has no click signal,
    // so eventFilter watches the viewport and turns a release into txtMsg_Click.
    txtMsg->viewport()->installEventFilter(this);
    cmdExit = platform::FormControls::addButton(Frame1, QStringLiteral("cmdExit"), QStringLiteral("離開"), 2760, 4230, 1380,
                                                615, font(QStringLiteral("新細明體"), 12), 0x8000000F);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmMsg::Timer1_Timer);
    connect(Frame1, &platform::ElasticPanel::Click, this, &frmMsg::Frame1_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMsg::cmdExit_Click);
    Form_Load();
}

void frmMsg::Form_Load()
{
    try {
        setKeyPreview(true);
        placeBy(basBase::FormCenter);
        lblCustName->setText(basBase::gCustName);
        // The program's description: the name it shows its windows under.
        lblMsg->setText(QApplication::applicationDisplayName());
        // Keeps the right edge in place while the label takes the width of its text. Qt's right()
        // is x + width - 1, hence the + 1 below: a label at 100 with width 50 has right 149, and
        // at width 80 it moves to 70 and still ends at 149.
        const int right = lblMsg->geometry().right();
        lblMsg->adjustSize();
        lblMsg->move(right - lblMsg->width() + 1, lblMsg->y());
        txtMsg->setPlainText(QString());
    } catch (...) {
    }
}

void frmMsg::startCount(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    seconds_ = vb::IsEmpty(pvSeconds) ? 3 : vb::CInt(pvSeconds);
    ticks_ = 0;
    // Starting a running QTimer restarts it, so a call made while the box is up gets its full
    // time.
    Timer1->start(1000);
    txtMsg->setPlainText(DialogSupport::textOf(pvMsg));
}

void frmMsg::ShowMsg(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    try {
        // A box still up from ShowGo may be in its disabled first second, so it is hidden and
        // enabled again before the modal wait.
        hide();
        startCount(pvMsg, pvSeconds);
        setEnabled(true);
        platform::ShowModal(this);
    } catch (...) {
        // startCount can fail after it has started the timer; without this stop the ticks would go
        // on for a box that was not shown.
        Timer1->stop();
        basBase::ShowError(QStringLiteral("frmMsg_ShowMsg"));
    }
}

void frmMsg::ShowGo(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    try {
        startCount(pvMsg, pvSeconds);
        // Qt hides a visible window when its flags change, so show has to come after this.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setEnabled(false);  // no key or touch reaches it before its first second
        show();
    } catch (...) {
        Timer1->stop();
        basBase::ShowError(QStringLiteral("frmMsg_ShowGo"));
    }
}

// A box of n seconds closes on the n-th tick; until then it is enabled and
// takes the focus at every tick.
void frmMsg::Timer1_Timer()
{
    try {
        // With seconds_ at 3, ticks 1 and 2 enable the box and tick 3 closes it. With 1 or less
        // the first tick closes it, so such a ShowGo box is never enabled.
        ++ticks_;
        if (ticks_ < seconds_) {
            setEnabled(true);
            activateWindow();
            setFocus();
            return;
        }
        closeBox();
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmMsg_Timer1_Timer"));
    }
}

void frmMsg::closeBox()
{
    Timer1->stop();
    Unload();
}

void frmMsg::Frame1_Click()
{
    closeBox();
}

void frmMsg::txtMsg_Click()
{
    closeBox();
}

void frmMsg::cmdExit_Click()
{
    try {
        closeBox();
    } catch (...) {
    }
}

// The key's value is not looked at; whichever key arrives here closes the box.
void frmMsg::Form_KeyPress(int&)
{
    closeBox();
}

// Covers an unload that does not come through closeBox; stopping a stopped timer has no effect.
void frmMsg::Form_QueryUnload()
{
    Timer1->stop();
}

bool frmMsg::eventFilter(QObject* watched, QEvent* event)
{
    // An event filter runs before Qt drops the mouse events of a disabled widget, so isEnabled has
    // to be tested here to keep ShowGo's first second free of touches. Returning true keeps the
    // release from the text box once closeBox has run.
    if (watched == txtMsg->viewport() && event->type() == QEvent::MouseButtonRelease && isEnabled()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        txtMsg_Click();
        return true;
    }
    return Form::eventFilter(watched, event);
}

#include "TouchKeyboard.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <VbKeys.h>
#include <WidgetColor.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("英文數字輸入視窗");
constexpr qint64 kKeyFace = 0x00E0E0E0;

}  // namespace

TouchKeyboard::TouchKeyboard(const QString& formName)
{
    setObjectName(formName);
    setWindowTitle(kCaption);
    setCaptionButtons(false, false, false);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00C0C0C0));
    using platform::FormControls::add;
    using platform::FormControls::addButton;

    txtDisp = add<QLineEdit>(this, QStringLiteral("txtDisp"), 0, 0, 0, 0);
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 24, true));
    txtDisp->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x0080FFFF));

    vsElastic1 = add<platform::ElasticPanel>(this, QStringLiteral("vsElastic1"), 0, 0, 0, 0);
    cmdAlpha.assign(33, nullptr);
    for (int index = 0; index <= 10; ++index) {
        auto* key = addButton(this, QStringLiteral("cmdNum%1").arg(index), index == 10 ? QStringLiteral("00") : QString::number(index),
                              0, 0, 0, 0, DialogSupport::digitKeyFont(), kKeyFace);
        connect(key, &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
        cmdNum.push_back(key);
    }
    cmdDel = addButton(this, QStringLiteral("cmdDel"), QStringLiteral("清除"), 0, 0, 0, 0, DialogSupport::functionKeyFont(), kKeyFace);
    cmdBack = addButton(this, QStringLiteral("cmdBack"), QString(), 0, 0, 0, 0, DialogSupport::functionKeyFont(), kKeyFace);
    cmdBack->setIcon(platform::FormControls::glyphIcon(QStringLiteral("←"), 48));
    cmdBack->setIconSize(QSize(48, 48));
    cmdExit = addButton(this, QStringLiteral("cmdExit"), QStringLiteral("離開"), 0, 0, 0, 0, DialogSupport::functionKeyFont(), kKeyFace);
    cmdEnter = addButton(this, QStringLiteral("cmdEnter"), QStringLiteral("確定"), 0, 0, 0, 0, DialogSupport::functionKeyFont(), kKeyFace);
    setDefaultButton(cmdEnter);
    connect(cmdBack, &QPushButton::clicked, this, &TouchKeyboard::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &TouchKeyboard::cmdDel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &TouchKeyboard::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &TouchKeyboard::cmdEnter_Click);

    elaSBar = add<platform::ElasticPanel>(this, QStringLiteral("elaSBar"), 0, 0, 0, 0);
    elaMsg = add<platform::ElasticPanel>(elaSBar, QStringLiteral("elaMsg"), 0, 0, 0, 0);
    elaMsg->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, true));
    elaMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Form_Load();
}

QPushButton* TouchKeyboard::addAlphaKey(QWidget* parent, int index, const QString& caption, double left, double top,
                                        double width, double height, double points)
{
    auto* key = platform::FormControls::addButton(parent, QStringLiteral("cmdAlpha%1").arg(index), caption, left, top,
                                                  width, height,
                                                  platform::ScreenFonts::font(QStringLiteral("Times New Roman"), points, true),
                                                  kKeyFace);
    connect(key, &QPushButton::clicked, this, [this, index] { cmdAlpha_Click(index); });
    cmdAlpha[size_t(index)] = key;
    return key;
}

void TouchKeyboard::placeKeys(const Layout& layout)
{
    using platform::Twips::place;
    setClientSizeTwips(layout.width, 6015);
    place(txtDisp, layout.displayLeft, layout.displayTop, 5955, 675);
    place(vsElastic1, layout.panelLeft, layout.panelTop, layout.panelWidth, 4185);
    static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ%/.-";
    for (int index = 1; index <= 30; ++index)
        addAlphaKey(vsElastic1, index, QString(QChar(letters[index - 1])), layout.letterLefts[(index - 1) % 6],
                    kLetterTops[(index - 1) / 6], layout.letterWidth, layout.letterHeight, 21.75);

    const double lefts[] = {layout.digitLeft, layout.digitLeft + 1170, layout.digitLeft + 2340};
    const double tops[] = {layout.digitTop, layout.digitTop + 1050, layout.digitTop + 2100, layout.digitTop + 3150};
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            place(cmdNum[size_t(rows[row][col])], lefts[col], tops[row], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    place(cmdDel, lefts[2], tops[3], 1000, 1000);
    place(cmdBack, layout.rightLeft, tops[0], 1000, 1000);
    place(cmdExit, layout.rightLeft, tops[1], 1000, 1000);
    place(cmdEnter, layout.rightLeft - 30, tops[2], 1035, 2055);
    place(elaSBar, 0, 5370, layout.width, 645);
    place(elaMsg, layout.messageLeft, 120, layout.messageWidth, 420);
}

void TouchKeyboard::Form_Load()
{
    try {
        setKeyPreview(true);
        elaMsg->setCaption(QStringLiteral("英文/數字輸入視窗"));
    } catch (...) {
        basBase::ShowError(trapName("Form_Load"));
    }
}

QString TouchKeyboard::trapName(const char* routine) const
{
    return objectName() + u'_' + QLatin1String(routine);
}

QString TouchKeyboard::WithoutTrackSentinels(const QString& text)
{
    if (text.size() > 2 && text.startsWith(u';') && text.endsWith(u'?'))
        return text.mid(1, text.size() - 2);
    return text;
}

// ---------------------------------------------------------------------------
// The public methods.
// ---------------------------------------------------------------------------

bool TouchKeyboard::showKeyboard(QString& text, const QVariant& pvDefault)
{
    txtDisp->setText(vb::IsEmpty(pvDefault) ? QString() : DialogSupport::textOf(pvDefault));
    ok_ = false;
    placeBy(basBase::FormBottomRight);
    platform::ShowModal(this);
    if (!ok_)
        return false;
    text = txtDisp->text();
    return true;
}

bool TouchKeyboard::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setWindowTitle(kCaption);
        elaMsg->setCaption(QString());
        txtDisp->setEchoMode(QLineEdit::Normal);
        return showKeyboard(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("ShowInput"));
        return false;
    }
}

bool TouchKeyboard::ShowInput2(QString& pvInputText, const QVariant& pvHeader, const QVariant& pvDefault)
{
    try {
        const QString header = DialogSupport::textOf(pvHeader);
        setWindowTitle(header.isEmpty() ? kCaption : header);
        elaMsg->setCaption(header);
        txtDisp->setEchoMode(QLineEdit::Normal);
        txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 24, true));
        QString typed;
        if (!showKeyboard(typed, pvDefault))
            return false;
        pvInputText = WithoutTrackSentinels(typed);
        return true;
    } catch (...) {
        basBase::ShowError(trapName("ShowInput2"));
        return false;
    }
}

bool TouchKeyboard::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    try {
        setWindowTitle(QStringLiteral("密碼輸入視窗"));
        elaMsg->setCaption(QStringLiteral("請輸入密碼.."));
        txtDisp->setEchoMode(QLineEdit::Password);
        return showKeyboard(pvInputText, pvDefault);
    } catch (...) {
        basBase::ShowError(trapName("EnterPWD"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Keys. After a letter, digit, back or clear key the caret goes to the end
// and the focus back to the display, so that typing goes on at the end.
// ---------------------------------------------------------------------------

void TouchKeyboard::caretToEndAndFocus()
{
    txtDisp->setCursorPosition(int(txtDisp->text().size()));
    txtDisp->setFocus();
}

void TouchKeyboard::append(const QString& text)
{
    txtDisp->setText(txtDisp->text() + text);
    caretToEndAndFocus();
}

void TouchKeyboard::cmdAlpha_Click(int index)
{
    try {
        append(cmdAlpha.at(size_t(index))->text());
    } catch (...) {
    }
}

void TouchKeyboard::cmdNum_Click(int index)
{
    try {
        append(index == 10 ? QStringLiteral("00") : QString::number(index));
    } catch (...) {
    }
}

void TouchKeyboard::cmdBack_Click()
{
    try {
        QString text = txtDisp->text();
        if (!text.isEmpty())
            txtDisp->setText(text.left(text.size() - 1));
    } catch (...) {
        basBase::ShowError(trapName("cmdBack_Click"));
    }
    caretToEndAndFocus();
}

void TouchKeyboard::cmdDel_Click()
{
    txtDisp->clear();
    caretToEndAndFocus();
}

void TouchKeyboard::cmdExit_Click()
{
    try {
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdExit_Click"));
    }
}

void TouchKeyboard::cmdEnter_Click()
{
    try {
        ok_ = true;
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdEnter_Click"));
    }
}

// A typed carriage return confirms; every other key goes to the display as
// a text box takes it. Esc does nothing.
void TouchKeyboard::Form_KeyPress(int& keyAscii)
{
    try {
        if (keyAscii == platform::VbKeys::vbKeyReturn) {
            keyAscii = 0;
            cmdEnter_Click();
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyPress"));
    }
}

void TouchKeyboard::showEvent(QShowEvent* event)
{
    Form::showEvent(event);
    Form_Activate();
}

void TouchKeyboard::Form_Activate()
{
    txtDisp->setFocus();
}

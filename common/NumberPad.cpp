#include "NumberPad.h"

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

using namespace platform::VbKeys;

NumberPad::NumberPad(const QString& formName, const Keys& keys) : keys_(keys)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("數字輸入視窗"));
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    txtDisp = add<QLineEdit>(this, QStringLiteral("txtDisp"), 0, 0, 0, 0);
    txtDisp->setReadOnly(true);
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtDisp->setFocusPolicy(Qt::NoFocus);
    // The password character is "*", as the pads were designed.
    txtDisp->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    platform::WidgetColor::setBackColor(txtDisp, DialogSupport::colour(0x0080FFFF));

    const qint64 keyFace = 0x00E0E0E0;
    for (int index = 0; index <= 10; ++index) {
        const QString caption = index == 10 ? keys_.keyTen : QString::number(index);
        auto* key = addButton(this, QStringLiteral("cmdNum%1").arg(index), caption, 0, 0, 0, 0,
                              DialogSupport::digitKeyFont(), keyFace);
        connect(key, &QPushButton::clicked, this, [this, index] { cmdNum_Click(index); });
        cmdNum.push_back(key);
    }
    cmdBack = addButton(this, QStringLiteral("cmdBack"), QString(), 0, 0, 0, 0, DialogSupport::functionKeyFont(), keyFace);
    cmdBack->setIcon(platform::FormControls::glyphIcon(QStringLiteral("←"), 48));
    cmdBack->setIconSize(QSize(48, 48));
    cmdDel = addButton(this, QStringLiteral("cmdDel"), QStringLiteral("清除"), 0, 0, 0, 0,
                       DialogSupport::functionKeyFont(), keyFace);
    cmdExit = addButton(this, QStringLiteral("cmdExit"), QStringLiteral("離開"), 0, 0, 0, 0,
                        DialogSupport::functionKeyFont(), keyFace);
    cmdEnter = addButton(this, QStringLiteral("cmdEnter"), QStringLiteral("確定"), 0, 0, 0, 0,
                         DialogSupport::functionKeyFont(), keyFace);
    setDefaultButton(cmdEnter);
    connect(cmdBack, &QPushButton::clicked, this, &NumberPad::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &NumberPad::cmdDel_Click);
    connect(cmdExit, &QPushButton::clicked, this, &NumberPad::cmdExit_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &NumberPad::cmdEnter_Click);

    elaSBar = add<platform::ElasticPanel>(this, QStringLiteral("elaSBar"), 0, 0, 0, 0);
    elaMsg = add<platform::ElasticPanel>(elaSBar, QStringLiteral("elaMsg"), 0, 0, 0, 0);
    elaMsg->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, true));
    elaMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Form_Load();
}

void NumberPad::Form_Load()
{
    try {
        setKeyPreview(true);
        setStatusText(QStringLiteral("數字輸入視窗"));
    } catch (...) {
        basBase::ShowError(trapName("Form_Load"));
    }
}

QString NumberPad::trapName(const char* routine) const
{
    return objectName() + u'_' + QLatin1String(routine);
}

void NumberPad::setPasswordCharacter(bool on)
{
    txtDisp->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void NumberPad::setStatusText(const QString& text)
{
    elaMsg->setCaption(text);
}

void NumberPad::appendToDisplay(const QString& text)
{
    txtDisp->setText(txtDisp->text() + text);
}

bool NumberPad::showPad(QString& pvInputText, const QVariant& pvDefault)
{
    txtDisp->setText(vb::IsEmpty(pvDefault) ? QString() : DialogSupport::textOf(pvDefault));
    ok_ = false;
    placeBy(basBase::FormBottomRight);
    platform::ShowModal(this);
    if (!ok_)
        return false;
    pvInputText = txtDisp->text();
    return true;
}

// The narrow pad: a grey window with the title bar's buttons; three columns of
// keys with "0", key 10 and "清除" in the bottom row, back, "離開" and a tall
// "確定" on the right.
void NumberPad::placeNarrowLayout(double displayPoints)
{
    using platform::Twips::place;
    setCaptionButtons(true, true, true);
    setClientSizeTwips(4680, 6015);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00C0C0C0));
    place(txtDisp, 120, 180, 4395, 765);
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), displayPoints, true));
    const double lefts[] = {90, 1260, 2430};
    const double tops[] = {1170, 2220, 3270, 4320};
    const int rows[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            place(cmdNum[size_t(rows[row][col])], lefts[col], tops[row], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    place(cmdDel, lefts[2], tops[3], 1000, 1000);
    place(cmdBack, 3570, 1170, 1000, 1000);
    place(cmdExit, 3570, 2220, 1000, 1000);
    place(cmdEnter, 3540, 3270, 1035, 2055);
    place(elaSBar, 0, 5370, 4680, 645);
    place(elaMsg, 300, 120, 4035, 420);
}

// ---------------------------------------------------------------------------
// Keys on the screen.
// ---------------------------------------------------------------------------

void NumberPad::cmdNum_Click(int index)
{
    try {
        appendToDisplay(index == 10 ? keys_.keyTen : QString::number(index));
        cmdEnter->setFocus();
    } catch (...) {
    }
}

void NumberPad::cmdBack_Click()
{
    try {
        QString text = txtDisp->text();
        if (!text.isEmpty())
            txtDisp->setText(text.left(text.size() - 1));
    } catch (...) {
        basBase::ShowError(trapName("cmdBack_Click"));
    }
}

void NumberPad::cmdDel_Click()
{
    txtDisp->clear();
}

void NumberPad::cmdExit_Click()
{
    try {
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdExit_Click"));
    }
}

void NumberPad::cmdEnter_Click()
{
    try {
        ok_ = true;
        hide();
    } catch (...) {
        basBase::ShowError(trapName("cmdEnter_Click"));
    }
}

// ---------------------------------------------------------------------------
// The keyboard: the window sees every key first.
// ---------------------------------------------------------------------------

void NumberPad::Form_KeyDown(int& keyCode, int)
{
    try {
        switch (keyCode) {
        case vbKeyEscape: cmdExit_Click(); break;
        case vbKeyDelete: txtDisp->clear(); break;
        case vbKeyDecimal:
            if (keys_.decimalKeyClears)
                txtDisp->clear();
            break;
        case vbKeyReturn: cmdEnter_Click(); break;
        default: break;
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyDown"));
    }
}

void NumberPad::Form_KeyPress(int& keyAscii)
{
    try {
        if (keyAscii == vbKeyBack) {
            cmdBack_Click();
        } else if (keyAscii == vbKeyReturn) {
            keyAscii = 0;
            cmdEnter_Click();
        } else if (keyAscii >= '0' && keyAscii <= '9') {
            appendToDisplay(QString(QChar(keyAscii)));
        } else if (keys_.typesSignAndPoint && keyAscii == '-') {
            appendToDisplay(QStringLiteral("-"));
        } else if (keys_.typesSignAndPoint && (keyAscii == '.' || keyAscii == 'n')) {
            appendToDisplay(QStringLiteral("."));
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyPress"));
    }
}

/*
 * Builds an entry keyboard from a layout and runs it as a prompt that hands back text. The
 * constructor makes the empty letter panel and the key slots; placeKeys must follow it to fill and
 * position everything. A pressed letter key adds its own caption to the display, and a carriage
 * return confirms through Form_KeyPress. All four entry methods end in ask: ShowInput and EnterPWD
 * directly, ShowInput2 and EnterPWD2 through askUnderHeader, which also applies the card-track
 * rule.
 */
#include "TouchKeyboard.h"

#include "DialogSupport.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <VbKeys.h>
#include <WidgetColor.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("英文數字輸入視窗");

}  // namespace

TouchKeyboard::TouchKeyboard(const QString& formName)
    : EntryPad(formName, QStringLiteral("00"), QStringLiteral("英文/數字輸入視窗"))
{
    setWindowTitle(kCaption);
    setCaptionButtons(false, false, false);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00C0C0C0));
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 24, true));
    // Created with no size; placeKeys gives the panel its place before it puts keys on it.
    vsElastic1 = platform::FormControls::add<platform::ElasticPanel>(this, QStringLiteral("vsElastic1"), 0, 0, 0, 0);
    // Slots 0 to 32. addAlphaKey stores by index without a bounds check, so a key numbered above
    // 32 needs a larger count here. placeKeys fills 1 to 30; slot 0 stays null.
    cmdAlpha.assign(33, nullptr);
}

QPushButton* TouchKeyboard::addAlphaKey(QWidget* parent, int index, const QString& caption, double left, double top,
                                        double width, double height, double points)
{
    auto* key = platform::FormControls::addButton(parent, QStringLiteral("cmdAlpha%1").arg(index), caption, left, top,
                                                  width, height,
                                                  platform::ScreenFonts::font(QStringLiteral("Times New Roman"), points, true),
                                                  0x00E0E0E0);
    // The index is captured by value because the click comes long after this call has returned.
    connect(key, &QPushButton::clicked, this, [this, index] { cmdAlpha_Click(index); });
    cmdAlpha[size_t(index)] = key;
    return key;
}

// Meant to run once per keyboard, since each run adds thirty more letter keys.
void TouchKeyboard::placeKeys(const Layout& layout)
{
    using platform::Twips::place;
    setClientSizeTwips(layout.width, 6015);
    place(txtDisp, layout.displayLeft, layout.displayTop, 5955, 675);
    place(vsElastic1, layout.panelLeft, layout.panelTop, layout.panelWidth, 4185);
    static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ%/.-";
    // Keys count from 1, the arrays from 0. Key 8 takes letters[7], "H", in column 7 % 6 = 1 and
    // row 7 / 6 = 1, so its top is 900; key 27 is "%" in the last row.
    for (int index = 1; index <= 30; ++index)
        addAlphaKey(vsElastic1, index, QString(QChar(letters[index - 1])), layout.letterLefts[(index - 1) % 6],
                    kLetterTops[(index - 1) / 6], layout.letterWidth, layout.letterHeight, 21.75);
    const double top = layout.digitTop;
    placeDigitBlock({layout.digitLeft, layout.digitLeft + 1170, layout.digitLeft + 2340},
                    {top, top + 1050, top + 2100, top + 3150}, cmdDel);
    place(cmdBack, layout.rightLeft, top, 1000, 1000);
    place(cmdExit, layout.rightLeft, top + 1050, 1000, 1000);
    // Tall enough for the third and fourth digit rows: it runs from top + 2100 to top + 4155.
    place(cmdEnter, layout.rightLeft - 30, top + 2100, 1035, 2055);
    // 5370 + 645 = 6015, so the bar ends at the window's lower edge; change it together with the
    // height set above.
    place(elaSBar, 0, 5370, layout.width, 645);
    place(elaMsg, layout.messageLeft, 120, layout.messageWidth, 420);
}

QString TouchKeyboard::WithoutTrackSentinels(const QString& text)
{
    // ";123?" becomes "123", while ";?" stays whole.
    if (text.size() > 2 && text.startsWith(u';') && text.endsWith(u'?'))
        return text.mid(1, text.size() - 2);
    return text;
}

bool TouchKeyboard::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    return ask("ShowInput", [] { return Prompt{kCaption, QString(), false}; }, pvInputText, pvDefault);
}

bool TouchKeyboard::ShowInput2(QString& pvInputText, const QVariant& pvHeader, const QVariant& pvDefault)
{
    return askUnderHeader("ShowInput2", false, pvInputText, pvHeader, pvDefault);
}

bool TouchKeyboard::EnterPWD2(QString& pvInputText, const QVariant& pvHeader, const QVariant& pvDefault)
{
    return askUnderHeader("EnterPWD2", true, pvInputText, pvHeader, pvDefault);
}

bool TouchKeyboard::askUnderHeader(const char* routine, bool password, QString& pvInputText,
                                   const QVariant& pvHeader, const QVariant& pvDefault)
{
    // The answer lands in a local first, so the caller's text changes only on confirmation.
    QString typed;
    const bool confirmed = ask(routine, [&] {
        const QString header = DialogSupport::textOf(pvHeader);
        txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), 24, true));
        // An empty header falls back to the standard caption, but the status text stays empty.
        return Prompt{header.isEmpty() ? kCaption : header, header, password};
    }, typed, pvDefault);
    if (confirmed)
        pvInputText = WithoutTrackSentinels(typed);
    return confirmed;
}

bool TouchKeyboard::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    return ask("EnterPWD", [] { return Prompt{QStringLiteral("密碼輸入視窗"), QStringLiteral("請輸入密碼.."), true}; },
               pvInputText, pvDefault);
}

void TouchKeyboard::cmdAlpha_Click(int index)
{
    try {
        // The index must belong to a key already made: the caption is read from the button itself.
        appendToDisplay(cmdAlpha.at(size_t(index))->text());
        afterKey(false);
    } catch (...) {
    }
}

void TouchKeyboard::afterKey(bool)
{
    txtDisp->setCursorPosition(int(txtDisp->text().size()));
    txtDisp->setFocus();
}

// A typed carriage return confirms; every other key goes to the display as
// a text box takes it. Esc does nothing.
void TouchKeyboard::Form_KeyPress(int& keyAscii)
{
    try {
        if (keyAscii == platform::VbKeys::vbKeyReturn) {
            // Cleared before confirming, so the caller finds 0 even when cmdEnter_Click throws.
            keyAscii = 0;
            cmdEnter_Click();
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyPress"));
    }
}

// The display takes the focus when the keyboard comes up.
void TouchKeyboard::showEvent(QShowEvent* event)
{
    EntryPad::showEvent(event);
    txtDisp->setFocus();
}

// Form and control helpers: placing windows, moving the focus with Enter and
// the arrows, flashing, clearing and locking input controls by the prefixes
// of their names, and type-ahead completion in combo boxes.
#include "basBase.h"

#include <AppError.h>
#include <Twips.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <WidgetText.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <functional>

namespace basBase {
namespace {

// Twips held back from the screen height by FormBottomRight and FormCenter; at 96 dpi, where a
// pixel is 15 twips, that is 25 pixels.
constexpr double kTaskBarTwips = 375;

QColor lockedColour()
{
    return platform::VbColor::toColor(0x00E0E0E0);
}

QColor openColour()
{
    // The long holds blue, green and red from its third byte down, so C0 is the blue part and the
    // result is a light yellow.
    return platform::VbColor::toColor(0x00C0FFFF);
}

// Returned, not thrown, so that SelectAllText, MoveListItems and CBOMatch each throw at their own
// point with the same number and text.
platform::AppError notSupported()
{
    return platform::AppError(438, QStringLiteral("Object doesn't support this property or method"));
}

// Places the window's outer frame at left, top (twips) on its screen.
void placeForm(QWidget* form, double left, double top)
{
    const QRect screen = (form->screen() ? form->screen() : QGuiApplication::primaryScreen())->geometry();
    // left and top count from the form's own screen, so its origin is added; without it, a form on
    // a second monitor would jump to another one.
    form->move(screen.x() + platform::Twips::toPixels(left), screen.y() + platform::Twips::toPixels(top));
}

struct ScreenAndForm {
    double screenWidth, screenHeight, formWidth, formHeight;  // twips
};

ScreenAndForm measure(const QWidget* form)
{
    const QRect screen = (form->screen() ? form->screen() : QGuiApplication::primaryScreen())->geometry();
    // The frame takes in the title bar and borders, which matches move(), as that also places the
    // outer frame of a window.
    const QRect frame = form->frameGeometry();
    return {double(platform::Twips::fromPixels(screen.width())), double(platform::Twips::fromPixels(screen.height())),
            double(platform::Twips::fromPixels(frame.width())), double(platform::Twips::fromPixels(frame.height()))};
}

// Runs the step on every control of the form; failures are ignored, so a
// control that lacks what the step sets is passed over.
void forEachControl(QWidget* form, const std::function<void(QWidget*)>& step)
{
    if (!form)
        return;
    try {
        // The search is recursive, so controls inside frames, tabs and other containers are
        // reached too.
        const QList<QWidget*> controls = form->findChildren<QWidget*>();
        for (QWidget* control : controls)
            step(control);
    } catch (...) {
    }
}

bool hasPrefix(const QWidget* control, QStringView prefix)
{
    // The prefix must be exactly three characters long, and case counts: "txtName" matches "txt"
    // but "TxtName" does not.
    return control->objectName().left(3) == prefix;
}

// Text boxes take the lock (no typing, still selectable); other controls have none.
bool setLocked(QWidget* control, bool locked)
{
    // QPlainTextEdit and QTextEdit don't derive from each other, so each needs its own cast;
    // isTextBox tests the same three classes and must be kept in step.
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setReadOnly(locked);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setReadOnly(locked);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setReadOnly(locked);
    else
        return false;
    return true;
}

bool isTextBox(const QWidget* control)
{
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control)
           || qobject_cast<const QTextEdit*>(control);
}

void lockTextBoxByTabStop(QWidget* textBox)
{
    // The tab stop is the only input to the decision: Qt::StrongFocus contains the TabFocus bit
    // and leaves the box open, while ClickFocus and NoFocus lock it.
    const bool locked = !(textBox->focusPolicy() & Qt::TabFocus);
    setLocked(textBox, locked);
    platform::WidgetColor::setBackColor(textBox, locked ? lockedColour() : openColour());
}

void sendTab(bool backwards)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the backward step has to
    // send that pair.
    const int key = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\t"));
    QApplication::sendEvent(target, &press);
    // sendEvent returns after the press is handled, so the focus may have moved by now; the
    // release goes to the new holder, as it would from a keyboard.
    QWidget* now = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QStringLiteral("\t"));
    QApplication::sendEvent(now, &release);
}

}  // namespace

void FormBottomRight(QWidget* form)
{
    if (!form)  // failures are ignored
        return;
    try {
        const ScreenAndForm size = measure(form);
        // At 15 twips a pixel, a 400 x 300 form on a 1920 x 1080 screen gets left 28800 - 6000 =
        // 22800 and top 16200 - 4500 - 375 = 11325, which is pixel 1520, 755.
        placeForm(form, size.screenWidth - size.formWidth, size.screenHeight - size.formHeight - kTaskBarTwips);
    } catch (...) {
    }
}

void FormCenter(QWidget* form)
{
    if (!form)  // failures are ignored
        return;
    try {
        const ScreenAndForm size = measure(form);
        // The strip is taken off before halving, so the form is centred in the area above it: a
        // form 4500 twips high on a 16200 screen gets top 5662.5.
        placeForm(form, (size.screenWidth - size.formWidth) / 2, (size.screenHeight - size.formHeight - kTaskBarTwips) / 2);
    } catch (...) {
    }
}

void SelectAllText(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setSelection(0, int(line->text().size()));
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->setSelection(0, int(combo->lineEdit()->text().size()));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->selectAll();
    else
        throw notSupported();
}

// keyCode is a reference but is left unchanged, and the shift state is ignored, so Shift+Enter
// also moves forward.
void KeyDownToTab(int& keyCode, int /*shift*/)
{
    KeyCodeToTab(keyCode);
}

void KeyCodeToTab(int keyCode)
{
    // These are Windows virtual-key codes, not Qt::Key values: 13 is Enter, 40 Down and 38 Up.
    // Other keys do nothing.
    if (keyCode == 13 || keyCode == 40)
        sendTab(false);
    else if (keyCode == 38)
        sendTab(true);
}

void FlashCtrl(QWidget* control)
{
    if (!control)  // failures are ignored
        return;
    try {
        // Read before the first flash, since this is the colour each round puts back.
        const QColor remembered = platform::WidgetColor::backColor(control);
        const QColor flash = platform::VbColor::QBColor(12);
        for (int time = 0; time < 2; ++time) {
            platform::WidgetColor::setBackColor(control, flash);
            // Wait puts the thread to sleep, so the new colour must be painted first or the flash
            // would not be seen. The two rounds block for about 0.4 seconds in all.
            QApplication::processEvents();
            Wait(0.1f);
            platform::WidgetColor::setBackColor(control, remembered);
            QApplication::processEvents();
            Wait(0.1f);
        }
        control->setFocus();
    } catch (...) {
    }
}

void FormToClipboard(QWidget* form)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // grab() renders the form and its children without the window frame. The form must not be
    // null.
    clipboard->setPixmap(form->grab());
}

void SetChildForm(QWidget* form, QWidget* container)
{
    if (!form || !container)
        throw platform::AppError(91, QStringLiteral("Object variable or With block variable not set"));
    // Qt::Widget drops the window flags, so the form becomes an embedded child. The container now
    // owns it and deletes it with itself, and setParent leaves it hidden until it is shown.
    form->setParent(container, Qt::Widget);
}

void LoadChildForm(QWidget* form, QWidget* container)
{
    QApplication::processEvents();
    SetChildForm(form, container);
    QApplication::processEvents();
    // Follows the reparenting because the position is now relative to the container. The size is
    // taken once; nothing here follows a later resize.
    form->setGeometry(0, 0, container->width(), container->height());
    form->show();
}

void MoveListItems(QWidget* sourceList, QWidget* targetList)
{
    auto* source = qobject_cast<QListWidget*>(sourceList);
    auto* target = qobject_cast<QListWidget*>(targetList);
    if (!source || !target)
        throw notSupported();
    // Runs from the last row up, because takeItem shifts the rows below it. Selected rows A and C
    // are therefore added as C, then A, unless the target sorts its items.
    for (int index = source->count() - 1; index >= 0; --index)
        if (source->item(index)->isSelected()) {
            // takeItem releases the item from the source without deleting it; addItem then hands
            // its ownership to the target.
            QListWidgetItem* item = source->takeItem(index);
            item->setSelected(false);
            target->addItem(item);
        }
}

void ClearInputs(QWidget* form)
{
    forEachControl(form, [](QWidget* control) {
        if (hasPrefix(control, u"txt") || hasPrefix(control, u"cbo"))
            platform::WidgetText::setText(control, QString());
    });
}

void LockByTabStop(QWidget* form)
{
    forEachControl(form, [](QWidget* control) {
        // Both tests are needed: a label named with "txt" has no lock, and a text box with another
        // prefix is left alone.
        if (hasPrefix(control, u"txt") && isTextBox(control))
            lockTextBoxByTabStop(control);
    });
}

// Goes by class and ignores names. Only text boxes follow their tab stop; combo boxes and radio
// buttons are always enabled, even if they were disabled before.
void LockByType(QWidget* form)
{
    forEachControl(form, [](QWidget* control) {
        if (isTextBox(control)) {
            lockTextBoxByTabStop(control);
        } else if (qobject_cast<QComboBox*>(control)) {
            control->setEnabled(true);
            platform::WidgetColor::setBackColor(control, openColour());
        } else if (qobject_cast<QRadioButton*>(control)) {
            control->setEnabled(true);
        }
    });
}

void LockAllInputs(QWidget* form)
{
    forEachControl(form, [](QWidget* control) {
        if (hasPrefix(control, u"txt")) {
            setLocked(control, true);
            platform::WidgetColor::setBackColor(control, lockedColour());
        } else if (hasPrefix(control, u"cbo")) {
            // setLocked has no case for combo boxes, so they are disabled outright, which also
            // stops selecting and copying their text.
            control->setEnabled(false);
            platform::WidgetColor::setBackColor(control, lockedColour());
        } else if (hasPrefix(control, u"opt") || hasPrefix(control, u"chk")) {
            control->setEnabled(false);
        }
    });
}

// Called for a key press before the combo box handles it. Setting keyAscii to 0 tells the caller
// that the character has been dealt with here.
void CBOMatch(QWidget* comboBox, int& keyAscii, int compareMode)
{
    try {
        // Control keys such as Backspace (8), and the space (32), keep their code and are left to
        // the caller.
        if (keyAscii <= 32)
            return;
        auto* combo = qobject_cast<QComboBox*>(comboBox);
        QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
        if (!edit)
            throw notSupported();
        const QString text = edit->text();
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int length = int(edit->selectedText().size());
        const char32_t typed = char32_t(keyAscii);
        // The text as it would be after the key: with "Taipei" showing, "ipei" selected and "i"
        // typed, start is 2 and length 4, giving "Tai".
        const QString search = text.left(start) + QString::fromUcs4(&typed, 1) + text.mid(start + length);
        keyAscii = 0;

        const Qt::CaseSensitivity sensitivity = compareMode == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        int found = -1;
        // The first item in list order wins; an empty combo box leaves found at -1.
        for (int index = 0; index < combo->count() && found < 0; ++index)
            if (combo->itemText(index).startsWith(search, sensitivity))
                found = index;
        if (found >= 0) {
            combo->setCurrentIndex(found);
            combo->setEditText(combo->itemText(found));
        } else {
            combo->setEditText(search);
        }
        // The completed part is selected so that the next key replaces it: "Tai" completed to
        // "Taipei" selects 3 characters from position 3. Without a match, rest is 0 and the cursor
        // goes to the end.
        const int rest = int(edit->text().size()) - int(search.size());
        if (rest > 0)
            edit->setSelection(int(search.size()), rest);
        else
            edit->setCursorPosition(int(search.size()));
    } catch (...) {
        ShowError(QStringLiteral("basBase_CBOMatch"));
    }
}

}  // namespace basBase

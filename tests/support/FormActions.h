// What a person does on a shown window, done by a test on the real widgets:
// touching a button or a grid cell, typing keys. A touch on a button that is
// hidden or disabled fails the test, as a person could not touch it either.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <QWidget>
#include <gtest/gtest.h>

namespace platform {
class FlexGrid;
}

namespace testsupport {

// The control of the window with that name (the test fails when there is none).
template <class Control = QWidget>
Control* control(QWidget* window, const QString& name)
{
    auto* found = window->findChild<Control*>(name);
    if (!found)
        ADD_FAILURE() << "no control " << name.toStdString() << " in " << window->objectName().toStdString();
    return found;
}

// Touches (presses and releases) the button of the window.
void press(QWidget* window, const QString& buttonName);
void press(QWidget* button);

// The window action of a person who reads a confirm box (frmSure and its
// kind): its message is added to messages, then OK (or Cancel) is touched.
std::function<void(QWidget*)> answerConfirmBox(QStringList& messages, bool ok = true);

// The window action of a person at a save dialog (a QFileDialog): notes the
// name it proposes and its filters when asked, then saves under file, or
// cancels when file is empty.
std::function<void(QWidget*)> answerSaveDialog(const QString& file, QString* proposedName = nullptr,
                                               QStringList* filters = nullptr);

// The rows of a workbook's (.xlsx) first sheet, cells joined by tabs, after a
// line "sheets:" naming its sheets; one "unreadable: ..." line when it cannot
// be read. A named sheet's rows come after a line "cols:" of its column
// widths, each row ended by "style:N" when its first cell has a style.
QStringList workbookRows(const QString& path, const QString& sheet = QString());
// The parts of the package, each "name CRC".
QStringList workbookParts(const QString& path);

// Touches a cell of the grid (fixed rows through the view that shows them),
// or the empty area below its last row; a double touch is two touches in
// quick succession.
void touchCell(platform::FlexGrid* grid, int row, int col = 0);
// Two touches in quick succession in the middle of a control (a panel).
void doubleTouch(QWidget* control);
void doubleTouchCell(platform::FlexGrid* grid, int row, int col = 0);
void touchBelowRows(platform::FlexGrid* grid);

// A key typed while the window is up: it goes to the control that has the
// focus in the window (the window itself when none has). text is what the
// key types ("\r" for Enter, "\x1b" for Esc, "\b" for Backspace).
void typeKey(QWidget* window, int qtKey, const QString& text = QString(),
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Each character typed as its own key, as a keyboard or a card reader types.
void typeText(QWidget* window, const QString& text);

}  // namespace testsupport

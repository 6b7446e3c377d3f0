/*
 * Plays a person's touches and keys on real widgets by sending Qt events straight to them, answers
 * message boxes and save dialogs, and reads workbooks back through a Python script. Touches come
 * down to mouse(), with cellPoint first turning a grid cell into a widget and a point on it.
 * sendEvent delivers at once, so the handlers have run when a call returns. The two answer
 * functions do nothing themselves: they return an action to be run later on the window that comes
 * up.
 */
#include "FormActions.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

namespace testsupport {
namespace {

void mouse(QWidget* target, QEvent::Type type, const QPoint& at)
{
    // The last button argument is the state after the event: the left button is still down on a
    // press and no longer on a release.
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void touchAt(QWidget* target, const QPoint& at)
{
    mouse(target, QEvent::MouseButtonPress, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}

// The view that draws the grid's fixed rows over its top.
QTableView* fixedRowsView(platform::FlexGrid* grid)
{
    // Gives the first other table view among the grid's children; cellPoint relies on there being
    // one when the grid has fixed rows.
    for (QTableView* view : grid->findChildren<QTableView*>())
        if (view != grid)
            return view;
    return nullptr;
}

struct CellPoint {
    QWidget* target;
    QPoint at;
};

CellPoint cellPoint(platform::FlexGrid* grid, int row, int col)
{
    // Row numbers count the fixed rows, so with one fixed row, row 0 is the heading and row 1 the
    // first that scrolls.
    if (row < grid->FixedRows()) {
        QTableView* view = fixedRowsView(grid);
        return {view->viewport(), QPoint(view->columnViewportPosition(col) + view->columnWidth(col) / 2,
                                         view->rowViewportPosition(row) + view->rowHeight(row) / 2)};
    }
    // Scrolling must come before the positions are read, as they are relative to the visible part.
    // A column at x 40 that is 60 wide is touched at x 70.
    grid->scrollTo(grid->model()->index(row, col));
    return {grid->viewport(), QPoint(grid->columnViewportPosition(col) + grid->columnWidth(col) / 2,
                                     grid->rowViewportPosition(row) + grid->rowHeight(row) / 2)};
}

}  // namespace

void press(QWidget* window, const QString& buttonName)
{
    auto* button = window->findChild<QAbstractButton*>(buttonName);
    if (!button) {
        ADD_FAILURE() << "no button " << buttonName.toStdString() << " in " << window->objectName().toStdString();
        return;
    }
    press(button);
}

void press(QWidget* button)
{
    // sendEvent would reach even a hidden button, so this check is what fails the test. isVisible
    // also needs every parent shown, the window included.
    if (!button->isVisible() || !button->isEnabled()) {
        ADD_FAILURE() << "button " << button->objectName().toStdString() << " cannot be touched (hidden or disabled)";
        return;
    }
    touchAt(button, button->rect().center());
}

void touchCell(platform::FlexGrid* grid, int row, int col)
{
    const CellPoint cell = cellPoint(grid, row, col);
    touchAt(cell.target, cell.at);
}

void doubleTouchCell(platform::FlexGrid* grid, int row, int col)
{
    const CellPoint cell = cellPoint(grid, row, col);
    touchAt(cell.target, cell.at);
    // Qt reports the second press of a double click as MouseButtonDblClick, in place of a
    // MouseButtonPress.
    mouse(cell.target, QEvent::MouseButtonDblClick, cell.at);
    mouse(cell.target, QEvent::MouseButtonRelease, cell.at);
}

void doubleTouch(QWidget* control)
{
    const QPoint at = control->rect().center();
    touchAt(control, at);
    mouse(control, QEvent::MouseButtonDblClick, at);
    mouse(control, QEvent::MouseButtonRelease, at);
}

void touchBelowRows(platform::FlexGrid* grid)
{
    const int last = grid->Rows() - 1;
    // A last row at y 100 that is 20 high gives y 125; a grid without rows gives 5. The grid needs
    // free space there for the touch to be a real one.
    const int y = last >= 0 ? grid->rowViewportPosition(last) + grid->rowHeight(last) + 5 : 5;
    touchAt(grid->viewport(), QPoint(5, y));
}

void typeKey(QWidget* window, int qtKey, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    // The focus is asked for again because the press may have moved it, as Tab or Enter can. The
    // window must therefore outlive the press.
    QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &release);
}

void typeText(QWidget* window, const QString& text)
{
    for (QChar character : text) {
        // Qt's codes for letters and digits are those of the upper-case characters: a and A both
        // give Key_A and differ only in the text. A carriage return has a code of its own.
        int key = character.toUpper().unicode();
        if (character == u'\r')
            key = Qt::Key_Return;
        typeKey(window, key, QString(character));
    }
}

}  // namespace testsupport

namespace testsupport {

std::function<void(QWidget*)> answerConfirmBox(QStringList& messages, bool ok)
{
    // messages is held by reference and must live until the action has run. The caption is read
    // before the touch, which may close the box.
    return [&messages, ok](QWidget* window) {
        if (auto* panel = control<platform::ElasticPanel>(window, QStringLiteral("elaMsg")))
            messages.append(panel->Caption());
        press(window, ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"));
    };
}

std::function<void(QWidget*)> answerSaveDialog(const QString& file, QString* proposedName, QStringList* filters)
{
    // The pointers are copied, so what they point to must outlive the action.
    return [=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "not a save dialog: " << window->objectName().toStdString();
        // The proposed name has to be read before selectFile replaces it.
        if (proposedName)
            *proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (filters)
            *filters = dialog->nameFilters();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(file);
        // The button box can be found only in Qt's own dialog; a native one has no such child
        // widget.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    };
}

namespace {

QStringList workbookReader(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(TEST_SUPPORT_DIR "/xlsx_rows.py")} + arguments);
    // A script that does not start, takes over 30 seconds or exits with an error gives the one
    // line, so callers see the reason in their comparison.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {QStringLiteral("unreadable: ") + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

QStringList workbookRows(const QString& path, const QString& sheet)
{
    return workbookReader(sheet.isEmpty() ? QStringList{path} : QStringList{path, sheet});
}

QStringList workbookParts(const QString& path)
{
    return workbookReader({QStringLiteral("--parts"), path});
}

}  // namespace testsupport

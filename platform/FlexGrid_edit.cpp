// FlexGrid: editing a cell in place. The editor is the item view's own line
// editor; BeforeEdit may refuse to open it, ValidateEdit may refuse its text,
// which keeps the editor open as the original control keeps the cell in edit.
#include "FlexGrid.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

void FlexGrid::setEditable(int setting)
{
    editable_ = setting < flexEDNone || setting > flexEDKbdMouse ? flexEDNone : setting;
}

void FlexGrid::EditCell(int row, int col, const QString& typed)
{
    if (editable_ == flexEDNone || row < 0 || col < 0 || row >= Rows() || col >= Cols() || isFixedCell(row, col) ||
        state() == QAbstractItemView::EditingState)
        return;
    bool cancel = false;
    emit BeforeEdit(row, col, cancel);
    if (cancel)
        return;
    moveCurrent(row, col);
    cell(row, col)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    editIndex_ = model()->index(row, col);
    scrollTo(editIndex_);
    edit(editIndex_);
    if (QLineEdit* editor = EditWindow(); editor && !typed.isEmpty())
        editor->setText(typed);
}

QLineEdit* FlexGrid::EditWindow() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>())
        if (!editor->isHidden())
            return editor;
    return nullptr;
}

// F2 and Enter open the current cell's editor; a typed character opens it
// with that character in place of the text.
bool FlexGrid::editByKey(QKeyEvent* event)
{
    if (editable_ == flexEDNone || row_ < 0 || col_ < 0 || isFixedCell(row_, col_))
        return false;
    const int key = event->key();
    if (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) {
        EditCell(row_, col_);
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    EditCell(row_, col_, text);
    return true;
}

void FlexGrid::commitData(QWidget* editor)
{
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    editText_ = line ? line->text() : QString();
    bool cancel = false;
    if (editIndex_.isValid())
        emit ValidateEdit(editIndex_.row(), editIndex_.column(), cancel);
    if (cancel) {
        editRefused_ = true;
        return;
    }
    QTableWidget::commitData(editor);
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editRefused_) {
        editRefused_ = false;  // the text was refused: the cell stays in edit
        return;
    }
    editText_.clear();
    editIndex_ = QPersistentModelIndex();
    // Tab ends the edit; it does not open the next cell's editor past
    // BeforeEdit.
    const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableWidget::closeEditor(editor, moves ? QAbstractItemDelegate::SubmitModelCache : hint);
}

}  // namespace platform

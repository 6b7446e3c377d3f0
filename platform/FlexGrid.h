// Our grid in place of the bought grid control of the original's forms: rows
// and columns of texts with fixed (heading) rows and columns, a current cell,
// rows added from one line of tab-separated text, a value kept with each row,
// widths and heights in twips, per-cell colours, and the Click, DblClick and
// KeyDown events the forms handle. Built on QTableWidget; the members keep the
// control's names and numbering (rows and columns count from 0, fixed ones
// included), so the forms read as they were written.
//
// Rules of our grid where the control left them open:
// - Row is -1 until code or a click makes a row current. A click makes a
//   non-fixed cell current; a click on a fixed cell or below the last row
//   leaves the current cell alone (MouseRow tells where the click was).
// - AddItem and RemoveItem leave the Row number as it is; when the rows shrink
//   below it, Row moves to the last non-fixed row, or -1 when none is left.
// - RemoveItem without an index removes the current row.
// - AddItem splits its text at the column separator of ClipSeparators (tab
//   by default); parts beyond Cols are dropped.
// - Fewer rows (columns) than fixed ones lower the fixed count with them; more
//   fixed rows (columns) than there are add rows (columns).
// - Fixed rows stay in place while the other rows scroll under them.
// - Columns never given a width share the room the others leave (at most
//   the standard width, at least half of it), so a grid whose design gave
//   only some columns a width shows them all without scrolling.
// - With ColumnsInView set, the visible columns never leave the grid's
//   width: where their widths (sized to their contents) add up to more, the
//   widest give up width down to one common width and draw their texts
//   smaller; the grid never scrolls sideways. (FlexGrid_columns.cpp)
// - The scroll bars grow with the design's factor, as its fonts and rows do.
// - Editing (Editable set): F2, Enter or a typed character (which replaces
//   the text) on the current cell, or a double click with the mouse setting,
//   opens an editor when BeforeEdit does not cancel. Enter, Tab or leaving
//   the editor ask ValidateEdit (the new text in EditText); a cancel keeps
//   the cell in edit, otherwise the text is stored. Esc leaves the cell as it
//   was. Fixed cells are never edited. (FlexGrid_edit.cpp)
#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QPersistentModelIndex>
#include <QString>
#include <QTableWidget>
#include <QVariant>
#include <vector>

class QLineEdit;
class QTableView;

namespace platform {

class FlexGrid : public QTableWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor foreColor READ ForeColor WRITE setForeColor)

public:
    // Cell alignment, numbered as the control numbers it.
    enum Alignment {
        flexAlignLeftTop = 0, flexAlignLeftCenter, flexAlignLeftBottom,
        flexAlignCenterTop, flexAlignCenterCenter, flexAlignCenterBottom,
        flexAlignRightTop, flexAlignRightCenter, flexAlignRightBottom,
        flexAlignGeneral,  // texts left, numbers right
    };
    // Editable: not at all, from the keyboard, from the keyboard and mouse.
    enum EditableSetting { flexEDNone = 0, flexEDKbd = 1, flexEDKbdMouse = 2 };
    // What SaveGrid writes.
    enum FileFormat { flexFileCommaText = 3, flexFileTabText = 4 };

    explicit FlexGrid(QWidget* parent = nullptr);

    // Size, fixed rows and columns.
    int Rows() const { return rowCount(); }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int cols);

    // The current cell.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    void Select(int row, int col);

    // Cell texts and rows.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int index = -1);
    void Clear();  // every cell's text and format
    // "^Head|<Head|>Head": the column count, row 0's texts and each column's
    // alignment (^ centre, < left, > right). Row headings after ";" are not kept.
    void setFormatString(const QString& format);
    QString ClipSeparators() const { return clipSeparators_; }
    void setClipSeparators(const QString& separators);

    QVariant RowData(int row) const;
    void setRowData(int row, const QVariant& value);

    // Heights and widths in twips. A row of less than a pixel is hidden.
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int RowPos(int row) const;  // top of the row in the grid's client area, twips
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // A variant type code per column (7 date, 8 string ...); -1 when never set.
    int ColDataType(int col) const;
    void setColDataType(int col, int type);
    // A value the program keeps per column (the reports mark their columns).
    QVariant ColData(int col) const;
    void setColData(int col, const QVariant& value);
    void AutoSize(int firstCol, int lastCol = -1);
    // The least height of every row, twips.
    int RowHeightMin() const { return rowHeightMin_; }
    void setRowHeightMin(int twips);
    // The factor of a form that fills its window (DesignScale): widths,
    // heights and the font size stay in designed twips and points here.
    void setDesignScale(double scale);
    double designScale() const { return scale_; }
    bool ColumnsInView() const { return columnsInView_; }
    void setColumnsInView(bool inView);
    // The width the columns have, in pixels: the grid's inside, less the
    // vertical scroll bar (at the grid's factor) where the rows need it.
    int columnsRoom() const;  // FlexGrid_columns.cpp

    // Colours and font of single cells over the range of rows and columns.
    QColor CellBackColor(int row, int col) const;  // invalid when not set
    void setCellBackColor(int row1, int col1, int row2, int col2, const QColor& colour);
    QColor CellForeColor(int row, int col) const;
    void setCellForeColor(int row1, int col1, int row2, int col2, const QColor& colour);
    bool CellFontBold(int row, int col) const;
    void setCellFontBold(int row1, int col1, int row2, int col2, bool bold);

    // Colours and font of the whole grid.
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    QColor BackColorFixed() const { return backColorFixed_; }
    void setBackColorFixed(const QColor& colour);
    QColor BackColorBkg() const;  // the area beyond the last row and column
    void setBackColorBkg(const QColor& colour);
    double FontSize() const;
    void setFontSize(double points);

    // Scrolling and the mouse.
    int TopRow() const;  // first non-fixed row shown under the fixed ones
    void setTopRow(int row);
    int MouseRow() const { return mouseRow_; }  // -1 when the mouse was on no row
    int MouseCol() const { return mouseCol_; }

    bool Redraw() const { return updatesEnabled(); }
    void setRedraw(bool redraw);

    int Editable() const { return editable_; }
    void setEditable(int setting);
    // The editor's text while ValidateEdit runs.
    QString EditText() const { return editText_; }
    // The open editor of the cell being edited; none when no cell is.
    QLineEdit* EditWindow() const;
    // Opens the editor on the cell, as a key or double click does; typed
    // replaces the cell's text in the editor when given.
    void EditCell(int row, int col, const QString& typed = QString());

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // Writes every row and column, fixed ones included, as CP950 text lines
    // ending CR LF; comma text quotes a cell holding a comma, a quote or a
    // line break. An existing file is replaced once the new one is complete.
    void SaveGrid(const QString& path, FileFormat format) const;

    // Used by the painting of the cells.
    Qt::Alignment cellAlignment(int row, int col, const QString& text) const;
    // The font a cell's text is drawn in: the grid's, or a smaller one where
    // the text is wider than its column (fittingFont).
    QFont cellFont(int row, int col) const;
    QFont fittingFont(const QFont& font, const QString& text, int cellWidth) const;
    bool isFixedCell(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }

signals:
    void Click();
    void DblClick();
    // Setting keyCode to 0 keeps the grid from handling the key.
    void KeyDown(int& keyCode, int shift);
    // Setting cancel keeps the cell from being edited.
    void BeforeEdit(int row, int col, bool& cancel);
    // Setting cancel refuses EditText and keeps the cell in edit.
    void ValidateEdit(int row, int col, bool& cancel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QTableWidgetItem* cell(int row, int col);
    QVariant cellData(int row, int col, int role) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void checkRange(int row1, int col1, int row2, int col2) const;
    template <typename Apply>
    void forRange(int row1, int col1, int row2, int col2, Apply apply);
    void keepCurrentInRange();
    void moveCurrent(int row, int col);
    void trackMouse(const QPoint& position, const QTableView* view);
    void mouseAction(QMouseEvent* event, const QTableView* view);
    void applyFontMetrics();
    int toPixels(double twips) const;
    int fromPixels(int pixels) const;
    void syncFixedRows();
    void fitStandardColumns();
    void keepColumnsInView();     // FlexGrid_columns.cpp
    void scaleScrollBars();       // FlexGrid_columns.cpp
    int fixedRowsHeight() const;
    bool editByKey(QKeyEvent* event);

    double scale_ = 1.0;
    bool columnsInView_ = false;
    int rowHeightMin_ = 0;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int row_ = -1;
    int col_ = -1;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    bool clickTakenByDoubleClick_ = false;
    QString clipSeparators_;
    QString tag_;
    std::vector<int> colAlignment_;
    std::vector<int> colDataType_;
    std::vector<QVariant> colData_;
    std::vector<bool> widthGiven_;  // a width set by code or AutoSize, not the standard one
    QColor backColor_;
    QColor foreColor_;
    QColor backColorFixed_;
    QTableView* fixedRowsView_ = nullptr;  // the fixed rows, drawn over the scrolling ones
    int editable_ = flexEDNone;
    QString editText_;
    QPersistentModelIndex editIndex_;  // the cell being edited
    bool editRefused_ = false;         // ValidateEdit cancelled: the editor stays
};

}  // namespace platform

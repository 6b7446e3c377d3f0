/*
 * Makes a table widget work as a grid measured in twips, with fixed leading rows and columns and a
 * current cell of its own in row_ and col_. Texts, colours and bold marks live in the table's
 * items, column settings in vectors that setCols keeps as long as the column count, and the
 * delegate combines them when painting. A second view of the same model covers the fixed rows;
 * syncFixedRows copies sizes and hiding to it after changes. Width changes end by sharing out the
 * room again, and the mouse events of both views meet in mouseAction.
 */
#include "FlexGrid.h"

#include "AppError.h"
#include "CommaText.h"
#include "Cp950.h"
#include "FileIO.h"
#include "Twips.h"
#include "VbColor.h"
#include "VbKeys.h"

#include <QCoreApplication>
#include <cmath>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

namespace platform {
namespace {

constexpr int kBoldRole = Qt::UserRole + 1;  // a cell's bold mark, kept apart from its font
constexpr int kDefaultColWidthTwips = 960;

// Paints each cell with the grid's colours where the cell has none of its own,
// aligns it by its column, and marks the current cell with a frame, so that a
// cell's own back colour (a prepared order row) stays visible when current.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent, which frees it, and also the source of the default
    // colours.
    explicit FlexGridDelegate(FlexGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call first fills in what the cell's item sets itself; the lines after it only
        // supply what the item left open.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool fixed = grid_->isFixedCell(index.row(), index.column());
        if (option->backgroundBrush.style() == Qt::NoBrush)
            option->backgroundBrush = fixed ? grid_->BackColorFixed() : grid_->BackColor();
        if (!index.data(Qt::ForegroundRole).isValid())
            option->palette.setColor(QPalette::Text,
                                     fixed ? option->palette.color(QPalette::ButtonText) : grid_->ForeColor());
        if (!index.data(Qt::TextAlignmentRole).isValid())
            option->displayAlignment = grid_->cellAlignment(index.row(), index.column(), option->text);
        if (index.data(kBoldRole).toBool())
            option->font.setBold(true);
        // The fitting comes after the bold mark, because bold text is wider and has to be measured
        // as it will be drawn.
        option->font = grid_->fittingFont(option->font, option->text, option->rect.width());
        // Without these states the style paints no selection or focus of its own over the cell's
        // colours.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() == grid_->Row() && index.column() == grid_->Col() && !grid_->isFixedCell(index.row(), index.column())) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            // The rectangle is moved in by a pixel so that the two-pixel pen stays inside the
            // cell.
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

private:
    FlexGrid* grid_;
};

// The room a cell's text has: the cell less the margins the style draws
// the text inside.
int textRoom(const QWidget* grid, int cellWidth)
{
    // The margin is taken off on both sides: with a focus margin of 2, a cell 64 pixels wide
    // leaves 58 for the text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return cellWidth - 2 * margin;
}

// Only builds the error; the caller throws it. "Rows" gives the text "Invalid Rows value".
AppError invalidIndex(const char* what)
{
    return AppError(381, QStringLiteral("Invalid %1 value").arg(QLatin1String(what)));
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QTableWidget(parent),
      backColor_(VbColor::toColor(0x80000005)),
      foreColor_(VbColor::toColor(0x80000008)),
      backColorFixed_(VbColor::toColor(0x8000000F))
{
    setItemDelegate(new FlexGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Qt's own minimum section size would keep very narrow columns and low rows from getting the
    // size they are given.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(Twips::toPixels(kDefaultColWidthTwips));
    // Qt must not start an editor by itself: editing begins through editByKey or EditCell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's selection stays out of use, since the current cell is row_ and col_ and the delegate
    // draws its frame.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Tab leaves the grid for the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // setTopRow puts a pixel position into the scroll bar, which would be taken for a row number
    // if the view scrolled by items.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    viewport()->setAutoFillBackground(true);

    // The overlay shares the model and the delegate, so a cell has one text and one look in both
    // views. Its sizes and hidden sections are its own and have to be copied.
    fixedRowsView_ = new QTableView(this);
    fixedRowsView_->setModel(model());
    fixedRowsView_->setItemDelegate(itemDelegate());
    fixedRowsView_->horizontalHeader()->hide();
    fixedRowsView_->verticalHeader()->hide();
    fixedRowsView_->horizontalHeader()->setMinimumSectionSize(0);
    fixedRowsView_->verticalHeader()->setMinimumSectionSize(0);
    fixedRowsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixedRowsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixedRowsView_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    fixedRowsView_->setSelectionMode(QAbstractItemView::NoSelection);
    fixedRowsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keyboard stays with the grid; mouseAction gives the grid the focus for a press on the
    // overlay.
    fixedRowsView_->setFocusPolicy(Qt::NoFocus);
    fixedRowsView_->setFrameShape(QFrame::NoFrame);
    fixedRowsView_->setWordWrap(false);
    // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there.
    fixedRowsView_->viewport()->installEventFilter(this);
    fixedRowsView_->hide();
    // The grid leads and the overlay follows, both counted in pixels, so the fixed cells stay
    // above their columns.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, fixedRowsView_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { fixedRowsView_->setColumnWidth(col, size); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int) {
        if (row < fixedRows_)
            syncFixedRows();
    });
    // Rows put in at or below the fixed ones do not change what the overlay shows, so only an
    // insertion among the fixed rows needs a sync.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
        if (first < fixedRows_)
            syncFixedRows();
    });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int) {
        if (first < fixedRows_)
            syncFixedRows();
    });
    // New columns have no width or hidden state in the overlay until they are copied.
    connect(model(), &QAbstractItemModel::columnsInserted, this, &FlexGrid::syncFixedRows);
    // This call and the next one reach into the overlay, so they must come after it is made.
    setBackColorBkg(VbColor::toColor(0x8000000C));
    applyFontMetrics();
}

// ---------------------------------------------------------------------------
// Size, fixed rows and columns, the current cell.
// ---------------------------------------------------------------------------

void FlexGrid::setRows(int rows)
{
    if (rows < 0)
        throw invalidIndex("Rows");
    setRowCount(rows);
    // Fewer rows can also mean fewer fixed rows. This comes before the current cell is checked,
    // because that check uses the fixed count.
    fixedRows_ = std::min(fixedRows_, rows);
    keepCurrentInRange();
    syncFixedRows();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 0)
        throw invalidIndex("Cols");
    setColumnCount(cols);
    fixedCols_ = std::min(fixedCols_, cols);
    // Columns that remain keep their settings; new ones begin with general alignment and data type
    // -1. The vectors must have their new length before fitStandardColumns indexes them.
    colAlignment_.resize(size_t(cols), flexAlignGeneral);
    colDataType_.resize(size_t(cols), -1);
    colData_.resize(size_t(cols));
    // A new column counts as having a given width when columnsInView_ is set, and then takes no
    // part in the sharing.
    widthGiven_.resize(size_t(cols), columnsInView_);
    keepCurrentInRange();
    syncFixedRows();
    fitStandardColumns();
}

void FlexGrid::setFixedRows(int rows)
{
    if (rows < 0)
        throw invalidIndex("FixedRows");
    fixedRows_ = rows;
    // The grid grows when it has too few rows: three fixed rows on a grid of one row make three
    // rows.
    if (rows > Rows())
        setRows(rows);
    keepCurrentInRange();
    syncFixedRows();
    viewport()->update();
}

void FlexGrid::setFixedCols(int cols)
{
    if (cols < 0)
        throw invalidIndex("FixedCols");
    fixedCols_ = cols;
    // Grows the grid like setFixedRows. The overlay covers only rows, so it needs no sync of its
    // own here.
    if (cols > Cols())
        setCols(cols);
    keepCurrentInRange();
    viewport()->update();
}

void FlexGrid::setRow(int row)
{
    // -1 is allowed and means that there is no current row.
    if (row < -1 || row >= Rows())
        throw invalidIndex("Row");
    // A row chosen while no column is current also picks the first column that is not fixed: with
    // one fixed column of four, column 1. setCol does not do the same for the row.
    moveCurrent(row, row >= 0 && col_ < 0 && Cols() > fixedCols_ ? fixedCols_ : col_);
}

void FlexGrid::setCol(int col)
{
    if (col < -1 || col >= Cols())
        throw invalidIndex("Col");
    moveCurrent(row_, col);
}

void FlexGrid::Select(int row, int col)
{
    // Unlike setRow and setCol, this refuses -1. Both indexes are checked before the cell moves,
    // so a bad column leaves the old cell current.
    checkRow(row);
    checkCol(col);
    moveCurrent(row, col);
}

void FlexGrid::moveCurrent(int row, int col)
{
    row_ = row;
    col_ = col;
    // The frame has to vanish from the old cell and appear on the new one, so the whole viewport
    // is painted again.
    viewport()->update();
}

void FlexGrid::keepCurrentInRange()
{
    // A current row past the end falls back to the last row, or to none when only fixed rows are
    // left. With row 3 current and two fixed rows, a cut to one row leaves one fixed row and gives
    // -1.
    if (row_ >= Rows())
        row_ = Rows() - 1 >= fixedRows_ ? Rows() - 1 : -1;
    if (col_ >= Cols())
        col_ = Cols() - 1 >= fixedCols_ ? Cols() - 1 : -1;
}

void FlexGrid::checkRow(int row) const
{
    if (row < 0 || row >= Rows())
        throw invalidIndex("Row");
}

void FlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= Cols())
        throw invalidIndex("Col");
}

void FlexGrid::checkRange(int row1, int col1, int row2, int col2) const
{
    // The corners may come in either order, so each is checked by itself.
    checkRow(row1);
    checkRow(row2);
    checkCol(col1);
    checkCol(col2);
}

// ---------------------------------------------------------------------------
// Cell texts and rows.
// ---------------------------------------------------------------------------

QTableWidgetItem* FlexGrid::cell(int row, int col)
{
    QTableWidgetItem* found = item(row, col);
    if (!found) {
        // Items are made only when a cell is first written. They are enabled but not editable or
        // selectable for Qt, and the table owns them once they are set.
        found = new QTableWidgetItem();
        found->setFlags(Qt::ItemIsEnabled);
        setItem(row, col, found);
    }
    return found;
}

QVariant FlexGrid::cellData(int row, int col, int role) const
{
    checkRow(row);
    checkCol(col);
    const QTableWidgetItem* found = item(row, col);
    // Reading makes no item: a cell never written gives an invalid value, which the callers turn
    // into an empty text, no colour or not bold.
    return found ? found->data(role) : QVariant();
}

template <typename Apply>
void FlexGrid::forRange(int row1, int col1, int row2, int col2, Apply apply)
{
    // Checked before the loop, so that a bad corner changes no cell at all. The corners may be any
    // two opposite ones, and each cell in between gets an item.
    checkRange(row1, col1, row2, col2);
    for (int row = std::min(row1, row2); row <= std::max(row1, row2); ++row)
        for (int col = std::min(col1, col2); col <= std::max(col1, col2); ++col)
            apply(cell(row, col));
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    return cellData(row, col, Qt::DisplayRole).toString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    checkRow(row);
    checkCol(col);
    cell(row, col)->setText(text);
}

void FlexGrid::AddItem(const QString& item, int index)
{
    if (index < -1 || index > Rows())
        throw invalidIndex("Row");
    // -1 and the row count both append. The current row keeps its number, so a row put in above it
    // makes another row's content current.
    const int row = index < 0 ? Rows() : index;
    insertRow(row);
    // Only the first of the separators parts the cells; with none set it is the tab.
    const QChar separator = clipSeparators_.isEmpty() ? QChar(u'\t') : clipSeparators_.at(0);
    const QStringList parts = item.split(separator);
    // Parts beyond the last column are dropped and empty parts make no item: A, nothing and B
    // write columns 0 and 2.
    for (int col = 0; col < std::min(int(parts.size()), Cols()); ++col)
        if (!parts[col].isEmpty())
            cell(row, col)->setText(parts[col]);
}

void FlexGrid::RemoveItem(int index)
{
    // A negative index means the current row; when there is none, the check below throws.
    const int row = index < 0 ? row_ : index;
    checkRow(row);
    removeRow(row);
    keepCurrentInRange();
}

void FlexGrid::Clear()
{
    // The fixed cells are emptied too. The row and column counts, sizes, column settings and row
    // data stay.
    for (int row = 0; row < Rows(); ++row)
        for (int col = 0; col < Cols(); ++col)
            if (QTableWidgetItem* found = item(row, col)) {
                found->setText(QString());
                found->setData(Qt::BackgroundRole, QVariant());
                found->setData(Qt::ForegroundRole, QVariant());
                found->setData(kBoldRole, QVariant());
            }
}

void FlexGrid::setFormatString(const QString& format)
{
    // Only the part before the first semicolon is used. An empty format still splits into one
    // empty head, and so gives one column.
    const QStringList heads = format.section(u';', 0, 0).split(u'|');
    setCols(int(heads.size()));
    // The heads are written into row 0, so there must be one.
    if (Rows() < 1)
        setRows(1);
    for (int col = 0; col < heads.size(); ++col) {
        // "^Qty|Name|>Price" centres column 0 and right-aligns column 2, and a head without a mark
        // leaves its column's alignment alone. The mark is cut off before the head is shown.
        QString head = heads[col];
        if (head.startsWith(u'^'))
            setColAlignment(col, flexAlignCenterCenter);
        else if (head.startsWith(u'<'))
            setColAlignment(col, flexAlignLeftCenter);
        else if (head.startsWith(u'>'))
            setColAlignment(col, flexAlignRightCenter);
        if (head.startsWith(u'^') || head.startsWith(u'<') || head.startsWith(u'>'))
            head.remove(0, 1);
        setTextMatrix(0, col, head);
    }
}

void FlexGrid::setClipSeparators(const QString& separators)
{
    clipSeparators_ = separators;
}

QVariant FlexGrid::RowData(int row) const
{
    checkRow(row);
    // The value is kept on the item of the hidden row header, so it moves with its row when rows
    // are inserted or removed above it.
    const QTableWidgetItem* header = verticalHeaderItem(row);
    return header ? header->data(Qt::UserRole) : QVariant();
}

void FlexGrid::setRowData(int row, const QVariant& value)
{
    checkRow(row);
    QTableWidgetItem* header = verticalHeaderItem(row);
    if (!header) {
        header = new QTableWidgetItem();
        setVerticalHeaderItem(row, header);
    }
    header->setData(Qt::UserRole, value);
}

// ---------------------------------------------------------------------------
// Heights, widths, alignment and types.
// ---------------------------------------------------------------------------

int FlexGrid::RowHeight(int row) const
{
    checkRow(row);
    // A hidden row reads as 0, which matches setRowHeight, where 0 hides the row.
    return fromPixels(isRowHidden(row) ? 0 : rowHeight(row));
}

void FlexGrid::setRowHeight(int row, int twips)
{
    checkRow(row);
    const int pixels = toPixels(twips);
    // A height of zero or less hides the row, and a later positive height shows it again.
    setRowHidden(row, pixels <= 0);
    // The base class is named because the grid's own method of this name takes twips and would
    // call itself.
    if (pixels > 0)
        QTableWidget::setRowHeight(row, pixels);
    if (row < fixedRows_)
        syncFixedRows();
}

int FlexGrid::RowPos(int row) const
{
    checkRow(row);
    // Measured from the top of the visible area, so the value changes with scrolling and is
    // negative for a row scrolled off above.
    return fromPixels(rowViewportPosition(row));
}

int FlexGrid::ColWidth(int col) const
{
    checkCol(col);
    return fromPixels(horizontalHeader()->sectionSize(col));
}

void FlexGrid::setColWidth(int col, int twips)
{
    checkCol(col);
    // From now on the column counts as given, and fitStandardColumns no longer changes its width.
    widthGiven_[size_t(col)] = true;
    setColumnWidth(col, std::max(0, toPixels(twips)));
    fitStandardColumns();
    keepColumnsInView();
}

// Columns left at the standard width share the room the others leave, so
// the grid shows all its columns without a scroll bar, as the designs that
// gave only some of their columns a width meant; where that would leave
// them less than half their width they keep it and the grid scrolls.
void FlexGrid::fitStandardColumns()
{
    int given = 0;
    std::vector<int> standardColumns;
    for (int col = 0; col < Cols(); ++col) {
        // A hidden column neither uses room nor gets a share.
        if (isColumnHidden(col))
            continue;
        if (widthGiven_[size_t(col)])
            given += columnWidth(col);
        else
            standardColumns.push_back(col);
    }
    // With nothing to share, this return also keeps the division below from dividing by zero.
    if (standardColumns.empty())
        return;
    const int standard = toPixels(kDefaultColWidthTwips);
    // With a standard of 64 pixels, a view of 400 and 200 of them given, four columns get 50 each.
    // Eight would get 25, less than half the standard, so they stay at 64. Columns are never made
    // wider than the standard.
    const int share = (viewport()->width() - given) / int(standardColumns.size());
    const int width = share >= standard || share < standard / 2 ? standard : share;
    // Leaving a column that already fits alone avoids a resize signal, each of which also resizes
    // the overlay's column.
    for (int col : standardColumns)
        if (columnWidth(col) != width)
            setColumnWidth(col, width);
}

int FlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    return colAlignment_[size_t(col)];
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    checkCol(col);
    // The limits matter to cellAlignment, which uses all values but the general one to index its
    // tables.
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        throw AppError(380, QStringLiteral("Invalid property value"));
    colAlignment_[size_t(col)] = alignment;
    viewport()->update();
}

Qt::Alignment FlexGrid::cellAlignment(int, int col, const QString& text) const
{
    // A column without an entry yet is treated as general.
    int alignment = col < int(colAlignment_.size()) ? colAlignment_[size_t(col)] : flexAlignGeneral;
    if (alignment == flexAlignGeneral) {
        bool number = false;
        // In general alignment a text that reads as a plain number goes right and the rest left:
        // "12.5" right, "A12", "1,200" and an empty text left.
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The quotient gives the horizontal place and the remainder the vertical one: 4 is 1 and 1,
    // centred both ways, and 6 is 2 and 0, right and top.
    return horizontal[alignment / 3] | vertical[alignment % 3];
}

bool FlexGrid::ColHidden(int col) const
{
    checkCol(col);
    return isColumnHidden(col);
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    checkCol(col);
    setColumnHidden(col, hidden);
    // The overlay has a header of its own, so the column must be hidden or shown there as well.
    fixedRowsView_->setColumnHidden(col, hidden);
    // Hiding a column frees its room for the standard ones, and showing it takes the room back.
    fitStandardColumns();
    keepColumnsInView();
}

int FlexGrid::ColDataType(int col) const
{
    checkCol(col);
    return colDataType_[size_t(col)];
}

void FlexGrid::setColDataType(int col, int type)
{
    checkCol(col);
    colDataType_[size_t(col)] = type;
}

QVariant FlexGrid::ColData(int col) const
{
    checkCol(col);
    return colData_[size_t(col)];
}

void FlexGrid::setColData(int col, const QVariant& value)
{
    checkCol(col);
    colData_[size_t(col)] = value;
}

void FlexGrid::AutoSize(int firstCol, int lastCol)
{
    // Without a last column only the first is sized. The two may come in either order, and hidden
    // columns between them are skipped.
    if (lastCol < 0)
        lastCol = firstCol;
    checkCol(firstCol);
    checkCol(lastCol);
    for (int col = std::min(firstCol, lastCol); col <= std::max(firstCol, lastCol); ++col)
        if (!isColumnHidden(col)) {
            // A width taken from the contents counts as given, so the sharing below leaves it
            // alone.
            widthGiven_[size_t(col)] = true;
            resizeColumnToContents(col);
        }
    fitStandardColumns();
    keepColumnsInView();
}

// ---------------------------------------------------------------------------
// Colours and font.
// ---------------------------------------------------------------------------

QFont FlexGrid::cellFont(int row, int col) const
{
    checkRow(row);
    checkCol(col);
    // Follows the delegate's order, bold first and then the fitting, so that the answer is the
    // font the cell is drawn in.
    QFont font = this->font();
    if (cellData(row, col, kBoldRole).toBool())
        font.setBold(true);
    return fittingFont(font, TextMatrix(row, col), columnWidth(col));
}

// The installed faces are not the designed ones to the pixel: a text that
// filled its column on the design may be a little wider here. It is drawn
// smaller until it fits, down to half its size, so a time or a quantity
// never loses a character at the column's edge.
QFont FlexGrid::fittingFont(const QFont& font, const QString& text, int cellWidth) const
{
    const int room = textRoom(this, cellWidth);
    if (text.isEmpty() || room <= 0 || QFontMetrics(font).horizontalAdvance(text) <= room)
        return font;
    // A font set in points has no pixel size of its own, so the size is asked of the font actually
    // in use.
    const int pixels = QFontInfo(font).pixelSize();
    QFont smaller = font;
    // The first size that fits ends the search. From 20 pixels it tries 19 down to 10; if even 10
    // is too wide, the text keeps that size. The lower limit never reaches 0, which is not a valid
    // size.
    for (int size = pixels - 1; size >= std::max(1, pixels / 2); --size) {
        smaller.setPixelSize(size);
        if (QFontMetrics(smaller).horizontalAdvance(text) <= room)
            break;
    }
    return smaller;
}

QColor FlexGrid::CellBackColor(int row, int col) const
{
    const QVariant brush = cellData(row, col, Qt::BackgroundRole);
    // An invalid colour means that the cell has none of its own and is painted in the grid's.
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor& colour)
{
    forRange(row1, col1, row2, col2, [&](QTableWidgetItem* found) { found->setBackground(colour); });
}

QColor FlexGrid::CellForeColor(int row, int col) const
{
    const QVariant brush = cellData(row, col, Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color() : QColor();
}

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor& colour)
{
    forRange(row1, col1, row2, col2, [&](QTableWidgetItem* found) { found->setForeground(colour); });
}

bool FlexGrid::CellFontBold(int row, int col) const
{
    return cellData(row, col, kBoldRole).toBool();
}

void FlexGrid::setCellFontBold(int row1, int col1, int row2, int col2, bool bold)
{
    // Taking bold away removes the mark instead of storing false; both read as not bold.
    forRange(row1, col1, row2, col2, [&](QTableWidgetItem* found) { found->setData(kBoldRole, bold ? QVariant(true) : QVariant()); });
}

void FlexGrid::setBackColor(const QColor& colour)
{
    // The delegate asks for the colour at each painting, so a repaint is enough and no cell has to
    // be touched.
    backColor_ = colour;
    viewport()->update();
}

void FlexGrid::setForeColor(const QColor& colour)
{
    foreColor_ = colour;
    viewport()->update();
}

void FlexGrid::setBackColorFixed(const QColor& colour)
{
    backColorFixed_ = colour;
    viewport()->update();
    // Fixed rows are painted by the overlay and fixed columns by the grid, so both need the
    // repaint.
    fixedRowsView_->viewport()->update();
}

QColor FlexGrid::BackColorBkg() const
{
    return viewport()->palette().color(QPalette::Base);
}

void FlexGrid::setBackColorBkg(const QColor& colour)
{
    // The palette is the only place the colour is kept, and BackColorBkg reads it back from there.
    // The overlay gets the same palette so that both views have one background.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    viewport()->setPalette(palette);
    fixedRowsView_->viewport()->setPalette(palette);
}

double FlexGrid::FontSize() const
{
    // Callers see the size of the design: 9 points at a scale of 1.5 are set as 13.5 and read back
    // as 9.
    return font().pointSizeF() / scale_;
}

void FlexGrid::setFontSize(double points)
{
    if (points <= 0)
        throw AppError(380, QStringLiteral("Invalid property value"));
    QFont bigger = font();
    bigger.setPointSizeF(points * scale_);
    setFont(bigger);
}

int FlexGrid::toPixels(double twips) const
{
    // The scale goes in before the rounding to whole pixels, so the rounding error is not enlarged
    // with it.
    return Twips::toPixels(twips * scale_);
}

int FlexGrid::fromPixels(int pixels) const
{
    // Pixels are whole numbers, so a size in twips can come back slightly different from the one
    // that was set.
    return int(std::lround(Twips::fromPixels(pixels) / scale_));
}

void FlexGrid::setRowHeightMin(int twips)
{
    // Kept in twips, so that setDesignScale can work out the pixels again. Negative values count
    // as 0.
    rowHeightMin_ = std::max(0, twips);
    verticalHeader()->setMinimumSectionSize(toPixels(rowHeightMin_));
    applyFontMetrics();
}

// The widths, heights and font grow by the ratio of the new factor to the
// old; rows of the font's height follow the font.
void FlexGrid::setDesignScale(double scale)
{
    // A factor that is not positive, or is the same as now, changes nothing.
    if (scale <= 0 || std::abs(scale - scale_) < 1e-9)
        return;
    const double ratio = scale / scale_;
    // The heights and widths are noted before anything is changed, because the new default sizes
    // below would overwrite them.
    std::vector<int> rowsSet;
    for (int row = 0; row < Rows(); ++row)
        rowsSet.push_back(rowHeight(row));
    // A row of exactly this height is taken to follow the font and is not scaled by itself further
    // down.
    const int defaultRow = verticalHeader()->defaultSectionSize();
    std::vector<int> widths;
    for (int col = 0; col < Cols(); ++col)
        widths.push_back(columnWidth(col));
    // Must be set before the calls to toPixels below, which use it.
    scale_ = scale;
    scaleScrollBars();
    // A new default size resizes every column: the widths are set after it.
    horizontalHeader()->setDefaultSectionSize(toPixels(kDefaultColWidthTwips));
    // The old pixels are scaled, not the twips: a column of 64 pixels becomes 96 when the scale
    // goes from 1 to 1.5.
    for (int col = 0; col < Cols(); ++col)
        setColumnWidth(col, int(std::lround(widths[col] * ratio)));
    verticalHeader()->setMinimumSectionSize(toPixels(rowHeightMin_));
    // A font of the grid's own grows here; an inherited one grows with the
    // window's.
    if (testAttribute(Qt::WA_SetFont)) {
        QFont bigger = font();
        if (bigger.pixelSize() > 0)
            bigger.setPixelSize(std::max(1, int(std::lround(bigger.pixelSize() * ratio))));
        else
            bigger.setPointSizeF(bigger.pointSizeF() * ratio);
        // The font change comes back through changeEvent, which calls applyFontMetrics; the other
        // branch changes no font and has to call it itself.
        setFont(bigger);
    } else {
        applyFontMetrics();
    }
    // Comes after the new default height is set, so that rows with a height of their own keep it
    // in proportion. Hidden rows are left out and stay hidden.
    for (int row = 0; row < Rows(); ++row)
        if (rowsSet[row] != defaultRow && !isRowHidden(row))
            QTableWidget::setRowHeight(row, int(std::lround(rowsSet[row] * ratio)));
    syncFixedRows();
    fitStandardColumns();
    keepColumnsInView();
}

// Rows follow the font's height, as the control's rows do.
void FlexGrid::applyFontMetrics()
{
    // Six pixels of space are added to the font's height: a font of 15 gives rows of 21, unless
    // the minimum is higher. The overlay gets the same default, so its rows match.
    const int height = std::max(fontMetrics().height() + 6, toPixels(rowHeightMin_));
    verticalHeader()->setDefaultSectionSize(height);
    fixedRowsView_->verticalHeader()->setDefaultSectionSize(height);
    syncFixedRows();
}

void FlexGrid::changeEvent(QEvent* event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFontMetrics();
}

// ---------------------------------------------------------------------------
// The fixed rows: a second view of the same cells, laid over the top of the
// scrolling area, showing only the fixed rows.
// ---------------------------------------------------------------------------

int FlexGrid::fixedRowsHeight() const
{
    int height = 0;
    // RemoveItem does not lower the fixed count, so there can be fewer rows than fixedRows_ says.
    for (int row = 0; row < std::min(fixedRows_, Rows()); ++row)
        if (!isRowHidden(row))
            height += rowHeight(row);
    return height;
}

void FlexGrid::syncFixedRows()
{
    // Does nothing while there is no overlay.
    if (!fixedRowsView_)
        return;
    const int shown = std::min(fixedRows_, Rows());
    for (int row = 0; row < shown; ++row) {
        fixedRowsView_->setRowHidden(row, isRowHidden(row));
        fixedRowsView_->setRowHeight(row, rowHeight(row));
    }
    for (int col = 0; col < Cols(); ++col) {
        fixedRowsView_->setColumnHidden(col, isColumnHidden(col));
        fixedRowsView_->setColumnWidth(col, horizontalHeader()->sectionSize(col));
    }
    const QRect area = viewport()->geometry();
    // The overlay never reaches past the viewport, even when the fixed rows are higher than it.
    const int height = std::min(fixedRowsHeight(), area.height());
    fixedRowsView_->setGeometry(area.x(), area.y(), area.width(), height);
    // The fixed rows are the first of the model, so the overlay must stay at its top; only its
    // sideways position follows the grid.
    fixedRowsView_->verticalScrollBar()->setValue(0);
    fixedRowsView_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    fixedRowsView_->setVisible(height > 0);
}

void FlexGrid::resizeEvent(QResizeEvent* event)
{
    // The base call comes first, because the overlay and the shared widths are worked out from the
    // viewport it lays out.
    QTableWidget::resizeEvent(event);
    syncFixedRows();
    fitStandardColumns();
    keepColumnsInView();
}

int FlexGrid::TopRow() const
{
    if (Rows() <= fixedRows_)
        return fixedRows_;
    // The first row not covered is the one just under the overlay. Where the rows end above that
    // point Qt gives -1, and the first row after the fixed ones is returned.
    int row = rowAt(fixedRowsHeight());
    return row < fixedRows_ ? fixedRows_ : row;
}

void FlexGrid::setTopRow(int row)
{
    checkRow(row);
    // The scroll bar's range may still be that of the old rows, and would cut the value set below.
    const_cast<FlexGrid*>(this)->updateGeometries();
    // The row should show just under the overlay: one at 200 pixels below fixed rows of 20 needs a
    // scroll value of 180. Near the end the bar stops at its maximum and the row stands lower.
    const int top = verticalHeader()->sectionPosition(row) - fixedRowsHeight();
    verticalScrollBar()->setValue(std::max(0, top));
}

// ---------------------------------------------------------------------------
// Mouse and keys.
// ---------------------------------------------------------------------------

void FlexGrid::trackMouse(const QPoint& position, const QTableView* view)
{
    // The position belongs to the view that got the event: once scrolled, the same point is a
    // fixed row in the overlay and another row in the grid. Outside the cells both values are -1.
    mouseRow_ = view->rowAt(position.y());
    mouseCol_ = view->columnAt(position.x());
}

// One handling of the mouse for the grid and for the fixed rows' view over
// it: a press makes the touched non-fixed cell current, a release is a Click
// unless it ends a double click, which gives a DblClick instead.
void FlexGrid::mouseAction(QMouseEvent* event, const QTableView* view)
{
    // Done before any signal goes out, so the tracked row and column belong to this event when
    // Click or DblClick is handled.
    trackMouse(event->position().toPoint(), view);
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        setFocus(Qt::MouseFocusReason);
        // The cell becomes current on the press, so a Click at the release already finds it. A
        // press on a fixed cell leaves the current cell where it was.
        if (left && mouseRow_ >= 0 && mouseCol_ >= 0 && !isFixedCell(mouseRow_, mouseCol_))
            moveCurrent(mouseRow_, mouseCol_);
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends press, release, double click, release. The first release gives Click, and
            // this flag keeps the second from giving another. Any button sets it, though only the
            // left one gives signals.
            clickTakenByDoubleClick_ = true;
            if (left)
                emit DblClick();
            // Editing starts after DblClick has been handled, so it works with whatever the
            // handler left.
            if (left && editable_ == flexEDKbdMouse && mouseRow_ >= 0 && mouseCol_ >= 0 &&
                !isFixedCell(mouseRow_, mouseCol_))
                EditCell(mouseRow_, mouseCol_);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (clickTakenByDoubleClick_)
            clickTakenByDoubleClick_ = false;
        else if (left)
            emit Click();
        break;
    default:  // a move only tracks the mouse
        break;
    }
    // The base class does not see the event, so Qt's own current cell and selection do not follow
    // the mouse.
    event->accept();
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    mouseAction(event, this);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    mouseAction(event, this);
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    mouseAction(event, this);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    mouseAction(event, this);
}

// The fixed rows' view passes its mouse on as the grid's own (a click there
// is a click on a fixed cell), and its wheel scrolls the grid.
bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != fixedRowsView_->viewport())
        return QTableWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        mouseAction(static_cast<QMouseEvent*>(event), fixedRowsView_);
        // True ends the event here; otherwise the overlay would handle it a second time.
        return true;
    case QEvent::Wheel:
        // Sent to the grid's viewport, because the overlay has nothing to scroll and must keep its
        // place.
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    default:
        return false;
    }
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    int keyCode = VbKeys::keyCode(event);
    if (keyCode != 0) {
        emit KeyDown(keyCode, VbKeys::shiftState(event->modifiers()));
        // A handler of KeyDown can set the code to 0 to use up the key, which then neither edits
        // nor moves. A key without a code skips the signal.
        if (keyCode == 0) {
            event->accept();
            return;
        }
    }
    // Editing comes before moving, so a key that it takes does not change the current cell.
    if (editByKey(event)) {
        event->accept();
        return;
    }
    const int firstRow = fixedRows_;
    const int lastRow = Rows() - 1;
    const int firstCol = fixedCols_;
    const int lastCol = Cols() - 1;
    // With only fixed cells there is nowhere to go, so the key is left to the parent.
    if (lastRow < firstRow || lastCol < firstCol) {
        event->ignore();
        return;
    }
    // One row less than fits, so that a row of the old page stays in sight: 400 pixels with rows
    // of 20 give 19. The two lower limits avoid a division by zero and a page of no rows.
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    // Without a current cell, or from a fixed one, the move starts at the first cell that is not
    // fixed.
    int row = row_ < firstRow ? firstRow : row_;
    int col = col_ < firstCol ? firstCol : col_;
    switch (event->key()) {
    case Qt::Key_Up: row = std::max(firstRow, row - 1); break;
    // From there Down stops at that first row instead of stepping past it: with one fixed row and
    // no current row it goes to row 1, not 2.
    case Qt::Key_Down: row = std::min(lastRow, row_ < firstRow ? firstRow : row + 1); break;
    case Qt::Key_PageUp: row = std::max(firstRow, row - page); break;
    case Qt::Key_PageDown: row = std::min(lastRow, row + page); break;
    case Qt::Key_Home: row = firstRow; break;
    case Qt::Key_End: row = lastRow; break;
    case Qt::Key_Left: col = std::max(firstCol, col - 1); break;
    case Qt::Key_Right: col = std::min(lastCol, col + 1); break;
    // Keys that do not move the cell are passed on to the parent.
    default: event->ignore(); return;
    }
    moveCurrent(row, col);
    scrollTo(model()->index(row, col));
    event->accept();
}

void FlexGrid::setRedraw(bool redraw)
{
    setUpdatesEnabled(redraw);
    if (redraw) {
        // When drawing is switched on again, the overlay is brought in line first and then the
        // cells are painted.
        syncFixedRows();
        viewport()->update();
    }
}

// ---------------------------------------------------------------------------
// Saving.
// ---------------------------------------------------------------------------

void FlexGrid::SaveGrid(const QString& path, FileFormat format) const
{
    QList<QStringList> rows;
    // Each row and column is written, fixed and hidden ones included, and a cell without an item
    // gives an empty text.
    for (int row = 0; row < Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < Cols(); ++col)
            cells.append(TextMatrix(row, col));
        rows.append(cells);
    }
    QByteArray bytes;
    if (format == flexFileCommaText) {
        bytes = CommaText::encode(rows);
    } else {
        // Formats other than comma text become code-page-950 lines with tabs between the cells;
        // the last row also ends with CR LF.
        for (const QStringList& cells : std::as_const(rows))
            bytes += Cp950::encode(cells.join(u'\t')) + "\r\n";
    }
    // The file is replaced only when all of it is written, so the error leaves an older file of
    // that name as it was.
    if (!FileIO::replaceContents(path, bytes))
        throw AppError(75, QStringLiteral("Path/File access error: ") + path);
}

}  // namespace platform

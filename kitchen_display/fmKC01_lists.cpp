// The kitchen control screen's lists: the menu tree, the open lines, the
// lines of one dish and the served list, and the settings they are read by.
// They fill their grids and call nothing else of the screen.
#include "fmKC01.h"

#include "basMMC.h"
#include "bmMain.h"

#include <Clock.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QPalette>

namespace {

const QString kMenuTypeRow = QStringLiteral("MenuType");
constexpr qint64 kRed = 0x000000FF;
constexpr qint64 kLightCyan = 0x00FFFFC0;

QString quantityText(double quantity)
{
    return vb::CStr(quantity);
}

QString clockText(const QDateTime& moment)
{
    return moment.isValid() ? vb::Format(moment, QStringLiteral("hh:mm")) : QString();
}

void emptyToHeader(platform::FlexGrid* grid)
{
    grid->setRows(1);
}

void colourRow(platform::FlexGrid* grid, int row, qint64 colour)
{
    grid->setCellBackColor(row, 0, row, grid->Cols() - 1, platform::VbColor::toColor(colour));
}

void sizeColumns(platform::FlexGrid* grid)
{
    grid->AutoSize(0, grid->Cols() - 1);
}

// One row of a list under its header: its cells and its colour (none: the
// grid's own).
struct ListRow {
    QStringList cells;
    QColor back;
};

// The rows under the header as given, writing only the cells and colours
// that differ from what the grid shows; true when anything changed.
bool showRows(platform::FlexGrid* grid, const std::vector<ListRow>& rows)
{
    bool changed = false;
    if (grid->Rows() != int(rows.size()) + 1) {
        grid->setRows(int(rows.size()) + 1);
        changed = true;
    }
    const QColor plain = grid->palette().color(QPalette::Base);
    for (int i = 0; i < int(rows.size()); ++i) {
        const int row = i + 1;
        const ListRow& wanted = rows[size_t(i)];
        for (int col = 0; col < wanted.cells.size(); ++col)
            if (grid->TextMatrix(row, col) != wanted.cells[col]) {
                grid->setTextMatrix(row, col, wanted.cells[col]);
                changed = true;
            }
        const QColor shown = grid->CellBackColor(row, 0);
        const QColor back = wanted.back.isValid() ? wanted.back : plain;
        if (shown.isValid() ? shown != back : wanted.back.isValid()) {
            grid->setCellBackColor(row, 0, row, grid->Cols() - 1, back);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void fmKC01::LoadMenu()
{
    try {
        loadMenuTree();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_LoadMenu"));
    }
}

void fmKC01::loadMenuTree()
{
    fgMenu->setRows(1);
    const std::vector<ZAN::MenuGroup> groups = ZAN::KitchenControlLists(basADODB::gCnn).menuTree();
    for (const ZAN::MenuGroup& group : groups) {
        fgMenu->AddItem(group.typeName);
        const int typeRow = fgMenu->Rows() - 1;
        fgMenu->setRowData(typeRow, kMenuTypeRow);
        fgMenu->setCellFontBold(typeRow, 0, typeRow, 0, true);
        for (const ZAN::MenuDish& dish : group.dishes) {
            fgMenu->AddItem(QStringLiteral("\t") + dish.code + u'\t' + dish.name);
            const int row = fgMenu->Rows() - 1;
            fgMenu->setRowData(row, group.typeName);
            fgMenu->setRowHidden(row, true);  // collapsed to the type level
        }
    }
    fgMenu->AutoSize(2);
}

// Both lists as the store has them now. Only the rows that changed are
// written and coloured, and the columns sized only when a row changed: the
// refresh of a busy counter's screen (hundreds of open lines) costs its
// queries, not a new grid every ten seconds.
void fmKC01::fillOrderLists()
{
    ZAN::KitchenControlLists lists(basADODB::gCnn);
    const QDateTime now = platform::Clock::now();
    const std::vector<ZAN::ControlLine> open = lists.openLines(stations, ZAN::bmMain::AlertTime, now, openRows);
    const QString alertSound = platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("Alert.wav"));
    std::vector<ListRow> openList;
    openList.reserve(open.size());
    for (const ZAN::ControlLine& line : open) {
        ListRow row{{QString::number(line.rowNumber), line.table, line.item, quantityText(line.shownQty), line.remark,
                     clockText(line.ordered), line.slipMark, line.port},
                    QColor()};
        if (line.late) {
            row.back = platform::VbColor::toColor(kRed);
            if (!alertSound.isEmpty()) {
                basMMC::PlaySound(alertSound);
                QCoreApplication::processEvents();
            }
        }
        if (line.kitchenMarked())
            row.back = platform::VbColor::toColor(kLightCyan);
        openList.push_back(std::move(row));
    }
    if (showRows(fgOutItem, openList))
        sizeColumns(fgOutItem);
    std::vector<ListRow> servedList;
    for (const ZAN::ControlLine& line : lists.servedLines(stations))
        servedList.push_back({{QString::number(line.rowNumber), line.table, line.item, quantityText(line.shownQty),
                               clockText(line.served), clockText(line.ordered)},
                              QColor()});
    if (showRows(fgOrderList, servedList))
        sizeColumns(fgOrderList);
}

void fmKC01::RefershOrder()
{
    try {
        fillOrderLists();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_RefershOrder"));
    }
}

void fmKC01::SelectOrderNonOut(const QString& itemName)
{
    try {
        listDishLines(itemName);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_SelectOrderNonOut"));
    }
}

void fmKC01::clearLines()
{
    for (platform::FlexGrid* grid : {fgOutItem, fgOrderList, fgTblOrder})
        emptyToHeader(grid);
}

void fmKC01::listDishLines(const QString& itemName)
{
    const std::vector<ZAN::ControlLine> lines = ZAN::KitchenControlLists(basADODB::gCnn).dishLines(itemName);
    emptyToHeader(fgTblOrder);
    for (const ZAN::ControlLine& line : lines) {
        fgTblOrder->AddItem(QStringList{QString::number(line.rowNumber), line.table, quantityText(line.shownQty),
                                        line.remark, clockText(line.ordered), line.slipMark}
                                .join(u'\t'));
        if (line.kitchenMarked())
            colourRow(fgTblOrder, fgTblOrder->Rows() - 1, kLightCyan);
    }
    sizeColumns(fgTblOrder);
}

void fmKC01::readStations()
{
    stations = ZAN::controlStationsFromSetting(setting(QStringLiteral("KList")));
}

QString fmKC01::setting(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), key);
}

// A type row of the menu tree opens or closes its dishes; false for a dish.
bool fmKC01::toggleMenuType(int row)
{
    if (fgMenu->RowData(row).toString() != kMenuTypeRow)
        return false;
    const bool expand = row + 1 < fgMenu->Rows() && fgMenu->isRowHidden(row + 1);
    for (int child = row + 1; child < fgMenu->Rows() && fgMenu->RowData(child).toString() != kMenuTypeRow; ++child)
        fgMenu->setRowHidden(child, !expand);
    // The dishes shown now are measured: a closed type's were not.
    fgMenu->AutoSize(2);
    return true;
}

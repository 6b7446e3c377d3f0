#include "fmItemOut.h"

#include "ItemOutServing.h"
#include "ItemOutTickets.h"
#include "VbRuntime.h"
#include "basADODB.h"
#include "basBase.h"
#include "frmMsg.h"

#include <AppError.h>
#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <PickGrid.h>
#include <Prompts.h>
#include <DesignScale.h>
#include <ScreenFonts.h>
#include <SqliteFileWatch.h>
#include <Twips.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

qint16 fmItemOut::mOrderListTop = 0;
qint16 fmItemOut::mOtherItemTop = 0;

namespace {

using platform::FlexGrid;
using ZAN::ItemOutLists;
using ZAN::ItemOutRow;

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
constexpr qint64 kLightGrey = 0x00E0E0E0;

ItemOutLists lists() { return ItemOutLists(basADODB::gCnn); }
ZAN::ItemOutServing serving() { return ZAN::ItemOutServing(basADODB::gCnn); }

// The window stays disabled while an action writes, so a second touch
// cannot start another; enabled again on every way out.
class DisabledWhile {
public:
    explicit DisabledWhile(QWidget* window) : window_(window) { window_->setEnabled(false); }
    ~DisabledWhile() { window_->setEnabled(true); }

private:
    QWidget* window_;
};

struct GridSetup {
    const char* header;
    std::initializer_list<int> hidden;
    std::initializer_list<std::pair<int, int>> widths;
    int minRowHeight;
};

void setUp(FlexGrid* grid, const GridSetup& setup)
{
    const QStringList titles = QString::fromUtf8(setup.header).split(u'|');
    grid->setCols(int(titles.size()));
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFixedCols(0);
    grid->setFontSize(12);
    for (int col = 0; col < titles.size(); ++col) {
        grid->setTextMatrix(0, col, titles[col]);
        grid->setColAlignment(col, FlexGrid::flexAlignCenterCenter);
    }
    for (int col : setup.hidden)
        grid->setColHidden(col, true);
    for (auto [col, width] : setup.widths)
        grid->setColWidth(col, width);
    grid->setRowHeightMin(setup.minRowHeight);
}

void addRow(FlexGrid* grid, const QStringList& cells, int index = -1)
{
    grid->AddItem(cells.join(u'\t'), index);
}

QString rowText(const FlexGrid* grid, int row, int cols)
{
    QStringList cells;
    for (int col = 0; col < cols; ++col)
        cells << grid->TextMatrix(row, col);
    return cells.join(u'\t');
}

long rowNumber(const QString& text) { return long(vb::Val(text)); }

// The first data row whose column 0 holds the row number; -1 when none.
int findRow(const FlexGrid* grid, long rno)
{
    for (int row = 1; row < grid->Rows(); ++row)
        if (rowNumber(grid->TextMatrix(row, 0)) == rno)
            return row;
    return -1;
}

QPushButton* pictureButton(QWidget* parent, const QString& name, double left, double top, double width, double height)
{
    QPushButton* button = platform::FormControls::addButton(parent, name, QString(), left, top, width, height,
                                                            platform::ScreenFonts::font(QStringLiteral("細明體"), 12),
                                                            kLightGrey);
    button->setIcon(platform::FormControls::glyphIcon(QStringLiteral("▼"), platform::Twips::toPixels(height) - 12));
    button->setIconSize(QSize(platform::Twips::toPixels(width) - 12, platform::Twips::toPixels(height) - 12));
    return button;
}

}  // namespace

fmItemOut::fmItemOut()
{
    setObjectName(QStringLiteral("fmItemOut"));
    setCaptionButtons(true, false, false);
    platform::DesignScale::attach(this, 12300, 8175);
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    using platform::ScreenFonts::font;
    const QString ming = QStringLiteral("新細明體");
    vsElastic1 = add<platform::ElasticPanel>(this, QStringLiteral("vsElastic1"), 0, 0, 12300, 8175);
    elaItemName = add<platform::ElasticPanel>(vsElastic1, QStringLiteral("elaItemName"), 150, 210, 3585, 735);
    fgOutItem = add<FlexGrid>(vsElastic1, QStringLiteral("fgOutItem"), 150, 1050, 3585, 6975);
    elaTable = add<platform::ElasticPanel>(vsElastic1, QStringLiteral("elaTable"), 3810, 210, 4035, 735);
    fgOrderList = add<FlexGrid>(vsElastic1, QStringLiteral("fgOrderList"), 3810, 1050, 4035, 6945);
    for (platform::ElasticPanel* label : {elaItemName, elaTable}) {
        label->setFont(font(ming, 18, true));
        label->setBackColor(QColor(255, 255, 192));
    }
    cmdItemOut = addButton(vsElastic1, QStringLiteral("cmdItemOut"), QStringLiteral("出菜"), 8070, 270, 1725, 1395,
                           font(ming, 20.25, true), 0x8000000F);
    cmdItemOut2 = addButton(vsElastic1, QStringLiteral("cmdItemOut2"), QStringLiteral("出菜..-->同區續出"), 10110, 270,
                            1725, 1395, font(ming, 18), 0x8000000F);
    cmdItemOut2->setStyleSheet(QStringLiteral("text-align: center;"));
    vsElastic2 = add<platform::ElasticPanel>(vsElastic1, QStringLiteral("vsElastic2"), 7980, 1740, 4155, 5325);
    fgOrder = add<FlexGrid>(vsElastic2, QStringLiteral("fgOrder"), 60, 90, 4005, 4365);
    cmdItemOutAll = addButton(vsElastic2, QStringLiteral("cmdItemOutAll"), QStringLiteral("外帶全部出菜"), 930, 4560,
                              2265, 615, font(ming, 15.75), 0x8000000F);
    vsElastic3 = add<platform::ElasticPanel>(vsElastic1, QStringLiteral("vsElastic3"), 7950, 1740, 3945, 5325);
    fgOtherItem = add<FlexGrid>(vsElastic3, QStringLiteral("fgOtherItem"), 60, 90, 3825, 4515);
    cmdPageDown = pictureButton(vsElastic3, QStringLiteral("cmdPageDown"), 1560, 4710, 1035, 555);
    cmdBottom = pictureButton(vsElastic1, QStringLiteral("cmdBottom"), 7890, 7350, 1035, 645);
    cmdRepeatOut = addButton(vsElastic1, QStringLiteral("cmdRepeatOut"), QStringLiteral("出菜[續出]"), 9030, 7230, 1665,
                             825, font(ming, 15.75), 0x8000000F);
    cmdExit = addButton(vsElastic1, QStringLiteral("cmdExit"), QStringLiteral("離開"), 10800, 7200, 1395, 855,
                        font(ming, 15.75), 0x8000000F);
    // Grows down over the served list, which is stale while the store is
    // away, so that the reason and its way out read whole.
    elaStore = add<platform::ElasticPanel>(vsElastic1, QStringLiteral("elaStore"), 150, 1050, 3585, 1400);
    elaStore->setFont(font(ming, 12, true));
    elaStore->setBackColor(kRed);
    elaStore->setForeColor(QColor(255, 255, 255));
    elaStore->setGrowsWithCaption(6975);
    elaStore->hide();
    vsElastic2->hide();
    vsElastic3->hide();

    auto* storeState = new QTimer(this);
    storeState->setObjectName(QStringLiteral("storeState"));
    storeState->setInterval(1000);
    connect(storeState, &QTimer::timeout, this, &fmItemOut::storeTick);
    storeState->start();

    connect(fgOrderList, &FlexGrid::Click, this, &fmItemOut::fgOrderList_Click);
    connect(fgOtherItem, &FlexGrid::Click, this, &fmItemOut::fgOtherItem_Click);
    connect(cmdBottom, &QPushButton::clicked, this, &fmItemOut::cmdBottom_Click);
    connect(cmdPageDown, &QPushButton::clicked, this, &fmItemOut::cmdPageDown_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmItemOut::cmdExit_Click);
    connect(cmdItemOut, &QPushButton::clicked, this, &fmItemOut::cmdItemOut_Click);
    connect(cmdRepeatOut, &QPushButton::clicked, this, &fmItemOut::cmdRepeatOut_Click);
    connect(cmdItemOut2, &QPushButton::clicked, this, &fmItemOut::cmdItemOut2_Click);
    connect(cmdItemOutAll, &QPushButton::clicked, this, &fmItemOut::cmdItemOutAll_Click);
    InitFrom();
}

void fmItemOut::InitFrom()
{
    try {
        setUp(fgOrderList, {"RNO|桌次|數量|口味|點餐|出菜|OrderPID", {0, 5, 6}, {{1, 1200}, {3, 1200}}, 500});
        setUp(fgOutItem, {"RNO|桌次|數量|口味|點餐|出菜", {0, 4}, {{1, 1200}, {2, 570}, {3, 1100}}, 280});
        setUp(fgOrder, {"RNO|菜名|數量|口味|點餐|出菜", {0, 4}, {{1, 1300}, {2, 570}, {3, 1200}}, 280});
        setUp(fgOtherItem, {"RNO|桌名|菜名|數量|口味|OrderPID", {0, 5}, {}, 500});
        // The runner serves by the table: its name must read at least as
        // large as the dish's. The columns are sized by what they hold
        // (fitOtherItemColumns) and never scroll sideways.
        fgOtherItem->setColumnsInView(true);
        for (platform::ElasticPanel* panel : {vsElastic2, vsElastic3})
            panel->setFrameShape(QFrame::NoFrame);  // the flat appearance
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmItemOut_InitFrom"));
    }
}

// ---------------------------------------------------------------------------
// Opening and the lists
// ---------------------------------------------------------------------------

void fmItemOut::FormShow(const QString& pvItemName)
{
    if (pvItemName.isEmpty())
        return;
    fmItemOut& form = instance();
    if (form.fill(pvItemName)) {
        try {
            QCoreApplication::processEvents();
            platform::DesignScale::setMaximized(&form);
            platform::ShowModal(&form);
        } catch (...) {
        }
    }
    // Unloaded for good, its looks at the store with it: a closed screen
    // left loaded would still watch the store file it opened, and close the
    // shared connection, another screen's by then, when that file goes.
    delete &form;
}

bool fmItemOut::fill(const QString& itemName)
{
    try {
        basBase::FormCenter(this);
        setWindowTitle(itemName);
        elaItemName->setCaption(itemName);
        readLists(itemName);
        if (fgOrderList->Rows() > 1) {
            // The first table is selected without its order's remark; a
            // touch shows the remark.
            fgOrderList->setRow(1);
            showChosenTable(1, fgOrderList->TextMatrix(1, 1));
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmItemOut_FormShow"));
        return false;
    }
}

// Nothing read from the store before stays where a touch could serve it:
// the choice is let go before the lists are read, and taken up again only
// for the line that still waits in them. A failure meanwhile leaves nothing
// chosen.
bool fmItemOut::readAgain(bool onTick)
{
    const std::optional<ListedLine> chosen = chosenLine();
    if (!elaTable->Tag().isEmpty())
        dropChoice();
    fgOrder->setRows(1);
    fgOrder->setTag(QString());
    fgOtherItem->setRows(1);
    try {
        readLists(elaItemName->Caption());
        if (chosen)
            chooseAgain(*chosen);
        return true;
    } catch (...) {
        if (onTick) {
            store_.faultAfterFailure();
            showStoreState();
        } else {
            basBase::ShowError(QStringLiteral("fmItemOut_FormShow"));
        }
        return false;
    }
}

void fmItemOut::readLists(const QString& itemName)
{
    store_.connected();
    cmdItemOut->show();
    cmdRepeatOut->show();
    vsElastic2->hide();
    vsElastic3->hide();
    fgOrderList->setRows(1);
    for (const ItemOutRow& row : lists().waiting(itemName)) {
        addRow(fgOrderList, {QString::number(row.rno), row.table, row.quantity, row.flavour, row.orderTime, QString(),
                             row.orderKey});
        if (!row.headRemark.isEmpty())
            fgOrderList->setRowData(fgOrderList->Rows() - 1, row.headRemark);
    }
    fgOutItem->setRows(1);
    for (const ItemOutRow& row : lists().served(itemName, platform::Clock::now()))
        addRow(fgOutItem, {QString::number(row.rno), row.table, row.quantity, row.flavour, row.orderTime, row.servedTime});
    if (fgOrderList->Rows() <= 1) {
        clearSelection();
        cmdRepeatOut->hide();
        cmdItemOut->hide();
    }
    // Shown again by the choice of a table that is not take-away.
    cmdItemOut2->hide();
    cmdBottom->setVisible(fgOrderList->Rows() >= 12);
    showStoreState();
}

void fmItemOut::fgOrderList_Click()
{
    try {
        const int row = fgOrderList->Row();
        if (fgOrderList->Rows() <= 1 || row < 1 || row >= fgOrderList->Rows())
            return;
        QString caption = fgOrderList->TextMatrix(row, 1);
        if (const QString headRemark = vb::CStr(fgOrderList->RowData(row)); !headRemark.isEmpty())
            caption += u' ' + headRemark;
        // A take-away table shows its order, read from the store.
        if (ItemOutLists::IsTakeAway(fgOrderList->TextMatrix(row, 1))) {
            const ListedLine touched{rowNumber(fgOrderList->TextMatrix(row, 0)), fgOrderList->TextMatrix(row, 6), caption};
            switch (reachStore()) {
            case StoreReach::Away:
                return;
            case StoreReach::CameBack:
                if (chooseAgain(touched) < 0)
                    showMessage(QStringLiteral("請重新選擇一個桌次"));
                return;
            case StoreReach::Same:
                break;
            }
        }
        showChosenTable(row, caption);
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_fgOrderList_Click"));
    }
}

void fmItemOut::showChosenTable(int row, const QString& caption)
{
    if (ItemOutLists::IsTakeAway(fgOrderList->TextMatrix(row, 1))) {
        vsElastic2->show();
        cmdItemOut2->hide();
        ShowList(fgOrderList->TextMatrix(row, 6));
    } else {
        vsElastic2->hide();
        fgOrder->setRows(1);
        cmdItemOut2->show();
    }
    elaTable->setCaption(caption);
    elaTable->setTag(ItemOutLists::NumberText(fgOrderList->TextMatrix(row, 0)));
    choiceDropped_ = false;
}

void fmItemOut::ShowList(const QString& pvOrderPID)
{
    try {
        fgOrder->setRows(1);
        const std::vector<ItemOutRow> rows = lists().takeAwayOrder(pvOrderPID);
        for (const ItemOutRow& row : rows) {
            addRow(fgOrder, {QString::number(row.rno), row.itemName, row.quantity, row.remark, row.orderTime,
                             row.servedTime});
            const int added = fgOrder->Rows() - 1;
            fgOrder->setCellForeColor(added, 0, added, fgOrder->Cols() - 1, row.servedTime.isEmpty() ? kRed : kBlack);
        }
        // The order shown, also when every row of it was voided.
        fgOrder->setTag(pvOrderPID);
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_ShowList"));
    }
}

void fmItemOut::page(FlexGrid* grid, qint16& counter, int step)
{
    try {
        counter = qint16(counter + step);
        if (counter >= grid->Rows())
            counter = 1;
        grid->setTopRow(counter);
    } catch (...) {
    }
}

void fmItemOut::cmdBottom_Click() { page(fgOrderList, mOrderListTop, 11); }
void fmItemOut::cmdPageDown_Click() { page(fgOtherItem, mOtherItemTop, 8); }

void fmItemOut::cmdExit_Click()
{
    try {
        hide();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmItemOut_cmdExit_Click"));
    }
}

// ---------------------------------------------------------------------------
// Serving
// ---------------------------------------------------------------------------

// The lists are read again whenever the store came back, not only when
// its file is known to be another: a file put back where a deleted one was
// may take the deleted file's number on the disk, and a store server may
// have been given a backup meanwhile.
fmItemOut::StoreReach fmItemOut::reachStore()
{
    store_.fileReplaced();
    if (!store_.lost())
        return StoreReach::Same;
    const bool back = store_.reconnectIfDue(true);
    showStoreState();
    if (!back) {
        platform::MsgBox(store_.lostText(), platform::vbExclamation);
        return StoreReach::Away;
    }
    // A failed reading has said why in its own box.
    return readAgain(false) ? StoreReach::CameBack : StoreReach::Away;
}

int fmItemOut::chooseAgain(const ListedLine& line)
{
    const int row = findRow(fgOrderList, line.rno);
    if (row < 0 || fgOrderList->TextMatrix(row, 6) != line.orderKey)
        return -1;
    fgOrderList->setRow(row);
    showChosenTable(row, line.caption);
    return row;
}

void fmItemOut::storeTick()
{
    // A touch under way holds the window disabled, or a box over it.
    const QWidget* modal = QApplication::activeModalWidget();
    if (store_.lost() && isVisible() && isEnabled() && (modal == nullptr || modal == this)) {
        // Another program's lock on the store is not waited for: the tick
        // comes again in a second.
        const platform::SqliteFileWatch::NoWaiting noWaiting;
        if (store_.reconnectIfDue())
            readAgain(true);
    }
    showStoreState();
}

void fmItemOut::showStoreState()
{
    if (store_.lost()) {
        elaStore->setCaption(store_.lostText());
        elaStore->show();
        elaStore->raise();
    } else {
        elaStore->hide();
    }
}

void fmItemOut::touchFailed(const QString& procName)
{
    const bool toldAlready = store_.lost();
    const StoreHealth::Fault fault = store_.faultAfterFailure();
    // Said on the screen before a box holds the touch.
    showStoreState();
    switch (fault) {
    case StoreHealth::Fault::Gone:
        if (!toldAlready)
            platform::MsgBox(store_.lostText(), platform::vbExclamation);
        break;
    case StoreHealth::Fault::Full:
        platform::MsgBox(StoreHealth::fullDiskText(store_.failure()), platform::vbExclamation);
        break;
    case StoreHealth::Fault::Busy:
    case StoreHealth::Fault::None:
        basBase::ShowError(procName);
        break;
    }
}

void fmItemOut::showMessage(const QString& text)
{
    frmMsg::instance().ShowMsg(text);
}

void fmItemOut::clearSelection()
{
    elaTable->setCaption(QString());
    elaTable->setTag(QString());
}

void fmItemOut::dropChoice()
{
    clearSelection();
    choiceDropped_ = true;
}

void fmItemOut::selectFirstWaitingRow()
{
    if (fgOrderList->Rows() > 1) {
        fgOrderList->setRow(1);
        fgOrderList_Click();
    } else {
        clearSelection();
    }
}

int fmItemOut::selectedWaitingRow()
{
    if (elaTable->Tag().isEmpty()) {
        showMessage(choiceDropped_ ? QStringLiteral("請重新選擇一個桌次") : QStringLiteral("請選擇一個桌次"));
        return -1;
    }
    const int row = findRow(fgOrderList, rowNumber(elaTable->Tag()));
    if (row < 0)
        showMessage(QStringLiteral("請重新選擇一個桌次"));
    return row;
}

std::optional<fmItemOut::ListedLine> fmItemOut::chosenLine() const
{
    if (elaTable->Tag().isEmpty())
        return std::nullopt;
    const long rno = rowNumber(elaTable->Tag());
    const int row = findRow(fgOrderList, rno);
    if (row < 0)
        return std::nullopt;
    return ListedLine{rno, fgOrderList->TextMatrix(row, 6), elaTable->Caption()};
}

int fmItemOut::chosenWaitingRow()
{
    const int row = selectedWaitingRow();
    if (row < 0)
        return -1;
    switch (reachStore()) {
    case StoreReach::Same:
        return row;
    case StoreReach::Away:
        return -1;
    case StoreReach::CameBack:
        break;
    }
    // Still chosen only where its line waits in the lists read again.
    return selectedWaitingRow();
}

bool fmItemOut::serveWaitingRow(int gridRow, long rno)
{
    if (!serving().serveRow(rno)) {
        // Served meanwhile elsewhere: it waits no more, and keeps the
        // serving time it was given there.
        fgOrderList->RemoveItem(gridRow);
        showMessage(AlreadyServedText());
        return false;
    }
    const QString moved = rowText(fgOrderList, gridRow, fgOutItem->Cols());
    fgOrderList->RemoveItem(gridRow);
    fgOutItem->AddItem(moved, 1);
    fgOutItem->setTextMatrix(1, 5, ItemOutLists::ClockTime(platform::Clock::now()));
    return true;
}

// Each column as wide as its texts (an empty one as its heading), and the
// room left to the table's name; where they need more than the list's
// width, every column gives up the same share (FlexGrid::setColumnsInView).
void fmItemOut::fitOtherItemColumns()
{
    fgOtherItem->AutoSize(1, 4);
    PickGrid::stretchColumn(fgOtherItem, 1);
}

void fmItemOut::printItemTicket(long rno)
{
    ZAN::ItemOutTickets(basADODB::gCnn).LPTKPortItem(rno, TicketPort());
}

void fmItemOut::cmdItemOut_Click()
{
    DisabledWhile disabled(this);
    try {
        const int row = chosenWaitingRow();
        if (row < 0)
            return;
        const long rno = rowNumber(elaTable->Tag());
        // The ticket follows its serve at once: a fault in selecting the
        // next table cannot leave a served row without its ticket.
        const bool served = serveWaitingRow(row, rno);
        if (served)
            printItemTicket(rno);
        selectFirstWaitingRow();
        if (served)
            hide();
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_cmdItemOut_Click"));
    }
}

void fmItemOut::cmdRepeatOut_Click()
{
    cmdRepeatOut->hide();
    QCoreApplication::processEvents();
    try {
        const int row = chosenWaitingRow();
        if (row >= 0) {
            const long rno = rowNumber(elaTable->Tag());
            if (serveWaitingRow(row, rno))
                printItemTicket(rno);
            if (fgOrderList->Rows() <= 1)
                hide();
        }
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_cmdRepeatOut_Click"));
    }
    cmdRepeatOut->show();
}

void fmItemOut::showOtherItemsPanel()
{
    vsElastic2->hide();
    vsElastic3->show();
}

void fmItemOut::cmdItemOut2_Click()
{
    showOtherItemsPanel();
    DisabledWhile disabled(this);
    try {
        const int row = chosenWaitingRow();
        if (row < 0)
            return;
        showOtherItemsPanel();  // again after lists read again as at the opening
        const QString tableName = elaTable->Caption();
        const long rno = rowNumber(elaTable->Tag());
        if (!serveWaitingRow(row, rno))
            return;
        printItemTicket(rno);
        const std::optional<long> area = lists().areaOfTable(tableName);
        if (!area)
            return;
        fgOtherItem->setRows(1);
        for (const ItemOutRow& other : lists().otherItemsOfArea(*area))
            addRow(fgOtherItem, {QString::number(other.rno), other.table, other.itemName, other.quantity,
                                 other.remark, other.orderKey});
        fitOtherItemColumns();
        if (fgOtherItem->Rows() > 1)
            fgOtherItem->setRow(1);
        cmdPageDown->setVisible(fgOtherItem->Rows() > 9);
        cmdItemOut->hide();
        cmdItemOut2->hide();
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_cmdItemOut2_Click"));
    }
}

void fmItemOut::fgOtherItem_Click()
{
    DisabledWhile disabled(this);
    try {
        const int current = fgOtherItem->Row();
        if (current < 1 || current >= fgOtherItem->Rows())
            return;
        const long rno = rowNumber(fgOtherItem->TextMatrix(current, 0));
        const int row = findRow(fgOtherItem, rno);
        if (row < 0) {
            showMessage(QStringLiteral("請重新選擇一個菜式"));
            return;
        }
        const QString orderKey = fgOtherItem->TextMatrix(row, 5);
        switch (reachStore()) {
        case StoreReach::Away:
            return;
        case StoreReach::CameBack:
            // The list was emptied with the reading; the store that came
            // back must hold the touched line as it was listed, still
            // waiting.
            if (!lists().waits(rno, orderKey)) {
                showMessage(QStringLiteral("請重新選擇一個菜式"));
                return;
            }
            break;
        case StoreReach::Same:
            break;
        }
        if (!serving().serveRow(rno)) {
            if (const int listed = findRow(fgOtherItem, rno); listed > 0)
                fgOtherItem->RemoveItem(listed);
            showMessage(AlreadyServedText());
            return;
        }
        printItemTicket(rno);
        vsElastic3->hide();
        cmdExit_Click();
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_fgOtherItem_Click"));
    }
}

void fmItemOut::cmdItemOutAll_Click()
{
    DisabledWhile disabled(this);
    try {
        if (fgOrder->Rows() <= 1 || fgOrder->Tag().isEmpty())
            return;
        const QString orderKey = fgOrder->Tag();
        switch (reachStore()) {
        case StoreReach::Away:
            return;
        case StoreReach::CameBack:
            // The panel holds the order as the store that came back holds
            // it only where its table is still chosen; else it was emptied.
            if (fgOrder->Rows() <= 1 || fgOrder->Tag() != orderKey) {
                showMessage(QStringLiteral("請重新選擇一個桌次"));
                return;
            }
            break;
        case StoreReach::Same:
            break;
        }
        std::vector<long> rnos;
        for (int row = 1; row < fgOrder->Rows(); ++row)
            rnos.push_back(rowNumber(fgOrder->TextMatrix(row, 0)));
        if (serving().serveRows(rnos) == 0) {
            showMessage(OrderAlreadyServedText());
            return;
        }
        ZAN::ItemOutTickets(basADODB::gCnn).TM_LPTpack(orderKey, TicketPort());
        QCoreApplication::processEvents();
        hide();
    } catch (...) {
        touchFailed(QStringLiteral("fmItemOut_cmdItemOutAll_Click"));
    }
}

// The order screen's panels: the fill from the first or the next page, the
// new-row check, the POS link state and the tags the controls carry. They
// fill their controls and call nothing else of the screen.
#include "fmKC03.h"

#include "bmMain.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <InputBlock.h>
#include <PosLinkStatus.h>
#include <Twips.h>
#include <VbRuntime.h>
#include <WidgetColor.h>
#include <basADODB.h>
#include <basBase.h>

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace kitchen_display;

QString fmKC03::tagOf(const QWidget* control)
{
    return control->property("tag").toString();
}

void fmKC03::setTag(QWidget* control, const QString& tag)
{
    control->setProperty("tag", tag);
}

kitchen_display::PanelLayout fmKC03::panelLayout() const
{
    PanelLayout layout;
    layout.panels = OrderPanels;
    layout.rowHeightTwips = rowHeightTwips_;
    layout.gridHeightTwips = platform::Twips::height(fgOrder.first());
    return layout;
}

// The fill a person's touch asks for (a page button, an action's refill):
// its error box is shown once the fill has ended, so the poll's ticks go on
// under the box.
bool fmKC03::ScanOrderI(const QVariant& nextPage)
{
    try {
        Step step(*this);
        fillPanels(nextPage.isValid());
        return true;
    } catch (...) {
        touchFailed(QStringLiteral("fmKC03_ScanOrderI"));
        return false;
    }
}

// The fill. No touch on a panel is taken while it runs (its flash lets
// window events through; the panel may show another order afterwards); a
// touch on a button of the menu bar, whose meaning the fill does not
// change (日結轉 among them), is taken once the fill has ended. The window
// is not disabled for it, which would draw every control twice. Only the
// panels whose order changed are drawn again, and with onlyWhenChanged a
// page that shows as it stands is not filled at all (no flash): the
// periodic refill of an idle screen costs its query only.
void fmKC03::fillPanels(bool nextPage, bool onlyWhenChanged)
{
    platform::InputBlock noTouch(this, {cmdDayEnd, cmdQryItemDel, cmdQryPreOrder, cmdPOSMsg, cmdSetting});
    const QDateTime now = platform::Clock::now();
    const Statement& query = statements_.display(filter, now);
    platform::AdoRecordset rows = basADODB::gCnn.execute(query.sql, query.parameters);
    QVector<OrderRow> pageRows = rowsFrom(orderedRows(rows), nextPage ? nextPageStart_ : std::nullopt);
    PageContent page;
    if (!pageRows.isEmpty())
        page = fillPage(pageRows, panelLayout(), ZAN::bmMain::AlertTime, now);
    if (onlyWhenChanged && showsAsItStands(page)) {
        readImportState();
        return;
    }

    auto closing = qScopeGuard([this] {
        headerMessage_->setCaption(importNotice_);
        elaHead->setTag(QString());
    });
    if (pageRows.isEmpty()) {
        headerMessage_->setCaption(QStringLiteral("..."));
    } else {
        headerMessage_->setCaption(QStringLiteral("更新畫面..."));
        basBase::FlashCtrl(elaMode);
        SelPanel = -1;
    }
    shownPanels_.resize(fgOrder.size());
    for (int i = 0; i < page.panels.size(); ++i) {
        if (!shownPanels_[i].known || shownPanels_[i].content != page.panels[i])
            showPanel(i, page.panels[i]);
    }
    for (int i = int(page.panels.size()); i < fgOrder.size(); ++i) {
        if (!shownPanels_[i].known || shownPanels_[i].content)
            resetPanel(i);
    }
    cmdListDown->setVisible(page.nextPage.has_value());
    setTag(cmdListDown, QString::number(page.lastRowNumber));
    nextPageStart_ = page.nextPage;
    readImportState();
}

// Whether every panel and the page's end show the page as it stands.
bool fmKC03::showsAsItStands(const PageContent& page) const
{
    if (shownPanels_.size() != fgOrder.size() || nextPageStart_ != page.nextPage ||
        tagOf(cmdListDown) != QString::number(page.lastRowNumber) ||
        cmdListDown->isVisibleTo(this) != page.nextPage.has_value())
        return false;
    for (int i = 0; i < shownPanels_.size(); ++i) {
        const ShownPanel& shown = shownPanels_[i];
        const bool filled = i < page.panels.size();
        if (!shown.known || shown.content.has_value() != filled || (filled && *shown.content != page.panels[i]))
            return false;
    }
    return true;
}

void fmKC03::showPanel(int index, const PanelContent& panel)
{
    platform::FlexGrid* grid = fgOrder[index];
    grid->setRedraw(false);
    grid->setRows(0);
    grid->setColWidth(1, platform::Twips::width(grid) - 600);
    QPushButton* table = cmdOrderPID[index];
    QPushButton* time = cmdOrderTime[index];
    table->setText(panel.tableName);
    setTag(table, panel.orderKey);
    table->setVisible(panel.showsButtons);
    platform::WidgetColor::setBackColor(table, tableButtonColour(panel.colour));
    time->setText(panel.orderTime.left(5));
    setTag(time, panel.orderTime);
    time->setVisible(panel.showsButtons);

    const ScreenColours colours{ColorMark, ColorBev};
    for (const GridLine& line : panel.lines) {
        grid->AddItem(line.tabText());
        const int row = grid->Rows() - 1;
        LineColours look = lineColours(line.look, colours);
        if (look.back.isValid())
            grid->setCellBackColor(row, 0, row, 4, look.back);
        if (look.fore.isValid())
            grid->setCellForeColor(row, 0, row, look.foreColumns - 1, look.fore);
        if (look.bold)
            grid->setCellFontBold(row, 0, row, 4, true);
    }
    grid->setRedraw(true);
    shownPanels_.resize(fgOrder.size());
    shownPanels_[index] = {true, panel};
}

void fmKC03::resetPanel(int index)
{
    shownPanels_.resize(fgOrder.size());
    shownPanels_[index] = {true, std::nullopt};
    fgOrder[index]->setRows(0);
    QPushButton* table = cmdOrderPID[index];
    table->setVisible(true);
    platform::WidgetColor::setBackColor(table, tableButtonColour(TableButtonColour::DineIn));
    table->setText(QStringLiteral("^ _ ^"));
    cmdOrderTime[index]->setText(QStringLiteral("hh:mm:ss"));
    cmdOrderTime[index]->setVisible(true);
}

void fmKC03::clearPanels()
{
    for (int i = 0; i < fgOrder.size(); ++i)
        resetPanel(i);
    cmdListDown->setVisible(false);
    nextPageStart_.reset();
    SelPanel = 0;
}

// What the import service says at each fill: its links where this screen
// starts it (the button "POS連線錯誤"), and a full disk whoever started it,
// since every new order then waits: the header says so between the
// screen's own messages.
void fmKC03::readImportState()
{
    if (ZAN_PF == u"Y")
        showPOSLinkState();
    importNotice_ = PosLinkStatus::readFullDisk();
}

// What the import service left about its links: the store connection and
// each POS folder that could not be reached.
void fmKC03::showPOSLinkState()
{
    const QString storeConnection = PosLinkStatus::read(PosLinkStatus::kStoreConnection);
    QString state;
    if (!storeConnection.isEmpty())
        state += QStringLiteral("資料庫連線") + storeConnection + QStringLiteral("\r\n");
    for (int n = 1; n <= 4; ++n) {
        QString name = QStringLiteral("POS") + QString::number(n);
        QString folder = PosLinkStatus::read(name);
        if (!folder.isEmpty())
            state += name + QStringLiteral("連線錯誤:") + folder + QStringLiteral("\r\n");
    }
    cmdPOSMsg->setVisible(!state.isEmpty());
    setTag(cmdPOSMsg, state);
}

bool fmKC03::newRowsArrived()
{
    long highest = highestShownRowNumber(basADODB::gCnn, statements_.newRows(filter, platform::Clock::now()));
    if (highest <= LastMaxRNo)
        return false;
    LastMaxRNo = highest;
    return true;
}

bool fmKC03::CheckNewOrderI()
{
    try {
        return newRowsArrived();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_CheckNewOrderI"));
        return false;
    }
}

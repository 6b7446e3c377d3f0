/*
 * Lays out a list window from a Design, fills it with order rows and runs it modally. ShowList
 * resets the report, position, rows and width before each showing; the show event then fits the
 * columns and widens the window where they need it. A change calls chosenGroup to learn the order
 * group and ends with reportChange, which leaves its text in PROCMSG for the opener. widenedBy_
 * carries the current widening, in design pixels, from one opening to the next.
 */
#include "OrderListWindow.h"

#include "ScreenBoxes.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <PickGrid.h>
#include <DesignScale.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ZAN {

OrderListWindow::OrderListWindow(const Design& design) : designWidthTwips_(design.width)
{
    setObjectName(design.name);
    setWindowTitle(design.caption);
    using platform::FormControls::add;
    // The grid ends where the status bar begins, so that its scroll bar
    // shows whole (the served list's design put the bar over its bottom).
    fgOrderList = add<platform::FlexGrid>(this, QStringLiteral("fgOrderList"), design.gridLeft, design.gridTop,
                                          design.gridWidth, std::min(design.gridHeight, design.barTop - design.gridTop));
    // Both lists read as large as the pre-order list was designed to, as the
    // order screen's panels do: the cook reads them from where they stand.
    fgOrderList->setFontSize(14.25);
    fgOrderList->setCols(int(design.headings.size()));
    // Just the heading for now; ShowList appends the order rows below it.
    fgOrderList->setRows(1);
    fgOrderList->setFixedRows(1);
    fgOrderList->setFixedCols(0);
    for (int col = 0; col < design.headings.size(); ++col) {
        fgOrderList->setTextMatrix(0, col, design.headings.at(col));
        fgOrderList->setColAlignment(col, platform::FlexGrid::flexAlignCenterCenter);
    }
    elaSBar = add<platform::ElasticPanel>(this, QStringLiteral("elaSBar"), 0, design.barTop, design.width, 675);
    // The panel ends at exitLeft - 1440 twips, which keeps a gap before the exit button for the
    // window's change button.
    elaMsg = add<platform::ElasticPanel>(elaSBar, QStringLiteral("elaMsg"), 60, 60, design.exitLeft - 1500, 570);
    cmdExit = addBarButton(QStringLiteral("cmdExit"), QStringLiteral("離開"), design.exitLeft, design.exitWidth);
    resize(platform::Twips::toPixels(design.width), platform::Twips::toPixels(design.height));
}

// Position and width are in twips. The button must be a direct child of elaSBar, since widenBy
// finds the buttons to shift that way.
QPushButton* OrderListWindow::addBarButton(const QString& name, const QString& caption, double left, double width)
{
    return platform::FormControls::addButton(elaSBar, name, caption, left, 60, width, 570,
                                             platform::ScreenFonts::font(QStringLiteral("新細明體"), 12), 0x00C0C0C0);
}

bool OrderListWindow::ShowList(const QVariant& pvLeft, const std::vector<ListedOrderRow>& rows, bool withServeTime)
{
    // Cleared before the empty-list return, so a report from an earlier opening is never taken for
    // a new one.
    PROCMSG.clear();
    // Without a given left edge the window takes its horizontal place from FormBottomRight and is
    // then moved to the top of the screen.
    if (vb::IsEmpty(pvLeft)) {
        placeBy([](QWidget* window) {
            basBase::FormBottomRight(window);
            QCoreApplication::processEvents();
            window->move(window->x(), 0);
        });
    } else {
        const int left = platform::Twips::toPixels(vb::CDbl(pvLeft));
        placeBy([left](QWidget* window) { window->move(left, 0); });
    }
    // Drops the rows of the previous opening, also when there is nothing new to list.
    fgOrderList->setRows(1);
    if (rows.empty())
        return false;
    fgOrderList->setRedraw(false);
    const QStringList lines = OrderLists::GridLines(rows, withServeTime);
    for (size_t index = 0; index < rows.size(); ++index) {
        fgOrderList->AddItem(lines.at(qsizetype(index)));
        // Column 0 is blank on the later rows of a run of equal times, so chosenGroup takes the
        // time from here.
        fgOrderList->setRowData(fgOrderList->Rows() - 1, rows[index].orderTime);
    }
    fgOrderList->setRedraw(true);
    // Opened at its design: the screen it opens over sets its factor.
    widenBy(0);
    platform::ShowModal(this);
    // True says only that the list was shown; whether anything was changed is told by PROCMSG.
    return true;
}

void OrderListWindow::showEvent(QShowEvent* event)
{
    fitColumns();
    Form::showEvent(event);
}

void OrderListWindow::fitColumns()
{
    fgOrderList->AutoSize(0, fgOrderList->Cols() - 1);
    // Starting from minus the available room leaves the shortfall as the sum: 600 pixels of room
    // and 680 of columns give 80.
    int needed = -fgOrderList->columnsRoom();
    for (int col = 0; col < fgOrderList->Cols(); ++col)
        if (!fgOrderList->ColHidden(col))
            needed += fgOrderList->columnWidth(col);
    // Shortfall and spare width are in screen pixels, widenedBy_ in design pixels, hence the
    // division by the scale. With 80 needed, 50 spare and a scale of 1.25 the window grows by 40
    // design pixels. The frame is taken off so that the borders fit on the monitor too.
    if (needed > 0 && screen()) {
        const int frame = frameGeometry().width() - width();
        const int spare = screen()->availableGeometry().width() - frame - width();
        const double scale = platform::DesignScale::of(this);
        if (spare > 0)
            widenBy(widenedBy_ + int(std::ceil(std::min(needed, spare) / scale)));
    }
    // The list fills its window's width, as a touch anywhere on a row picks it.
    PickGrid::stretchLastColumn(fgOrderList);
    // Scrolls to the end, where the latest order times stand, as the rows come sorted by time.
    fgOrderList->setTopRow(fgOrderList->Rows() - 1);
}

void OrderListWindow::widenBy(int designPixels)
{
    // designPixels is the total widening, not a step. The difference may be negative, which is how
    // ShowList's widenBy(0) takes back an earlier widening.
    const int more = designPixels - widenedBy_;
    if (more == 0)
        return;
    widenedBy_ = designPixels;
    using platform::DesignScale::designed;
    using platform::DesignScale::place;
    // The designed size stays as designed: the next opening starts from it.
    const double scale = platform::DesignScale::of(this);
    // 15 twips make one design pixel: 9000 twips are 600, and 40 more at a scale of 1.25 give 800
    // screen pixels.
    const QSize size(int(std::lround((designWidthTwips_ / 15.0 + designPixels) * scale)), height());
    // Equal limits mean a fixed-size window, which a plain resize could not change.
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
    // The children are changed by the step since the last call, while the window's size above
    // comes from the total.
    for (QWidget* stretched : {static_cast<QWidget*>(fgOrderList), static_cast<QWidget*>(elaSBar),
                               static_cast<QWidget*>(elaMsg)})
        place(stretched, designed(stretched).adjusted(0, 0, more, 0));
    for (QWidget* button : elaSBar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        place(button, designed(button).translated(more, 0));
}

bool OrderListWindow::chosenGroup(QString& orderKey, QString& orderTime,
                                  const std::function<QString(const QString&, const QString&)>& question)
{
    // Checked first, so in this mode the refusal appears whether or not a row is chosen.
    if (ScreenBoxes::MarkOnlySetting() == u"Y") {
        ScreenBoxes::message(ScreenBoxes::kNotInThisMode, ScreenBoxes::kMessageTitle);
        return false;
    }
    // The heading row is no order row: only a row below it names a group.
    const int row = fgOrderList->Row();
    if (row < fgOrderList->FixedRows() || row >= fgOrderList->Rows()) {
        ScreenBoxes::message(QStringLiteral("先選擇要取消的桌次"));
        return false;
    }
    orderTime = vb::CStr(fgOrderList->RowData(row));
    orderKey = fgOrderList->TextMatrix(row, 1);
    // A row whose time cell is blank belongs to a run started further up, so the user confirms the
    // group first. Key and time are already filled in when the answer is no; only the return value
    // counts.
    if (fgOrderList->TextMatrix(row, 0) != orderTime && !ScreenBoxes::confirm(question(orderKey, orderTime)))
        return false;
    return true;
}

void OrderListWindow::reportChange(const QString& report)
{
    // Stored before hiding, so the text is in place when ShowList returns to its caller.
    PROCMSG = report;
    hide();
}

}  // namespace ZAN

// Touches on the order grids (select, pause, item totals; double touch marks
// an item prepared or takes the mark back) and on the page buttons. They ask
// the connection (fmKC03_poll.cpp) whether the store is connected and fill
// through the panels (fmKC03_panels.cpp).
#include "fmKC03.h"

#include "OrderAlert.h"
#include "OrderMarking.h"
#include "basMMC.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace kitchen_display;

void fmKC03::fgOrder_Click(int index)
{
    if (!storeConnected())
        return;
    try {
        RefreshTick = 0;
        platform::FlexGrid* grid = fgOrder[index];
        const int row = grid->Row();
        if (row < 0)
            return;
        // The panels stay still under the finger for 9 s after the last touch.
        Timer2->stop();
        Timer3->setInterval(9000);
        Timer3->start();
        if (!grid->TextMatrix(row, 0).isEmpty()) {
            QString item = grid->TextMatrix(row, 2);
            ItemTotals totals = itemTotals(basADODB::gCnn, filter, item, platform::Clock::now());
            elaHead->setCaption(itemTotalsText(item, totals));
            elaHead->setTag(item);
        } else {
            elaHead->setCaption(grid->TextMatrix(row, 1));
            elaHead->setTag(QString());
        }
        SelPanel = index;
    } catch (...) {
        touchFailed(QStringLiteral("fmKC03_fgOrder_Click"));
    }
}

// Which way a double touch goes is read from the row's colour on the screen;
// the next refill repaints every row from the store.
void fmKC03::fgOrder_DblClick(int index)
{
    if (!storeConnected())
        return;
    try {
        platform::FlexGrid* grid = fgOrder[index];
        const int row = grid->Row();
        const long rowNumber = row < 0 ? 0 : long(vb::Val(grid->TextMatrix(row, 4)));
        if (rowNumber > 0) {
            if (grid->CellBackColor(row, 0) == ColorMark) {
                takeMarkBack(basADODB::gCnn, rowNumber);
                grid->setCellBackColor(row, 0, row, 4, ColorBack);
            } else {
                markPrepared(basADODB::gCnn, rowNumber, platform::Clock::now());
                grid->setCellBackColor(row, 0, row, 4, ColorMark);
                QApplication::processEvents();
            }
        }
    } catch (...) {
        touchFailed(QStringLiteral("fmKC03_fgOrder_DblClick"));
    }
    if (cmdQryItemDel->isVisible())
        cmdQryItemDel->setFocus();
}

void fmKC03::cmdListDown_Click()
{
    if (!storeConnected())
        return;
    try {
        if (NextNoRefresh == u"Y") {
            Timer2->stop();
            QApplication::processEvents();
        }
        RefreshTick = 0;
        ScanOrderI(QStringLiteral("Y"));
    } catch (...) {
        touchFailed(QStringLiteral("fmKC03_cmdListDown_Click"));
    }
}

void fmKC03::cmdListOrder_Click()
{
    if (!storeConnected())
        return;
    try {
        ScanOrderI();
        RefreshTick = 0;
        Timer2->start(kPollMs);
        QApplication::processEvents();
    } catch (...) {
        touchFailed(QStringLiteral("fmKC03_cmdListOrder_Click"));
    }
}

// The order screen as the actions see it: the poll they hold and release,
// the selected panel's order, the modes and the header; and the buttons that
// run them. It calls the connection (fmKC03_poll.cpp) and the panels
// (fmKC03_panels.cpp), never the other way round.
#include "fmKC03.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <Twips.h>
#include <VbRuntime.h>

#include <QPushButton>
#include <QTimer>

void fmKC03::wireActions()
{
    // Before the screen has connected, a touch on a panel's buttons or the
    // header only says that the store is not connected yet; while the store
    // is lost, a touch on anything that works on it only shows why.
    for (int i = 0; i < cmdOrderPID.size(); ++i) {
        connect(cmdOrderPID[i], &QPushButton::clicked, this, [this, i] {
            if (storeConnected())
                actions.cmdOrderPID_Click(i);
        });
        connect(cmdOrderTime[i], &QPushButton::clicked, this, [this, i] {
            if (storeConnected())
                actions.cmdOrderTime_Click(i);
        });
    }
    connect(cmdTblID, &QPushButton::clicked, this, [this] {
        if (storeConnected())
            actions.cmdTblID_Click();
    });
    connect(elaHead, &platform::ElasticPanel::DblClick, this, [this] {
        if (storeConnected())
            actions.elaHead_DblClick();
    });
    connect(cmdQryItemDel, &QPushButton::clicked, this, [this] {
        if (storeConnected())
            actions.cmdQryItemDel_Click();
    });
    connect(cmdQryPreOrder, &QPushButton::clicked, this, [this] {
        if (storeConnected())
            actions.cmdQryPreOrder_Click();
    });
    connect(cmdDayEnd, &QPushButton::clicked, this, [this] {
        if (storeConnected())
            actions.cmdDayEnd_Click();
    });
    connect(cmdPOSMsg, &QPushButton::clicked, this, [this] { actions.cmdPOSMsg_Click(); });
    connect(cmdSetting, &QPushButton::clicked, this, [this] { actions.cmdSetting_Click(); });
}

bool fmKC03::pollRunning() const
{
    return Timer2->isActive();
}

void fmKC03::holdPoll()
{
    pollHeld_ = true;
    Timer2->stop();
}

void fmKC03::releasePoll(bool restart)
{
    pollHeld_ = false;
    if (restart)
        Timer2->start(kPollMs);
}

// The countdown to the automatic connect stops (the settings were opened);
// the tries after a connect that found no store go on: a screen left
// unconnected would show no order.
void fmKC03::stopAutoConnect()
{
    if (!store_.lost())
        Timer1->stop();
}

void fmKC03::refillFromFirstPage()
{
    ScanOrderI();
}

int fmKC03::selectedPanel() const
{
    return SelPanel.isValid() ? SelPanel.toInt() : 0;
}

QString fmKC03::panelOrderKey(int panel) const
{
    return panel >= 0 && panel < cmdOrderPID.size() ? tagOf(cmdOrderPID[panel]) : QString();
}

QString fmKC03::panelOrderTime(int panel) const
{
    return panel >= 0 && panel < cmdOrderTime.size() ? tagOf(cmdOrderTime[panel]) : QString();
}

long fmKC03::panelCurrentRowNo(int panel) const
{
    if (panel < 0 || panel >= fgOrder.size())
        return 0;
    const platform::FlexGrid* grid = fgOrder[panel];
    const int row = grid->Row();
    if (row < 0 || row >= grid->Rows())
        return 0;
    return long(vb::Val(grid->TextMatrix(row, 4)));
}

void fmKC03::setMarkOnly(const QString& value)
{
    MarkOnly = value;
    filter.kitchenOnly = value == u"Y";
}

QString fmKC03::headerItem() const
{
    return elaHead->Tag();
}

QString fmKC03::headerCaption() const
{
    return elaHead->Caption();
}

void fmKC03::showHeaderMessage(const QString& text)
{
    headerMessage_->show(text, true);
}

QString fmKC03::posLinkStatus() const
{
    return tagOf(cmdPOSMsg);
}

double fmKC03::leftTwips() const
{
    return platform::Twips::fromPixels(x());
}

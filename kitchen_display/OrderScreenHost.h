// OrderScreenHost: what the order screen's whole-order actions, its two
// lists, the day-end and the settings access need of the order screen
// window fmKC03. fmKC03 implements it; OrderScreenActions runs the actions
// on it, so the actions are tested with a small stand-in of the screen.
#pragma once

#include <QString>

namespace ZAN {

class OrderScreenHost {
public:
    virtual ~OrderScreenHost() = default;

    // The poll (Timer2). A held poll is off, and the end of the pause after
    // a touch (Timer3) does not switch it on while it is held: no poll tick
    // runs inside a list, the day-end or the settings window.
    virtual bool pollRunning() const = 0;
    virtual void holdPoll() = 0;
    // Lifts the hold; restart: Timer2 on again.
    virtual void releasePoll(bool restart) = 0;
    // Whether a step of the screen (a poll tick, a fill, the connect) or an
    // action that holds the poll is under way: a box that comes from outside
    // them (the day-end upload's) waits until it ended.
    virtual bool stepUnderWay() const = 0;
    // Timer1, the automatic connection 30 seconds after the window loaded.
    virtual void stopAutoConnect() = 0;

    // ScanOrderI without its page argument: the panels from the first page.
    virtual void refillFromFirstPage() = 0;

    // SelPanel: the panel touched last; -1 after a refresh that found rows;
    // 0 while it is still empty (before any touch).
    virtual int selectedPanel() const = 0;
    // The tags of cmdOrderPID(panel) (the order key OrderPID) and of
    // cmdOrderTime(panel) (the full order time "hh:mm:ss").
    virtual QString panelOrderKey(int panel) const = 0;
    virtual QString panelOrderTime(int panel) const = 0;
    // Column 4 (the ORDERI row number) of the current row of fgOrder(panel)
    // as a number; 0 when the list has no current row or the row is a remark.
    virtual long panelCurrentRowNo(int panel) const = 0;

    // MarkOnly ("Y": kitchen prep mode) and KPTypeList ("'K'" in prep mode,
    // else empty: the stations the screen shows and its actions touch).
    virtual QString markOnly() const = 0;
    virtual void setMarkOnly(const QString& value) = 0;
    virtual QString kpTypeList() const = 0;
    virtual void setKPTypeList(const QString& value) = 0;

    // The header panel elaHead: its tag (the item whose totals it shows),
    // its caption, and a message put into its caption (basVS::DispElaMsg).
    virtual QString headerItem() const = 0;
    virtual QString headerCaption() const = 0;
    virtual void showHeaderMessage(const QString& text) = 0;

    // The tag of cmdPOSMsg: the POS link status text of the last refresh.
    virtual QString posLinkStatus() const = 0;

    // The window's enabled state and its left edge in twips.
    virtual void setScreenEnabled(bool enabled) = 0;
    virtual double leftTwips() const = 0;
};

}  // namespace ZAN

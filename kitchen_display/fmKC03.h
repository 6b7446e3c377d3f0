// fmKC03: the kitchen order screen, ZAN's only main window. A tool bar on
// top and eight order panels below it, each showing one open order (table
// button, time button, item grid). It starts the import service, connects to
// the store 30 seconds after it loads (or at "連線"; tried again by itself,
// without a box, while the store does not answer), then polls every second:
// the clock ticks, new rows refill the panels at once and, in kitchen prep
// mode, raise the alert; every RefershTime seconds the first page is filled
// again. A touch on a grid pauses the poll for 9 seconds and shows the
// item's totals; a double touch marks an item prepared or takes the mark back.
//
// The rules (which rows show, how they fill the panels, the marking
// statements, the bell) live in OrderScreenQuery, OrderRows, PanelFill,
// OrderMarking and OrderAlert; this window wires them to its controls. The
// whole-order actions, the lists, the day-end and the settings access are
// OrderScreenActions, which work on the window through OrderScreenHost.
//
// Addressing the default instance loads the window (its load step runs
// before it is shown); the start routine sets the library globals up first.
#pragma once

#include "OrderRows.h"
#include "OrderScreenActions.h"
#include "OrderScreenHost.h"
#include "OrderScreenQuery.h"
#include "HeldMessage.h"
#include "PanelFill.h"
#include "TickFaults.h"

#include <Form.h>
#include <StoreLook.h>
#include <StoreReconnect.h>

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class QPushButton;
class QTimer;
namespace platform {
class ElasticPanel;
class FlexGrid;
}  // namespace platform

namespace ZAN {
// The business date "YYYY/MM/DD", set when the screen connects; the program's
// printing reads it.
extern QString gOPDate;
}  // namespace ZAN

class fmKC03 : public platform::Form, public ZAN::OrderScreenHost {
    Q_OBJECT
public:
    fmKC03();
    static fmKC03& instance() { return defaultInstance<fmKC03>(); }

    void Form_Load();
    // The window's left edge in twips (the start setting StartPosLeft).
    void setLeftTwips(double twips);

    // Connection, timers, end.
    void cmdStart_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void cmdExit_Click();
    // Panels and pages. ScanOrderI without an argument fills from the first
    // page, with one from where the last fill ended; true when it filled.
    bool ScanOrderI(const QVariant& nextPage = QVariant());
    bool CheckNewOrderI();
    void cmdListDown_Click();
    void cmdListOrder_Click();
    // Touch and double touch on the grid of panel index.
    void fgOrder_Click(int index);
    void fgOrder_DblClick(int index);
    void RingBell();
    // The sound and the bell of a new order.
    void raiseAlert();
    // Whether a step of this screen (a poll tick, a fill, a connect, one of
    // its boxes) is under way; a timer tick that comes meanwhile is skipped.
    bool stepRunning() const { return busy_ > 0; }
    // Whether the poll lost the store (or the connect found none) and waits
    // for it to answer again.
    bool storeLost() const { return store_.lost(); }
    // A touch that needs the store: true once the screen has connected;
    // before that it only says in the header that the store is not
    // connected yet.
    bool storeConnected();

    // The screen's state (the ini copies, the selected panel, the refresh
    // counter, the colours).
    QString NextNoRefresh;
    QString BellCount;
    QString NoSkip99;
    QString POSFilter;
    QString MarkOnly;
    QString KPTypeList;
    QString ZAN_PF;
    int OrderPanels = 8;
    QVariant SelPanel;  // Empty before any touch
    double RefreshTick = 0;
    QColor ColorMark;
    QColor ColorBack;
    QColor ColorBev;
    long LastMaxRNo = 0;
    int ConnectTick = 0;
    kitchen_display::ScreenFilter filter;

    // Controls.
    platform::ElasticPanel* elaMenuType = nullptr;
    platform::ElasticPanel* elaMode = nullptr;
    platform::ElasticPanel* elaHead = nullptr;
    QPushButton* cmdSetting = nullptr;
    QPushButton* cmdPOSMsg = nullptr;
    QPushButton* cmdListOrder = nullptr;
    QPushButton* cmdListDown = nullptr;
    QPushButton* cmdTblID = nullptr;
    QPushButton* cmdDayEnd = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdQryPreOrder = nullptr;
    QPushButton* cmdQryItemDel = nullptr;
    QPushButton* cmdExit = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    platform::ElasticPanel* elaMain = nullptr;
    QVector<platform::ElasticPanel*> elaOrders;
    QVector<QPushButton*> cmdOrderPID;
    QVector<QPushButton*> cmdOrderTime;
    QVector<platform::FlexGrid*> fgOrder;

    // The table change, the marks, the lists, the day-end, the POS link box
    // and the settings access, wired to their buttons.
    ZAN::OrderScreenActions actions{*this};

    // What the actions need of the screen.
    bool pollRunning() const override;
    void holdPoll() override;
    void releasePoll(bool restart) override;
    bool stepUnderWay() const override { return stepRunning() || pollHeld_; }
    void stopAutoConnect() override;
    void refillFromFirstPage() override;
    int selectedPanel() const override;
    QString panelOrderKey(int panel) const override;
    QString panelOrderTime(int panel) const override;
    long panelCurrentRowNo(int panel) const override;
    QString markOnly() const override { return MarkOnly; }
    void setMarkOnly(const QString& value) override;
    QString kpTypeList() const override { return KPTypeList; }
    void setKPTypeList(const QString& value) override { KPTypeList = value; }
    QString headerItem() const override;
    QString headerCaption() const override;
    void showHeaderMessage(const QString& text) override;
    QString posLinkStatus() const override;
    void setScreenEnabled(bool enabled) override { setEnabled(enabled); }
    double leftTwips() const override;

    // The text a control carries in its tag (buttons keep it as a property).
    static QString tagOf(const QWidget* control);
    static void setTag(QWidget* control, const QString& tag);

protected:
    void Form_QueryUnload() override;

private:
    // Marks a step of the screen as running for its length (stepRunning).
    class Step {
    public:
        explicit Step(fmKC03& screen) : screen_(screen) { ++screen_.busy_; }
        ~Step() { --screen_.busy_; }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        fmKC03& screen_;
    };
    void buildControls();
    void wireActions();  // fmKC03_host.cpp
    void InitForm();
    void readScreenSettings();
    void layoutGrids(bool blueBackground, double fontSize);
    qint64 StartZAN_PF();
    QString storeConnectionText() const;
    void connectFailed(const QString& text, const QString& reason);
    void readConnectionDefaults();
    // The fill itself; throws when the store does not answer.
    void fillPanels(bool nextPage, bool onlyWhenChanged = false);
    bool showsAsItStands(const kitchen_display::PageContent& page) const;
    void showPanel(int index, const kitchen_display::PanelContent& panel);
    void resetPanel(int index);
    void readImportState();
    void showPOSLinkState();
    bool newRowsArrived();  // throws
    void poll();            // throws
    // The next poll one period after the start of the last one, however
    // long that tick took: a committed order is read within the period.
    void restartPoll(const QElapsedTimer& sinceTick);
    void fillOnTimerPath();
    void timerStepFailed(const QString& procName);
    void showStoreLost();
    // Inside the catch of a touch's step: a store that is gone (or lost
    // before) turns the header red like any lost store; anything else is
    // the step's own fault, in its box.
    void touchFailed(const QString& procName);
    // Every panel empty, with no next page.
    void clearPanels();
    bool reconnectIfDue();
    void placeLeftoverExports();
    kitchen_display::PanelLayout panelLayout() const;

    // What each panel shows now: unknown (as loaded, or colours changed),
    // an order, or nothing. A refill that finds a panel as it stands leaves
    // it alone, so the idle screen is not drawn again every refresh.
    struct ShownPanel {
        bool known = false;
        std::optional<kitchen_display::PanelContent> content;
    };
    QVector<ShownPanel> shownPanels_;
    int busy_ = 0;
    bool pollHeld_ = false;  // a list, the day-end or the settings window is open
    int rowHeightTwips_ = 360;
    std::optional<kitchen_display::OrderRow::Place> nextPageStart_;
    kitchen_display::ScreenStatements statements_;  // the poll's and the refill's, built once a minute
    // How long one statement of the screen may take, lock waits included, so a
    // store that hangs never freezes the kitchen's screen for long.
    static constexpr int kStatementSeconds = 10;
    static constexpr int kPollMs = 1000;
    StoreReconnect store_{kStatementSeconds};
    StoreLook storeLook_{store_, this};
    bool connected_ = false;  // a connect has opened the store
    kitchen_display::TickFaults faults_;
    // The header's messages for the cook (an empty list, a table to pick
    // first) outlast the poll's emptying of it.
    kitchen_display::HeldMessage* headerMessage_ = nullptr;
    // What the header says when the screen has nothing to say: the import
    // service's line of a full disk while it keeps new orders waiting, else
    // nothing (read at each fill).
    QString importNotice_;
};

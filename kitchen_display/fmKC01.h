// fmKC01: the kitchen control screen ("控廚服務程式") at the dish-out point.
// It shows the menu as a tree, every open kitchen line, the open lines of one
// chosen dish and the lines served last. The counter staff pick a dish (a
// touch in the tree or the open lines, or its three-digit code typed on the
// keypad) and serve its lines one by one; a serve may print a per-dish slip.
// Every refresh also prints the KDS dish slips of the kitchen display ports.
//
// Load -> two seconds -> connect (tried again by itself while the store does
// not answer) -> a refresh every RefershTime seconds while no dish is being
// worked on and the POS front end is not in front. No box waits on a timer's
// path: a lost store and any other fault of a refresh show in the status
// line. ZAN opens
// this screen in place of the order screen when started with
// kitchenControlArgument; "切換" goes over to the order screen.
//
// The rules (which lines show, serve/undo/void, the KDS pass, the slips) are
// the KitchenControl* classes; this window wires them to its controls.
#pragma once

#include "HeldMessage.h"
#include "KitchenControlKds.h"
#include "KitchenControlLists.h"
#include "KitchenControlServing.h"
#include "TickFaults.h"

#include <Form.h>
#include <StoreLook.h>
#include <StoreReconnect.h>

#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace platform {
class ElasticPanel;
class FlexGrid;
}  // namespace platform

class fmKC01 : public platform::Form {
    Q_OBJECT
public:
    fmKC01();
    static fmKC01& instance() { return defaultInstance<fmKC01>(); }

    // The start argument of ZAN that opens this screen.
    static inline const QString kitchenControlArgument = QStringLiteral("/KC01");

    // The load (fmKC01.cpp).
    void Form_Load();
    void InitForm();

    // Connection and refresh (fmKC01_refresh.cpp).
    // Connects (again) and starts the refresh.
    void StartForm();
    void Timer1_Timer();
    void Timer2_Timer();
    void cmdStart_Click();

    // Lists (fmKC01_lists.cpp).
    void LoadMenu();
    void RefershOrder();
    void SelectOrderNonOut(const QString& itemName);

    // KDS ports (fmKC01_kds.cpp).
    void GetKPortData();
    void PrintKPItem();

    // Touches and keys (fmKC01_actions.cpp).
    void cmdSetting_Click();
    void cmdChangeKD_Click();
    void cmdQMPOS01_Click();
    void cmdExit_Click();
    void cmdRefersh_Click();
    // The front end's tag back to "GotFocus": the screen is in front again
    // (it became the active window).
    void Form_Paint();
    void fgMenu_Click();
    void fgOutItem_Click();
    void InputItmeCode(const QString& digit);
    void fgTblOrder_Click();
    void fgOrderList_DblClick();
    void cmdCancel_Click();
    void cmdPrintItem_Click();

    // What "切換" shows: the order screen (set by the start routine).
    std::function<void()> showOrderScreen;
    // One KDS dish slip; by default the slip form's PrintKDSitem. True when
    // it printed (the slip stamps its rows itself).
    struct KdsSlipRequest {
        QString dish;
        qint64 beginRowNumber = 0;
        qint64 endRowNumber = 0;
        ZAN::KdsPort port;
    };
    std::function<bool(const KdsSlipRequest&)> printKdsSlip;
    // Before the pass, the KDS slips left unprinted past their claim and the
    // records of slips that printed while the store was away; by default the
    // slip form's finishKdsSlips.
    std::function<void()> finishKdsSlips;
    // The records of slips that printed while the store was away, written on
    // every tick, also while the refresh holds: a screen that runs keeps its
    // slips however long it goes without a refresh. False when one is still
    // kept; by default the slip form's records.
    std::function<bool()> writeKeptSlipRecords;
    // The POS front end's command line and the span it is retried for.
    int frontEndRetryMilliseconds = 10000;

    // State.
    int TickCount = 0;
    ZAN::OpenRowRange openRows;
    QStringList stations;  // KList
    QString KC01Printer;
    QString MarkOnly;
    QString PrintItemOut = QStringLiteral("N");
    QString ChangeKDForm;
    QString FrontEndCommand;  // ini QMClient
    int ConnectTick = 0;
    bool refreshRunning() const { return refreshing_; }
    // Whether the refresh lost the store and waits for it to answer again.
    bool storeLost() const { return store_.lost(); }

    // Controls.
    platform::ElasticPanel* elaTop = nullptr;
    QPushButton* cmdSetting = nullptr;
    QPushButton* cmdStart = nullptr;
    QLabel* lblHead = nullptr;
    QPushButton* cmdQMPOS01 = nullptr;
    QPushButton* cmdChangeKD = nullptr;
    QPushButton* cmdRefersh = nullptr;
    QPushButton* cmdExit = nullptr;
    platform::ElasticPanel* elaLeft = nullptr;
    platform::ElasticPanel* elaItemName = nullptr;
    QCheckBox* chkPrintItemOut = nullptr;
    QPushButton* cmdPrintItem = nullptr;
    platform::FlexGrid* fgTblOrder = nullptr;
    platform::FlexGrid* fgOrderList = nullptr;
    platform::ElasticPanel* elaMiddle = nullptr;
    platform::FlexGrid* fgOutItem = nullptr;
    platform::FlexGrid* fgKPort = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* elaItemCode = nullptr;
    QLineEdit* txtItemCode = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;
    platform::ElasticPanel* elaRight = nullptr;
    platform::FlexGrid* fgMenu = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    static QString tagOf(const QWidget* control);

protected:
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    // Closing the window ends the program as "結束" does; the close itself is refused.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // fmKC01.cpp
    void buildControls();
    void buildTopBar();
    void buildGrids();
    void layoutGrids();
    void readSettings();

    // fmKC01_refresh.cpp
    void connectFailed(const QString& text, const QString& reason);
    void refreshCycle();
    // The refresh's steps when it is time; true when the lists were refreshed.
    bool refreshSteps();  // throws
    void storeBack();     // throws
    void refreshFailed(const QString& procName);
    void showStoreLost();
    // A touch that needs the store while it is lost (or its file was
    // replaced): one box, nothing changed.
    bool toldStoreLost();
    void touchFailed(const QString& procName);
    void refreshNow();
    void pauseRefresh();
    void showStatus(const QString& text);
    QString clockLine() const;

    // fmKC01_lists.cpp
    static QString setting(const QString& key);  // ini [PARAM]
    void readStations();
    void fillOrderLists();  // throws
    void loadMenuTree();    // throws
    void listDishLines(const QString& itemName);  // throws
    // The open, served and chosen dish's lines all emptied.
    void clearLines();
    bool toggleMenuType(int row);

    // fmKC01_kds.cpp
    void readKdsPorts();   // throws
    void printKdsSlips();  // throws

    // fmKC01_actions.cpp
    void printServedSlip(qint64 rowNumber);
    void resumeAfterAction(bool enable);

    ZAN::ItemCodeEntry codeEntry_;
    bool refreshing_ = false;
    // A store that hangs never freezes the counter's screen for long.
    static constexpr int kStatementSeconds = 10;
    StoreReconnect store_{kStatementSeconds};
    StoreLook storeLook_{store_, this};
    kitchen_display::TickFaults faults_;
    // Messages for the counter (a code with no dish, a line changed
    // meanwhile) outlast the clock the status line shows every second.
    kitchen_display::HeldMessage* statusMessage_ = nullptr;
    // The import service's line of a full disk (read at each refresh).
    QString importNotice_;
};

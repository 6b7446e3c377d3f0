// fmItemOut: the dish-out screen "出菜控制" for one menu item at the pass. It
// lists the tables still waiting for the item and those served with it in
// the last two hours; the staff touch a waiting table and hand the dish out
// (出菜 closes the screen, 出菜[續出] stays for the next table, 出菜..-->同區續出
// then lists the other waiting items of the table's area, a touch on one of
// those serves it), or serve a whole take-away order (外帶全部出菜). Each
// serve prints its ticket on the port printer.
//
// The lists are read when the screen opens, and again when its store came
// back; otherwise only the serving actions change them. A touch that finds
// the store session lost says so once and changes nothing. Before every
// touch that reads or writes the store, an SQLite store must still be the
// file opened; untouched, the screen still lets a store file that is gone
// or put over go within a second (StoreLook), and says the store is away
// over its served list (elaStore) until it reaches the store again.
//
// The screen tries its store again by itself each second while it is away,
// as the other screens do, as long as no touch is under way (the window
// enabled, no box over it), so that no connection is swapped under a serve
// waiting in a box. A touch that finds the store still away opens it again
// at once and then does its own work. Either way the lists are read again
// from the store that came back, where rows read before may stand for other
// rows (a restored backup): the table chosen stays chosen only where its
// line still waits there (the same row number and order key), else nothing
// is chosen and a serve asks for a table; the take-away order and the
// 同區續出 list show nothing read before. A touched line is found again the
// same way and served when it still waits, or the screen says why not. Only
// the opening chooses the first table. The rules sit in ItemOutLists (what
// is listed), ItemOutServing (what a serve writes) and ItemOutTickets (the
// port tickets); this window wires them to its controls.
#pragma once

#include "ItemOutLists.h"

#include <Form.h>
#include <StoreLook.h>
#include <StoreReconnect.h>

#include <QString>
#include <optional>

class QPushButton;
namespace platform {
class ElasticPanel;
class FlexGrid;
}  // namespace platform

class fmItemOut : public platform::Form {
    Q_OBJECT
public:
    fmItemOut();
    static fmItemOut& instance() { return defaultInstance<fmItemOut>(); }

    // Fills and shows the screen for the item modally; returns when it has
    // closed. An empty name shows nothing.
    static void FormShow(const QString& pvItemName);

    void InitFrom();
    void ShowList(const QString& pvOrderPID);
    void fgOrderList_Click();
    void cmdBottom_Click();
    void cmdPageDown_Click();
    void cmdExit_Click();
    void cmdItemOut_Click();
    void cmdRepeatOut_Click();
    void cmdItemOut2_Click();
    void fgOtherItem_Click();
    void cmdItemOutAll_Click();
    // Each second (the timer storeState): a store that is away is tried
    // again where no touch is under way, and the lists read again once it
    // is back.
    void storeTick();

    platform::ElasticPanel* vsElastic1 = nullptr;
    platform::ElasticPanel* elaItemName = nullptr;
    platform::FlexGrid* fgOutItem = nullptr;
    platform::ElasticPanel* elaTable = nullptr;
    platform::FlexGrid* fgOrderList = nullptr;
    QPushButton* cmdItemOut = nullptr;
    QPushButton* cmdItemOut2 = nullptr;
    platform::ElasticPanel* vsElastic2 = nullptr;
    platform::FlexGrid* fgOrder = nullptr;
    QPushButton* cmdItemOutAll = nullptr;
    platform::ElasticPanel* vsElastic3 = nullptr;
    platform::FlexGrid* fgOtherItem = nullptr;
    QPushButton* cmdPageDown = nullptr;
    QPushButton* cmdBottom = nullptr;
    QPushButton* cmdRepeatOut = nullptr;
    QPushButton* cmdExit = nullptr;
    // What the screen says while its store is away, over the top of the
    // served list.
    platform::ElasticPanel* elaStore = nullptr;

    // The page counters outlive the screen: the next opening pages on
    // from where the last one stopped.
    static qint16 mOrderListTop;
    static qint16 mOtherItemTop;

    // The port of the ticket printer.
    static QString TicketPort() { return QStringLiteral("LPT1"); }
    // Told when a serve found its row served already (by another screen).
    static QString AlreadyServedText() { return QStringLiteral("此桌次已出菜,未再變更"); }
    static QString OrderAlreadyServedText() { return QStringLiteral("此單已全部出菜,未再變更"); }

private:
    // A line of a list as the store held it when it was read.
    struct ListedLine {
        long rno = 0;
        QString orderKey;
        QString caption;  // the table as elaTable shows it when chosen
    };
    // How a touch found its store.
    enum class StoreReach {
        Same,      // as it was: what the lists hold stands
        CameBack,  // opened again, the lists read again from it
        Away,      // still away (told)
    };

    // The opening: the lists read and the first table chosen; a failure is
    // told in its box.
    bool fill(const QString& itemName);
    // The lists read again from a store that came back, the choice kept
    // only where its line still waits; a failure is told in its box, or, on
    // the screen's own tick, only in elaStore when the store is gone.
    bool readAgain(bool onTick);
    void readLists(const QString& itemName);
    // The waiting line of the chosen table as listed; none when no table is
    // chosen or its row left the list (served).
    std::optional<ListedLine> chosenLine() const;
    // The waiting row of the selected table, -1 (told) when there is none.
    int selectedWaitingRow();
    // The same, on a store that answers: -1 (told) also when the store does
    // not answer, or when it came back without the chosen line waiting.
    int chosenWaitingRow();
    // After the lists were read again: the listed line chosen again, as the
    // person chose it; -1 when it no longer waits.
    int chooseAgain(const ListedLine& line);
    // The waiting row shown as the chosen table, with its take-away order.
    void showChosenTable(int row, const QString& caption);
    // Nothing chosen any more: the table chosen left the list when it was
    // read again, so a serve asks for a table again.
    void dropChoice();
    void showOtherItemsPanel();
    // Serves the waiting row and moves it to the top of the served list;
    // False (told, row taken off the waiting list) when it was served already.
    bool serveWaitingRow(int gridRow, long rno);
    void printItemTicket(long rno);
    void fitOtherItemColumns();
    void selectFirstWaitingRow();
    void clearSelection();
    void showMessage(const QString& text);
    static void page(platform::FlexGrid* grid, qint16& counter, int step);
    // Before a touch works on the store: a lost session (or a store file
    // replaced meanwhile) is opened again at once (a person waits), and the
    // lists are read again from it.
    StoreReach reachStore();
    // Inside a touch's catch: a store gone is logged once and told once per
    // touch, nothing more done; any other failure keeps its error box.
    void touchFailed(const QString& procName);
    // elaStore shown with the reason while the store is away, else hidden.
    void showStoreState();
    // Set by dropChoice, until a table is chosen: a serve says
    // "請重新選擇一個桌次" rather than "請選擇一個桌次".
    bool choiceDropped_ = false;
    StoreReconnect store_{10};
    StoreLook storeLook_{store_, this};
};

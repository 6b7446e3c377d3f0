// StoreReconnect: what a screen that runs all day does while its store is
// away: lost during service (a statement failed and StoreHealth calls the
// store gone, or the SQLite store's file was replaced under it) or not
// reached yet by the screen's own connect (a store server that starts after
// the kitchen's PCs). The first failure of an outage is logged once, the
// store is tried again with a pause that grows while it stays away (1 s,
// doubling to 30 s; the screen's ticks ask whether a try is due), and its
// return is logged. The screen shows the loss in its own header or status
// area, never in a box on a timer's path.
#pragma once

#include <StoreHealth.h>

#include <QDateTime>
#include <QString>

namespace kitchen_display {

class StoreReconnect {
public:
    // statementSeconds: how long one statement on the opened session may take.
    explicit StoreReconnect(int statementSeconds) : statementSeconds_(statementSeconds) {}

    bool lost() const { return lost_; }
    const QString& reason() const { return reason_; }
    // What the screen shows while the store is lost.
    QString lostText() const { return QStringLiteral("資料庫連線中斷:") + reason_; }

    // Opens gCnn from the connection text and sets the dialect, without an
    // entry in the error log; false with the store's reason.
    bool open(const QString& connectionText, QString& reason);
    // The screen's own connect opened the store: its file is watched from
    // now on, and a store that was away is logged back ("資料庫連線恢復").
    void connected();
    // The screen's own connect found no store: the first failure of an
    // outage is logged with logLine; the next try is due after the pause.
    void connectFailed(const QString& reason, const QString& logLine);
    // Whether the pause since the last failed try has passed.
    bool tryDue() const;
    // The last open found another SQLite file at the store's path than the
    // one before (a restored copy): rows the screen read from the old file
    // may stand for other rows now.
    bool anotherFile() const { return anotherFile_; }

    // The session failed: logged the first time only; the first try comes
    // after a second.
    void lose(const QString& reason);
    // Opens the store again from gGCNT when the pause has passed (at once
    // when `now` is set); true when the store answers again.
    bool reconnectIfDue(bool now = false);

    // Before a step works on the store: true, and the store lost (logged
    // once), when the SQLite store's file is no longer the one opened (a
    // restored backup copied over it).
    bool fileReplaced();
    // Inside the catch of a step that worked on the store: true, and the
    // store lost, when the store is gone (StoreHealth); false for any other
    // failure (a value the step could not read, a busy store), which the
    // screen reports as its own fault.
    bool goneAfterFailure();

private:
    void tryAgainLater(bool firstFailure);

    int statementSeconds_;
    bool lost_ = false;
    QString reason_;
    QDateTime nextTry_;
    int pauseSeconds_ = 1;
    StoreHealth::StoreFile storeFile_;
    bool openedBefore_ = false;
    bool anotherFile_ = false;
};

}  // namespace kitchen_display

// StoreReconnect: what a program that runs all day does while its store
// database is away: lost during service (a statement failed and StoreHealth
// calls the store gone, or the SQLite store's file was replaced under it) or
// not reached by the program's own connect (a store server that starts after
// the store's PCs). The first failure of an outage is logged once, the store
// is tried again with a pause that grows while it stays away (from the first
// pause, doubling up to the longest), and its return is logged. The pause
// runs on the steady clock: a PC clock set back or forward meanwhile (by
// hand, or by the time service) moves no try. ZAN's screens and ZAN_PF keep
// their store through it; each shows the loss in its own way (a red header,
// the service's grid), never in a box on a timer's path.
#pragma once

#include <StoreHealth.h>

#include <QString>
#include <chrono>
#include <functional>

class StoreReconnect {
public:
    // statementSeconds: how long one statement on a session that open()
    // opens may take.
    explicit StoreReconnect(int statementSeconds);

    // Opens the store again once the pause has passed; false with the
    // reason. By default open() on the connection text last opened (gGCNT).
    std::function<bool(QString& reason)> reopen;
    // Where the loss and the return are written: the activity log by default.
    std::function<void(const QString& line)> log;
    // The line that says the store answers again.
    QString backLine = QStringLiteral("資料庫連線恢復");
    // A store that comes back is found within the longest pause: a store
    // server that starts after the store's PCs has the kitchen's orders
    // within seconds.
    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{10000};

    bool lost() const { return lost_; }
    // A store was opened (connected) and is not lost; stop() ends it.
    bool online() const { return opened_ && !lost_; }
    const QString& reason() const { return reason_; }
    // What a screen shows while the store is lost.
    QString lostText() const { return QStringLiteral("資料庫連線中斷:") + reason_; }

    // Opens gCnn from the connection text and sets the dialect, without an
    // entry in the error log; false with the store's reason. A store file
    // that is not there is never created.
    bool open(const QString& connectionText, QString& reason);
    // The program's connect opened the store: its file is watched from now
    // on, and a store that was away is logged back.
    void connected();
    // The program's own connect found no store: the first failure of an
    // outage is logged with logLine (true then), and so is a later one for
    // another reason; the next try is due after the pause.
    bool connectFailed(const QString& reason, const QString& logLine);
    // Whether the pause since the last failed try has passed.
    bool tryDue() const;

    // The session failed: logged the first time only (a refusal of the
    // store's guard that a person must end as such); the first try comes
    // after the first pause. A refusal that needs a person keeps its words
    // over a later failure that does not (a statement on the session the
    // refusal closed).
    void lose(const QString& reason);
    // Opens the store again (reopen) when the pause has passed (at once when
    // `now` is set); true when the store answers. Not lost: whether it is
    // online. A try that fails for another reason than the last one says
    // the new one (logged, and reason()); one that meets another program's
    // lock on the store is not logged, and keeps the words before it unless
    // they say the store's disk is away (the lock lies on the disk).
    bool reconnectIfDue(bool now = false);
    // The tries end (the service stopped); nothing is online.
    void stop();

    // Before a step works on the store: true, and the store lost (logged
    // once), when the SQLite store's file is no longer the one opened (a
    // restored backup copied over it).
    bool fileReplaced();
    // A look between steps (StoreLook): an SQLite store file gone, or put
    // over, is lost (logged once) and its session closed at once, so that
    // nothing of the old file stays open; nothing is opened. A server's
    // store is left to the steps.
    void letGoOfALostFile();
    // The SQLite store's file is one the store's guard no longer trusts (put
    // over the store), not one that is only away.
    bool fileRefused() const { return storeFile_.refused(); }
    // Inside the catch of a step that worked on the store (or right after
    // its statement failed): what StoreHealth says of the store. Gone marks
    // it lost; Busy, Full and None (the step's own fault) leave it as it
    // is. The failure's own words are kept (failure()).
    StoreHealth::Fault faultAfterFailure();
    // The same with the failed call's errors, taken before a rollback
    // cleared them.
    StoreHealth::Fault faultAfterFailure(const QList<platform::AdoError>& errors);
    bool goneAfterFailure() { return faultAfterFailure() == StoreHealth::Fault::Gone; }
    // The words of the failure faultAfterFailure was last asked about.
    const QString& failure() const { return failure_; }

private:
    void tryAgainLater(bool firstFailure);
    void metALock(const QString& reason);
    void logLoss(const QString& reason);

    int statementSeconds_;
    bool opened_ = false;
    bool lost_ = false;
    QString reason_;
    QString failure_;
    std::chrono::steady_clock::time_point nextTry_{};
    std::chrono::milliseconds pause_{0};
    StoreHealth::StoreFile storeFile_;
};

// What the programs said of their store from a moment on: lines of their
// activity logs that refuse the store file or call the store lost, and the
// screens that showed a lost, missing or refused store. After a fault the
// programs must outlive, each of them is a refusal for nothing.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace fault_injection {

class ScreenWatch;

// What a program says when the store's guard refuses the file: a file put
// over the store (with or without a log that is not its own), or a file
// with a second name.
inline const QStringList kRefusalTexts = {QStringLiteral("資料庫檔案已被覆蓋或更換"),
                                          QStringLiteral("資料庫檔案有第二個名稱")};

class StoreComplaints {
public:
    // The programs' activity logs; what they hold now does not count.
    explicit StoreComplaints(const QStringList& logs);

    // A program's activity log moved with its install folder.
    void logMoved(const QString& from, const QString& to) { logs_.replaceInStrings(from, to); }
    // While the run pumps: what the screens show now.
    void look(const ScreenWatch& orderScreen, const ScreenWatch& controlScreen);

    int refusalsLogged() const;
    int lostLogged() const;
    // The screens that showed a lost, missing or refused store.
    int screensComplained() const { return int(complainedOn_.size()); }
    // All of it: after a fault that leaves the programs their store.
    int all() const { return refusalsLogged() + lostLogged() + screensComplained(); }

private:
    int linesSince(const QStringList& texts, int before) const;

    QStringList logs_;
    int refusalsBefore_ = 0;
    int lostBefore_ = 0;
    QSet<QString> complainedOn_;
};

}  // namespace fault_injection

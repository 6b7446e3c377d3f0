// The real ZAN_PF importing print files into the embedded store of an
// install, with the store backed up and restored as a restaurant's IT person
// does it (backup-store.sh, restore-store.sh, the files it names copied into
// POS1), and ZAN's own day-end: what the restore names and says, and how many
// orders the store holds of each print file, for the tests that follow a
// restore's advice to its end.
#pragma once

#include "ImportingStore.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// A take-away ticket of the day, its machine and minute its own.
QByteArray ticketOf(const QDate& day, int machine);

class DropAgainTest : public ImportingStoreTest {
protected:
    // The 1st of May's n-th ticket: "POS20240501A00001.PRT" for 1.
    static QString ticketName(int n);
    // Those tickets dropped together, each from a machine of its own, and
    // imported.
    void serveTickets(const QList<int>& numbers);
    QString backupFile(const QString& name) const { return file(name); }

    // A POS terminal's file, in POS1 whole; written by the POS at `written`
    // where given.
    void drop(const QString& name, const QByteArray& bytes, const QDateTime& written = QDateTime());
    // Every file of POS1 an order and filed (claims filed too).
    ::testing::AssertionResult imported();
    void backUp(const QString& name);
    // The store's files all removed, as `rm STORE.db*` does.
    void removeTheStore();
    // restore-store.sh of the backup; the files it names to drop again, one
    // a line (what it said in `said`, the files it cannot judge in
    // notJudged).
    QStringList restoreNaming(const QString& name);
    // Exactly the files named, copied into POS1 as a person copies them
    // (cp: each copy written now), and imported.
    void dropAgain(const QStringList& named);
    // The advice for the files the restore cannot judge, followed: each
    // looked up among the store's orders by the name the restore gives it
    // and the date on it, and those the store lacks put into POS1 and imported.
    // The ones dropped.
    QStringList dropTheUnjudgedTheStoreLacks();
    // The names, in their order (the order of the first imports of files
    // dropped together is the scan's).
    static QStringList namesOf(const QStringList& paths);
    // How many orders the store holds of each print file, by the name it
    // was first dropped under, with its date and time.
    QMap<QString, int> orders() const;
    // The order's date and its items' time.
    QString datedOf(const QString& name) const;
    static QMap<QString, int> once(const QStringList& names);

    // ZAN's day-end of the day, as the order screen runs it, in the
    // install's program folder, and where asked its clean-up the next
    // morning keeping that many days; the export's path.
    QString dayEnd(const QDate& day, int cleanUpKeepingDays = 0);
    // The clean-up of closed orders a manager runs by hand.
    void managersCleanUp();

    QString said;             // what the last restore said
    QStringList notJudged;    // the files it said it cannot judge
    QMap<QString, QString> remarkOfNotJudged;  // and the name each is to be looked up by
};

}  // namespace testsupport

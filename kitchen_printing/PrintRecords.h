// The records of prints the printer already took: the one transaction that
// says a KDS slip printed or a delayed ticket is done (and ends its claim),
// run right after the printer took the job. A printer acknowledges nothing
// that would let the record and the paper be one step, so a lost store in
// that instant leaves paper without its record. The record is then kept
// here and run again at each later round (a control screen's tick, the next
// release of the delayed queue) until the store takes it; meanwhile the job
// is not printed again by this program, and no other station takes its
// claim over (StationClaims.h). Only a program that ends with a record still
// kept (or stays cut off from the store while others reach it) leaves its
// claim to be taken over, and then that one job prints once more, nothing
// else.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class PrintRecords {
public:
    // Runs the record at once. When the store refuses it, the error goes to
    // the error log under procName, the line to the activity log, and the
    // record is kept for retry(); false then.
    bool write(const QString& key, const QString& procName, const QString& line, const std::function<void()>& record);
    // Runs the kept records once more, oldest first, until one fails; one
    // that goes through is dropped (with a line in the activity log), the
    // one that fails and those after it stay. False when one failed: the
    // store's error is the connection's last.
    bool retry();
    // Whether the job of this key printed and its record is still kept.
    bool holds(const QString& key) const;
    bool isEmpty() const { return kept_.isEmpty(); }

private:
    struct Kept {
        QString key;
        std::function<void()> record;
    };
    QList<Kept> kept_;
};

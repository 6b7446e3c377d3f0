// TickFaults: the faults that a screen's timer steps meet and the screen
// outlives (a row it cannot read, a failed slip, a statement refused while the
// store answers). On a timer's path nobody may be at the screen to answer a
// box, so none is shown: each kind of fault (the step's error name, number
// and the first line of its text, which names the fault where a server's
// further lines quote the statement) goes into the error log once while it
// keeps coming, the screen shows it in the header or status, and the timer
// goes on. A step that runs through clears the list, so a fault that comes
// back later is logged again.
#pragma once

#include <QSet>
#include <QString>

namespace kitchen_display {

class TickFaults {
public:
    // Inside the step's catch: the error being handled goes into the error
    // log under procName unless this kind was logged already; the text the
    // screen shows.
    QString report(const QString& procName);
    // A step ran through.
    void clear() { logged_.clear(); }

private:
    QSet<QString> logged_;
};

}  // namespace kitchen_display

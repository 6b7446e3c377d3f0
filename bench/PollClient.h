// The order screen's poll as a client of the store server costs it: the
// poll's two statements (the highest new row, the page's rows read whole)
// through the program's data layer, beside the same two statements
// prepared once by a bare libpq client. Several screens poll one server
// at a time in a store: each client here is a process of its own, all
// polling at once, each timing itself (its threads together: the data
// layer's watch on the session counts too).
#pragma once

#include "BareStore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace bench {

struct PollCost {
    double dataLayerSeconds = 0;  // processor time per poll through the data layer
    double bareSeconds = 0;       // the same two statements, bare libpq
};

// The same two statements as a bare client of the store's engine runs them:
// prepared once on the store, run with the values of the moment given (the
// screen builds them again when the minute turns), every value read.
std::function<void()> barePoll(BareStore& store, const QDateTime& now);

// Runs 'clients' processes of this program at once (each given
// pollClientArgument, the connection texts, the runs and the moment to
// start polling) and returns each one's figures; empty when none answered.
std::vector<PollCost> runPollClients(const QString& program, const QString& storeText, const QString& pgConnInfo,
                                     int clients, int runs);

// The client's side: true when the arguments named it (it printed its
// figures then).
bool pollClientMain(const QStringList& arguments);

inline const QString pollClientArgument = QStringLiteral("--poll-client");

}  // namespace bench

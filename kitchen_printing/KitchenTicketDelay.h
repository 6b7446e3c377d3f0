// Delayed kitchen printing. An order whose head asks for a delay is not
// printed: the ticket driver queues its batch in KPDelayLog with the time it
// is due (KitchenTicketQueue), and printDueDelayedTickets prints it through
// the ticket driver once that time has come by the program's clock. The
// queue is in the store database, so it outlives a restart of the program.
//
// A row is claimed before it prints (KPDelayClaim, one guarded statement
// that reads the store's clock: StationClaims.h), so no two stations print
// one batch whatever their clocks say, and marked done (DoFlag "Y"), its
// claim removed, right after the printer took the batch. A claim left by a
// program that has been silent for two minutes while this station reached
// the store (it ended in between) may be taken over: the batch prints after
// all.
//
// What holds: no batch is lost. When the store does not take the done mark,
// the mark is kept and written by the next rounds (PrintRecords), and this
// program does not print the batch again, however long the store is away;
// only a program that ends (or stays cut off from the store for two minutes
// while another station reaches it) in the instant between the printer
// taking the batch and its mark leaves that one batch to print once more,
// nothing else.
#pragma once

#include <AdoConnection.h>

class frmTMSlip;

// Prints every queued batch that is due by now (the clock seam); returns
// how many printed. A batch whose printer refused goes back to the queue.
// The done marks of earlier rounds that the store did not take go first.
int printDueDelayedTickets(frmTMSlip& form);

// What older programs left behind: claims of rows that are done or closed.
void removeFinishedDelayClaims(platform::AdoConnection& store);

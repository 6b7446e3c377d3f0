// Delayed kitchen printing. An order whose head asks for a delay is not
// printed: the ticket driver queues its batch in KPDelayLog with the time it
// is due (KitchenTicketQueue), and printDueDelayedTickets prints it through
// the ticket driver once that time has come. The queue is in the store
// database, so it outlives a restart of the program. A row is claimed
// before it prints (DoFlag "P", with the claim's time in UpdDate), so no two
// callers print one batch, and marked done (DoFlag "Y") once the printer
// took it. A claim older than a print can take was left by a program that
// ended in between: the batch is free again, so it prints after all.
#pragma once

class frmTMSlip;

// Prints every queued batch that is due by now (the clock seam); returns
// how many printed. A batch whose printer refused goes back to the queue.
int printDueDelayedTickets(frmTMSlip& form);

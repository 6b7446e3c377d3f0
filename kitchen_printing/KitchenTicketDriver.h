// The frame of the kitchen ticket drivers, shared by the 80 mm and 58 mm
// entry points of frmTMSlip and by the delayed-ticket queue, which prints a
// queued batch through the same frame without queueing it again.
#pragma once

#include "KPortTicketBatch.h"

class frmTMSlip;

// The driver's parameters go in call (orderPID ... noSort, preview,
// is58mm); mayQueue false prints a batch that the queue has released.
bool runKitchenTicket(frmTMSlip& form, KPortTicketBatch& call, bool mayQueue);

// Placeholder until the per-dish slip pass is built.
#include "frmTMSlip.h"

bool frmTMSlip::printPerDishSlipPass(KPortTicketBatch&) {
    return true;
}

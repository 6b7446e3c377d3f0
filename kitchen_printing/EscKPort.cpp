// Placeholder until the ESC/POS kitchen ticket is built.
#include "frmTMSlip.h"

bool frmTMSlip::ESCKPort(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                         const QVariant&, const QVariant&) {
    return false;
}

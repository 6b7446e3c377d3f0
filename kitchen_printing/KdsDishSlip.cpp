// Placeholder until the KDS dish slip is built.
#include "frmTMSlip.h"

QVariant frmTMSlip::PrintKDSitem(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                                 const QVariant&, const QVariant&, QVariant&) {
    return false;
}

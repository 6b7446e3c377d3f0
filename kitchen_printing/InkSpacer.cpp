/*
 * Moves back up after the spacer, dropping the clamp when a page break made the old top
 * meaningless.
 */
#include "InkSpacer.h"

#include <PrintDocument.h>

#include <algorithm>

void inkSpacerLine(platform::PrintDocument& vsp, const QString& spacer, double moveUp)
{
    const int page = vsp.PageCount();
    const double top = vsp.CurrentY();
    vsp.Text(spacer);
    const double up = vsp.CurrentY() - moveUp;
    vsp.setCurrentY(vsp.PageCount() == page ? std::max(top, up) : up);
}

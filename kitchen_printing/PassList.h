// The pass list (菜口單) of one order batch: the sheet the kitchen pass gets
// with every kitchen item of the batch and its quantity under the day's
// running "KL" number. One engine prints every layout; a PassListLayout
// names where a layout departs from the standard sheet.
//
// The order's values go into SQL bound. A failing statement or printer call
// ends the sheet with False: the started document is dropped, never sent
// half laid out, and the failure goes to the error log under the layout's
// name with the last step reached.
#pragma once

#include "PassListLayout.h"

#include <QString>

class frmTMSlip;

// Prints the sheet on a printer that the caller found installed; the form
// is loaded and holds the job. True when the sheet reached its end.
// listKPType is the station type of the secondary list.
bool printPassList(frmTMSlip& form, const PassListLayout& layout, const QString& orderPID, const QString& orderTime,
                   const QString& printer, const QString& listKPType = QString());

// One item row of the 58 mm list ticket: the printed name with its set,
// modifier, price and complimentary marks (or the menu's item code), the
// quantity and amount cells of the ticket's layout, the red notice lines for
// changed dishes, returns, rush requests and rows flagged "!R", and the one
// line that gathers the modifier rows following the item.
#pragma once

#include <QString>

namespace platform {
class AdoRecordset;
class PrintDocument;
}

struct ListTicketRowContext {
    platform::PrintDocument& vsp;
    platform::AdoRecordset& rows;  // positioned on the row to render
    QString layout;                // KPortFORM: "ORDER", "KPAlertQty" or other
    QString rowFormat;             // the item table's column format
    bool changedItemRed = false;   // KPChangeItemRed "Y": "[換]" rows get a red notice
    bool groupedByName = false;    // the rows carry no type number (look-ups use 0)
    QString procName;              // errors are logged under this name
};

// Renders the row under the cursor and the modifier rows that follow it; the
// cursor ends on the last row used. Adds the row's quantity to totalQuantity
// unless the row is a modifier. A step that fails is logged and the row goes
// on with its next step.
void renderListTicketRow(const ListTicketRowContext& context, double& totalQuantity);

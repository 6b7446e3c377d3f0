// The record of one print document: its name, the printer it was laid out
// for, the paper, and every operation in the order the layout made it. The
// three back ends (recording, painter, ESC/POS) render a record; the preview
// shows it; a finished record can be printed again on another printer.
#pragma once

#include "PrintOperation.h"

#include <QList>
#include <QString>

namespace platform {

class PrintRecord {
public:
    QString docName;
    QString device;          // printer the document was laid out for
    int orientation = 0;     // 0 portrait, 1 landscape
    double pageWidth = 0;    // twips, after orientation
    double pageHeight = 0;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    int pageCount = 0;
    QList<PrintOperation> operations;

    bool isEmpty() const { return pageCount == 0; }
    // True when the layout wrote raw printer bytes: such a document can only
    // go to its printer as a raw job.
    bool hasPassThrough() const;
    // The operations of one page, in the order they were made (overlays last).
    QList<PrintOperation> pageOperations(int page) const;
};

}  // namespace platform

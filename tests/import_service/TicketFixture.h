// What the tests of the marked-item ticket share: the import service's
// program folder and store, the ticket printers "Record" (the recording back
// end on a file), "TM-T88" (ESC/POS on a file) and "PDF", the print form loaded,
// each ticket's record collected as it ends, and open ORDERI rows written as
// the import writes them.
#pragma once

#include "ImportFixture.h"

#include <MarkedItemTicketPrinter.h>

#include <QMetaObject>
#include <QString>
#include <QStringList>

namespace testsupport {

class TicketTest : public ImportServiceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The PDF printer's file: in the screenshot folder when a run keeps one.
    QString pdfPath() const;

    // One open ORDERI row of the order 外帶1號-1 (machine text 機:02);
    // closed carries a business date.
    void addItem(const QString& name, const QString& type, const QString& qty, const QString& port,
                 const QString& time = QStringLiteral("12:30"), bool closed = false);

    import_service::MarkedItemTicketPrinter ticket;
    // Each ticket's record as the recording back end renders it, in the
    // order the tickets ended (also those the printer then refused).
    QStringList tickets;

private:
    QMetaObject::Connection connection_;
};

}  // namespace testsupport

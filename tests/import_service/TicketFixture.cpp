/*
 * Prepares the printers and the print form for a test, gathers what gets printed and inserts order
 * rows. Set-up maps three printers to files, loads the form and subscribes to its document's end
 * signal. Each ended document is rendered to text and appended to the list that tests read.
 * Tear-down undoes the subscription and the printer list before the base fixture's own clean-up.
 */
#include "TicketFixture.h"

#include <AdoCommand.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <basADODB.h>
#include <fmZANPrint.h>

#include <QDir>

namespace testsupport {

void TicketTest::SetUp()
{
    ImportServiceTest::SetUp();
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure())
        return;
    platform::Printers::configure(QStringLiteral("Record"), path(QStringLiteral("record.txt")), QStringLiteral("record"));
    platform::Printers::configure(QStringLiteral("TM-T88"), path(QStringLiteral("tm-t88.prn")), QStringLiteral("escpos"));
    platform::Printers::configure(QStringLiteral("PDF"), pdfPath(), QStringLiteral("pdf"));
    platform::Printers::setTestPrinters({QStringLiteral("Record"), QStringLiteral("TM-T88"), QStringLiteral("PDF")});
    fmZANPrint::instance().Form_Load();
    connection_ = QObject::connect(fmZANPrint::instance().vsp, &platform::PrintDocument::endDocument, [this] {
        tickets.append(platform::RecordingBackend::render(fmZANPrint::instance().vsp->record()).join(u'\n'));
    });
}

void TicketTest::TearDown()
{
    // The lambda captures this fixture and the connection has no context object, so left connected
    // it could append to a destroyed list. After a skipped set-up the connection is empty and
    // disconnecting does nothing.
    QObject::disconnect(connection_);
    platform::Printers::clearTestPrinters();
    ImportServiceTest::TearDown();
}

QString TicketTest::pdfPath() const
{
    const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
    return shots.isEmpty() ? path(QStringLiteral("ticket.pdf")) : QDir(shots).filePath(QStringLiteral("marked-item-ticket.pdf"));
}

void TicketTest::addItem(const QString& name, const QString& type, const QString& qty, const QString& port,
                         const QString& time, bool closed)
{
    platform::AdoCommand command;
    command.setActiveConnection(basADODB::gCnn);
    command.setCommandText(QStringLiteral(
        "INSERT INTO ORDERI (OrderPID, OrderTime, ItemName, ItemType, Qty, KPort, RefCheckNo, OPDate) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // Values bind by position, so their order must match the column list. Quantity text that is
    // not a number becomes 0; an open row gets a null OPDate.
    for (const QVariant& value : {QVariant(QStringLiteral("外帶1號-1")), QVariant(time), QVariant(name), QVariant(type),
                                  QVariant(qty.toDouble()), QVariant(port), QVariant(QStringLiteral("機:02")),
                                  closed ? QVariant(QStringLiteral("2024-03-04")) : QVariant()})
        command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 50, value});
    command.execute();
}

}  // namespace testsupport

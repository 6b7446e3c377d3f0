// The SALE_PROD writers over the back office's table writer.
#include "fdSALE_PROD.h"

#include "TableWriter.h"

#include <AdoRecordset.h>
#include <basBase.h>

namespace fdSALE_PROD {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<SaleProdRec>> kColumns{
    {"MACH_NO", ColumnKind::Text, &SaleProdRec::MACH_NO},
    {"SN", ColumnKind::Number, &SaleProdRec::SN},
    {"SEQ_NO", ColumnKind::Number, &SaleProdRec::SEQ_NO},
    {"PROD_NO", ColumnKind::Text, &SaleProdRec::PROD_NO},
    {"PROD_BARCODE", ColumnKind::Text, &SaleProdRec::PROD_BARCODE},
    {"TAX", ColumnKind::Text, &SaleProdRec::TAX},
    {"SALE_PRICE", ColumnKind::Number, &SaleProdRec::SALE_PRICE},
    {"PROD_PRICE", ColumnKind::Number, &SaleProdRec::PROD_PRICE},
    {"PROD_DISC_M", ColumnKind::Number, &SaleProdRec::PROD_DISC_M},
    {"QTY", ColumnKind::Number, &SaleProdRec::QTY},
    {"INWAY_NO", ColumnKind::Text, &SaleProdRec::INWAY_NO},
    {"INWAY_PRICE", ColumnKind::Text, &SaleProdRec::INWAY_PRICE},
    {"CLASS_NO", ColumnKind::Text, &SaleProdRec::CLASS_NO},
    {"ORG_PRICE", ColumnKind::Number, &SaleProdRec::ORG_PRICE},
    {"WEIGHT_CD", ColumnKind::Text, &SaleProdRec::WEIGHT_CD},
    {"WEIGHT", ColumnKind::Number, &SaleProdRec::WEIGHT},
};
const back_office::TableShape kShape{QStringLiteral("SALE_PROD"), false, false};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_SALE_PROD"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

bool ADD_SALE_PROD(SaleProdRec& record, platform::AdoConnection& connection)
{
    // The record's members are all QVariant, so the kind in kColumns is what tells the writer how
    // to treat a value: TAX and INWAY_PRICE go as Text although SALE_PRICE and ORG_PRICE go as
    // Number. Changing a kind changes the statement's value, not the struct.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     nullptr);
}

bool UPD_SALE_PROD(SaleProdRec& record, platform::AdoConnection& connection)
{
    Q_UNUSED(record);
    try {
        // Running the empty statement is what raises the error shown below; nothing from the
        // record reaches the database.
        connection.execute(QString());
    } catch (...) {
        // The catch-all keeps the exception inside this function, so callers need no handler and
        // look at the result alone.
        basBase::ShowError(QStringLiteral("UPD_SALE_PROD"));
    }
    // Both paths end here: after the error box, and also if the connection took the empty text
    // without throwing, so the result is False either way.
    return false;
}

}  // namespace fdSALE_PROD

// fdSALE_PROD: the table SALE_PROD, sale lines for the sales interface; TAX and INWAY_PRICE are texts; no row number, no times.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdSALE_PROD {

// One SALE_PROD row: a loosely typed value per column.
struct SaleProdRec {
    QVariant MACH_NO;
    QVariant SN;
    QVariant SEQ_NO;
    QVariant PROD_NO;
    QVariant PROD_BARCODE;
    QVariant TAX;
    QVariant SALE_PRICE;
    QVariant PROD_PRICE;
    QVariant PROD_DISC_M;
    QVariant QTY;
    QVariant INWAY_NO;
    QVariant INWAY_PRICE;
    QVariant CLASS_NO;
    QVariant ORG_PRICE;
    QVariant WEIGHT_CD;
    QVariant WEIGHT;
};

// Inserts the record's columns as a new row; True when it was written.
bool ADD_SALE_PROD(SaleProdRec& record, platform::AdoConnection& connection);
// Updating a sale line is not defined: the statement is empty, the
// database refuses it, and the writer reports its error and False.
bool UPD_SALE_PROD(SaleProdRec& record, platform::AdoConnection& connection);

}  // namespace fdSALE_PROD

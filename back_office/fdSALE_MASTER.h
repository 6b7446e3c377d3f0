// fdSALE_MASTER: the table SALE_MASTER, sale heads for the sales interface; dates and times are texts; no row number, no times.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdSALE_MASTER {

// One SALE_MASTER row: a loosely typed value per column.
struct SaleMasterRec {
    QVariant STORE_NO;
    QVariant MACH_NO;
    QVariant SN;
    QVariant TX_TYPE;
    QVariant D_DATE;
    QVariant D_TIME;
    QVariant CLASS_NO;
    QVariant CASHIER_NO;
    QVariant SALES_NO;
    QVariant PROD_AMT;
    QVariant SALES_TOL_M;
    QVariant TAXHOLD_TOL_M;
    QVariant TAXFREE_TOL_M;
    QVariant TAX;
    QVariant INV_TOL_M;
    QVariant OVER_MONEY;
    QVariant EMP_NO;
    QVariant MEMBER_NO;
    QVariant UNITE_NO;
    QVariant VALID_FLAG;
    QVariant SALE_DATE;
    QVariant OSCILLATE_NO;
    QVariant SALE_FLAG;
};

// Inserts the record's columns as a new row; True when it was written.
bool ADD_SALE_MASTER(SaleMasterRec& record, platform::AdoConnection& connection);
// Updating is not defined for this table: changes nothing, returns True.
bool UPD_SALE_MASTER(SaleMasterRec& record, platform::AdoConnection& connection);

}  // namespace fdSALE_MASTER

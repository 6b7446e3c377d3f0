// fdCUST: the table CUST, customers and members; CustNO is the customer number, TotalAmt the accumulated spending and TPoint the accumulated points.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdCUST {

// One CUST row: a loosely typed value per column.
struct CustRec {
    QVariant RNo;
    QVariant CustNO;
    QVariant CustName;
    QVariant CustSName;
    QVariant CustSex;
    QVariant IDNo;
    QVariant BirthDate;
    QVariant Tel1;
    QVariant Tel2;
    QVariant Mobile;
    QVariant Fax;
    QVariant IsuDate;
    QVariant FirstDate;
    QVariant GoodThru;
    QVariant LastDate;
    QVariant TotalAmt;
    QVariant Point;
    QVariant TPoint;
    QVariant PointValidDate;
    QVariant BonusAmt;
    QVariant TBonusAmt;
    QVariant BonusAmtValidDate;
    QVariant CreditAmt;
    QVariant RecvAmt;
    QVariant PreAmt;
    QVariant Zip;
    QVariant BillAddr1;
    QVariant BillAddr2;
    QVariant BNo;
    QVariant Contact;
    QVariant Dept;
    QVariant Title;
    QVariant Principal;
    QVariant OldCustNO;
    QVariant ReIsuDate;
    QVariant BankID;
    QVariant BankName;
    QVariant PayDate;
    QVariant DiscRate;
    QVariant CSales;
    QVariant Payee;
    QVariant PayType;
    QVariant PayTermCode;
    QVariant InvType;
    QVariant PayAddr1;
    QVariant PayAddr2;
    QVariant InvAddr1;
    QVariant InvAddr2;
    QVariant EMail;
    QVariant WWW;
    QVariant FmComID;
    QVariant CustMark;
    QVariant Remark1;
    QVariant Remark2;
    QVariant Remark;
    QVariant UserID;
    QVariant UpdUserID;
    QVariant FileDate;
    QVariant UpdDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_CUST(CustRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_CUST(CustRec& record, platform::AdoConnection& connection);

}  // namespace fdCUST

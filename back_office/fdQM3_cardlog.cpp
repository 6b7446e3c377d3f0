// fdQM3: questions about one card, member or invoice: the latest card
// transaction of a bill on the business date and the figures its remark
// holds, a member looked up or added, whether an e-invoice may change on this
// POS, and whether an invoice number is used.
#include "OkBox.h"
#include "SqlValues.h"
#include "fdQM3_money.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {

// Reads the newest log row of the card and bill on the business date. False means either no such
// row or an error, the latter with the error box.
bool GetTxnLog_VCard(const QVariant& cardNo, const QVariant& checkNo, QVariant& txnType, QVariant& difference,
                     QVariant& remarkValue, QVariant& remark, QVariant& remarkTail)
{
    try {
        // Only these three are reset before the query; remark and remarkTail keep the caller's
        // values when no row is found.
        txnType = QString();
        difference = 0.0;
        remarkValue = 0.0;
        // The order puts the latest filedate first and lets the higher RNo win a tie; only that
        // first row is read.
        platform::AdoRecordset row = basADODB::gCnn.execute(
            QStringLiteral("Select * from vcardlog  Where CardNo = ?   and refcheckno = ?   and txndate = ? "
                           " Order by filedate desc, RNo desc "),
            {back_office::textValue(cardNo), back_office::textValue(checkNo), back_office::dateValue(gOPDATE)});
        if (row.eof())
            return false;
        const QString type = vb::CStr(row.value(QStringLiteral("TxnType")));
        txnType = type;
        const QString text = vb::CStr(row.value(QStringLiteral("Remark")));
        remark = text;
        QString head;
        QString tail;
        if (!text.isEmpty()) {
            // Only the first two comma-separated parts are used; a third is still in remark but
            // not in remarkTail.
            const QStringList parts = text.split(u',');
            head = parts[0];
            tail = parts.size() > 1 ? parts[1] : QString();
        }
        remarkTail = tail;
        static const QStringList amountTypes{QStringLiteral("抵扣"), QStringLiteral("加值"),
                                             QStringLiteral("抵扣沖正"), QStringLiteral("加值沖正")};
        static const QStringList pointTypes{QStringLiteral("加點"), QStringLiteral("扣點"),
                                            QStringLiteral("加點沖正"), QStringLiteral("扣點沖正")};
        // The type decides which column the remark's figure is set against: TxnAmt for the amount
        // types, TxnPoint for the point types.
        const bool amounts = amountTypes.contains(type);
        if (amounts || pointTypes.contains(type)) {
            // The figure follows a four-character label. A remark "ABCD350,X9" gives 350 and the
            // tail "X9"; with a TxnAmt of 100 the difference is 250. A head of four characters or
            // fewer leaves no digits and reads as 0.
            const double value = vb::Val(head.mid(4));
            remarkValue = value;
            difference = value - vb::Val(row.value(amounts ? QStringLiteral("TxnAmt") : QStringLiteral("TxnPoint")));
        } else {
            remarkValue = 0.0;
            difference = 0.0;
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_GetTxnLog_VCard"));
        return false;
    }
}

// Returns true both for a member found and for one just added, so the caller can't tell them apart
// by the result; false means an error.
bool CheckAddCust(const QVariant& custNo, const QVariant& custName, bool silent)
{
    try {
        // Converted once, so that the lookup and the insert use the same value.
        const QVariant number = back_office::textValue(custNo);
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("select *  From CUST  Where CustNo = ?"), {number});
        QString message;
        if (!row.eof()) {
            message = QStringLiteral("會員編號:") + vb::CStr(row.value(QStringLiteral("CustNO"))) +
                      QStringLiteral("\r\n會員姓名:") + vb::CStr(row.value(QStringLiteral("CustName"))) +
                      QStringLiteral("\r\n累積點數:") + vb::CStr(vb::Val(row.value(QStringLiteral("TPoint"))));
        } else {
            // The member number also fills Mobile. IsuDate takes the business date, while FileDate
            // takes the clock's current time.
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO CUST ( CustNO, CustName, IsuDate, Mobile, FmComID, UserID, FileDate ) "
                               "VALUES ( ?, ?, ?, ?, ?, ?, ? ) "),
                {number, back_office::textValue(custName), back_office::dateValue(gOPDATE), number,
                 back_office::textValue(gStoreID), back_office::textValue(basBase::gUserID), platform::Clock::now()});
            message = QStringLiteral("新增會員資料:") + number.toString() + QStringLiteral("\r\n會員姓名:") +
                      vb::CStr(custName);
            basBase::WriteLog(message);
        }
        // silent drops only the message box; a missing member is still added and logged.
        if (!silent)
            back_office::showOkBox(message, QString(), QStringLiteral("確定"));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_CheckAddCust"));
        return false;
    }
}

// Allows the change only when posID equals this machine's gPOSID. The texts are compared exactly,
// so "7" and "07" are different machines. A refusal shows a message before returning false.
bool InvE_CheckPOSID(const QVariant& posID)
{
    try {
        if (vb::CStr(posID) == gPOSID)
            return true;
        back_office::showOkBox(QStringLiteral("電子發票必需在同一台POS機上作異動處理"), QString(),
                               QStringLiteral("確定"));
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("InvE_CheckPOSID"));
        return false;
    }
}

// True means the number is already in Invoice, and only then is invDate set. False covers both an
// unused number and a failed lookup, which shows the error box first.
bool CheckNextNoDup(const QVariant& invNo, QVariant& invDate)
{
    try {
        platform::AdoRecordset row = basADODB::gCnn.execute(QStringLiteral("Select * From Invoice Where InvNo = ?"),
                                                            {back_office::textValue(invNo)});
        if (row.eof())
            return false;
        invDate = vb::CStr(row.value(QStringLiteral("InvDate")));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CheckNextNoDup"));
        return false;
    }
}

}  // namespace fdQM3

// What the tests of the receipt-printer form's slips share: store
// parameters, ORDERI rows from a row number on, a row's KSMark, and the form
// loaded afresh with the test's settings.
#pragma once

#include <AdoRecordset.h>
#include <basADODB.h>
#include <frmTMSlip.h>

#include <QString>

namespace testsupport::slips {

inline void param(const QString& id, const QString& value)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
}

// The order rows from the given RNo on, the cursor on that row.
inline platform::AdoRecordset rowsFrom(int rowNumber)
{
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo >= ? ORDER BY RNo"), {rowNumber});
}

// "<null>" for a row without a mark.
inline QString ksMark(int rowNumber)
{
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {rowNumber});
    const QVariant mark = row.value(QStringLiteral("KSMark"));
    return mark.isNull() ? QStringLiteral("<null>") : mark.toString();
}

inline frmTMSlip& loadedForm()
{
    frmTMSlip& form = frmTMSlip::instance();
    form.Form_Load();
    return form;
}

}  // namespace testsupport::slips

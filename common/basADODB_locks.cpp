// Record edit locks: the holder's name and time in the columns EditInfo and
// EditTime of the edited record. A lock is taken by one conditional UPDATE
// whose affected-row count says whether it took, so two workstations that
// find a record free at the same moment cannot both get it; a take-over
// after the question takes the record only from the holder that was shown.
// EditTime is the program's clock, as every stamp of the store.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Clock.h>
#include <Prompts.h>

#include <functional>
#include <optional>

namespace basADODB {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// How often a lock is tried again when the record changed hands between the
// look and the write.
constexpr int kLockRounds = 5;

// Where the record is: "RNo = ?" with its number, or "<column> = ?" with the
// value of a key text "Column=Value".
struct RecordAddress {
    QString condition;
    QVariant value;
};

RecordAddress byRowNumber(long rowNumber)
{
    return {QStringLiteral("RNo = ?"), qlonglong(rowNumber)};
}

RecordAddress byKeyText(const QString& table, const QString& keyText)
{
    qsizetype equals = keyText.indexOf(u'=');
    QString column = keyText.left(equals).trimmed();
    if (equals < 1 || !detail::isPlainName(column) ||
        !gCnn.tableColumns(table).contains(column, Qt::CaseInsensitive))
        throw platform::AppError(5, QStringLiteral("The key text names no column of ") + table + QStringLiteral(": ") +
                                        keyText);
    return {column + QStringLiteral(" = ?"), keyText.mid(equals + 1).trimmed()};
}

// A name that is no table of the store never reaches the statement.
void requireTableName(const QString& table)
{
    detail::requireKnownTable(gCnn, table);
}

// One round: the conditional write that marks a free record (or, when
// `expectedHolder` is given, the record still held by that holder).
bool mark(const QString& table, const RecordAddress& address, const QString& holder,
          const std::optional<QString>& expectedHolder)
{
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET  EditInfo = ?,  EditTime = ? WHERE ") +
                  address.condition;
    QVariantList values{holder, platform::Clock::now(), address.value};
    if (expectedHolder) {
        sql += QStringLiteral(" AND EditInfo = ?");
        values.append(*expectedHolder);
    } else {
        sql += QStringLiteral(" AND (EditInfo IS NULL OR EditInfo = '')");
    }
    long affected = 0;
    gCnn.execute(sql, values, &affected);
    return affected == 1;
}

// What the two lock routines share: the holder name they write, the box for
// a record that is not there, and the question for a held record.
struct LockDialog {
    QString holder;
    std::function<void()> showMissing;
    std::function<bool(const QString& holder, const QVariant& time)> askTakeOver;
};

bool takeLock(const QString& table, const RecordAddress& address, const LockDialog& dialog)
{
    for (int round = 0; round < kLockRounds; ++round) {
        if (mark(table, address, dialog.holder, std::nullopt))
            return true;
        platform::AdoRecordset row = gCnn.execute(
            QStringLiteral("SELECT EditInfo, EditTime  FROM ") + table + QStringLiteral(" WHERE ") + address.condition,
            {address.value});
        if (row.eof()) {
            dialog.showMissing();
            return false;
        }
        QString current = vb::CStr(row.value(QStringLiteral("EditInfo")));
        if (current.isEmpty())
            continue;  // freed since: take it as a free record
        if (!dialog.askTakeOver(current, row.value(QStringLiteral("EditTime"))))
            return false;
        if (mark(table, address, dialog.holder, current))
            return true;
        // Someone else took or freed it meanwhile: look again.
    }
    return false;
}

void unlock(const QString& table, const RecordAddress& address)
{
    gCnn.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET  EditInfo = '',  EditTime = ? WHERE ") +
                     address.condition,
                 {platform::Clock::now(), address.value});
}

}  // namespace

bool TXChkLock(const QString& table, long rowNumber)
{
    try {
        requireTableName(table);
        LockDialog dialog;
        dialog.holder = basBase::gWorkstation;
        dialog.showMissing = [] { platform::MsgBox(NRMSG(QStringLiteral("ErrorRNo")), platform::vbOKOnly); };
        dialog.askTakeOver = [](const QString& holder, const QVariant& time) {
            QString text = QStringLiteral("<TXChkLOCK>") + kCrLf + QStringLiteral("本筆記錄已被工作站(") + holder +
                           QStringLiteral(")鎖定編輯") + kCrLf + QStringLiteral("    鎖定時間:") + vb::CStr(time) +
                           kCrLf + QStringLiteral("    是否要繼續執行作業?");
            return platform::MsgBox(text, platform::vbExclamation | platform::vbYesNo, QStringLiteral("資料使用中")) ==
                   platform::vbYes;
        };
        return takeLock(table, byRowNumber(rowNumber), dialog);
    } catch (...) {
        basBase::ShowError(QStringLiteral("TXChkLock"));
        return false;
    }
}

bool TXChkLockByKey(const QString& table, const QString& keyText)
{
    try {
        requireTableName(table);
        LockDialog dialog;
        dialog.holder = basBase::gUserID;
        dialog.showMissing = [] { platform::MsgBox(QStringLiteral("ErrorKey"), platform::vbOKOnly); };
        dialog.askTakeOver = [](const QString& holder, const QVariant& time) {
            QString text = QStringLiteral("<TXChkLOCKByKey>") + kCrLf + QStringLiteral("USERID") + holder + kCrLf +
                           QStringLiteral("EDITTIME") + vb::CStr(time) + kCrLf + QStringLiteral("ConfirmEXEC?");
            return platform::MsgBox(text, platform::vbQuestion | platform::vbYesNo) == platform::vbYes;
        };
        return takeLock(table, byKeyText(table, keyText), dialog);
    } catch (...) {
        basBase::ShowError(QStringLiteral("TXChkLockByKey"));
        return false;
    }
}

bool TXUnLock(const QString& table, long rowNumber)
{
    try {
        requireTableName(table);
        unlock(table, byRowNumber(rowNumber));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("TXUnLock"));
        return false;
    }
}

bool TXUnLockByKEY(const QString& table, const QString& keyText)
{
    try {
        requireTableName(table);
        unlock(table, byKeyText(table, keyText));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("TXUnLockByKEY"));
        return false;
    }
}

}  // namespace basADODB

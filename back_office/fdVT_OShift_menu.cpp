// fdVT_OShift: the store's menu rebuilt from the head office's item master.
// The store's items of the categories up to 10 are deleted and the head
// office's items inserted in one transaction, so a failure leaves the menu
// as it was. An item the store refuses is tried again with "." added to its
// name (a name the store already has), a bounded number of times, and then
// left out; each refusal leaves an application-log row.
#include "HeadOfficeFile.h"
#include "MenuFileText.h"
#include "ShiftValues.h"
#include "fdMENUITEM.h"
#include "fdVT_OShift.h"

#include <AdoRecordset.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <vector>

namespace fdVT_OShift {
namespace {

// Tries of one item: its name as given and with up to four dots added.
constexpr int kItemTries = 5;

struct HeadOfficeItem {
    QString code;
    QString name;
    double price = 0;
    QString bonusPoints;
};

std::vector<HeadOfficeItem> readItems(back_office::HeadOfficeFile& file, const QString& prefix)
{
    platform::AdoRecordset rows = file.connection().execute(
        QStringLiteral("SELECT 品號, 品名, 銷售價格, 紅利點數 FROM INMAS_X WHERE substr(品號, 1, 1) = ?"), {prefix});
    std::vector<HeadOfficeItem> items;
    for (; !rows.eof(); rows.moveNext())
        items.push_back({shiftText(rows.value(0)), shiftText(rows.value(1)), shiftNumber(rows.value(2)),
                         shiftText(rows.value(3))});
    return items;
}

// The item code is the kitchen type, the category digit and the item number.
fdMENUITEM::MenuItemRec menuItem(const HeadOfficeItem& item)
{
    fdMENUITEM::MenuItemRec record;
    record.TypeNo = vb::Val(item.code.mid(1, 1));
    record.ItemNo = vb::Val(item.code.mid(2));
    record.ItemName = item.name;
    record.ItemType = QStringLiteral("-");
    record.Price1 = item.price;
    record.KPtype = item.code.left(1);
    record.ItemCode = item.code;
    record.Remark = item.bonusPoints;
    for (QVariant* empty : {&record.Price2, &record.Price3, &record.OpenCode, &record.ImgFile, &record.CtrlFlag,
                            &record.AvailTime})
        *empty = QString();
    return record;
}

// Inserts the item, each refused try rolled back alone; the refusals' log
// texts are added to `refusals`.
void insertItem(back_office::FileTransaction& transaction, const HeadOfficeItem& item, QStringList& refusals)
{
    fdMENUITEM::MenuItemRec record = menuItem(item);
    for (int attempt = 0; attempt < kItemTries; ++attempt) {
        transaction.lineStart();
        const bool inserted = fdMENUITEM::ADD_MENUITEM(record, basADODB::gCnn);
        transaction.lineDone(inserted);
        if (inserted)
            return;
        refusals << QStringLiteral("新增品項失敗:") + item.code + u'-' + vb::CStr(record.ItemName);
        record.ItemName = vb::CStr(record.ItemName) + u'.';
    }
}

}  // namespace

void UpdateStoreMenu(const QString& path)
{
    back_office::HeadOfficeFile file(path);
    if (!file.isOpen())
        return;
    QStringList refusals;
    try {
        const std::vector<HeadOfficeItem> items = readItems(file, ItemCodePrefixSetting());
        if (items.empty())
            return;
        back_office::FileTransaction transaction(basADODB::gCnn);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM MENUITEM WHERE TypeNo <= 10"));
        for (const HeadOfficeItem& item : items)
            if (item.name.toUpper() != u"X")
                insertItem(transaction, item, refusals);
        transaction.commit();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmQMVT_SYS_UpdateStoreMenu"));
        return;
    }
    for (const QString& refusal : refusals)
        basADODB::WriteAPLog(basADODB::detail::programID(), QStringLiteral("MENU更新"), refusal);
}

}  // namespace fdVT_OShift

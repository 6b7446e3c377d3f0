// frmPickF1: the kitchen display's small pick window ("選取項目輔助視窗"): a
// one-column list of texts; a touch on a row picks it and its text goes back
// to the caller. The order screen lets the cook choose the kind of table
// ("外帶" or "內用") with it. The list has no heading row of its own.
#pragma once

#include <PickGrid.h>

#include <QString>
#include <QVariant>

class QPushButton;
namespace platform {
class AdoRecordset;
class FlexGrid;
}  // namespace platform

class frmPickF1 : public PickGrid::PickWindow {
    Q_OBJECT

public:
    frmPickF1();
    static frmPickF1& instance() { return defaultInstance<frmPickF1>(); }

    // The rows the caller put into fgCode (row count 0, then one AddItem per
    // item); pvColHead1, when given, is written into row 0. True with the
    // picked row's text in pvItem; False for "離開", Esc, the close box and
    // after an error (pvItem untouched).
    bool PickList(QString& pvItem, const QVariant& pvColHead1 = QVariant());
    // The rows of field 0 of the record set from its current record on (it is
    // left at its end); False without showing when it gave no row.
    bool PickItem(platform::AdoRecordset& pRST, QString& pvItem);

    platform::FlexGrid* fgCode = nullptr;
    QPushButton* cmdCancel = nullptr;

    void fgCode_Click();

private:
    void Form_Load();
    bool showAndTake(QString& pvItem);
};

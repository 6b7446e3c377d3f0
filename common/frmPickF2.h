// frmPickF2: the library's two-column pick window ("代碼輸入輔助視窗"): a list
// of codes and descriptions from which one row is picked by touch. PickList
// shows the rows the caller put into fgCode, PickRST those of a record set,
// ShowPick those of a query; the pick comes back in PickCode and PickDscp
// (ShowPick writes it into the caller's text boxes).
#pragma once

#include "PickGrid.h"

#include <QVariant>

class QPushButton;
namespace platform {
class AdoRecordset;
class FlexGrid;
}  // namespace platform

class frmPickF2 : public PickGrid::PickWindow {
    Q_OBJECT

public:
    frmPickF2();
    static frmPickF2& instance() { return defaultInstance<frmPickF2>(); }

    // True when a row was picked; False on "取消", Esc, the close box and
    // after an error. Column heads replace the headings when given and stay
    // for later calls.
    bool PickList(const QVariant& pvColHead1 = QVariant(), const QVariant& pvColHead2 = QVariant());
    bool PickRST(platform::AdoRecordset& pRST, const QVariant& pvColHead1 = QVariant(),
                 const QVariant& pvColHead2 = QVariant());
    // The query's rows (the window shows also when there is none); on a pick
    // ptxt1 gets the code and ptxt2 (when not null) the description.
    bool ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1 = QVariant(),
                  const QVariant& pvLabel2 = QVariant());
    bool FGLoad_NoRedraw(platform::FlexGrid* pFG, const QVariant& pvSQL, long* pvRecCount = nullptr);

    QVariant PickCode;  // column 0 of the picked row
    QVariant PickDscp;  // column 1 of the picked row

    platform::FlexGrid* fgCode = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void Form_Load();
    bool showAndTake();
};

// frmCombo: the library's general pick window ("選取項目輔助視窗"), at the
// bottom right of the screen: a list of items (a code and a description per
// row) from which one is picked by touch. The routines fill the list from a
// query, a record set, the database's tables or the fields of a table, or
// keep the list an earlier call left (SelectItem), and give back the pick.
// "離開" and Esc close it without a pick; the window has no close box.
#pragma once

#include "PickGrid.h"

#include <QPointer>
#include <QString>
#include <QVariant>

class QPushButton;
namespace platform {
class AdoConnection;
class AdoRecordset;
class FlexGrid;
}  // namespace platform

class frmCombo : public PickGrid::PickWindow {
    Q_OBJECT

public:
    frmCombo();
    static frmCombo& instance() { return defaultInstance<frmCombo>(); }

    // Each answers True when a row was picked, with the outputs written;
    // otherwise the outputs keep what they had.
    bool PickItem(const QVariant& pvSQL, QString& pvItem);
    // An empty pvSQL keeps the current list.
    bool ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1 = QVariant(),
                  const QVariant& pvLabel2 = QVariant());
    // Fields 0 and 1 of the records from the current one on (the record set
    // is left at its end).
    bool PickRST(platform::AdoRecordset& pRST, QString& pvItem, QString* pvF2 = nullptr,
                 const QVariant& pvLabel1 = QVariant(), const QVariant& pvLabel2 = QVariant());
    // The base tables of the connection (the program's when pCnt is null;
    // a Nothing handle behind pCnt receives the program's connection).
    bool PickTable(QString& pvItem, QString& pvErrMsg, platform::AdoConnection* pCnt = nullptr);
    // The fields of a table of the connection; pvErrMsg "資料表輸入錯誤" when
    // the table cannot be read (the name must be one of its tables or views).
    bool PickField(const QVariant& pvTableName, QString& pvItem, QString& pvErrMsg,
                   platform::AdoConnection* pCnt = nullptr);
    bool SelectItem(QString& pvItem);

    platform::FlexGrid* fgCode = nullptr;
    QPushButton* cmdBottom = nullptr;  // pages the list down
    QPushButton* cmdCancel = nullptr;

    void fgCode_Click();
    void cmdBottom_Click();

private:
    void Form_Load();
    bool pickInto(QString& pvItem);
    void listNames(const QString& heading);
    platform::AdoConnection& startNameList(platform::AdoConnection* pCnt, QString& pvErrMsg);

    QString pickedItem_;
    QString pickedDscp_;
};

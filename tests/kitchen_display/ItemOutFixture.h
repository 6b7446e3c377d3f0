// What the dish-out screen's tests share: a store database per engine with
// the clock fixed at 2024-03-05 14:05:09, order heads and item rows put in
// as the import writes them (each row filed a second after the last), the
// port LPT1 mapped to a file of the test folder, and the printer list.
#pragma once

#include <Databases.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace itemout_test {

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Row {
    QString key = QStringLiteral("內用5號-1");
    QString item = QStringLiteral("牛肉麵");
    QString table;  // the key's part before "-" when empty
    QString type;
    double qty = 1;
    QString delMark = QStringLiteral("0");
    double price = 120, amt = 120;
    QString priceCap;
    QString remark;
    QString station = QStringLiteral("K");
    QString kport = QStringLiteral("K1");
    QVariant kpMark = QStringLiteral("");
    QVariant served;  // UpdDate
    QString servType;
    QString time = QStringLiteral("13:40:00");
    int listNo = 1;
};

struct Head {
    QString key = QStringLiteral("內用5號-1");
    QString table = QStringLiteral("內用5號");
    int area = 1, tblNo = 5, seq = 1;
    QString remark;
};

class ItemOutTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addHead(const Head& head);
    long addRow(const Row& row);
    void addTable(const QString& name, int area);
    // UpdDate, KPMark and KSMark of the row as text ("" for NULL UpdDate).
    QString servedAt(long rno);
    QString marks(long rno);
    // What the port printer received.
    QByteArray portBytes() const { return readBytes(QStringLiteral("lpt1.out")); }
    QString logText() const { return readText(QStringLiteral("ZAN.LOG")); }

    static QDate day() { return QDate(2024, 3, 5); }
    int filed = 0;
};

}  // namespace itemout_test

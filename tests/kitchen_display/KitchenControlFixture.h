// What the kitchen control screen's tests share: a store database per engine
// with ZAN.INI in the program folder (GCNT naming that store), and helpers
// that put order lines, menu rows and KDS ports into the store and read
// lines back. Times are relative to the tests' fixed clock.
#pragma once

#include <Databases.h>
#include <basADODB.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kctest {

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// One ORDERI line as the import writes it; a case names what it is about.
struct Line {
    QString item = QStringLiteral("宮保雞丁");
    QString table = QStringLiteral("A1");
    double qty = 1;
    QString delMark = QStringLiteral("0");
    QString station = QStringLiteral("K");  // RefKPType
    QString port = QStringLiteral("K1");    // KPort
    int ageMinutes = 5;                     // FileDate = now - age
    QString remark;
    QString priceCap;
    QString slipMark;  // KSMark
    QVariant served;   // UpdDate
    QVariant opDate;
    double price = 120;
    QVariant amount;  // price x qty when not set
    QString itemType;
    QString orderKey = QStringLiteral("A1-1");
    QString orderTime = QStringLiteral("13:55:02");
};

class KitchenControlTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ZAN.INI, section PARAM: GCNT and the given lines ("MarkOnly=Y").
    void writeIni(const QStringList& paramLines = {});
    // Written through gCnn unless another connection is given.
    qint64 addLine(const Line& line, platform::AdoConnection& connection = basADODB::gCnn);
    QVariant field(qint64 rowNumber, const QString& column);
    long count(const QString& condition);
    void addMenuType(int typeNo, const QString& name);
    void addMenuItem(int typeNo, const QString& code, const QString& name, const QString& kpType = QStringLiteral("K1"));
    void addKdsPort(const QString& port, const QString& printer, const QString& capacity);
    void addHead(const QString& orderKey, const QString& remark);
    static QDateTime now();
};

}  // namespace kctest

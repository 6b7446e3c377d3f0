// Order item rows for the order screen's tests, written as the import
// service writes them (FileDate the server's time at insert, UpdDate NULL,
// KSMark ""), with what each test changes.
#pragma once

#include <AdoConnection.h>

#include <QDate>
#include <QString>
#include <QVariant>

namespace kitchen_test {

struct Item {
    QString orderKey = QStringLiteral("內用1號-1");
    QString tableName = QStringLiteral("內用1號");
    QDate orderDate = QDate(2024, 3, 5);  // the tests' fixed day
    QString orderTime = QStringLiteral("12:00:00");
    QString itemName = QStringLiteral("牛肉麵");
    QString itemType;
    double qty = 1;
    QString voided = QStringLiteral("0");
    double price = 120;
    QString remark;
    QString kitchenType = QStringLiteral("K");
    QString posID = QStringLiteral("POS1");
    QString servType;
    QString group = QStringLiteral("1");
    int lineNumber = 1;
    QString storeID = QStringLiteral("S01");
    enum class State { Open, Prepared, Served, Closed } state = State::Open;
};

// Inserts the row and gives its RNo.
long addItem(platform::AdoConnection& connection, const Item& item);

// An order of several items of one key.
struct Order {
    QString key;
    QString table;
    QString time;
    QStringList items;
};
void addOrder(platform::AdoConnection& connection, const Order& order, const QString& posID = QStringLiteral("POS1"));

}  // namespace kitchen_test

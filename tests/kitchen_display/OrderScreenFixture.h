// What the tests of the order screen's actions share: a stand-in of the
// order screen (the host the actions work on, recording what they did to
// it), a store database per engine with ZAN.INI in the program folder, and
// helpers that put order heads and item rows into the store and read them
// back.
#pragma once

#include <Databases.h>
#include <OrderScreenHost.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace zantest {

class FakeScreen : public ZAN::OrderScreenHost {
public:
    bool pollOn = true;
    bool pollHeld = false;
    bool autoConnect = true;
    bool enabled = true;
    int refills = 0;
    int selected = 0;
    QStringList keys = QStringList(8), times = QStringList(8);
    long currentRowNo = 1;
    QString mark, stations;
    QString item, caption;
    QStringList headerMessages;
    QString posStatus;
    double left = 1500;
    QStringList events;  // "hold", "release on", "release off", "refill", "disable", "enable"

    bool pollRunning() const override { return pollOn; }
    void holdPoll() override
    {
        pollOn = false;
        pollHeld = true;
        events << QStringLiteral("hold");
    }
    void releasePoll(bool restart) override
    {
        pollHeld = false;
        pollOn = restart;
        events << (restart ? QStringLiteral("release on") : QStringLiteral("release off"));
    }
    bool stepUnderWay() const override { return pollHeld; }
    void stopAutoConnect() override { autoConnect = false; }
    void refillFromFirstPage() override
    {
        ++refills;
        events << QStringLiteral("refill");
    }
    int selectedPanel() const override { return selected; }
    QString panelOrderKey(int panel) const override { return keys.value(panel); }
    QString panelOrderTime(int panel) const override { return times.value(panel); }
    long panelCurrentRowNo(int) const override { return currentRowNo; }
    QString markOnly() const override { return mark; }
    void setMarkOnly(const QString& value) override { mark = value; }
    QString kpTypeList() const override { return stations; }
    void setKPTypeList(const QString& value) override { stations = value; }
    QString headerItem() const override { return item; }
    QString headerCaption() const override { return caption; }
    void showHeaderMessage(const QString& text) override { headerMessages << text; }
    QString posLinkStatus() const override { return posStatus; }
    void setScreenEnabled(bool on) override
    {
        enabled = on;
        events << (on ? QStringLiteral("enable") : QStringLiteral("disable"));
    }
    double leftTwips() const override { return left; }
};

// A case names only the columns it is about ({.key = ..., .served = ...});
// the others keep the defaults below.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// One ORDERI row as the import writes it.
struct ItemRow {
    QString key;
    QString time = QStringLiteral("12:00:00");
    QString item = QStringLiteral("牛肉麵");
    QString station = QStringLiteral("K");
    QString table;  // the key's part before "-" when empty
    double qty = 1, price = 120;
    QString kport = QStringLiteral("K1");
    QVariant orderDate = QDate(2024, 3, 5);
    QVariant served;  // UpdDate
    QString ksMark;
    int listNo = 1;
    QString checkNo = QStringLiteral("機:01");
    QVariant fileDate;  // now + the row's number of seconds when empty
    QString remark;
    QString servType;
    QVariant opDate;
};

// What a row holds now.
struct ItemState {
    bool exists = false;
    QVariant served;
    QString ksMark, key, table, servType, time;
    QVariant opDate;
};

class OrderScreenTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ZAN.INI, section PARAM, the given lines ("MarkOnly=Y").
    void writeIni(const QStringList& paramLines = {});
    long addItem(const ItemRow& row);
    long addHead(const QString& key, const QString& table, int seq, const QVariant& orderDate = QDate(2024, 3, 5),
                 const QVariant& opDate = QVariant());
    ItemState item(long rno);
    QVariant headOPDate(const QString& key);
    long count(const QString& sqlCondition, const QString& table = QStringLiteral("ORDERI"));
    // The action log rows (ActionID|LogMsg), oldest first.
    QStringList appLog();

    // A pad's action: the text typed, then "確定".
    static std::function<void(QWidget*)> typeAndConfirm(const QString& text);

    // The screen shows the group in panel 0 and it was touched last.
    void showInPanel0(const QString& key, const QString& time);

    FakeScreen screen;
    int nextSecond = 0;
};

}  // namespace zantest

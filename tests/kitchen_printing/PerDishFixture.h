// The order the per-dish slip layouts are printed from, on a real store
// database of either engine, and the receipt-printer form loaded with the
// store's parameters and the user's switches.
//
// Order A-1 at table 5: a steak set (quantity 2, with a remark) with three
// modifiers (one as many as the set, one with a remark), then its soup as a
// set part; A-2 at table 6: a returned noodle soup with a modifier; A-3 at
// table 7: a rush request with a modifier; T-9: a take-away order of the
// VESNO station with a modifier, the last rows of the set.
#pragma once

#include "ReceiptFormFixture.h"

namespace testsupport {

// One slip of the order, printed through the layout choice as the ticket
// drivers call it (with the 58 mm flag, which no store layout has).
struct SlipCase {
    QString label, custApp;
    QStringList settings;  // see applySettings
    int row;
    QString slipNo;
    int split;
    QStringList expected;  // every printed operation, in order
    int cursorAfter;
    QList<int> stamped, unstamped;
};

class PerDishFixture : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        resetStore(QString());
        const QList<QVariantList> rows = {
            {1, "A-1", "5", "12:30:45", 10, "牛排套餐", "S1", 300, 2, 600, "大", "", "少辣.2", "U07", "K"},
            {2, "A-1", "5", "12:30:45", 10, "加蛋", "A1", 10, 2, 20, "", "", "", "U07", "K"},
            {3, "A-1", "5", "12:30:45", 10, "起司", "A1", 15, 3, 45, "", "", "半熟", "U07", "K"},
            {4, "A-1", "5", "12:30:45", 10, "醬", "T1", 0, 1, 0, "", "", "", "U07", "K"},
            {5, "A-1", "5", "12:30:45", 10, "湯", "S2", 0, 2, 0, "", "", "", "U07", "K"},
            {6, "A-2", "6", "12:40:00", 20, "牛肉麵", "S1", 150, -1, -150, "", "", "不要蔥", "U07", "K"},
            {7, "A-2", "6", "12:40:00", 20, "加麵", "A1", 20, 1, 20, "", "", "", "U07", "K"},
            {8, "A-3", "7", "12:41:00", 20, "炒飯", "S1", 90, 0, 0, "", "", "", "U07", "K"},
            {9, "A-3", "7", "12:41:00", 20, "加蛋", "A1", 10, 1, 10, "", "", "", "U07", "K"},
            {10, "T-9", "外帶9", "12:50:00", 30, "水餃", "S1", 80, 1, 80, "", "", "", "U07", "VESNO"},
            {11, "T-9", "外帶9", "12:50:00", 30, "辣油", "A1", 0, 1, 0, "", "", "", "U07", "VESNO"},
        };
        insertSlipRows(rows);
        // The set's menu remark and code; the soup has one per category, the
        // lowest category first.
        const QString menu =
            QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemName, Remark, ItemCode) VALUES (?, ?, ?, ?)");
        basADODB::gCnn.execute(menu, {10, "牛排套餐", "888", "B12"});
        basADODB::gCnn.execute(menu, {5, "湯", "濃", ""});
        basADODB::gCnn.execute(menu, {3, "湯", "清", ""});
    }
    void TearDown() override
    {
        resetStore(QString());
        ReceiptFormTest::TearDown();
    }

    // A store of the customer code with none of its parameters or switches
    // set; the per-user store outlives a test inside one test program.
    static void resetStore(const QString& custApp)
    {
        fdQM3::gCustApp = custApp;
        fdQM3::gKPPrintItemCode.clear();
        fdQM3::gKPPrintPrice.clear();
        fdQM3::gHideTimeMark.clear();
        basBase::gCustName.clear();
        if (basADODB::gCnn.isOpen()) {
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
        }
        removeUserValues({"KPortFORM", "chkNoSeqNo", "chkPrintKPItemRED", "chkKPortItemTime", "chkPrintKPremark"});
    }
    // "name" a store parameter set to "Y", "user:name" a per-user switch,
    // "name=value" a store parameter with its value.
    static void applySettings(const QStringList& settings)
    {
        for (const QString& setting : settings) {
            if (setting.startsWith(u"user:"))
                userValue(setting.mid(5), QStringLiteral("Y"));
            else if (setting.contains(u'='))
                param(setting.section(u'=', 0, 0), setting.section(u'=', 1));
            else
                param(setting, QStringLiteral("Y"));
        }
    }

    // The form as the layouts' expectations print it: silent.
    static frmTMSlip& loadedForm()
    {
        frmTMSlip& form = ReceiptFormTest::loadedForm();
        form.NoBell = true;
        return form;
    }
    void runCases(const QList<SlipCase>& cases, const QString& slipRemark = QString())
    {
        for (const SlipCase& c : cases) {
            resetStore(c.custApp);
            applySettings(c.settings);
            if (!slipRemark.isEmpty())
                param(QStringLiteral("VESNOSlipRemark"), slipRemark);
            frmTMSlip& form = loadedForm();
            form.OrderRemark = QStringLiteral("趕時間");
            platform::AdoRecordset rows = rowsFrom(c.row);
            EXPECT_TRUE(form.PrintKPortShortSize(rows, c.slipNo, c.split, 3, QStringLiteral("熱炒"),
                                                 QStringLiteral("Y")))
                << c.label.toStdString();
            const QStringList lines = printedLines();
            if (qEnvironmentVariableIsSet("SLIP_DUMP"))
                qInfo().noquote() << c.label << "\n" << lines.join(u'\n');
            EXPECT_EQ(lines.join(u'\n').toStdString(), c.expected.join(u'\n').toStdString()) << c.label.toStdString();
            EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter) << c.label.toStdString();
            for (int row : c.stamped)
                EXPECT_EQ(ksMark(row), c.slipNo) << c.label.toStdString() << " row " << row;
            for (int row : c.unstamped)
                EXPECT_EQ(ksMark(row), u"<null>") << c.label.toStdString() << " row " << row;
        }
    }

    // The printed operations of the last document, without its header line.
    static QStringList printedLines() { return lines().filter(QStringLiteral("p1 ")); }
};

}  // namespace testsupport

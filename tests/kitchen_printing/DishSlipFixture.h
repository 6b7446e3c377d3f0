// The fixture of the dish-slip tests: a store database on each engine with
// one order batch of port K01 (order A-1 at 12:30:45), the receipt-printer
// form on a recording printer whose file collects every document printed,
// and readers for the stamps, the counters and the printed documents.
#pragma once

#include "ReceiptFormFixture.h"

#include <QRegularExpression>

namespace testsupport {

class DishSlipTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gOPDateKey = QStringLiteral("20240305");
        for (QString* global : {&fdQM3::gCustApp, &fdQM3::gHideTimeMark, &fdQM3::gKPSplitS1item,
                                &fdQM3::gKPSplitS2item, &fdQM3::gKPPrintPrice, &fdQM3::gKPPrintItemCode})
            global->clear();
        removeUserValues({"chkNoSeqNo", "chkPrintKPremark", "chkPrintKPItemRED", "KPortFORM"});
        insertBatch();
    }
    void TearDown() override
    {
        fdQM3::gCustApp.clear();
        fdQM3::gHideTimeMark.clear();
        fdQM3::gKPSplitS1item.clear();
        fdQM3::gKPPrintPrice.clear();
        fdQM3::gKPPrintItemCode.clear();
        ReceiptFormTest::TearDown();
    }

    // Order A-1, port K01: a set meal with one modifier, a tea, a separator,
    // a return, a dish marked red by its name, one served after the meal, one
    // whose name ends in "^", one held back for firing; then rows of another
    // port, another order time and a hidden row, none of them in the batch.
    static const QList<QVariantList>& batchRows()
    {
        static const QList<QVariantList> rows = {
            {1, 1, "A-1", "5", "12:30:45", "K01", 10, "雞排飯", "S1", 120, 2, 240, "大", "", "加辣", "U07", "D", "", ""},
            {2, 2, "A-1", "5", "12:30:45", "K01", 5, "加蛋", "A1", 10, 1, 10, "", "", "", "U07", "D", "", ""},
            {3, 3, "A-1", "5", "12:30:45", "K01", 20, "紅茶", "", 30, 1, 30, "", "", "", "U07", "K1", "", QVariant()},
            {4, 4, "A-1", "5", "12:30:45", "K01", 0, "------", "", 0, 0, 0, "", "", "", "U07", "D", "", ""},
            {5, 5, "A-1", "5", "12:30:45", "K01", 30, "牛肉麵", "", 150, -1, -150, "", "", "", "U07", "D", "", ""},
            {6, 6, "A-1", "5", "12:30:45", "K01", 40, "炒飯!R", "", 90, 1, 90, "", "", "", "U07", "D", "", ""},
            {7, 7, "A-1", "5", "12:30:45", "K01", 50, "湯", "", 40, 1, 40, "", "", "餐後上", "U07", "D", "", ""},
            {8, 8, "A-1", "5", "12:30:45", "K01", 60, "甜點^", "", 50, 1, 50, "", "", "", "U07", "D", "", ""},
            {9, 9, "A-1", "5", "12:30:45", "K01", 70, "酒", "", 60, 1, 60, "", "", "^3", "U07", "D", "", ""},
            {10, 10, "A-1", "5", "12:30:45", "K02", 10, "沙拉", "", 60, 1, 60, "", "", "", "U07", "D", "", ""},
            {11, 11, "A-1", "5", "12:50:00", "K01", 10, "水餃", "", 60, 1, 60, "", "", "", "U07", "D", "", ""},
            {12, 12, "A-1", "5", "12:30:45", "K01", 10, "^隱藏", "", 0, 1, 0, "", "", "", "U07", "D", "", ""},
        };
        return rows;
    }
    // One row of the batch as the fixture first writes it.
    static void insertBatchRow(int rowNumber)
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERI (RNo, ListNo, OrderPID, TblName, OrderTime, KPort, TypeNo, ItemName, "
                           "ItemType, Price, Qty, Amt, PriceCap, DelMark, Remark, OrderUserID, RefKPType, ServType, "
                           "KSMark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            batchRows().at(rowNumber - 1));
    }
    static void insertBatch()
    {
        for (int row = 1; row <= batchRows().size(); ++row)
            insertBatchRow(row);
    }

    // The batch's rows as the ticket driver opens them.
    static platform::AdoRecordset openBatch(const QString& kPort = QStringLiteral("K01"))
    {
        return basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? AND KPort = ?"
                           " AND substr(ItemName, 1, 1) <> '^' ORDER BY ListNo"),
            {QStringLiteral("A-1"), QStringLiteral("12:30:45"), kPort});
    }
    // The next number of a counter, 0 when it was never drawn.
    static int nextNumber(const QString& code, const QString& group)
    {
        platform::AdoRecordset row = basADODB::gCnn.execute(
            QStringLiteral("SELECT NoNext FROM xxNO WHERE NoCode = ? AND NoBy = ?"), {code, group});
        return row.eof() ? 0 : row.value(QStringLiteral("NoNext")).toInt();
    }

    // One slip from the set meal's row on a PDF printer.
    void expectPdf(const QString& fileName, const std::function<bool(frmTMSlip&, platform::AdoRecordset&)>& print)
    {
        ReceiptFormTest::expectPdf(fileName, [&](const QString& printer) {
            frmTMSlip& form = loadedForm();
            form.vsp->setDevice(printer);
            platform::AdoRecordset rows = rowsFrom(1);
            return print(form, rows);
        });
    }

    // Every document the printer received, one line each: the kind (N the
    // numbered slip, R the red slip, S the per-dish slip), the slip number
    // of the document name and the cells of its first table row.
    QStringList printedSlips() const
    {
        QStringList slips;
        static const QRegularExpression docName(QStringLiteral("^doc \"(.*)\" device"));
        static const QRegularExpression cells(QStringLiteral("\\[\"(.*)\", \"(.*)\"\\]"));
        for (const QString& document : readText(QStringLiteral("k1.txt")).split(QStringLiteral("doc \""), Qt::SkipEmptyParts)) {
            const QStringList lines = (QStringLiteral("doc \"") + document).split(u'\n');
            const QString name = docName.match(lines.first()).captured(1);
            const QString kind = name.startsWith(u'.') ? QStringLiteral("N")
                                 : document.contains(QStringLiteral("\"<RED>\"")) ? QStringLiteral("R")
                                                                                  : QStringLiteral("S");
            QString row;
            for (const QString& line : lines) {
                const QRegularExpressionMatch match = cells.match(line.trimmed());
                if (line.contains(QStringLiteral(" row (")) && match.hasMatch()) {
                    row = match.captured(1) + u'|' + match.captured(2);
                    break;
                }
            }
            slips << kind + u' ' + name.mid(name.indexOf(QStringLiteral("號: ")) + 3) + u' ' + row;
        }
        return slips;
    }
};

}  // namespace testsupport

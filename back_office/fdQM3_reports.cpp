// fdQM3: the sales reports. The grid report prints the columns a caller
// marked ("RPT" in the column's data) of a grid as a table, turning the page
// to landscape when they are too wide; the production report lists each
// sellable item's sold, reduced, tasted, given-away and produced quantities
// with its shares of its category's and station's sales. Both render through
// the report window frmPrint (preview, PDF, printer, CSV and workbook
// export). UpdateItemCode names the order lines of a period by station.
#include "SqlValues.h"
#include "fdQM3_money.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <FlexGrid.h>
#include <PrintDocument.h>
#include <Prompts.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>
#include <frmPrint.h>

#include <QApplication>
#include <QPalette>

#include <cmath>

namespace fdQM3 {

namespace {

// Prints grids through frmPrint and rewrites item codes on order lines. The mark held here ties
// the grid report together: SetPrintField puts it in a column's data, isReportField looks for it,
// and PrintReport prints just the columns that carry it. PrintRoastingM ignores the marks; it
// first fills the grid from queries and then copies the grid row by row into the document, so the
// grid must be complete before printing begins. Both reports reset the window and set the page
// before StartDoc, and give each data line to the document and to AddFGLine. UpdateItemCode stands
// apart and touches only the database.
const QString kReportField = QStringLiteral("RPT");
// The grid report's title row is shaded yellow (&H0000FFFF).
constexpr int kTitleRowShade = 65535;

QColor windowTextColour()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// Translates a grid alignment into the sign that precedes a column's width in a table format.
// Alignments that are neither centred nor right fall through to left.
QString alignmentSign(int alignment)
{
    using G = platform::FlexGrid;
    if (alignment == G::flexAlignCenterTop || alignment == G::flexAlignCenterCenter ||
        alignment == G::flexAlignCenterBottom)
        return QStringLiteral("^");
    if (alignment == G::flexAlignRightTop || alignment == G::flexAlignRightCenter ||
        alignment == G::flexAlignRightBottom)
        return QStringLiteral(">");
    return QStringLiteral("<");
}

// A hidden column stays out of the report even when it is marked, which matters because marking
// all columns does not look at visibility.
bool isReportField(const platform::FlexGrid& grid, int col)
{
    return !grid.ColHidden(col) && grid.ColData(col).toString() == kReportField;
}

double usableWidth(const platform::PrintDocument& document)
{
    return document.PageWidth() - document.MarginLeft() - document.MarginRight();
}

// Share of part in whole as a percentage with at most two decimals, halves
// up, followed by "%"; 0% when the whole is 0.
QString shareText(double part, double whole)
{
    // Scaling by 10000 before the floor keeps two decimals of the percentage: 2 of 3 gives
    // 6666.67, which becomes 6667 and then 66.67%. The test for 0 avoids dividing by an empty
    // total.
    const double share = whole == 0 ? 0 : std::floor(part * 10000 / whole + 0.5) / 100;
    return vb::CStr(share) + u'%';
}

double sumQuery(const QString& sql, const QVariantList& values)
{
    platform::AdoRecordset row = basADODB::gCnn.execute(sql, values);
    return row.eof() ? 0.0 : vb::Val(row.value(0));
}

}  // namespace

void SetPrintField(platform::FlexGrid& grid, int col, bool allColumns)
{
    try {
        // Marking all columns is not a toggle: calling it again leaves them all marked.
        if (allColumns) {
            for (int c = 0; c < grid.Cols(); ++c)
                grid.setColData(c, kReportField);
            return;
        }
        // The old state is read once, before the colour and the data change, because both follow
        // from it. A second call on the same column therefore undoes the first.
        const bool marked = grid.ColData(col).toString() == kReportField;
        grid.setCellForeColor(0, col, 0, col, marked ? windowTextColour() : platform::VbColor::toColor(255));
        grid.setColData(col, marked ? QString() : kReportField);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmPAY204_SetPrintField"));
    }
}

// Clears the data of each column, whatever it held, and gives the headers the palette's text
// colour, including headers that SetPrintField never turned red.
void ReturnPrintField(platform::FlexGrid& grid)
{
    try {
        for (int c = 0; c < grid.Cols(); ++c) {
            grid.setCellForeColor(0, c, 0, c, windowTextColour());
            grid.setColData(c, QString());
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmPAY101_ReturnPrintField"));
    }
}

bool PrintReport(platform::FlexGrid& grid, const QVariant& title, const QVariant& title2, double fontSize)
{
    try {
        // Only a title that was not passed falls back to the application's name; an empty text
        // that was passed stays empty.
        const QString heading = title.isValid() ? vb::CStr(title) : QCoreApplication::applicationName();
        QString format;
        QString titleRow;
        double totalWidth = 0;
        QList<int> fields;
        for (int c = 0; c < grid.Cols(); ++c) {
            if (!isReportField(grid, c))
                continue;
            fields << c;
            // Format and heading grow in step, one piece for each marked column, so their
            // positions agree. A right-aligned column of width 1200 followed by a left-aligned one
            // of 800 ends up as ">1200|<800;" once the last bar is replaced.
            format += alignmentSign(grid.ColAlignment(c)) + QString::number(grid.ColWidth(c)) + u'|';
            totalWidth += grid.ColWidth(c);
            titleRow += grid.TextMatrix(0, c) + u'|';
        }
        // Without a marked column there is no table to build. The throw leads to the handler
        // below, which shows the error and returns False before the print window is touched.
        if (fields.isEmpty())
            throw platform::AppError(5, QStringLiteral("Invalid procedure call or argument"));
        format.chop(1);
        format += u';';
        titleRow.chop(1);
        titleRow += u';';

        frmPrint& window = frmPrint::instance();
        window.ResetPage(grid.Cols());
        platform::PrintDocument& vsp = *window.vsp;
        vsp.setOrientation(0);
        // The usable width depends on the orientation, so it is measured again after the turn to
        // landscape. Grid widths are compared with it directly, without conversion, and a table
        // that still does not fit is refused before the document is started.
        if (totalWidth > usableWidth(vsp)) {
            vsp.setOrientation(1);
            if (totalWidth > usableWidth(vsp)) {
                basBase::gMsg = QStringLiteral("超過紙張長度，請減少列印欄位或改變欄位寬度");
                platform::MsgBox(basBase::gMsg, platform::vbInformation);
                return false;
            }
        }
        vsp.StartDoc();
        vsp.setTextAlign(7);
        vsp.setFontSize(14);
        vsp.setFontBold(true);
        vsp.Paragraph(heading);
        if (title2.isValid() && !vb::CStr(title2).isEmpty())
            vsp.Paragraph(vb::CStr(title2));
        vsp.setTextAlign(6);
        vsp.setFontSize(fontSize);
        vsp.setFontBold(false);
        // These are the two signs used to build the format and the lines: a bar between cells and
        // a semicolon at the end of a row.
        vsp.setTableSep(QStringLiteral("|;"));
        // The heading first goes in as a row of its own with no header text, and this is the call
        // that carries the yellow shade. The data rows then pass the same heading as their header
        // argument.
        vsp.AddTable(format, QString(), titleRow, platform::PrintDocument::kNoShade, kTitleRowShade);
        window.AddFGLine(titleRow);
        // Row 0 is the heading already printed, so the data starts at row 1. The cells follow the
        // list of marked columns and keep the order and count of the format.
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c : fields)
                cells << grid.TextMatrix(r, c);
            const QString line = cells.join(u'|') + u';';
            vsp.AddTable(format, titleRow, line);
            window.AddFGLine(line);
        }
        vsp.EndDoc();
        platform::ShowModal(&window);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmPAY401_PrintReport"));
        return false;
    }
}

bool PrintRoastingM(const QVariant& fromDate, const QVariant& toDate, platform::FlexGrid& grid, frmPrint& window)
{
    try {
        // The texts are tested before the conversion, so an empty date never reaches CDate. An
        // empty date or a reversed period returns False without a message and leaves the grid as
        // it was.
        if (vb::CStr(fromDate).isEmpty() || vb::CStr(toDate).isEmpty() || vb::CDate(fromDate) > vb::CDate(toDate))
            return false;
        const QVariant from = back_office::dateValue(fromDate);
        const QVariant to = back_office::dateValue(toDate);
        // Cutting the grid to its heading row removes the lines of an earlier run, since the items
        // are appended below.
        grid.setRows(1);
        grid.setFixedRows(1);
        grid.setCols(10);
        const QStringList headers = QStringLiteral("品名|單價|銷售數量|銷售金額|減貨數量|品嘗數量|贈送數量|出貨數量|佔小部類比例|佔大部類比例")
                                        .split(u'|');
        for (int c = 0; c < 10; ++c)
            grid.setTextMatrix(0, c, headers[c]);

        // Sellable items: real categories and items, a price, a station that
        // is neither "DO", "NI" nor a K... or R... station.
        const QString itemConditions = QStringLiteral(
            "   and  m.Price1 > 0    and  m.KPType <> ''    and  m.KPType <> 'DO'    and  m.KPType <> 'NI' "
            "   and  substr(m.KPType, 1, 1) <> 'K'    and  substr(m.KPType, 1, 1) <> 'R' ");
        // The same item conditions are appended to this query and to the production query in the
        // loop. Both must therefore call MENUITEM m, and a change to the conditions affects which
        // items are listed as well as what is summed for them.
        platform::AdoRecordset items = basADODB::gCnn.execute(
            QStringLiteral("select m.typeno, m.itemname, m.opencode, m.kptype, m.price1 from menuitem m "
                           " where m.typeno < 900 and m.itemno < 900 ") +
            itemConditions + QStringLiteral(" order by m.typeno, m.itemno "));
        double totals[6] = {0, 0, 0, 0, 0, 0};
        int itemLines = 0;
        for (; !items.eof(); items.moveNext()) {
            const QVariant typeNo = items.value(QStringLiteral("TypeNo"));
            const QString name = vb::CStr(items.value(QStringLiteral("ItemName")));
            const QString station = vb::CStr(items.value(QStringLiteral("KPType")));
            // Production rows carry the item by name, so the join runs over ItemName and the
            // category narrows it. The sales amount is the sold quantity times the Price1 now in
            // the menu, not the amount on the bills.
            platform::AdoRecordset made = basADODB::gCnn.execute(
                QStringLiteral("select Sum(p.Qty + p.InQty), Sum(p.SaleQty), Sum(p.SaleQty * m.Price1), Sum(p.GQty), "
                               "Sum(p.TQty), Sum(p.ODQty) from PRODRPT p inner join MENUITEM m "
                               " on p.itemname = m.ItemName where  p.ProdDate >= ?   and  p.ProdDate <= ? "
                               "   and  m.typeno = ?   and  m.ItemName = ? ") +
                    itemConditions,
                {from, to, typeNo, name});
            double produced = 0, sold = 0, soldAmt = 0, given = 0, tasted = 0, reduced = 0;
            if (!made.eof()) {
                produced = vb::Val(made.value(0));
                sold = vb::Val(made.value(1));
                soldAmt = vb::Val(made.value(2));
                given = vb::Val(made.value(3));
                tasted = vb::Val(made.value(4));
                reduced = vb::Val(made.value(5));
            }
            QString price = vb::CStr(vb::Val(items.value(QStringLiteral("Price1"))));
            // Only the sold quantity and amount are replaced here; the produced, given, tasted and
            // reduced figures still come from the production rows.
            if (vb::CStr(items.value(QStringLiteral("OpenCode"))) == u"Y") {
                // An open-price item sells at the counter's price: its order
                // lines tell.
                price = QStringLiteral("時價");
                platform::AdoRecordset lines = basADODB::gCnn.execute(
                    QStringLiteral(" select Sum(Qty) as SumQty, Sum(Amt) as SumAmt from OrderI where typeno = ? "
                                   "   and itemname = ?   and OPDate >= ?   and OPDate <= ?"),
                    {typeNo, name, from, to});
                sold = lines.eof() ? 0 : vb::Val(lines.value(0));
                soldAmt = lines.eof() ? 0 : vb::Val(lines.value(1));
            }
            const QString sales = QStringLiteral("select sum(amt) as sumAmt from orderi where opdate >= ? and opdate <= ? ");
            // The two totals that the item's shares are measured against come from the order lines
            // of the same period, one for the item's station and one for its category. They are
            // queried again for each item.
            const double stationSales = sumQuery(sales + QStringLiteral(" and refKPType = ?"), {from, to, station});
            const double categorySales = sumQuery(sales + QStringLiteral(" and typeno = ?"), {from, to, typeNo});
            // The quantity column shows everything that left the stock of goods, not just sales:
            // 10 sold, 1 reduced, 2 tasted and 3 given away print as 16. The amount beside it
            // covers the sold pieces alone.
            const double shown = sold + reduced + tasted + given;
            // The order of these figures is the order of grid columns 2 to 7 and of the totals.
            // Name and price before them and the two shares after them make up the grid's ten
            // columns.
            const double figures[6] = {shown, soldAmt, reduced, tasted, given, produced};
            QStringList line{name, price};
            for (int i = 0; i < 6; ++i) {
                line << vb::CStr(figures[i]);
                totals[i] += figures[i];
            }
            line << shareText(soldAmt, categorySales) << shareText(soldAmt, stationSales);
            grid.AddItem(line.join(u'\t'));
            ++itemLines;
        }
        if (itemLines > 0) {
            // The total line is added with two cells only, and its six sums are then set from
            // column 2 on. The share columns stay blank because percentages of different totals
            // cannot be added up. Without items there is no total line.
            grid.AddItem(QStringLiteral("合計\t--"));
            for (int i = 0; i < 6; ++i)
                grid.setTextMatrix(grid.Rows() - 1, 2 + i, vb::CStr(totals[i]));
        }
        // Lets waiting window events run, so the filled grid can repaint before the document is
        // built. Other handlers may run at this point too.
        QCoreApplication::processEvents();

        // Only the calendar days are compared, so two times on the same day still count as a daily
        // report. The result picks both the report's heading and the wording of the period line.
        const bool oneDay = vb::CDate(fromDate).date() == vb::CDate(toDate).date();
        const QString fromText = vb::CStr(vb::CDate(fromDate).date());
        window.ResetPage(15);
        window.fvHeader = oneDay ? QStringLiteral("烘焙生產日報表(R1)") : QStringLiteral("烘焙生產月報表(R1)");
        window.fvProgID = basADODB::detail::programID() + QStringLiteral("(R1)");
        platform::PrintDocument& vsp = *window.vsp;
        vsp.setOrientation(0);
        vsp.setFontName(QStringLiteral("新細明體"));
        vsp.setTableSep(QStringLiteral("|;"));
        vsp.setMarginBottom(750);
        vsp.StartDoc();
        vsp.setFontSize(11);
        vsp.setFontBold(false);
        vsp.setTextAlign(6);
        const QString period = oneDay ? QStringLiteral("  日期: ") + fromText
                                      : QStringLiteral("  期間: ") + fromText + QStringLiteral(" - ") +
                                            vb::CStr(vb::CDate(toDate).date());
        vsp.Paragraph(period);
        window.AddFGLine(period);
        vsp.setFontSize(9);
        vsp.setCurrentY(vsp.CurrentY() + 100);
        // Ten fixed widths, one for each grid column in the same order; the grid's own column
        // widths are not used. A column added to the grid needs an entry both here and in the
        // heading below.
        const QString format = QStringLiteral("<2200|>650|>800|>1000|>800|>800|>800|>900|>1000|>1000;");
        const QString titleRow = QStringLiteral("品名|單價|銷售量|銷售額|減貨量|品嘗量|贈送量|出貨量|小部類比|大部類比");
        vsp.setTextAlign(7);
        vsp.AddTable(format, QString(), titleRow);
        // Reads the finished grid back from row 1, so the total line is printed like any other row
        // and the paper shows the same texts as the grid.
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.Cols(); ++c)
                cells << grid.TextMatrix(r, c);
            const QString line = cells.join(u'|') + u';';
            vsp.AddTable(format, titleRow, line);
            window.AddFGLine(line);
        }
        vsp.EndDoc();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_PrintRoastingM"));
        return false;
    }
}

void UpdateItemCode(const QVariant& fromDate, const QVariant& toDate)
{
    try {
        const QVariant from = back_office::dateValue(fromDate);
        const QVariant to = back_office::dateValue(toDate);
        // Each combination of category, item and station is fetched once, however many order lines
        // share it, and the update in the loop then covers all of those lines together.
        platform::AdoRecordset lines = basADODB::gCnn.execute(
            QStringLiteral("select Distinct i.TypeNo, i.Itemname, i.RefKPType from orderi i "
                           " Where i.OPDate >= ?   AND i.OPDate <= ?   AND i.Price > 0 "
                           "   and i.RefKPType <> ''    and i.RefKPType <> 'NI'   and i.RefKPType <> 'DO'"),
            {from, to});
        for (; !lines.eof(); lines.moveNext()) {
            const QString station = vb::CStr(lines.value(2));
            platform::AdoRecordset code = basADODB::gCnn.execute(
                QStringLiteral("Select * FROM xxCode Where CodeType = 'KPTYPE' AND Code = ?"), {station});
            // The code is chosen in steps: the station's Remark, then its Dscp when the remark is
            // empty, and this built text only when the station has no KPTYPE row. A station "A"
            // without a row gives "部門A".
            QString itemCode = QStringLiteral("部門") + station;
            if (!code.eof()) {
                itemCode = vb::CStr(code.value(QStringLiteral("Remark")));
                if (itemCode.isEmpty())
                    itemCode = vb::CStr(code.value(QStringLiteral("Dscp")));
            }
            // The update repeats the period and the combination but not the price condition, so
            // lines priced 0 of the same item and station take the code too. An error ends the
            // loop, and the combinations not yet reached keep their old codes.
            basADODB::gCnn.execute(QStringLiteral(" UPDate OrderI Set ItemCode = ? Where OPDate >= ?   AND OPDate <= ? "
                                                  "  AND TypeNo = ?   AND ItemName = ?   AND RefKPType = ?"),
                                   {itemCode, from, to, lines.value(0), lines.value(1), station});
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("UpdateItemCode"));
    }
}

}  // namespace fdQM3

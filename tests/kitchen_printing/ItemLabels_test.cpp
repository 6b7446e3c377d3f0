// The item labels of the label print form, drawn through the recording back
// end: the label loop every layout shares (pages, label numbers, errors), each
// layout's label compared whole, the cases where texts, sizes and prices
// change, Chinese texts cut at their limits, the menu look-up on both
// engines, the item-out slip, and each kind once as a PDF.
#include "ItemLabelFixture.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintFaces.h>
#include <VbRuntime.h>

#include <algorithm>

namespace testsupport {
namespace {

using Call = std::function<bool(frmL90&, const ItemLabelArgs&)>;

// Ties a layout's name to a callable that forwards to the form method of that name. The name is
// more than a label: it picks the device through printerFor, names the PDF and finds the row in
// the failure test, so it must match the method it calls.
struct NamedLayout {
    const char* name;
    // Returns the layout's own answer, so a test can expect True or False from it.
    Call call;
};

// One table feeds the page loop test, the failure test and the PDF test, so a layout added here is
// drawn in the first and the last without further code. It must then keep the shared rules for
// pages and counts.
const std::vector<NamedLayout>& numberedLayouts()
{
    // Built on the first call and the same vector afterwards. The failure test relies on this: it
    // takes begin() and end() from two separate calls, and iterators of two different vectors
    // could not be compared.
    static const std::vector<NamedLayout> layouts = {
        {"WINP35", [](frmL90& f, const ItemLabelArgs& a) { return f.WINP35(a); }},
        {"WINP40", [](frmL90& f, const ItemLabelArgs& a) { return f.WINP40(a); }},
        {"ZO40", [](frmL90& f, const ItemLabelArgs& a) { return f.ZO40(a); }},
        {"HARNP40", [](frmL90& f, const ItemLabelArgs& a) { return f.HARNP40(a); }},
        {"WINP50A", [](frmL90& f, const ItemLabelArgs& a) { return f.WINP50A(a); }},
        {"QLMP40", [](frmL90& f, const ItemLabelArgs& a) { return f.QLMP40(a); }},
        {"SAVO40", [](frmL90& f, const ItemLabelArgs& a) { return f.SAVO40(a); }},
        {"WINP35A", [](frmL90& f, const ItemLabelArgs& a) { return f.WINP35A(a); }},
        {"WINP25D", [](frmL90& f, const ItemLabelArgs& a) { return f.WINP25D(a); }},
    };
    return layouts;
}

// The label loop: the first label of a document uses the page StartDoc
// opened, every later one a page of its own; the count text follows the
// batch; a count of 0 or below draws nothing; halves round to even.
TEST_P(ItemLabelTest, EveryLayoutNumbersItsLabelsAcrossTheDocument)
{
    frmL90& form = loadedForm();
    for (const NamedLayout& layout : numberedLayouts()) {
        SCOPED_TRACE(layout.name);
        form.vsp->setDevice(printerFor(layout.name));
        // newPages counts the pages beyond the one already open. Three labels from 0 need 2. Two
        // labels from 2 also need 2, since neither is the document's first. 2.5 rounds to 2 labels
        // and 1 new page, 3.5 to 4 labels and 3 new pages.
        const struct {
            QVariant count, printCount;
            int newPages;
        } cases[] = {{3, 0, 2}, {2, 2, 2}, {0, 0, 0}, {-1, 0, 0}, {2.5, 0, 1}, {3.5, 0, 3}};
        for (const auto& row : cases) {
            const QStringList lines = drawnOne(
                [&](frmL90& f) { return layout.call(f, labelArgs(row.count, QStringLiteral("湯"), {}, {}, row.printCount)); });
            // The pattern is anchored at the line start, so only recorded page starts count and
            // not a drawn text that happens to hold the word.
            EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^newpage"))).size(), row.newPages)
                << row.count.toString().toStdString() << " from " << row.printCount.toInt();
        }
        // Two calls into one document: the second's labels go on from 3.
        const QStringList lines = drawn([&](frmL90& f) {
            // The count is 2 in both calls. This one starts from 0 and draws labels 1 and 2, the
            // next starts from 2 and draws 3 and 4. With the open page used once, four labels
            // leave the starts of pages 2, 3 and 4.
            EXPECT_TRUE(layout.call(f, labelArgs(2, QStringLiteral("湯"), {}, QStringLiteral("015"), 0, 4)));
            EXPECT_TRUE(layout.call(f, labelArgs(2, QStringLiteral("飯"), {}, QStringLiteral("015"), 2, 4)));
        });
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^newpage"))),
                  (QStringList{QStringLiteral("newpage 2"), QStringLiteral("newpage 3"), QStringLiteral("newpage 4")}));
        if (QString::fromLatin1(layout.name) != u"WINP25D") {  // the 25 mm label shows no count
            // Label k stands on page k and must read "k/4". The texts of a page are joined first
            // because the layouts put the count in different places among their lines.
            for (int k = 1; k <= 4; ++k)
                EXPECT_TRUE(lines.filter(QStringLiteral("p%1 text").arg(k)).join(u'\n').contains(QStringLiteral("%1/4").arg(k)))
                    << "label " << k;
        }
    }
    // Checked once after the loop, so a message shown by any of the layouts above fails the test
    // even when its pages came out right.
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// The single labels: WINP35_NSP draws one label whatever the portions and
// starts a page when anything was drawn before; the titled label and the
// price tag start each call on the page they find.
TEST_P(ItemLabelTest, SingleLabelsAndTagsPlaceTheirPages)
{
    loadedForm();
    QStringList lines = drawn([](frmL90& f) {
        // A portion count of 0 still prints a label, and 3 portions in the next call print one as
        // well. The page follows the number already printed: 0 stays on the open page, 1 starts
        // page 2, which leaves a single page start for both calls.
        EXPECT_TRUE(f.WINP35_NSP(labelArgs(0, QStringLiteral("便當"), {}, QStringLiteral("015"), 0, 5)));
        EXPECT_TRUE(f.WINP35_NSP(labelArgs(3, QStringLiteral("便當"), {}, QStringLiteral("015"), 1, 5)));
    });
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^newpage"))), QStringList{QStringLiteral("newpage 2")});
    EXPECT_EQ(texts(lines).filter(QStringLiteral("數.")),
              (QStringList{QStringLiteral("end \"[14:05] 015  數.1/5\""), QStringLiteral("end \"[14:05] 015  數.2/5\"")}));
    EXPECT_TRUE(texts(lines).contains(QStringLiteral("end \"份數:           0\"")));

    // The pages run on through the four calls: the first titled label draws on pages 1 and 2, the
    // second on 2 and 3, and the price tag on 3 and 4. A count of 0 draws nothing and starts no
    // page, so the last page start is 4.
    lines = drawn([](frmL90& f) {
        EXPECT_TRUE(f.WIN_PELDOR_P35(2, QStringLiteral("蛋糕"), QStringLiteral("巧克力;")));
        EXPECT_TRUE(f.WIN_PELDOR_P35(2, QStringLiteral("蛋糕"), QStringLiteral("草莓;")));
        EXPECT_TRUE(f.WIN_30S(2, QStringLiteral("A01"), 35));
        EXPECT_TRUE(f.WIN_30S(0, QStringLiteral("A02"), 35));
    });
    // Each call's first label shares the page the previous call ended on.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^newpage"))),
              (QStringList{QStringLiteral("newpage 2"), QStringLiteral("newpage 3"), QStringLiteral("newpage 4")}));
    // The tag asked for with a count of 0 must leave no trace, so its text may not appear on any
    // page.
    EXPECT_EQ(lines.filter(QStringLiteral("A02")), QStringList());
}

// Comparing the whole recording pins order, position, face, size and alignment at once. The second
// label repeats the first except for its page and its count, so nothing may leak from one round of
// the loop into the next.
TEST_P(ItemLabelTest, WINP35LabelWhole)
{
    // The expected lines contain the face and the places where texts wrap, which depend on the
    // measured width of its characters. Without the face the comparison would mean nothing, so the
    // test stops here.
    ASSERT_TRUE(printFacesInstalled({"細明體"}));
    // This 0 is the "a0" in the expected lines. LayoutsWhole leaves the alignment alone, and its
    // lines show "a6".
    loadedForm().vsp->setTextAlign(0);  // the label keeps the alignment it finds
    // The check number 7 is printed as given in the header but filled to three digits in the
    // footer, "007". The note loses "外帶/" yet keeps its trailing blank inside the brackets. The
    // price no longer fits behind the item and moves to a line of its own. The width 2268 is 40 mm
    // in twips: 40 / 25.4 * 1440.
    EXPECT_EQ(drawnOne([](frmL90& f) {
                  return f.WINP35(labelArgs(2, QStringLiteral("雞排飯"), QStringLiteral("外帶/加蛋 "), QStringLiteral("7"),
                                            0, 5, QStringLiteral("大")));
              }),
              (QStringList{
                  "p1 text (0,0 w2268) \"細明體\" 8 c0 a0 end \"14:05-7 數.1/5\"",
                  "p1 line (0,184)-(1600,184)",
                  "p1 text (0,234 w2268) \"細明體\" 11 c0 a0 end \"雞排飯-大 [加蛋 ] \"",
                  "p1 text (0,487 w2268) \"細明體\" 11 c0 a0 end \"$120\"",
                  "p1 text (0,1401 w2268) \"細明體\" 11 c0 a0 \"[A1-007]\"",
                  "newpage 2",
                  "p2 text (0,0 w2268) \"細明體\" 8 c0 a0 end \"14:05-7 數.2/5\"",
                  "p2 line (0,184)-(1600,184)",
                  "p2 text (0,234 w2268) \"細明體\" 11 c0 a0 end \"雞排飯-大 [加蛋 ] \"",
                  "p2 text (0,487 w2268) \"細明體\" 11 c0 a0 end \"$120\"",
                  "p2 text (0,1401 w2268) \"細明體\" 11 c0 a0 \"[A1-007]\"",
              }));
}

// The item line of the time-headed labels: the note cleaned of "外帶" and one
// leading "/", one point smaller above 22 characters (ZO40 always two), the
// price unless the store hides it.
TEST_P(ItemLabelTest, TimeHeadedItemLines)
{
    // Exactly 22 characters, the longest name WINP35 prints at 11 points. The rows that add "三"
    // make it 23, which gives 10 points.
    const QString name22 = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二");
    // "外帶" goes wherever it stands in the note, but only one slash goes, so "//x" becomes "/x". A
    // note that ends up empty prints no brackets. For WINP35 the price also disappears when
    // gProdAPP is "Y" and the date separator is not "/"; ZO40 keeps its price in that case and
    // hides it only through KPLabelNoPrice.
    const struct {
        const char* layout;
        QString note;
        QString name;
        QString noPrice, prodApp, dateSep;
        QString line;
        double size;
    } cases[] = {
        {"WINP35", QStringLiteral("外帶"), QStringLiteral("湯"), "N", "N", "/", QStringLiteral("湯 $120"), 11},
        {"WINP35", QStringLiteral("外帶/加蛋"), QStringLiteral("湯"), "N", "N", "/", QStringLiteral("湯 [加蛋] $120"), 11},
        {"WINP35", QStringLiteral("少冰外帶去辣"), QStringLiteral("湯"), "N", "N", "/", QStringLiteral("湯 [少冰去辣] $120"), 11},
        {"WINP35", QStringLiteral("//x"), QStringLiteral("湯"), "N", "N", "/", QStringLiteral("湯 [/x] $120"), 11},
        {"WINP35", QString(), name22, "N", "N", "/", name22 + QStringLiteral(" $120"), 11},
        {"WINP35", QString(), name22 + u'三', "N", "N", "/", name22 + QStringLiteral("三 $120"), 10},
        {"WINP35", QString(), QStringLiteral("湯"), "Y", "N", "/", QStringLiteral("湯"), 11},
        {"WINP35", QString(), QStringLiteral("湯"), "N", "Y", "-", QStringLiteral("湯"), 11},
        {"WINP35", QString(), QStringLiteral("湯"), "N", "Y", "/", QStringLiteral("湯 $120"), 11},
        {"ZO40", QStringLiteral("外帶/加蛋"), QStringLiteral("湯"), "N", "N", "/", QStringLiteral("湯 [加蛋] $120"), 9},
        {"ZO40", QStringLiteral("外帶"), name22 + u'三', "N", "Y", "-", name22 + QStringLiteral("三 $120"), 9},
        {"ZO40", QString(), QStringLiteral("湯"), "Y", "N", "/", QStringLiteral("湯"), 9},
    };
    for (const auto& row : cases) {
        // The stored setting is written before the form is loaded and the two globals are set
        // after it. Keep that order when adding a row.
        param(QStringLiteral("KPLabelNoPrice"), row.noPrice);
        frmL90& form = loadedForm();
        fdQM3::gProdAPP = row.prodApp;
        basBase::gDateSep = row.dateSep;
        const QStringList lines = drawnOne([&](frmL90& f) {
            const ItemLabelArgs args = labelArgs(1, row.name, row.note);
            return QString::fromLatin1(row.layout) == u"ZO40" ? f.ZO40(args) : f.WINP35(args);
        });
        EXPECT_EQ(joinedText(lines, 2, lines.size() - 1), row.line);
        // The size is read from the first piece of the item text. The face name and the blank
        // after the number make sure the point size is matched whole.
        EXPECT_TRUE(lines.value(2).contains(QStringLiteral("\"細明體\" %1 ").arg(row.size))) << lines.value(2).toStdString();
        (void)form;
    }
}

// Headers and footers of the time-headed labels: the count only with a check
// number, the table's first two characters for TULO, the store's footer text
// cut at its byte width without halving a Chinese character.
TEST_P(ItemLabelTest, TimeHeadedHeadersAndFooters)
{
    // Ten Chinese characters at two bytes each, which fills WINP35's footer exactly.
    const QString remark20 = QStringLiteral("謝謝光臨歡迎再度光臨");   // 20 bytes
    // WINP35 gives the footer text 20 bytes. "a" plus ten characters is 21, so nine characters are
    // kept (19 bytes) and a blank takes the place of the half character. "謝謝" is 4 bytes and is
    // filled up with 16 blanks. ZO40 gives 22 bytes: "ab" plus ten characters fits exactly, while
    // "a" plus eleven is cut to 21 and one blank. A store text replaces the table footer and
    // stands lower, at 1481 in 8 points.
    const struct {
        const char* layout;
        QString custApp, checkNo, table, remark;
        QString header, footer;
        double footerY, footerSize;
    } cases[] = {
        {"WINP35", "", "", "A1", "", QStringLiteral("14:05-"), QStringLiteral("[A1]"), 1401, 11},
        {"WINP35", "TULO", "015", QStringLiteral("外帶3"), "", QStringLiteral("14:05-015 數.2/5外帶"),
         QStringLiteral("[外帶3-015]"), 1401, 11},
        {"WINP35", "", "7", "A1", remark20, QStringLiteral("14:05-7 數.2/5"), remark20, 1481, 8},
        {"WINP35", "", "7", "A1", QStringLiteral("a") + remark20, QStringLiteral("14:05-7 數.2/5"),
         QStringLiteral("a謝謝光臨歡迎再度光 "), 1481, 8},
        {"WINP35", "", "7", "A1", QStringLiteral("謝謝"), QStringLiteral("14:05-7 數.2/5"),
         QStringLiteral("謝謝                "), 1481, 8},
        {"ZO40", "TULO", "015", "A12", "", QStringLiteral("14:05-015 數.2/5A1"), QStringLiteral("[A12-015]"), 1401, 11},
        {"ZO40", "", "7", "A1", QStringLiteral("a") + remark20 + u'臨', QStringLiteral("14:05-7 數.2/5"),
         QStringLiteral("a謝謝光臨歡迎再度光臨 "), 1481, 8},
        {"ZO40", "", "7", "A1", QStringLiteral("ab") + remark20, QStringLiteral("14:05-7 數.2/5"),
         QStringLiteral("ab謝謝光臨歡迎再度光臨"), 1481, 8},
    };
    for (const auto& row : cases) {
        // An empty remark means no row at all in the parameter table. The delete is needed because
        // earlier rows of this test store a text in the same database, and the ZO40 row for TULO
        // would otherwise print it instead of the table.
        if (row.remark.isEmpty())
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'SlipRemark1'"));
        else
            param(QStringLiteral("SlipRemark1"), row.remark);
        loadedForm();
        // Set for every row, also to an empty text, so that the "TULO" of one row does not carry
        // over into the next.
        fdQM3::gCustApp = row.custApp;
        const QStringList lines = drawnOne([&](frmL90& f) {
            // One label counted from 1, so the header reads 2/5. Without a check number the same
            // arguments print no count at all.
            ItemLabelArgs args = labelArgs(1, QStringLiteral("湯"), {}, row.checkNo, 1);
            args.pvTblName = row.table;
            return QString::fromLatin1(row.layout) == u"ZO40" ? f.ZO40(args) : f.WINP35(args);
        });
        const QStringList printed = texts(lines);
        // Header, item and footer. The indexes below rely on this number, so the test must stop
        // here when it differs.
        ASSERT_EQ(printed.size(), 3) << lines.join(u'\n').toStdString();
        EXPECT_EQ(printed[0], QStringLiteral("end \"") + row.header + u'"');
        // The header is recorded with "end" before its text and the footer without it, so the two
        // comparisons differ in more than the wording.
        EXPECT_EQ(printed[2], u'"' + row.footer + u'"');
        // The comma before the number and the " w" after it enclose the whole Y value, so 1401
        // cannot match as part of a longer number.
        EXPECT_TRUE(lines.last().contains(QStringLiteral(",%1 w").arg(row.footerY))) << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("\" %1 c0").arg(row.footerSize))) << lines.last().toStdString();
    }
}

// WINP35_NSP: a short line states the portions below it; a long one carries
// the price; a production store's date style hides the price.
TEST_P(ItemLabelTest, SingleLabelItemLines)
{
    // 23 characters, one more than the longest name that keeps 11 points.
    const QString name23 = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三");
    // Unlike WINP35, this label keeps "外帶" in the note. The last row shows that the production
    // date style takes away the portions line of a short item as well as the price of a long one.
    const struct {
        QString name, prodApp, dateSep;
        QString itemLine;
        double size;
        QString portions;  // "" when the label states none
    } cases[] = {
        {QStringLiteral("便當"), "N", "/", QStringLiteral("便當 [外帶]"), 11, QStringLiteral("份數:           3")},
        {name23, "N", "/", name23 + QStringLiteral(" [外帶] $120"), 10, QString()},
        {name23, "Y", "-", name23 + QStringLiteral(" [外帶]"), 10, QString()},
        {QStringLiteral("便當"), "Y", "-", QStringLiteral("便當 [外帶]"), 11, QString()},
    };
    param(QStringLiteral("KPLabelNoPrice"), QStringLiteral("Y"));  // not consulted by this label
    for (const auto& row : cases) {
        loadedForm();
        fdQM3::gProdAPP = row.prodApp;
        basBase::gDateSep = row.dateSep;
        const QStringList lines =
            drawnOne([&](frmL90& f) { return f.WINP35_NSP(labelArgs(3, row.name, QStringLiteral("外帶"), QString())); });
        // A search by regular expression in a string list has to match the entire entry, hence the
        // ".*" on both sides. The result is -1 when the label states no portions.
        const int portionsLine = lines.indexOf(QRegularExpression(QStringLiteral(".*份數:.*")));
        // The item text ends where the portions line begins or, without one, at the footer. Taking
        // the wrong end would join the portions or the table into the item.
        EXPECT_EQ(joinedText(lines, 2, portionsLine < 0 ? lines.size() - 1 : portionsLine), row.itemLine);
        EXPECT_TRUE(lines.value(2).contains(QStringLiteral("\" %1 c0").arg(row.size))) << lines.value(2).toStdString();
        EXPECT_EQ(portionsLine < 0 ? QString() : joinedText(lines, portionsLine, portionsLine + 1), row.portions);
        if (portionsLine >= 0) {
            EXPECT_TRUE(lines[portionsLine].contains(QStringLiteral("(0,800 "))) << lines[portionsLine].toStdString();
        }
        // Without a check number the header has only the time in brackets and neither number nor
        // count, although a total was passed.
        EXPECT_EQ(texts(lines).first(), QStringLiteral("end \"[14:05] \""));
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("p1 text (0,1100 w2268) \"細明體\" 8 c0 "))) << lines.last().toStdString();
        EXPECT_EQ(textOf(lines.last()), QStringLiteral("\"[A1]\""));
    }
}

// The 40 mm and 50 mm labels and the small ones, each label whole.
TEST_P(ItemLabelTest, LayoutsWhole)
{
    // Two faces are in use: the 細明體 of WINP40, WINP25D and WIN_30S, and the 新細明體 of the other
    // three.
    ASSERT_TRUE(printFacesInstalled({"細明體", "新細明體"}));
    param(QStringLiteral("SlipRemark1"), QStringLiteral("謝謝光臨"));
    const QString name = QStringLiteral("招牌牛肉麵加大碗");  // with its caption: more than 8 characters
    // Counted from 1, so each item label is number 2 of 5 and starts page 2, leaving the opened
    // page without any drawing. Only WINP25D prints the caption "大" behind this name, and only it
    // writes the check number 015 as 0015.
    ItemLabelArgs args = labelArgs(1, name, QStringLiteral("外帶/加辣 "), QStringLiteral("015"), 1, 5, QStringLiteral("大"));
    // Of the layouts below only WINP50A prints this text, as "產地:台灣". The others must ignore it.
    args.extraText = QStringLiteral("台灣");
    // The recorded w is the room from X to the right edge, so it shrinks as X grows: on the 40 mm
    // label a text at 1670 has 2268 - 1670 = 598. The price tag keeps no running number and
    // therefore draws on page 1, where the others begin with "newpage 2".
    const struct {
        const char* layout;
        std::function<bool(frmL90&)> call;
        QStringList lines;
    } cases[] = {
        {"WINP40", [&](frmL90& f) { return f.WINP40(args); },
         {"newpage 2",
          "p2 text (0,50 w2268) \"細明體\" 7 c0 a6 end \"A1 03/05 14:05-015 數2/5\"",
          "p2 line (0,211)-(2050,211)",
          "p2 text (50,261 w2218) \"細明體\" 11 c0 a6 end \"招牌牛肉麵加大碗\"",
          "p2 row (0,567 h253) \"細明體\" 11 c0 border 0 \"<1450|>600;\" [\"加辣 \", \"$120\"]",
          "p2 text (0,1100 w2268) \"細明體\" 11 c0 a6 \"謝謝光臨\""}},
        {"HARNP40", [&](frmL90& f) { return f.HARNP40(args); },
         {"newpage 2",
          "p2 text (0,30 w2268) \"新細明體\" 10 c0 a6 \" A1\"",
          "p2 text (1000,30 w1268) \"新細明體\" 14 bold c0 a6 \"015-2/5\"",
          "p2 text (0,350 w2268) \"新細明體\" 11 c0 a6 \"招牌牛肉麵加大碗\"",
          "p2 text (1670,350 w598) \"新細明體\" 12 c0 a6 \"$120\"",
          "p2 row (0,650 h230) \"新細明體\" 10 c0 border 0 \"<2050;\" [\"加辣 \"]",
          "p2 text (0,1150 w2268) \"新細明體\" 9 c0 a6 \"謝謝光臨\"",
          "p2 text (1300,1180 w968) \"新細明體\" 7 c0 a6 \"03/05 14:05\""}},
        {"WINP50A", [&](frmL90& f) { return f.WINP50A(args); },
         {"newpage 2",
          "p2 text (0,30 w2835) \"新細明體\" 10 c0 a6 \"好味餐廳\"",
          "p2 text (1000,30 w1835) \"新細明體\" 14 bold c0 a6 \"015-2/5\"",
          "p2 text (2200,50 w635) \"新細明體\" 10 c0 a6 \"[A1]\"",
          "p2 text (0,350 w2835) \"新細明體\" 11 c0 a6 \"招牌牛肉麵加大碗\"",
          "p2 text (2050,350 w785) \"新細明體\" 12 c0 a6 \"$120\"",
          "p2 row (0,650 h230) \"新細明體\" 10 c0 border 0 \"<2050;\" [\"加辣 \"]",
          "p2 text (0,1120 w2835) \"新細明體\" 9 c0 a6 \"產地:台灣\"",
          "p2 text (0,1336 w2835) \"新細明體\" 9 c0 a6 \"謝謝光臨\"",
          "p2 text (1800,1336 w1035) \"新細明體\" 9 c0 a6 \"03/05 14:05\""}},
        // The rule starts where the count line ended, as the control leaves it.
        {"WINP35A", [&](frmL90& f) { return f.WINP35A(args); },
         {"newpage 2",
          "p2 text (0,30 w2268) \"新細明體\" 10 c0 a6 \"好味餐廳\"",
          "p2 text (1000,30 w1268) \"新細明體\" 14 bold c0 a6 \"015-2/5\"",
          "p2 line (1980,30)-(3930,30)",
          "p2 text (0,350 w2268) \"新細明體\" 11 c0 a6 \"招牌牛肉麵加大碗\"",
          "p2 text (1670,350 w598) \"新細明體\" 12 c0 a6 \"$120\"",
          "p2 row (0,650 h230) \"新細明體\" 10 c0 border 0 \"<1950;\" [\"加辣 \"]",
          "p2 text (0,1150 w2268) \"新細明體\" 9 c0 a6 \"謝謝光臨\"",
          "p2 text (1300,1180 w968) \"新細明體\" 7 c0 a6 \"03/05 14:05\""}},
        // The 25 mm label keeps "外帶" in its note; its name wraps on the narrow label.
        {"WINP25D", [&](frmL90& f) { return f.WINP25D(args); },
         {"newpage 2",
          "p2 text (20,780 w1397) \"細明體\" 9 c0 a6 \"單號: \"",
          "p2 text (560,780 w857) \"細明體\" 8 c0 a6 end \"0015\"",
          "p2 text (20,987 w1397) \"細明體\" 9 c0 a6 end \"S01\"",
          "p2 text (20,1194 w1397) \"細明體\" 10 c0 a6 end \"招牌牛肉麵加\"",
          "p2 text (0,1424 w1417) \"細明體\" 10 c0 a6 end \"大碗-大\"",
          "p2 text (20,1624 w1397) \"細明體\" 7 c0 a6 end \"外帶/加辣 \"",
          "p2 text (20,1815 w1397) \"細明體\" 9 c0 a6 \"$120元\""}},
        {"WIN_30S", [&](frmL90& f) { return f.WIN_30S(1, QStringLiteral("A01"), 35); },
         {"p1 text (0,0 w2268) \"細明體\" 12 c0 a6 end \" A01\"",
          "p1 text (0,276 w2268) \"細明體\" 12 c0 a6 \"NT 35元\""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.layout);
        // The device decides the paper and with it the widths in the expected lines: 1417 twips
        // for 25 mm, 2268 for 40 mm and 2835 for 50 mm.
        loadedForm().vsp->setDevice(printerFor(row.layout));
        EXPECT_EQ(drawnOne(row.call), row.lines);
    }
}

// QLMP40: the menu remark comes from the menu, once per call, looked up by
// the item name as a bound value (an apostrophe is just a character); the
// count line shrinks as it grows; the extra line needs a tall label.
TEST_P(ItemLabelTest, MenuRemarkLabelLooksTheMenuUp)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (ItemName, Remark) VALUES (?, ?)"),
                           {QStringLiteral("Joe's 湯"), QStringLiteral("小心燙")});
    // Blanks around the item name are dropped before the look-up, so the second row finds the same
    // remark. An item the menu does not know still prints an empty text and keeps the footer at
    // 1350; only switching the setting off removes the line and lets the footer move up to 1180.
    const struct {
        QString menuRemark;  // PrintLabelMenuRemark
        QString item;
        QString remarkLine;  // the text at Y 1150, "" when none is printed
        QString footerAt;    // where the footer stands
    } cases[] = {
        {"Y", QStringLiteral("Joe's 湯"), QStringLiteral("\"小心燙\""), QStringLiteral("(0,1350 ")},
        {"Y", QStringLiteral("  Joe's 湯 "), QStringLiteral("\"小心燙\""), QStringLiteral("(0,1350 ")},
        {"Y", QStringLiteral("湯"), QStringLiteral("\"\""), QStringLiteral("(0,1350 ")},
        {"N", QStringLiteral("Joe's 湯"), QString(), QStringLiteral("(0,1180 ")},
    };
    for (const auto& row : cases) {
        param(QStringLiteral("PrintLabelMenuRemark"), row.menuRemark);
        loadedForm();
        const QStringList lines = drawnOne([&](frmL90& f) { return f.QLMP40(labelArgs(2, row.item)); });
        // Two labels are drawn, so the filter names page 1. Without it the remark and the footer
        // would be found twice and the count of 1 below would fail.
        const QStringList remarkLines = lines.filter(QStringLiteral("p1 text (0,1150 "));
        // A remark that is printed but empty is recorded as two quotation marks, while no remark
        // line gives an empty string. The comparison therefore tells the two cases apart.
        EXPECT_EQ(remarkLines.isEmpty() ? QString() : textOf(remarkLines.first()), row.remarkLine) << row.item.toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("p1 text ") + row.footerAt).size(), 1) << lines.join(u'\n').toStdString();
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    param(QStringLiteral("PrintLabelMenuRemark"), QStringLiteral("N"));
    loadedForm();
    // The running number is one more than printCount: 4 gives label 5 of 12, and 9 gives label 10,
    // a digit longer. As check number and count grow, the line starts further left and gets
    // smaller, from 1150 in 13 points to 1000 in 10 points.
    const struct {
        QString checkNo;
        QVariant printCount, total;
        QString at;  // position and size of the count line
    } counts[] = {{QString(), 4, 12, QStringLiteral("(1150,30 w1118) \"細明體\" 13 ")},
                  {QStringLiteral("1234"), 4, 12, QStringLiteral("(1050,30 w1218) \"細明體\" 11 ")},
                  {QStringLiteral("12345"), 9, 12, QStringLiteral("(1000,30 w1268) \"細明體\" 10 ")}};
    for (const auto& row : counts) {
        const QStringList lines =
            drawnOne([&](frmL90& f) { return f.QLMP40(labelArgs(1, QStringLiteral("湯"), {}, row.checkNo, row.printCount, row.total)); });
        EXPECT_TRUE(lines.value(2).contains(row.at)) << lines.value(2).toStdString();
    }

    // The name shrinks past 8 characters; the caption goes in front of the
    // note, and without either there is no note table.
    param(QStringLiteral("PrintLabelFontSize"), QStringLiteral("12"));
    // Loaded again so that the font size and the switched-off menu remark stored above apply to
    // the rows below.
    loadedForm();
    // From a set size of 12, a name of 8 characters keeps 12, one of 9 drops to 10 and one of 11
    // to 9. The caption does not count towards the length, as the last row shows with 8 characters
    // and "大". This layout leaves "外帶/" in the note.
    const struct {
        QString name, priceCap, note;
        double nameSize;
        QString table;  // the note table's cells, "" when none
    } items[] = {{QStringLiteral("一二三四五六七八九十一"), QString(), QString(), 9, QString()},
                 {QStringLiteral("一二三四五六七八九"), QStringLiteral("大"), QString(), 10, QStringLiteral("[\"[大]\"]")},
                 {QStringLiteral("一二三四五六七八"), QStringLiteral("大"), QStringLiteral("外帶/加蛋"), 12,
                  QStringLiteral("[\"[大]外帶/加蛋\"]")}};
    for (const auto& row : items) {
        const QStringList lines = drawnOne(
            [&](frmL90& f) { return f.QLMP40(labelArgs(1, row.name, row.note, {}, 0, 1, row.priceCap)); });
        // A long name can wrap into several texts. The first stands at Y 350, and its size is the
        // one compared; the check below keeps first() from being called on an empty list.
        const QStringList nameLines = lines.filter(QStringLiteral("p1 text (0,350 "));
        ASSERT_FALSE(nameLines.isEmpty()) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(nameLines.first().contains(QStringLiteral("\" %1 ").arg(row.nameSize))) << nameLines.first().toStdString();
        const QStringList tables = lines.filter(QStringLiteral(" row ("));
        // The searched text is four characters long and ends with the bracket, so adding 3 lands
        // on the bracket itself and the cells are compared with it.
        EXPECT_EQ(tables.isEmpty() ? QString() : tables.first().mid(tables.first().indexOf(QStringLiteral(";\" [")) + 3), row.table);
    }

    // The extra line: on a 30 mm label (1701 twips), not on a 25 mm one.
    ItemLabelArgs args = labelArgs(1, QStringLiteral("湯"));
    args.extraText = QStringLiteral("加購");
    // The line stands at Y 1420. A 30 mm label is 1701 twips high and has room for it; a 25 mm
    // label ends at 1417, so the line would start below the paper.
    EXPECT_EQ(drawnOne([&](frmL90& f) { return f.QLMP40(args); }).filter(QStringLiteral("(0,1420 ")).size(), 1);
    platform::Printers::configure(kPrinter, path(QStringLiteral("l1.txt")), QStringLiteral("record"),
                                  QStringLiteral("40x25"));
    // The form is loaded again after the printer got its new paper, since the layout decides by
    // the height whether the extra line is drawn.
    loadedForm();
    EXPECT_EQ(drawnOne([&](frmL90& f) { return f.QLMP40(args); }).filter(QStringLiteral("(0,1420 ")).size(), 0);
}

// SAVO40: the menu remark split at "/", seven lines at most; with
// KPPrintMenuRemark its first piece names the item ("name@remark").
TEST_P(ItemLabelTest, SavoLabelSplitsTheMenuRemark)
{
    // With "Y" the piece "牛肉@小辣" gives the name before the "@" and a first remark after it; with
    // "N" the item's own name stays and the piece is printed unsplit. The limit of seven counts
    // the naming piece: "牛肉/1/.../8" prints the name and 1 to 6, while "a/b/.../i" prints a to g
    // below the name. The rest is dropped.
    const struct {
        QString printMenuRemark, menuRemark, checkNo;
        QStringList tables;  // the cells of its tables in order
        QString order;
    } cases[] = {
        {"Y", QStringLiteral("牛肉@小辣/加蛋"), "015",
         {QStringLiteral("[\"牛肉[大]\"]"), QStringLiteral("[\"小辣\"]"), QStringLiteral("[\"加蛋\"]")},
         QStringLiteral("\"[A-1-015]\"")},
        {"N", QStringLiteral("牛肉@小辣/加蛋"), "",
         {QStringLiteral("[\"湯[大]\"]"), QStringLiteral("[\"牛肉@小辣\"]"), QStringLiteral("[\"加蛋\"]")},
         QStringLiteral("\"[A-1]\"")},
        {"Y", QStringLiteral("牛肉/1/2/3/4/5/6/7/8"), "",
         {QStringLiteral("[\"牛肉[大]\"]"), QStringLiteral("[\"1\"]"), QStringLiteral("[\"2\"]"), QStringLiteral("[\"3\"]"),
          QStringLiteral("[\"4\"]"), QStringLiteral("[\"5\"]"), QStringLiteral("[\"6\"]")},
         QStringLiteral("\"[A-1]\"")},
        {"N", QStringLiteral("a/b/c/d/e/f/g/h/i"), "",
         {QStringLiteral("[\"湯[大]\"]"), QStringLiteral("[\"a\"]"), QStringLiteral("[\"b\"]"), QStringLiteral("[\"c\"]"),
          QStringLiteral("[\"d\"]"), QStringLiteral("[\"e\"]"), QStringLiteral("[\"f\"]"), QStringLiteral("[\"g\"]")},
         QStringLiteral("\"[A-1]\"")},
    };
    for (const auto& row : cases) {
        param(QStringLiteral("KPPrintMenuRemark"), row.printMenuRemark);
        loadedForm();
        // The caption is appended to whichever name is printed, in brackets. The check number
        // joins the order number in the footer only when there is one: "[A-1-015]" against
        // "[A-1]".
        ItemLabelArgs args = labelArgs(1, QStringLiteral("湯"), {}, row.checkNo, 0, 1, QStringLiteral("大"));
        args.pvOrderPID = QStringLiteral("A-1");
        args.pvMenuRemark = row.menuRemark;
        const QStringList lines = drawnOne([&](frmL90& f) { return f.SAVO40(args); });
        QStringList tables;
        // Name and remarks are recorded as table rows in drawing order, so the list checks their
        // order as well as their number.
        for (const QString& line : lines.filter(QStringLiteral(" row (")))
            tables << line.mid(line.indexOf(QStringLiteral(";\" [")) + 3);
        EXPECT_EQ(tables, row.tables) << row.menuRemark.toStdString();
        EXPECT_EQ(texts(lines).value(0), QStringLiteral("\"S01\""));
        // value() gives an empty string when there are too few texts, so a missing line fails the
        // comparison instead of ending the program.
        EXPECT_EQ(texts(lines).value(2), row.order);
        EXPECT_TRUE(lines.value(0).contains(QStringLiteral("\"新細明體\" 6 "))) << lines.value(0).toStdString();
    }
}

// A layout that fails shows its error under its own name (and the step it
// reached, where it keeps steps), answers False and keeps what it drew.
TEST_P(ItemLabelTest, AFailedLabelSaysWhereAndAnswersFalse)
{
    // Loaded once for all rows, so each layout after the first also has to work on a form where
    // another has just failed.
    loadedForm();
    // "abc" and "x" are not numbers. 40000 and -40000 lie outside -32768 to 32767, the range of a
    // 16-bit integer, so they fail on conversion. That is why -40000 is an error while the -1 of
    // the loop test quietly draws nothing.
    const struct {
        const char* layout;
        QVariant count, printCount;
        QString error;
        int labelsDrawn;
    } cases[] = {
        {"WINP35", QStringLiteral("abc"), 0, QStringLiteral("frmL90_WINP35.01"), 0},
        {"ZO40", 40000, 0, QStringLiteral("frmL90_ZO40.01"), 0},
        {"WINP40", 1, QStringLiteral("x"), QStringLiteral("frmL90_WINP40"), 0},
        {"SAVO40", QStringLiteral("abc"), 0, QStringLiteral("frmL90_SAVO40:.30"), 0},
        {"HARNP40", -40000, 0, QStringLiteral("frmL90_HARNP40"), 0},
    };
    for (const auto& row : cases) {
        // Emptied for every row because exactly one message is expected from each failure.
        shownMessages.clear();
        // The search result is used directly, so a layout named in the cases must also stand in
        // numberedLayouts().
        const Call call = std::find_if(numberedLayouts().begin(), numberedLayouts().end(), [&](const NamedLayout& l) {
                              return QString::fromLatin1(l.name) == QString::fromLatin1(row.layout);
                          })->call;
        const QStringList lines = drawnOne([&](frmL90& f) { return call(f, labelArgs(row.count, QStringLiteral("湯"), {}, {}, row.printCount)); }, false);
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        ASSERT_EQ(shownMessages.size(), 1) << row.layout;
        EXPECT_TRUE(shownMessages.first().contains(row.error)) << shownMessages.first().toStdString();
        // The error is written to the log as well as shown. The five expected names all differ, so
        // an entry left by an earlier row cannot satisfy a later one.
        EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(row.error)) << row.layout;
    }
}

// The item-out slip: a document of its own; the worked example of a market
// price dish, then the marks one at a time.
TEST_P(ItemLabelTest, ItemOutSlip)
{
    // Row 1 is 2 portions at 880, an amount of 1760, and its market price caption brings the unit
    // price into the text. Of the others only row 2, with mark "f", prints "[招待]"; "F" and "X" add
    // nothing. The quantity shows for 2 and 3, but not for 1 or 0.5.
    basADODB::gCnn.execute(QStringLiteral(
        "INSERT INTO ORDERI (RNo, OrderPID, TblName, OrderTime, ListNo, ItemName, ItemType, Qty, PriceCap, Remark, Amt, "
        "TypeNo, DelMark, Price, TblSeq, OrderUserID) VALUES "
        "(1, 'A5-1', 'A5', '12:00:00', 1, '牛排', '', 2, '時價', '七分熟', 1760, 1, '', 880, 1, 'U1'),"
        "(2, 'A5-1', 'A5', '12:00:00', 2, '牛排', '', 1, '大', '', 0, 1, 'f', 300, 1, 'U1'),"
        "(3, 'A5-1', 'A5', '12:00:00', 3, '牛排', '', 3, '', '', 900, 1, 'F', 300, 1, 'U1'),"
        "(4, 'A5-1', 'A5', '12:00:00', 4, '牛排', '', 0.5, '', '', 0, 1, 'X', 300, 1, 'U1')"));
    // The slip prints the time of printing, 14:07 without the seconds, and not the order time of
    // 12:00 stored in the rows.
    platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
    frmL90& form = loadedForm();
    const struct {
        int row;
        QString item, remark;
    } cases[] = {{1, QStringLiteral("牛排-時價(880) x2"), QStringLiteral("[七分熟]")},
                 {2, QStringLiteral("牛排-大[招待]"), QString()},
                 {3, QStringLiteral("牛排 x3"), QString()},
                 {4, QStringLiteral("牛排"), QString()}};
    for (const auto& row : cases) {
        // Removed before each slip so that the file read below can only come from this call.
        QFile::remove(path(QStringLiteral("l1.txt")));
        platform::AdoRecordset rows =
            basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ?"), {row.row});
        EXPECT_TRUE(form.KDSItemOut_P35(rows));
        const QStringList sent = readText(QStringLiteral("l1.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One line for the document and four texts. An item without a remark still prints an empty
        // last line, so the number is the same for every row.
        ASSERT_EQ(sent.size(), 5) << sent.join(u'\n').toStdString();
        EXPECT_TRUE(sent[0].contains(QStringLiteral("margins 0,0,0,0"))) << sent[0].toStdString();
        EXPECT_EQ(texts(sent.mid(1)), (QStringList{QStringLiteral("end \"2024/03/05 14:07\""), QStringLiteral("end \"[A5] \""),
                                                   QStringLiteral("end \"") + row.item + u'"',
                                                   QStringLiteral("end \"") + row.remark + u'"'}));
        EXPECT_TRUE(sent[3].contains(QStringLiteral("\" 12 c0 a6 end"))) << sent[3].toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), row.row);  // the record set is not moved
    }

    // A record set without a column the slip reads: nothing is sent.
    QFile::remove(path(QStringLiteral("l1.txt")));
    // Table and item name are there, but columns such as Qty and PriceCap are not, so the slip
    // fails while it reads its data.
    platform::AdoRecordset partial =
        basADODB::gCnn.execute(QStringLiteral("SELECT RNo, TblName, ItemName FROM ORDERI WHERE RNo = 1"));
    EXPECT_FALSE(form.KDSItemOut_P35(partial));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("l1.txt"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("KDSItemOut_P35")));
    // The document must be closed after the failure too, because the same form prints the next
    // slips.
    EXPECT_FALSE(form.vsp->IsDocOpen());

    // A printer that refuses the slip: False, and the next slip prints.
    platform::Printers::configure(kPrinter, path(QStringLiteral("missing/l1.txt")), QStringLiteral("record"),
                                  QStringLiteral("40x30"));
    // All columns are read this time, so the printer's output path is the only cause of the
    // failure that follows.
    platform::AdoRecordset first = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = 1"));
    EXPECT_FALSE(form.KDSItemOut_P35(first));
    EXPECT_FALSE(form.vsp->IsDocOpen());
    platform::Printers::configure(kPrinter, path(QStringLiteral("l1.txt")), QStringLiteral("record"), QStringLiteral("40x30"));
    // The same form and the same record set are used again after the refusal: neither may be left
    // in a state that stops the next slip.
    EXPECT_TRUE(form.KDSItemOut_P35(first));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("l1.txt"))));
}

// Every kind of label once as a PDF.
TEST_P(ItemLabelTest, EachLabelKindAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the PDFs do not depend on the engine";
    param(QStringLiteral("SlipRemark1"), QStringLiteral("謝謝光臨"));
    // A count and a total of 2 put two labels into each PDF of the numbered layouts, numbered from
    // the first page.
    ItemLabelArgs args = labelArgs(2, QStringLiteral("招牌牛肉麵"), QStringLiteral("外帶/加辣 滷蛋*2 "), QStringLiteral("015"),
                                   0, 2, QStringLiteral("大"));
    args.extraText = QStringLiteral("台灣");
    // The order number and the menu remark are filled in because SAVO40 prints both; one set of
    // arguments serves all the layouts.
    args.pvOrderPID = QStringLiteral("A1-3");
    args.pvMenuRemark = QStringLiteral("牛肉麵@小辣/加蛋");
    for (const NamedLayout& layout : numberedLayouts()) {
        expectPdf(QStringLiteral("ItemLabel_%1.pdf").arg(QString::fromLatin1(layout.name)), [&](frmL90& f) {
            // The label layouts draw into a document that is already open, so the caller has to
            // start and end it around the call.
            f.vsp->StartDoc();
            EXPECT_TRUE(layout.call(f, args));
            f.vsp->EndDoc();
        });
    }
    expectPdf(QStringLiteral("ItemLabel_WINP35_NSP.pdf"), [&](frmL90& f) {
        f.vsp->StartDoc();
        EXPECT_TRUE(f.WINP35_NSP(args));
        f.vsp->EndDoc();
    });
    expectPdf(QStringLiteral("ItemLabel_WIN_PELDOR_P35.pdf"), [&](frmL90& f) {
        f.vsp->StartDoc();
        EXPECT_TRUE(f.WIN_PELDOR_P35(1, QStringLiteral("蛋糕"), QStringLiteral("巧克力;冷藏")));
        f.vsp->EndDoc();
    });
    expectPdf(QStringLiteral("PriceTag_WIN_30S.pdf"), [&](frmL90& f) {
        f.vsp->StartDoc();
        EXPECT_TRUE(f.WIN_30S(1, QStringLiteral("A01"), 35));
        f.vsp->EndDoc();
    });
    basADODB::gCnn.execute(QStringLiteral(
        "INSERT INTO ORDERI (RNo, OrderPID, TblName, OrderTime, ListNo, ItemName, ItemType, Qty, PriceCap, Remark, Amt, "
        "TypeNo, DelMark, Price, TblSeq, OrderUserID) VALUES "
        "(1, 'A5-1', 'A5', '12:00:00', 1, '牛排', '', 2, '時價', '七分熟', 1760, 1, '', 880, 1, 'U1')"));
    // No StartDoc or EndDoc here, because the slip opens and closes its own document. The single
    // row inserted above is the one the record set stands on.
    expectPdf(QStringLiteral("ItemOutSlip.pdf"), [&](frmL90& f) {
        platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI"));
        EXPECT_TRUE(f.KDSItemOut_P35(rows));
    });
}

// Each test of the suite runs once for each engine, so SQL added to a test has to be valid on
// both.
INSTANTIATE_TEST_SUITE_P(Engines, ItemLabelTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport

// fdMENUITEM: the head office's menu files applied to the store's menu.
#include "MenuFileText.h"
#include "SqlValues.h"
#include "fdMENUITEM.h"
#include "fdQM3.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QCoreApplication>
#include <optional>
#include <vector>

namespace fdMENUITEM {
namespace {

using back_office::FileLine;
using back_office::numberValue;
using back_office::splitFields;
using back_office::textValue;
using back_office::unquoted;

// The action name appLog gives its entries, so the category-update and the price-change file log
// under one action. LoadStoreMenu_KeepItemNo writes its closing entry under "StoreMenu" instead.
const QString kAction = QStringLiteral("變價作業");

void appLog(const QString& text)
{
    basADODB::WriteAPLog(basADODB::detail::programID(), kAction, text);
}

// The comparison is exact and case-sensitive, so a type still in quotes or in lower case is no set
// head. Callers pass the value after unquoted has run.
bool isSetHead(const QVariant& itemType)
{
    const QString type = vb::CStr(itemType);
    return type == u"SN" || type == u"S1";
}

// The parts of a set are the items of categories above 10000 whose remark
// is the set's name; a set that is written again gets them anew.
void deleteSetParts(const QVariant& setName)
{
    // Parts are tied to their set by name alone, and category 10000 itself is not touched. The
    // delete also hits parts that earlier lines of the same file wrote, so a set's line has to
    // stand before the lines of its parts.
    basADODB::gCnn.execute(QStringLiteral("delete from menuitem  where typeno > 10000    and remark = ?"),
                           {textValue(setName)});
}

// The highest store number (below 900) of the category plus 1; 1 when none.
QVariant nextStoreItemNo(const QVariant& typeNo)
{
    // Numbers from 900 up are left out, so they do not push the store's own numbering upwards.
    // With 3, 7 and 950 in the category the result is 8; the gap at 4 is not filled.
    platform::AdoRecordset row = basADODB::gCnn.execute(
        QStringLiteral("Select Max(ItemNo) as MaxNo FROM MENUITEM WHERE TypeNo = ?   And ItemNo < 900 "),
        {numberValue(typeNo)});
    return qlonglong(vb::Val(row.eof() ? QVariant() : row.value(0))) + 1;
}

bool itemNoTaken(const QVariant& typeNo, const QVariant& itemNo)
{
    return !basADODB::gCnn
                .execute(QStringLiteral("Select RNo, ItemNo FROM MENUITEM WHERE TypeNo = ?   AND ItemNo = ?"),
                         {numberValue(typeNo), numberValue(itemNo)})
                .eof();
}

platform::AdoRecordset itemByName(const QVariant& typeNo, const QVariant& itemName)
{
    return basADODB::gCnn.execute(
        QStringLiteral("Select RNo, ItemNo, imgfile FROM MENUITEM WHERE TypeNo = ?   AND ItemName = ?"),
        {numberValue(typeNo), textValue(itemName)});
}

// A new item keeps its number unless the category has it already.
bool addWithFreeNumber(MenuItemRec& item)
{
    // The item is changed in place, so the caller's record carries the number that was really
    // used. If the category holds 12 and 40, an item arriving as 12 becomes 41, while one arriving
    // as 13 stays 13.
    if (itemNoTaken(item.TypeNo, item.ItemNo))
        item.ItemNo = nextStoreItemNo(item.TypeNo);
    return ADD_MENUITEM(item, basADODB::gCnn);
}

// Where a menu file's line holds the item's columns; numbers and prices
// are taken as written, texts unquoted.
struct FieldAt {
    // A pointer to member lets fill serve both file layouts with one loop; the entry's place in
    // its table is the field's position in the line.
    QVariant MenuItemRec::*field;
    bool text;
};
// The order is the file's column order and must not be rearranged. AddItemKeepItemNo tests for 14
// fields because this table has 14 entries; a change to one needs the other changed too.
const std::vector<FieldAt> kStoreFileFields{
    {&MenuItemRec::TypeNo, false},  {&MenuItemRec::ItemNo, false},   {&MenuItemRec::ItemName, true},
    {&MenuItemRec::ItemCode, true}, {&MenuItemRec::ItemType, true},  {&MenuItemRec::Price1, false},
    {&MenuItemRec::Price2, false},  {&MenuItemRec::Price3, false},   {&MenuItemRec::KPtype, true},
    {&MenuItemRec::OpenCode, true}, {&MenuItemRec::ImgFile, true},   {&MenuItemRec::Remark, true},
    {&MenuItemRec::AvailTime, true}, {&MenuItemRec::CtrlFlag, true},
};
// The price-change file has its own order, for example ItemCode in tenth place instead of fourth.
// ImgFile is missing here because that column is optional: applyPriceLine takes it from index 13,
// right after these 13 entries.
const std::vector<FieldAt> kPriceFileFields{
    {&MenuItemRec::TypeNo, false},  {&MenuItemRec::ItemNo, false},   {&MenuItemRec::ItemName, true},
    {&MenuItemRec::ItemType, true}, {&MenuItemRec::Price1, false},   {&MenuItemRec::Price2, false},
    {&MenuItemRec::Price3, false},  {&MenuItemRec::KPtype, true},    {&MenuItemRec::OpenCode, true},
    {&MenuItemRec::ItemCode, true}, {&MenuItemRec::Remark, true},    {&MenuItemRec::CtrlFlag, true},
    {&MenuItemRec::AvailTime, true},
};

// There is no length check here, so the caller must make sure that the line has at least as many
// fields as the layout. Members outside the layout, such as RNo, keep the value they had.
void fill(MenuItemRec& item, const QStringList& fields, const std::vector<FieldAt>& layout)
{
    for (size_t at = 0; at < layout.size(); ++at)
        item.*layout[at].field = layout[at].text ? QVariant(unquoted(fields[qsizetype(at)])) : QVariant(fields[qsizetype(at)]);
}

bool isNumber(const QString& field)
{
    return vb::IsNumeric(field.trimmed());
}

// ---------------------------------------------------------------------------
// Table-CSV sections of a file.
// ---------------------------------------------------------------------------
struct Section {
    QString table;      // upper case
    // Kept with its line number, which LoadStoreMenu_KeepItemNo reports when clearing the table
    // fails.
    FileLine columnLine;
    QList<FileLine> rows;
};

// The sections of a table-CSV file: a title line (beginning "TABLECSV"), its
// column line, its rows; a "FILEDATE" line belongs to no section.
QList<Section> readSections(const QList<FileLine>& lines)
{
    QList<Section> sections;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& text = lines[i].text;
        if (text.startsWith(QStringLiteral("TABLECSV"))) {
            // The title word has 8 characters and mid(9) also drops the separator after it, so
            // "TABLECSV MenuItem" gives "MENUITEM". The upper case lets callers compare table
            // names directly.
            Section section{text.mid(9).trimmed().toUpper(), {}, {}};
            // A title at the end of the file or directly before another title has no columns to
            // insert into, so the whole file is refused.
            if (i + 1 >= lines.size() || lines[i + 1].text.startsWith(QStringLiteral("TABLECSV")))
                throw platform::AppError(5, QStringLiteral("No column line after ") + text);
            // Advancing i here consumes the column line; otherwise the next turn would add it to
            // the rows as data.
            section.columnLine = lines[++i];
            sections.append(section);
        } else if (text.startsWith(QStringLiteral("FILEDATE")) || text.trimmed().isEmpty()) {
            continue;
        } else if (sections.isEmpty()) {
            throw platform::AppError(5, QStringLiteral("A data line before any title: ") + text);
        } else {
            sections.last().rows.append(lines[i]);
        }
    }
    return sections;
}

// Throws rather than returning a result, so one line of the wrong length ends the load while the
// file is still being checked.
void requireFieldCount(const back_office::SectionInsert& insert, const FileLine& line)
{
    if (splitFields(line.text).size() != insert.columns.size())
        throw platform::AppError(5, QStringLiteral("Line %1 has not %2 fields").arg(line.number).arg(insert.columns.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared store data file.
// ---------------------------------------------------------------------------
bool AddItemKeepItemNo(const QString& line, long lineNumber)
{
    // Nothing is thrown to the caller: each failure is logged or shown and comes back as false,
    // which LoadStoreMenu_KeepItemNo hands to lineDone before going on with the next line. The
    // function starts no transaction of its own.
    try {
        const QStringList f = splitFields(line);
        // The length test has to come first, as it guards f[0], f[1] and the indexing in fill.
        // Fields beyond the fourteenth are ignored.
        if (f.size() < 14 || !isNumber(f[0]) || !isNumber(f[1])) {
            basBase::WriteLog(QStringLiteral("格式錯誤, 行:") + QString::number(lineNumber) + u'/' + line);
            return false;
        }
        MenuItemRec item;
        fill(item, f, kStoreFileFields);
        // The old parts go before the head is written, so the part lines that follow are added
        // afresh.
        if (isSetHead(item.ItemType))
            deleteSetParts(item.ItemName);
        // The match is by category and name, not by number. If the file says 12 for an item that
        // the store keeps as 45, the row is updated and stays 45.
        platform::AdoRecordset found = itemByName(item.TypeNo, item.ItemName);
        if (!found.eof()) {
            // The store's own number and picture stay.
            item.RNo = found.value(QStringLiteral("RNo"));
            // fill has already put the file's picture into the record, so it must be replaced
            // before the update or the store's picture would be lost.
            item.ImgFile = vb::CStr(found.value(QStringLiteral("ImgFile")));
            item.ItemNo = found.value(QStringLiteral("ItemNo"));
            if (UPD_MENUITEM(item, basADODB::gCnn))
                return true;
            basBase::WriteLog(QStringLiteral("AddItemKeepItemNo:MENU資料無法更新, Line:") + QString::number(lineNumber));
            return false;
        }
        if (addWithFreeNumber(item))
            return true;
        basBase::WriteLog(QStringLiteral("AddItemKeepItemNo:MENU資料無法新增, Line:") + QString::number(lineNumber));
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("AddItemKeepItemNo"));
        return false;
    }
}

bool LoadStoreMenu_KeepItemNo(const QString& path)
{
    // Declared outside the try so that the handler can report it. It stays 0 while the file is
    // read and checked, so a reported 0 means that no section had been started.
    long lineNumber = 0;
    try {
        if (!basBase::FileExist(path))
            return false;
        const QList<Section> sections = readSections(back_office::readFileLines(path));
        // Every other table is checked whole before anything changes.
        QList<back_office::SectionInsert> inserts;
        for (const Section& section : sections) {
            if (section.table == u"MENUITEM") {
                // An empty placeholder keeps inserts in step with sections; the write loop uses
                // the same index s for both.
                inserts.append(back_office::SectionInsert());
                continue;
            }
            // The statement is prepared once per section and used again for each of its rows.
            inserts.append(back_office::sectionInsert(basADODB::gCnn, section.table, splitFields(section.columnLine.text)));
            for (const FileLine& row : section.rows)
                requireFieldCount(inserts.last(), row);
        }
        // Opened only after the checks, so a malformed section is refused before the first DELETE.
        // An exception from here on skips the commit.
        back_office::FileTransaction transaction(basADODB::gCnn);
        for (qsizetype s = 0; s < sections.size(); ++s) {
            const Section& section = sections[s];
            lineNumber = section.columnLine.number;
            if (section.table == u"MENUITEM") {
                for (const FileLine& row : section.rows) {
                    lineNumber = row.number;
                    transaction.lineStart();
                    // A refused menu line does not stop the load: its result goes to lineDone, and
                    // the function can still return true with some items not applied.
                    transaction.lineDone(AddItemKeepItemNo(row.text, row.number));
                }
                continue;
            }
            // Unlike the menu items, which are merged line by line, these tables are replaced
            // whole. A section without rows therefore leaves its table empty.
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + inserts[s].table);
            for (const FileLine& row : section.rows) {
                lineNumber = row.number;
                // A failing insert throws and ends the whole load, whereas a failing MENUITEM line
                // costs only that line.
                basADODB::gCnn.execute(inserts[s].sql, inserts[s].values(splitFields(row.text)));
            }
        }
        basADODB::WriteAPLog(basADODB::detail::programID(), QStringLiteral("StoreMenu"),
                             QStringLiteral("載入分店共用資料檔OK(KeepItemNo)"));
        transaction.commit();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadStoreMenu_KeepItemNo:資料行數:") + QString::number(lineNumber));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Category-update file.
// ---------------------------------------------------------------------------
namespace {

struct CategorySection {
    // Points into the caller's list of sections, which must outlive this record and stay
    // unchanged.
    const Section* section = nullptr;
    back_office::SectionInsert insert;
    // Positions in the full column line, before CTRLFLAG is taken out. The first three are looked
    // up only for MENUTYPE and the last two only for MENUITEM, so whether they are set also tells
    // the write loop which kind of section it has.
    std::optional<qsizetype> typeNo, typeName, ctrlFlag, itemName, itemType;
};

// The search is case-sensitive, so the caller passes names already in upper case.
std::optional<qsizetype> position(const QStringList& names, const QString& name)
{
    qsizetype at = names.indexOf(name);
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

// Works on its own copy and returns it unchanged when there is no position. Column names and row
// values both go through it with the same position, which keeps them aligned: TYPENO, TYPENAME,
// CTRLFLAG with position 2 leaves the first two.
QStringList without(QStringList fields, std::optional<qsizetype> at)
{
    if (at && *at < fields.size())
        fields.removeAt(*at);
    return fields;
}

}  // namespace

// Works in two passes: the first checks every section and prepares its insert, the second writes
// inside one transaction. The message is set only after the commit, so on false the caller's text
// is unchanged.
bool fdMENUITEM_ProcTCfile(const QString& path, QString* message)
{
    try {
        appLog(QStringLiteral("處理類別更新檔:") + path);
        const QList<Section> sections = readSections(back_office::readFileLines(path));
        QList<CategorySection> checked;
        for (const Section& section : sections) {
            CategorySection c;
            c.section = &section;
            const QStringList raw = splitFields(section.columnLine.text);
            QStringList names;
            // The upper-case names serve only the lookups; sectionInsert gets the names as the
            // file spells them.
            for (const QString& name : raw)
                names.append(name.toUpper());
            if (section.table == u"MENUTYPE") {
                c.typeNo = position(names, QStringLiteral("TYPENO"));
                c.typeName = position(names, QStringLiteral("TYPENAME"));
                c.ctrlFlag = position(names, QStringLiteral("CTRLFLAG"));
                // The category number drives the deletes in the second pass, so a MENUTYPE section
                // without it is refused before anything is written.
                if (!c.typeNo) {
                    appLog(QStringLiteral("類別更新檔欄位名稱錯誤"));
                    return false;
                }
            } else if (section.table == u"MENUITEM") {
                c.itemName = position(names, QStringLiteral("ITEMNAME"));
                c.itemType = position(names, QStringLiteral("ITEMTYPE"));
            }
            // CTRLFLAG is left out of the insert for MENUTYPE, so the file's value for it is not
            // stored. For other tables the position is unset and all columns go in.
            c.insert = back_office::sectionInsert(basADODB::gCnn, section.table, without(raw, c.ctrlFlag));
            for (const FileLine& row : section.rows) {
                const QStringList fields = splitFields(row.text);
                // Compared with the full column line, CTRLFLAG included, because the stored
                // positions refer to that form. This also makes the indexing by those positions
                // valid in both passes.
                if (fields.size() != raw.size())
                    throw platform::AppError(5, QStringLiteral("Line %1 has not %2 fields").arg(row.number).arg(raw.size()));
                if (c.typeNo && !isNumber(fields[*c.typeNo]))
                    throw platform::AppError(5, QStringLiteral("Line %1: no category number").arg(row.number));
            }
            checked.append(c);
        }

        long categories = 0;
        back_office::FileTransaction transaction(basADODB::gCnn);
        // Sections are applied in file order. A MENUTYPE row deletes its category's items, so the
        // MENUITEM rows of that category must come later in the file or they would be deleted
        // again.
        for (const CategorySection& c : checked) {
            for (const FileLine& row : c.section->rows) {
                const QStringList fields = splitFields(row.text);
                if (c.typeNo) {
                    // Rows that only remove a category count as well.
                    ++categories;
                    const QVariant typeNo = numberValue(fields[*c.typeNo]);
                    for (const char* table : {"menutype", "menunote", "menuitem"})
                        basADODB::gCnn.execute(QStringLiteral("Delete from %1 where typeno = ?").arg(QLatin1String(table)),
                                               {typeNo});
                    // The name works as a command in any letter case: "*delete*" leaves the
                    // category removed from all three tables, with no new row.
                    if (c.typeName && unquoted(fields[*c.typeName]).toUpper() == u"*DELETE*")
                        continue;
                } else if (c.itemType && c.itemName && isSetHead(unquoted(fields[*c.itemType]))) {
                    deleteSetParts(basADODB::TableCsvBoundValue(fields[*c.itemName], false));
                    // Lets Qt handle waiting events during a long file. Their handlers run inside
                    // the open transaction, between the removal of the old parts and the insert of
                    // the set.
                    QCoreApplication::processEvents();
                }
                // Only MENUTYPE rows and set heads delete anything beforehand; other rows are
                // simply added.
                basADODB::gCnn.execute(c.insert.sql, c.insert.values(without(fields, c.ctrlFlag)));
            }
        }
        transaction.commit();
        if (message)
            *message = QStringLiteral("異動類別數: ") + QString::number(categories);
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("fdMENUITEM_ProcTCfile"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Price-change file.
// ---------------------------------------------------------------------------
namespace {

QString itemLogText(const QString& head, const MenuItemRec& item, bool byCode)
{
    // With byCode the code stands before the name: head, code, ", 品名:", name, category. Without it
    // the name follows the head directly.
    QString text = head;
    if (byCode)
        text += vb::CStr(item.ItemCode) + QStringLiteral(", 品名:");
    return text + vb::CStr(item.ItemName) + QStringLiteral(", 類別代號:") + vb::CStr(item.TypeNo);
}

bool categoryExists(const QVariant& typeNo)
{
    return !basADODB::gCnn.execute(QStringLiteral("Select RNo FROM MENUTYPE WHERE TypeNo = ?"), {numberValue(typeNo)}).eof();
}

// One line of the price-change file: "" when it was applied, else the
// application-log text of its refusal (written after the line's writes went
// back). counted tells whether it wrote an item.
QString applyPriceLine(MenuItemRec& item, const QStringList& f, bool withPicture, long lineNumber, bool& counted)
{
    const QString line = QString::number(lineNumber);
    const double typeNo = vb::Val(f[0]);
    // Categories from 10000 up need no MENUTYPE row. The test comes before fill, so a line refused
    // here leaves the shared record as it was.
    if (typeNo < 10000 && !categoryExists(f[0]))
        return QStringLiteral("變價檔項目類別無法對應, Line:") + line;
    fill(item, f, kPriceFileFields);
    // Index 13 exists because ProcPCfile accepts only lines as long as the header. Without the
    // column, ImgFile is not set from the line.
    if (withPicture)
        item.ImgFile = unquoted(f[13]);
    // Done before the deletion branch below, so a line that removes a set removes its parts too.
    if (isSetHead(item.ItemType))
        deleteSetParts(item.ItemName);
    const bool byCode = fdQM3::gCustApp == u"TULO";
    // Number 0 means removal, but only below category 10000; above that the item is written like
    // any other. The return leaves counted false, so removals are applied without entering the
    // item total.
    if (vb::Val(item.ItemNo) == 0 && typeNo < 10000) {
        basADODB::gCnn.execute(QStringLiteral("Delete FROM MENUITEM WHERE TypeNo = ?   AND ItemName = ?"),
                               {numberValue(item.TypeNo), textValue(item.ItemName)});
        appLog(itemLogText(QStringLiteral("刪除項目:"), item, byCode));
        return {};
    }
    // The refusal text for a failed insert, shared by the two branches that can add an item.
    const QString added = QStringLiteral("變價檔資料無法新增, Line:") + line;
    // A line without a code falls back to matching by category and name, even when codes are in
    // use.
    if (byCode && !vb::CStr(item.ItemCode).isEmpty()) {
        if (!basADODB::gCnn.execute(QStringLiteral("Select RNo, ItemNo FROM MENUITEM WHERE ItemCode = ?"),
                                    {textValue(item.ItemCode)}).eof()) {
            // Changes name, prices and UpdDate on every row with this code, whatever its category;
            // number, type and the other columns stay. A code not found is added with the number
            // as written, without the check in addWithFreeNumber.
            basADODB::gCnn.execute(QStringLiteral("Update MenuItem Set ItemName = ? , Price1 = ? , Price2 = ? , Price3 = ? , "
                                                  "UpdDate = ? WHERE ItemCode = ?"),
                                   {textValue(item.ItemName), numberValue(item.Price1), numberValue(item.Price2),
                                    numberValue(item.Price3), platform::Clock::now(), textValue(item.ItemCode)});
        } else if (!ADD_MENUITEM(item, basADODB::gCnn)) {
            return added;
        }
    } else {
        platform::AdoRecordset found = itemByName(item.TypeNo, item.ItemName);
        if (!found.eof()) {
            item.RNo = found.value(QStringLiteral("RNo"));
            // Below 900 the store's number wins, from 900 up the file's does. For an item stored
            // as 45, a line with 12 keeps 45 and a line with 905 moves it to 905.
            if (vb::Val(item.ItemNo) < 900)
                item.ItemNo = found.value(QStringLiteral("ItemNo"));
            if (!UPD_MENUITEM(item, basADODB::gCnn))
                return QStringLiteral("變價檔資料無法更新, Line:") + line;
        } else if (!addWithFreeNumber(item)) {
            return added;
        }
    }
    // Reached only after a successful update or insert, so refused lines get no entry here.
    appLog(itemLogText(QStringLiteral("變價項目:"), item, byCode));
    counted = true;
    return {};
}

}  // namespace

bool ProcPCfile(const QString& path, QString* message)
{
    // Counts the non-empty lines after the header, so the handler's figure is not the line number
    // in the file. The log texts for single lines use line.number instead.
    long dataLines = 0;
    try {
        appLog(QStringLiteral("處理變價檔:") + path);
        const QList<FileLine> lines = back_office::readFileLines(path);
        // An empty file gives an empty header, which the size test below refuses without touching
        // lines.first().
        const QStringList header = lines.isEmpty() ? QStringList() : splitFields(lines.first().text);
        // Only the first three names are compared, in this exact spelling; the other columns are
        // taken by position, whatever the header calls them.
        if (header.size() < 3 || header[0] != u"TypeNo" || header[1] != u"ItemNo" || header[2] != u"ItemName") {
            appLog(QStringLiteral("變價檔第一行欄位名稱錯誤"));
            return false;
        }
        const bool withPicture = header.size() > 13;
        long items = 0;
        // Members that a line does not fill keep what earlier lines left in them.
        MenuItemRec item;  // one record for the file, as the lines fill it
        back_office::FileTransaction transaction(basADODB::gCnn);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const FileLine& line = lines[i];
            if (line.text.isEmpty())
                continue;
            ++dataLines;
            const QStringList fields = splitFields(line.text);
            // The equal length makes index 13 valid when there is a picture column, and the
            // minimum of 13 covers fill. A malformed line is logged and skipped before lineStart,
            // so it never takes part in the transaction.
            if (fields.size() != header.size() || fields.size() < 13 || !isNumber(fields[0]) || !isNumber(fields[1])) {
                appLog(QStringLiteral("變價檔資料格式錯誤, Line:") + QString::number(line.number));
                continue;
            }
            bool counted = false;
            transaction.lineStart();
            const QString refused = applyPriceLine(item, fields, withPicture, line.number, counted);
            // Must follow each lineStart. A refusal affects only its own line: the loop goes on,
            // and the function still returns true after the commit.
            transaction.lineDone(refused.isEmpty());
            if (!refused.isEmpty())
                appLog(refused);
            if (counted)
                ++items;
        }
        transaction.commit();
        if (message)
            *message = QStringLiteral("異動品項數: ") + QString::number(items);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ProcPCfile:資料行數:") + QString::number(dataLines));
        return false;
    }
}

}  // namespace fdMENUITEM

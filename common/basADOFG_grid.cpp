// Filling grids from record sets and comma text files, and the editing state
// of grid rows (RowData: 9 loaded, 1 added, 2 renumbered, -1 deleted).
#include "basADOFG.h"

#include "VbRuntime.h"
#include "basADODB.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <Prompts.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

namespace basADOFG {
namespace {

using platform::AdoRecordset;
using platform::FlexGrid;

// Painting is off while a loader fills the grid and on again however it ends.
class RedrawOff {
public:
    explicit RedrawOff(FlexGrid* grid) : grid_(grid) { grid_->setRedraw(false); }
    ~RedrawOff() { grid_->setRedraw(true); }

private:
    FlexGrid* grid_;
};

QString sqlTrapName(const char* routine, const QString& sql)
{
    return QLatin1String(routine) + QStringLiteral("\r\npvSQL:") + sql;
}

// A field's text in a row line. With date texts, database dates show in the
// library's date form, and the time stamps FileDate and UpdDate in full.
QString fieldText(const platform::AdoField& field, bool dateTexts)
{
    if (field.value.isNull())
        return {};
    if (dateTexts) {
        const bool stamp = field.type == platform::adDate || field.type == platform::adDBTimeStamp;
        const bool fullStamp = field.name == u"FileDate" || field.name == u"UpdDate";
        if (field.type == platform::adDBDate || (stamp && !fullStamp))
            return basBase::DBDateDisp(field.value);
    }
    return vb::CStr(field.value);
}

// One record as a row line: each field's text followed by a tab.
QString rowLine(const AdoRecordset& records, bool dateTexts)
{
    QString line;
    for (int index = 0; index < records.fieldCount(); ++index)
        line += fieldText(records.field(index), dateTexts) + u'\t';
    return line;
}

// Adds the records from the current one to the end, each row marked loaded.
long loadRecords(FlexGrid* grid, AdoRecordset& records, bool dateTexts)
{
    long count = 0;
    while (!records.eof()) {
        grid->AddItem(rowLine(records, dateTexts));
        grid->setRowData(grid->Rows() - 1, RowLoaded);
        ++count;
        records.moveNext();
    }
    return count;
}

void writeFieldNames(FlexGrid* grid, const AdoRecordset& records)
{
    for (int index = 0; index < records.fieldCount(); ++index)
        grid->setTextMatrix(0, index, records.fieldInfo(index).name);
}

void closeQuietly(AdoRecordset& records)
{
    try {
        if (!records.isNothing() && records.isOpen())
            records.close();
    } catch (...) {
    }
}

// The grid column type of a field type: dates 7, texts 8, everything else 12.
int listColumnType(int fieldType)
{
    switch (fieldType) {
    case platform::adDate: case platform::adDBTimeStamp: return 7;
    case platform::adChar: case platform::adWChar: case platform::adVarChar: case platform::adVarWChar: return 8;
    default: return 12;
    }
}

// The lines of a text file: ended by CR LF, CR or LF; the end of the last
// line makes no empty line after it.
QStringList textLines(const QString& text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void makeRowOneCurrent(FlexGrid* grid)
{
    if (grid->Rows() >= 2)
        grid->setRow(1);
}

// The frame of the loaders that run an SQL text: the query on gCnn, painting
// off while the step fills the grid, the trap, the record set closed and
// painting on again however it ends.
bool loadFromQuery(FlexGrid* grid, const QString& sql, const QString& trapName,
                   const std::function<bool(AdoRecordset&)>& fill)
{
    bool result = false;
    AdoRecordset records;
    try {
        records = basADODB::gCnn.execute(sql);
        RedrawOff redraw(grid);
        result = fill(records);
    } catch (...) {
        basBase::ShowError(trapName);
        result = false;
    }
    closeQuietly(records);
    grid->setRedraw(true);
    return result;
}

// FGLoadRow and LoadFGRow: the records of the query in place of the current row.
bool replaceCurrentRow(FlexGrid* grid, const QString& sql, long* count, bool dateTexts, const char* trapName)
{
    if (grid->Row() < 0)
        return false;
    return loadFromQuery(grid, sql, QLatin1String(trapName), [&](AdoRecordset& records) {
        if (records.eof())
            return false;
        int index = grid->Row();
        grid->RemoveItem();
        long added = 0;
        for (; !records.eof(); records.moveNext(), ++index, ++added) {
            grid->AddItem(rowLine(records, dateTexts), index);
            grid->setRowData(index, RowLoaded);
        }
        if (count)
            *count = added;
        grid->setRow(index - 1);
        return true;
    });
}

// A row's state; 0 for a row the library never marked.
int stateOf(const FlexGrid* grid, int row)
{
    return int(vb::Val(grid->RowData(row)));
}

bool isDeleted(const FlexGrid* grid, int row)
{
    return stateOf(grid, row) == RowDeleted;
}

// The number a new row of an edit grid gets: one more than the rows not deleted.
long nextRowNumber(const FlexGrid* grid)
{
    long number = 1;
    for (int row = 1; row < grid->Rows(); ++row)
        if (!isDeleted(grid, row))
            ++number;
    return number;
}

// Numbers the rows not deleted 1, 2, 3 ... in the number column; a loaded
// row whose number changes is marked renumbered.
void renumber(FlexGrid* grid, int numberCol)
{
    long count = 0;
    for (int row = 1; row < grid->Rows(); ++row) {
        if (isDeleted(grid, row))
            continue;
        const QString number = QString::number(++count);
        if (grid->TextMatrix(row, numberCol) != number) {
            grid->setTextMatrix(row, numberCol, number);
            if (stateOf(grid, row) == RowLoaded)
                grid->setRowData(row, RowRenumbered);
        }
    }
}

// The row to make current after a deletion: the first row not deleted from
// the deleted one downwards, else upwards to row 1, else row 0.
int rowAfterDeletion(const FlexGrid* grid, int deleted)
{
    for (int row = deleted; row < grid->Rows(); ++row)
        if (!isDeleted(grid, row))
            return row;
    for (int row = std::min(deleted, grid->Rows() - 1); row >= 1; --row)
        if (!isDeleted(grid, row))
            return row;
    return 0;
}

}  // namespace

bool FGLoadRST(FlexGrid* grid, AdoRecordset& records, long* count)
{
    bool result = false;
    try {
        if (records.isNothing() || !records.isOpen() || records.eof()) {
            grid->setRedraw(true);
            return false;
        }
        RedrawOff redraw(grid);
        grid->setRows(1);
        grid->setCols(records.fieldCount());
        for (int index = 0; index < records.fieldCount(); ++index)
            grid->setColDataType(index, records.fieldInfo(index).type);
        writeFieldNames(grid, records);
        const long loaded = loadRecords(grid, records, false);
        if (count)
            *count = loaded;
        result = true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("FGLoadRST"));
    }
    grid->setRedraw(true);
    return result;
}

bool FGLoad(FlexGrid* grid, const QString& sql, long* count)
{
    const bool result = loadFromQuery(grid, sql, sqlTrapName("FGLoad", sql), [&](AdoRecordset& records) {
        grid->setRows(grid->FixedRows());
        if (records.eof())
            return false;
        grid->setCols(records.fieldCount());
        const long loaded = loadRecords(grid, records, false);
        if (count)
            *count = loaded + 1;
        return true;
    });
    makeRowOneCurrent(grid);
    return result;
}

bool FGList(FlexGrid* grid, const QString& sql, long* count)
{
    return loadFromQuery(grid, sql, sqlTrapName("FGList", sql), [&](AdoRecordset& records) {
        grid->setRows(1);
        grid->setCols(records.fieldCount());
        for (int index = 0; index < records.fieldCount(); ++index)
            grid->setColDataType(index, listColumnType(records.fieldInfo(index).type));
        writeFieldNames(grid, records);
        if (records.eof())
            return false;
        const long loaded = loadRecords(grid, records, false);
        if (count)
            *count = loaded;
        return true;
    });
}

bool LoadFG(FlexGrid* grid, const QString& sql, const QVariant& append)
{
    const bool appending = append.isValid() && !append.isNull()
                           && (append.typeId() == QMetaType::Bool ? append.toBool() : vb::Val(append) == -1);
    const bool result = loadFromQuery(grid, sql, sqlTrapName("LoadFG", sql), [&](AdoRecordset& records) {
        if (!appending)
            grid->setRows(grid->FixedRows());
        if (records.eof())
            return false;
        grid->setCols(records.fieldCount());
        loadRecords(grid, records, true);
        return true;
    });
    makeRowOneCurrent(grid);
    return result;
}

bool FGLoadRow(FlexGrid* grid, const QString& sql, long* count)
{
    return replaceCurrentRow(grid, sql, count, false, "basADOFG_FGLoadRow");
}

bool LoadFGRow(FlexGrid* grid, const QString& sql, long* count)
{
    return replaceCurrentRow(grid, sql, count, true, "basADOFG_LoadFGRow");
}

bool LoadFG_CSV(const QString& path, FlexGrid* grid, long* count)
{
    bool result = false;
    QFile file(platform::Paths::normalized(path));
    try {
        RedrawOff redraw(grid);
        grid->setRows(grid->FixedRows());
        if (!file.open(QIODevice::ReadOnly))
            throw platform::AppError(53, QStringLiteral("File not found: ") + path);
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw platform::AppError(57, QStringLiteral("Device I/O error: ") + path);
        const QStringList lines = textLines(platform::Cp950::decode(bytes));
        for (qsizetype index = 0; index < lines.size(); ++index) {
            if (index == 0)
                grid->setCols(int(lines[index].count(u',')) + 1);
            grid->AddItem(QString(lines[index]).replace(u',', u'\t'));
        }
        if (count)
            *count = long(lines.size());
        result = true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadFG_CSV"));
    }
    file.close();
    grid->setRedraw(true);
    return result;
}

void FGAddItem(FlexGrid* grid, QVariant& numberCol)
{
    try {
        const QString number = QString::number(nextRowNumber(grid));
        const long column = long(vb::Val(numberCol));
        QString line;
        if (column < 0)
            line = QStringLiteral("-1\t");
        else
            line = QString(int(column), u'\t') + number + u'\t';
        grid->AddItem(line);
        grid->setRowData(grid->Rows() - 1, RowAdded);
        grid->setRow(grid->Rows() - 1);
    } catch (...) {
        basBase::ShowError(QStringLiteral("FGAddItem"));
        if (grid->Rows() > 0)
            grid->setRow(grid->Rows() - 1);
    }
}

void FGDelItem(FlexGrid* grid, const QVariant& numberCol)
{
    try {
        if (grid->Rows() <= 1)
            return;
        const int row = grid->Row();
        bool removed = false;
        switch (stateOf(grid, row)) {
        case RowAdded:
            grid->RemoveItem(row);
            removed = true;
            break;
        case RowLoaded:
        case RowRenumbered:
            grid->setRowData(row, RowDeleted);
            grid->setRowHeight(row, 1);
            break;
        case RowDeleted:
            platform::MsgBox(basADODB::LocalMsg(QStringLiteral("ErrorFGDelItem")), platform::vbQuestion | platform::vbOKOnly);
            return;
        default:
            break;
        }
        RedrawOff redraw(grid);
        const long column = long(vb::Val(numberCol));
        if (grid->Rows() <= 1 || column < 0)
            return;
        renumber(grid, int(column));
        if (!removed)
            grid->setRow(rowAfterDeletion(grid, row));
    } catch (...) {
        basBase::ShowError(QStringLiteral("FGDelItem"));
    }
    grid->setRedraw(true);
}

}  // namespace basADOFG

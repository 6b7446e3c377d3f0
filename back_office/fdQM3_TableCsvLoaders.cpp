// The loaders of table-CSV files: the master-table file (LoadMenu) and the
// day file (LoadDDfile). A file is read and checked whole before the store
// changes: every title names a plain table name, every column line columns
// of that table, every data line as many values as its column line, and the
// file ends with a whole line. Values are read back from their literal
// forms and bound. The load then runs in one transaction, so a file that
// fails leaves no table emptied or half filled.
//
// A section whose table the store database does not have (the day file's
// voided ticket batches, "VESNO_H_X", are such a section) is passed over
// with a line in the activity log, and the load goes on.
#include "MenuFileText.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QDate>
#include <QFile>

#include <functional>

namespace fdQM3 {
namespace {

using back_office::FileLine;
using back_office::SectionInsert;
using back_office::splitFields;

struct CsvSection {
    FileLine title;
    QString table;              // as the title names it
    FileLine columnLine;        // number 0 when the section has none
    QList<FileLine> rows;
};

bool isTitle(const QString& text)
{
    return text.startsWith(QStringLiteral("TABLECSV"));
}

// The last line of a file that was cut short has no line end.
void requireWholeLastLine(const QString& path, const QList<FileLine>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(53, QStringLiteral("File not found: ") + path);
    if (file.size() > 0 && (!file.seek(file.size() - 1) || file.read(1) != "\n"))
        throw platform::AppError(5, QStringLiteral("Line %1 is cut short").arg(lines.isEmpty() ? 0 : lines.last().number));
}

// The sections up to the end of the file, or up to an empty column line,
// which ends a file of the table export. A title followed by another title
// or by the end is an empty table.
QList<CsvSection> readSections(const QList<FileLine>& lines)
{
    QList<CsvSection> sections;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        if (isTitle(line.text)) {
            CsvSection section{line, line.text.mid(9).trimmed(), {}, {}};
            if (i + 1 < lines.size() && !isTitle(lines[i + 1].text)) {
                section.columnLine = lines[++i];
                if (section.columnLine.text.trimmed().isEmpty())
                    break;
            }
            sections.append(section);
        } else if (line.text.trimmed().isEmpty() || line.text.startsWith(QStringLiteral("FILEDATE"))) {
            continue;
        } else if (sections.isEmpty()) {
            throw platform::AppError(5, QStringLiteral("Line %1 stands before any title").arg(line.number));
        } else {
            sections.last().rows.append(line);
        }
    }
    return sections;
}

// A section ready to load: its INSERT, and how many leading fields of each
// line are not loaded.
struct PreparedSection {
    const CsvSection* section = nullptr;
    SectionInsert insert;
    qsizetype skippedFields = 0;
};

using FirstFieldRule = std::function<bool(const CsvSection&, const SectionInsert&)>;

QList<PreparedSection> prepare(platform::AdoConnection& connection, const QList<CsvSection>& sections,
                               const QString& loader, const FirstFieldRule& dropFirstField, long& lineNumber)
{
    QList<PreparedSection> prepared;
    for (const CsvSection& section : sections) {
        lineNumber = section.title.number;
        if (!basADODB::detail::isPlainName(section.table))
            throw platform::AppError(5, QStringLiteral("Line %1: no table name: %2").arg(section.title.number).arg(section.title.text));
        if (basADODB::detail::knownTable(connection, section.table).isEmpty()) {
            basBase::WriteLog(loader + QStringLiteral(" 略過第") + QString::number(section.title.number) +
                              QStringLiteral("行的區段, 無此資料表: ") + section.table);
            continue;
        }
        if (section.columnLine.number == 0) {
            // An empty table: only LoadMenu empties it.
            prepared.append({&section, SectionInsert{basADODB::detail::requireKnownTable(connection, section.table), {}, {}, {}}, 0});
            continue;
        }
        lineNumber = section.columnLine.number;
        QStringList columns = splitFields(section.columnLine.text);
        PreparedSection ready{&section, {}, 0};
        ready.insert.table = basADODB::detail::requireKnownTable(connection, section.table);
        if (dropFirstField && dropFirstField(section, ready.insert)) {
            columns.removeFirst();
            ready.skippedFields = 1;
        }
        ready.insert = back_office::sectionInsert(connection, section.table, columns);
        for (const FileLine& row : section.rows) {
            lineNumber = row.number;
            const qsizetype fields = splitFields(row.text).size() - ready.skippedFields;
            if (fields != ready.insert.columns.size())
                throw platform::AppError(5, QStringLiteral("Line %1 has %2 values for %3 columns")
                                                .arg(row.number)
                                                .arg(fields)
                                                .arg(ready.insert.columns.size()));
        }
        prepared.append(ready);
    }
    return prepared;
}

void insertRows(platform::AdoConnection& connection, const PreparedSection& ready, long& lineNumber, long& rows)
{
    rows = 0;
    if (ready.insert.columns.isEmpty())
        return;
    for (const FileLine& row : ready.section->rows) {
        lineNumber = row.number;
        QStringList fields = splitFields(row.text);
        fields.remove(0, ready.skippedFields);
        connection.execute(ready.insert.sql, ready.insert.values(fields));
        ++rows;
    }
}

// Every prepared section's rows, its table emptied first when asked;
// `loaded` hears each table and its number of rows.
void loadSections(platform::AdoConnection& connection, const QList<PreparedSection>& prepared, bool emptyFirst,
                  long& lineNumber, long& rows, const std::function<void(const QString&, long)>& loaded = {})
{
    for (const PreparedSection& ready : prepared) {
        lineNumber = ready.section->title.number;
        if (emptyFirst)
            connection.execute(QStringLiteral("Delete from ") + ready.insert.table);
        insertRows(connection, ready, lineNumber, rows);
        if (loaded)
            loaded(ready.insert.table, rows);
    }
}

QList<FileLine> readWholeFile(const QString& path)
{
    QList<FileLine> lines = back_office::readFileLines(path);
    requireWholeLastLine(path, lines);
    return lines;
}

}  // namespace

namespace {

// The sections of a file loaded into their tables in one transaction; the
// error box and a log line naming the line when it fails.
bool loadTables(const QString& path, platform::AdoConnection& connection, const QString& label, bool emptyFirst)
{
    long lineNumber = 0;
    try {
        const QList<CsvSection> sections = readSections(readWholeFile(path));
        const QList<PreparedSection> prepared = prepare(connection, sections, label, {}, lineNumber);
        back_office::FileTransaction transaction(connection);
        long rows = 0;
        loadSections(connection, prepared, emptyFirst, lineNumber, rows);
        transaction.commit();
        return true;
    } catch (...) {
        basBase::ShowError(label);
        basBase::WriteLog(label + u' ' + path + QStringLiteral(" Line: ") + QString::number(lineNumber));
        return false;
    }
}

}  // namespace

bool LoadMenu(const QString& path, platform::AdoConnection& connection)
{
    return loadTables(path, connection, QStringLiteral("LoadMenu"), true);
}

bool LoadCSVtables(const QString& path, platform::AdoConnection& connection)
{
    return loadTables(path, connection, QStringLiteral("LoadCSVtables"), false);
}

bool LoadStoreMenu(const QString& path)
{
    long lineNumber = 0;
    try {
        if (!basBase::FileExist(path))
            return false;
        const QList<CsvSection> sections = readSections(readWholeFile(path));
        const QList<PreparedSection> prepared = prepare(basADODB::gCnn, sections, QStringLiteral("LoadStoreMenu"), {}, lineNumber);
        back_office::FileTransaction transaction(basADODB::gCnn);
        long rows = 0;
        loadSections(basADODB::gCnn, prepared, true, lineNumber, rows, [](const QString& table, long loaded) {
            if (table.toUpper() == u"MENUITEM")
                basBase::WriteLog(QStringLiteral("轉入MenuItem筆數:") + QString::number(loaded));
        });
        basADODB::WriteAPLog(basADODB::detail::programID(), QStringLiteral("StoreMenu"), QStringLiteral("載入分店共用資料檔OK"));
        transaction.commit();
        basBase::WriteLog(QStringLiteral("載入分店共用資料檔完成:") + path);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadStoreMenu:資料行數:") + QString::number(lineNumber));
        return false;
    }
}

bool LoadDDfile(const QString& path, long& rowCount)
{
    long lineNumber = 0;
    long rows = 0;
    const QString fileName = basBase::GetFileName(path);
    try {
        const QDate date = QDate::fromString(fileName.mid(2, 8), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            throw platform::AppError(5, QStringLiteral("No business date in the file name ") + fileName);
        const QString day = date.toString(QStringLiteral("yyyy/MM/dd"));
        const QList<CsvSection> sections = readSections(readWholeFile(path));
        // The cash slips and material orders carry the store as their first
        // column; it goes where the table keeps one.
        const FirstFieldRule storeColumn = [](const CsvSection& section, const SectionInsert& insert) {
            const QString table = section.table;
            return (table == u"M_SLIP" || table == u"MATORDER") &&
                   !basADODB::gCnn.tableColumns(insert.table).contains(QStringLiteral("StoreID"), Qt::CaseInsensitive);
        };
        const QList<PreparedSection> prepared =
            prepare(basADODB::gCnn, sections, QStringLiteral("LoadDDfile"), storeColumn, lineNumber);
        back_office::FileTransaction transaction(basADODB::gCnn);
        lineNumber = 0;
        if (!ClearTxnData(day))
            throw platform::AppError(5, QStringLiteral("The day ") + day + QStringLiteral(" could not be cleared"));
        loadSections(basADODB::gCnn, prepared, false, lineNumber, rows);
        transaction.commit();
        rowCount = sections.isEmpty() ? 0 : long(sections.last().rows.size());
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadDDfile_") + fileName + QStringLiteral("_ERR> Line: ") +
                           QString::number(lineNumber) + QStringLiteral(", Rec: ") + QString::number(rows));
        return false;
    }
}

}  // namespace fdQM3

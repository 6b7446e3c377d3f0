// Table-CSV files (one table section: a title line, a field-name line and
// value lines whose values are written as SQL literals of the store
// database) and the tab-separated dump. All of them are CP950 text with CR LF
// line ends.
//
// The loaders never paste a file's values into SQL: each line is split at
// the commas outside quoted texts, each value is read back from its literal
// form and bound; the table and field names of a file must be a table of the
// database and its columns. A dump replaces its file only once it is whole
// (a link at its name is replaced, not written through).
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <StagedFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <functional>

namespace basADODB {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

const QSet<int> kTextTypes{8, 129, 130, 200, 201, 202, 203};
const QSet<int> kDateTypes{7, 133, 134, 135};
const QSet<int> kNumberTypes{2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21, 131};

void writeLine(QIODevice& file, const QString& text)
{
    QByteArray bytes = platform::Cp950::encode(text) + kCrLf;
    if (file.write(bytes) != bytes.size())
        throw platform::AppError(57, QStringLiteral("Device I/O error"));
}

// A dump written beside its file and put in its place only when whole: a
// query or a write that fails leaves the old file as it was.
void writeReplacing(const QString& path, const std::function<void(QIODevice&)>& write)
{
    platform::StagedFile file(path);
    if (!file.open())
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
    write(file.device());  // on a throw the unfinished file is dropped with `file`
    if (!file.finish() || !file.rename())
        throw platform::AppError(57, QStringLiteral("Device I/O error: ") + path);
}

QString dateText(const QVariant& value)
{
    return vb::Format(value, QStringLiteral("YYYY/MM/DD hh:mm:ss"));
}

// Fields from the first to the last, the first left out when it is RNo.
int firstWrittenField(const platform::AdoRecordset& recordset)
{
    return recordset.fieldCount() > 0 && recordset.field(0).name.toUpper() == QStringLiteral("RNO") ? 1 : 0;
}

void writeSection(platform::AdoRecordset& recordset, QIODevice& file)
{
    WriteTableCsvRows(recordset, file, true);
}

// The lines of a text file, decoded, without their line ends.
class LineReader {
public:
    explicit LineReader(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw platform::AppError(53, QStringLiteral("File not found: ") + path);
    }
    bool next(QString& line)
    {
        if (file_.atEnd())
            return false;
        QByteArray bytes = file_.readLine();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line = platform::Cp950::decode(bytes);
        return true;
    }

private:
    QFile file_;
};

QStringList splitValues(const QString& line)
{
    if (line.isEmpty())
        return {QString()};
    return basBase::SplitQuoted(line, QStringLiteral(","), QStringLiteral("'"), false, QString(), false, false);
}

// The INSERT of a load: the file's field names must be columns of the table,
// which must be a table of the database; they are written as the table
// spells them.
struct LoadTarget {
    QString table;
    QStringList columns;
    QList<bool> isDate;
    QString insertSql;
};

LoadTarget loadTarget(platform::AdoConnection& connection, const QString& table, const QString& fieldLine)
{
    const QString spelled = detail::requireKnownTable(connection, table);
    QStringList known = connection.tableColumns(spelled);
    LoadTarget target;
    target.table = spelled;
    for (const QString& part : splitValues(fieldLine)) {
        QString name = vb::CStr(basBase::UnQuote(part)).trimmed();
        qsizetype at = 0;
        while (at < known.size() && known[at].compare(name, Qt::CaseInsensitive) != 0)
            ++at;
        if (at == known.size())
            throw platform::AppError(5, QStringLiteral("No column ") + name + QStringLiteral(" in table ") + table);
        target.columns.append(known[at]);
        target.isDate.append(connection.isDateColumn(spelled, known[at]));
    }
    QStringList marks(target.columns.size(), QStringLiteral("?"));
    target.insertSql = QStringLiteral("INSERT INTO ") + spelled + QStringLiteral(" ( ") +
                       target.columns.join(u',') + QStringLiteral(" )  Values ( ") + marks.join(u',') +
                       QStringLiteral(" ) ");
    return target;
}

QVariantList boundValues(const LoadTarget& target, const QStringList& literals)
{
    QVariantList values;
    for (qsizetype i = 0; i < literals.size(); ++i)
        values.append(TableCsvBoundValue(literals[i], target.isDate[i]));
    return values;
}

QString lineCountMismatch(long lineNumber, const QString& line)
{
    return QStringLiteral("行號:") + QString::number(lineNumber) + QStringLiteral("欄位數不符,") + line;
}

}  // namespace

void WriteTableCsvRows(platform::AdoRecordset& recordset, QIODevice& file, bool withColumnLine)
{
    int first = firstWrittenField(recordset);
    if (withColumnLine) {
        QStringList names;
        for (int i = first; i < recordset.fieldCount(); ++i)
            names.append(recordset.field(i).name);
        writeLine(file, names.join(u','));
    }
    for (; !recordset.eof(); recordset.moveNext()) {
        QStringList values;
        for (int i = first; i < recordset.fieldCount(); ++i)
            values.append(TableCsvValue(recordset.field(i)));
        writeLine(file, values.join(u','));
    }
}

QString TableCsvValue(const platform::AdoField& field)
{
    const QVariant& value = field.value;
    bool missing = vb::IsNull(value) || vb::IsEmpty(value);
    if (kTextTypes.contains(field.type))
        return basBase::QuotStr(value);
    if (kDateTypes.contains(field.type))
        return missing ? QStringLiteral("NULL")
                       : u'\'' + dateText(value) + u'\'';
    if (kNumberTypes.contains(field.type))
        return missing ? QStringLiteral("0") : vb::CStr(vb::Val(value));
    return missing ? QString() : vb::CStr(value);
}

QVariant TableCsvBoundValue(const QString& literal, bool isDateColumn)
{
    QString text = literal;
    if (text.isEmpty() || text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (text.startsWith(u'#'))
        text.replace(u'#', u'\'');  // an Access date literal #...#
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    // A date goes in as a date, so that each engine keeps it in its own form.
    if (isDateColumn && vb::IsDate(text))
        return vb::CDate(text);
    return text;
}

bool SaveDDTable(const QString& title, platform::AdoRecordset& recordset, QIODevice& file)
{
    try {
        writeLine(file, title);
        if (recordset.eof())
            return false;
        writeSection(recordset, file);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SaveDDTable"));
        return false;
    }
}

bool SaveRST2CSV(platform::AdoRecordset& recordset, const QString& path, bool append)
{
    try {
        if (recordset.eof())
            return false;
        if (append) {
            QFile file(path);
            if (!file.open(QIODevice::Append))
                throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
            writeSection(recordset, file);
        } else {
            writeReplacing(path, [&](QIODevice& file) { writeSection(recordset, file); });
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("SaveRST2CSV:") + path);
        return false;
    }
}

namespace {

// Both loaders: the field-name line, then each value line in turn, handed to
// `insertLine` with its number, its text and its values; the number of value
// lines read.
long loadLines(const QString& path, const QString& table, platform::AdoConnection& connection,
               const std::function<void(const LoadTarget&, long, const QString&, const QStringList&)>& insertLine)
{
    LineReader reader(path);
    QString line;
    reader.next(line);
    LoadTarget target = loadTarget(connection, table, line);
    QCoreApplication::processEvents();
    long lineNumber = 0;
    while (reader.next(line)) {
        ++lineNumber;
        insertLine(target, lineNumber, line, splitValues(line));
    }
    return lineNumber;
}

}  // namespace

bool LoadText2DB(const QString& path, QString& table, platform::AdoConnection& connection, long& lineCount,
                 long& errorCount)
{
    try {
        errorCount = 0;
        lineCount = loadLines(path, table, connection,
                              [&](const LoadTarget& target, long lineNumber, const QString& line,
                                  const QStringList& literals) {
                                  if (literals.size() != target.columns.size()) {
                                      basBase::WriteLog(lineCountMismatch(lineNumber, line));
                                      ++errorCount;
                                      return;
                                  }
                                  try {
                                      connection.execute(target.insertSql, boundValues(target, literals));
                                  } catch (...) {
                                      basBase::WriteLog(line);
                                      basBase::WriteLog(target.insertSql);
                                      QList<platform::AdoError> errors = connection.errors();
                                      if (!errors.isEmpty() && !errors.last().description.isEmpty())
                                          basBase::WriteLog(errors.last().description);
                                      ++errorCount;
                                  }
                              });
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadText2DB"));
        return false;
    }
}

bool LoadTextToDB(const QString& path, QString& table, platform::AdoConnection& connection, long& lineCount)
{
    try {
        lineCount = loadLines(path, table, connection,
                              [&](const LoadTarget& target, long lineNumber, const QString& line,
                                  const QStringList& literals) {
                                  if (literals.size() != target.columns.size())
                                      throw platform::AppError(platform::adErrCommandFailed,
                                                               lineCountMismatch(lineNumber, line));
                                  connection.execute(target.insertSql, boundValues(target, literals));
                              });
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("LoadTextToDB"));
        return false;
    }
}

bool DumpTable(platform::AdoConnection& connection, const QString& table, const QString& path, double* elapsedDays)
{
    try {
        QDateTime start = platform::Clock::now();
        const QString known = detail::requireKnownTable(connection, table);
        writeReplacing(path, [&](QIODevice& file) {
            platform::AdoRecordset rows = connection.execute(QStringLiteral("SELECT * FROM ") + known);
            for (; !rows.eof(); rows.moveNext()) {
                QStringList values;
                for (int i = 0; i < rows.fieldCount(); ++i) {
                    platform::AdoField field = rows.field(i);
                    values.append(field.type == platform::adDBTimeStamp && !vb::IsNull(field.value)
                                      ? dateText(field.value)
                                      : vb::CStr(field.value));
                }
                writeLine(file, values.join(u'\t'));
            }
        });
        if (elapsedDays)
            *elapsedDays = double(start.msecsTo(platform::Clock::now())) / 86400000.0;
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("DumpTable"));
        return false;
    }
}

}  // namespace basADODB

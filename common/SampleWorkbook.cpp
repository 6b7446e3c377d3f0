// SampleWorkbook: the sheet is found as a reader of the package finds it:
// the package's relationships name the workbook part, the workbook names its
// sheets with their relationship ids, and the workbook's relationships give
// each id its part.
#include "SampleWorkbook.h"

#include <AppError.h>
#include <FileIO.h>

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <memory>

namespace SampleWorkbook {
namespace {

// Error numbers thrown from here: this one when the workbook can be read but lacks the sheet, the
// next when the new package cannot be made or stored.
constexpr long kNoSuchSheet = 3011;
constexpr long kFileAccessError = 75;

// The package open on the workbook's bytes, for reading its parts and for
// replacing one; closing it leaves the new package in the same buffer.
class Package {
public:
    // The bytes are used in place, not copied, so the QByteArray must outlive this object;
    // appendRows declares it first for that reason. Failure throws nothing, and isOpen must be
    // asked before read or replaced.
    explicit Package(const QByteArray& bytes)
    {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error_);
        if (source_)
            archive_ = zip_open_from_source(source_, 0, &error_);
        // An archive that opens takes over the source. One that does not leaves it with the
        // caller, so it is freed here and cleared, or the destructor would free it again.
        if (source_ && !archive_) {
            zip_source_free(source_);
            source_ = nullptr;
        }
    }
    ~Package()
    {
        // An archive still open is dropped without writing and takes its source with it. After a
        // close in replaced only the extra reference taken there is left, and the second branch
        // releases it.
        if (archive_)
            zip_discard(archive_);
        else if (source_)
            zip_source_free(source_);
        zip_error_fini(&error_);
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool isOpen() const { return archive_ != nullptr; }

    // A part's bytes, unpacked; false when there is no such part or it
    // cannot be read.
    bool read(const QString& name, QByteArray& bytes) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const QByteArray entry = name.toUtf8();
        // The unpacked size is needed to make room for the bytes, so an entry whose size is not
        // known counts as unreadable.
        if (name.isEmpty() || zip_stat(archive_, entry.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        zip_file_t* file = zip_fopen(archive_, entry.constData(), 0);
        if (!file)
            return false;
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A short read or an error (-1) differs from the expected size and gives false; bytes may
        // then hold partial data and must not be used.
        return got == zip_int64_t(stat.size);
    }

    // The package with the part's bytes replaced; every other part is
    // carried over as it is stored. Empty when it cannot be made.
    QByteArray replaced(const QString& name, const QByteArray& bytes)
    {
        const zip_int64_t index = zip_name_locate(archive_, name.toUtf8().constData(), 0);
        // The new bytes are not copied either and are read only when the archive is closed, so
        // they must stay alive until zip_close below has returned.
        zip_source_t* part = zip_source_buffer(archive_, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (index < 0 || !part)
            return {};
        if (zip_file_replace(archive_, zip_uint64_t(index), part, 0) != 0) {
            // The archive owns the new part only after a successful replace; after a failed one it
            // still has to be freed here.
            zip_source_free(part);
            return {};
        }
        // zip_close gives up the archive's hold on the source. The extra reference, taken before
        // the close, keeps the buffer alive so that the result can be read back from it.
        zip_source_keep(source_);  // the new package is written into it
        if (zip_close(archive_) != 0) {
            // A failed close leaves the archive open, so it must be discarded. Clearing the
            // pointer keeps the destructor from doing that again.
            zip_discard(archive_);
            archive_ = nullptr;
            return {};
        }
        // The archive no longer exists after the close, so neither read nor replaced may be called
        // on this object afterwards.
        archive_ = nullptr;
        QByteArray packed;
        if (zip_source_open(source_) == 0) {
            // The size is found by moving to the end and asking for the position; the second seek
            // goes back to the start for reading.
            zip_source_seek(source_, 0, SEEK_END);
            const zip_int64_t size = zip_source_tell(source_);
            zip_source_seek(source_, 0, SEEK_SET);
            // A failed zip_source_tell gives -1. The array is then made empty instead of being
            // given a negative size, and the test below returns it empty.
            packed.resize(qsizetype(std::max<zip_int64_t>(0, size)));
            if (size < 0 || zip_source_read(source_, packed.data(), zip_uint64_t(size)) != size)
                packed.clear();
            zip_source_close(source_);
        }
        return packed;
    }

private:
    zip_error_t error_;
    // Owned by the archive while that is open, and by this object through the extra reference once
    // replaced has closed it.
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
};

// The part a relationship target points at: "/xl/..." from the package's
// root, anything else from the folder of the part that holds the relation.
QString resolvePart(const QString& sourceFolder, const QString& target)
{
    // Entry names in the zip have no leading slash, so "/xl/workbook.xml" becomes
    // "xl/workbook.xml". A relative "worksheets/sheet1.xml" from folder "xl" becomes
    // "xl/worksheets/sheet1.xml", and cleanPath folds any ".." steps.
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(sourceFolder.isEmpty() ? target : sourceFolder + u'/' + target);
}

// "xl/workbook.xml" gives "xl"; a part at the package's root gives "".
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels", and "workbook.xml" at the root gives "_rels/workbook.xml.rels".
// The + 1 steps over the slash.
QString relationshipsPartOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target;
};

// Keyed by Id; if an Id occurs twice, the later entry replaces the earlier. An XML error ends the
// loop, and the entries read up to then are returned.
QHash<QString, Relationship> relationships(const QByteArray& xml)
{
    QHash<QString, Relationship> found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"Relationship") {
            const QXmlStreamAttributes attributes = reader.attributes();
            found.insert(attributes.value(QLatin1String("Id")).toString(),
                         {attributes.value(QLatin1String("Type")).toString(), attributes.value(QLatin1String("Target")).toString()});
        }
    return found;
}

// Only the end of the type is compared, because the transitional and strict forms of the format
// put different addresses before it. Without a readable entry the customary place of the workbook
// part is used.
QString workbookPart(const Package& package)
{
    QByteArray xml;
    if (package.read(QStringLiteral("_rels/.rels"), xml))
        for (const Relationship& relation : relationships(xml))
            if (relation.type.endsWith(QStringLiteral("/officeDocument")))
                return resolvePart(QString(), relation.target);
    return QStringLiteral("xl/workbook.xml");
}

// The relationship id of the sheet of that name; "" when there is none.
QString sheetRelationship(const QByteArray& workbookXml, const QString& sheetName)
{
    QXmlStreamReader reader(workbookXml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"sheet") {
            const QXmlStreamAttributes attributes = reader.attributes();
            // Sheet names are compared without regard to case, as spreadsheet programs do, so
            // "report" finds "REPORT".
            if (attributes.value(QLatin1String("name")).compare(sheetName, Qt::CaseInsensitive) != 0)
                continue;
            for (const QXmlStreamAttribute& attribute : attributes)
                if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                    return attribute.value().toString();
        }
    return QString();
}

// The number of a cell reference's row and its column from 0 ("C12": 12, 2).
void splitReference(QStringView reference, int& row, int& column)
{
    column = -1;
    qsizetype at = 0;
    int letters = 0;
    // Letters count as digits from 1 to 26: "AB7" gives 1 * 26 + 2 = 28, so column 27 and row 7.
    // Without letters the column is -1, and without digits the row is 0.
    for (; at < reference.size() && reference[at].isLetter(); ++at)
        letters = letters * 26 + (reference[at].toUpper().unicode() - u'A' + 1);
    column = letters - 1;
    row = reference.mid(at).toInt();
}

// A cell text as XML can hold it: control characters other than tab and
// line ends cannot stand in a sheet.
QString sheetText(const QString& text)
{
    static const QRegularExpression notXml(QStringLiteral("[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F]"));
    QString cleaned = text;
    return cleaned.remove(notXml);
}

// Works in two passes over the same XML: measure finds the last row, then appended copies the
// sheet token by token and puts the new rows in at the end of sheetData. Both constructor
// arguments are held by reference and must outlive the object. The row count is kept between
// calls, so one object serves one call of appended.
class SheetWriter {
public:
    SheetWriter(const QByteArray& sheetXml, const QList<QStringList>& rows) : source_(sheetXml), rows_(rows) {}

    // The sheet with the rows added; "" when its XML cannot be read.
    QByteArray appended()
    {
        // The rows must be measured beforehand: the dimension element stands ahead of sheetData
        // and already needs the final row number when it is copied.
        if (!measure())
            return {};
        QByteArray result;
        QXmlStreamWriter writer(&result);
        QXmlStreamReader reader(source_);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartDocument: {
                // A sheet without an XML declaration reports an empty version and is written as
                // 1.0.
                const QString version = reader.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                                          : reader.documentVersion().toString();
                if (reader.isStandaloneDocument())
                    writer.writeStartDocument(version, true);
                else
                    writer.writeStartDocument(version);
                break;
            }
            case QXmlStreamReader::EndDocument: writer.writeEndDocument(); break;
            case QXmlStreamReader::StartElement: copyStart(writer, reader); break;
            case QXmlStreamReader::EndElement:
                // Rows go in just before the closing tag, after the existing ones. An empty
                // sheetData element also reports an end, so it is filled too. The prefix is what
                // precedes the local name: "x:sheetData" less its 9 last characters is "x:", and
                // without a prefix it is "".
                if (reader.name() == u"sheetData")
                    writeRows(writer, reader.qualifiedName().chopped(reader.name().size()).toString());
                writer.writeEndElement();
                break;
            case QXmlStreamReader::Characters:
                if (reader.isCDATA())
                    writer.writeCDATA(reader.text().toString());
                else
                    writer.writeCharacters(reader.text().toString());
                break;
            case QXmlStreamReader::Comment: writer.writeComment(reader.text().toString()); break;
            case QXmlStreamReader::ProcessingInstruction:
                writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                  reader.processingInstructionData().toString());
                break;
            case QXmlStreamReader::DTD: writer.writeDTD(reader.text().toString()); break;
            case QXmlStreamReader::EntityReference: writer.writeEntityReference(reader.name().toString()); break;
            default: break;
            }
        }
        // A sheet without sheetData would come out unchanged, with the rows lost, so it is treated
        // as a failure like an XML error.
        return reader.hasError() || writer.hasError() || !sawSheetData_ ? QByteArray() : result;
    }

private:
    // The last row the sheet holds (rows without a number follow the one
    // before them).
    bool measure()
    {
        QXmlStreamReader reader(source_);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"row") {
                const QStringView number = reader.attributes().value(QLatin1String("r"));
                // After a row numbered 7, a row without a number counts as 8. The maximum keeps a
                // lower number later in the sheet from pulling the result back.
                lastRow_ = std::max(lastRow_, number.isEmpty() ? lastRow_ + 1 : number.toInt());
            }
        return !reader.hasError();
    }

    // The element as it stands, its namespace declarations and attributes
    // written as they are spelled; the used range grows by the new rows.
    void copyStart(QXmlStreamWriter& writer, const QXmlStreamReader& reader)
    {
        writer.writeStartElement(reader.qualifiedName().toString());
        // The reader lists namespace declarations apart from the attributes. Left out here, the
        // prefixes in the copied names would be undeclared and the sheet no longer readable.
        for (const QXmlStreamNamespaceDeclaration& declared : reader.namespaceDeclarations())
            writer.writeAttribute(declared.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                              : QStringLiteral("xmlns:") + declared.prefix().toString(),
                                  declared.namespaceUri().toString());
        const bool dimension = reader.name() == u"dimension";
        sawSheetData_ = sawSheetData_ || reader.name() == u"sheetData";
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            QString value = attribute.value().toString();
            if (dimension && attribute.name() == u"ref")
                value = grownRange(value);
            writer.writeAttribute(attribute.qualifiedName().toString(), value);
        }
    }

    // With "A1:C5", last row 5 and three new rows of up to five cells, the column becomes max(2,
    // 4) = 4 and the row 5 + 3, giving "A1:E8". The end row comes from the measured rows, not from
    // the old range. A single cell such as "A1" serves as both start and end.
    QString grownRange(const QString& range) const
    {
        if (rows_.isEmpty())
            return range;
        const QString first = range.section(u':', 0, 0);
        int lastRow = 0, lastColumn = 0;
        splitReference(range.section(u':', -1), lastRow, lastColumn);
        int widest = 0;
        for (const QStringList& cells : rows_)
            widest = std::max(widest, int(cells.size()));
        lastColumn = std::max(lastColumn, widest - 1);
        return (first.isEmpty() ? QStringLiteral("A1") : first) + u':' + columnLetters(std::max(0, lastColumn)) +
               QString::number(lastRow_ + rows_.size());
    }

    void writeRows(QXmlStreamWriter& writer, const QString& prefix)
    {
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            // Numbering goes on from the measured last row: after row 5 the first new row is 6. A
            // row with no text is still written, so later rows keep their places.
            const QString number = QString::number(lastRow_ + 1 + i);
            writer.writeStartElement(prefix + QStringLiteral("row"));
            writer.writeAttribute(QStringLiteral("r"), number);
            const QStringList& cells = rows_[i];
            for (qsizetype column = 0; column < cells.size(); ++column) {
                const QString text = sheetText(cells[column]);
                // Empty cells are left out, and each written cell names its own place: "A", "",
                // "C" in row 6 gives A6 and C6. Text that held nothing but removed control
                // characters is skipped as well.
                if (text.isEmpty())
                    continue;
                writer.writeStartElement(prefix + QStringLiteral("c"));
                writer.writeAttribute(QStringLiteral("r"), columnLetters(int(column)) + number);
                // The text stands in the cell itself, so the workbook's shared string table need
                // not be changed. Numbers are stored as text too.
                writer.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                writer.writeStartElement(prefix + QStringLiteral("is"));
                writer.writeStartElement(prefix + QStringLiteral("t"));
                // Without this mark a reader may drop spaces at either end of the text. front and
                // back are valid here because empty text was skipped above.
                if (text.front().isSpace() || text.back().isSpace())
                    writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                writer.writeCharacters(text);
                writer.writeEndElement();
                writer.writeEndElement();
                writer.writeEndElement();
            }
            writer.writeEndElement();
        }
    }

    const QByteArray& source_;
    const QList<QStringList>& rows_;
    int lastRow_ = 0;
    bool sawSheetData_ = false;
};

[[noreturn]] void cannotWrite(const QString& path)
{
    throw platform::AppError(kFileAccessError, QStringLiteral("Path/File access error: ") + path);
}

}  // namespace

// The inverse of splitReference's column part, counted from 0: 0 is "A", 25 is "Z", 26 is "AA".
// For 27, n is 28, which gives "B", then n is 27 / 26 = 1, which gives "A", so "AB". A negative
// column gives "".
QString columnLetters(int column)
{
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// Returns false when the file or one of the parts needed cannot be read as a workbook, and throws
// when the sheet is missing or the result cannot be stored. All work is done in memory, and the
// file is touched only by the last step, so an earlier failure leaves it as it was.
bool appendRows(const QString& path, const QString& sheetName, const QList<QStringList>& rows)
{
    QByteArray packed;
    if (!platform::FileIO::readAll(path, packed))
        return false;
    Package package(packed);
    if (!package.isOpen())
        return false;
    const QString workbook = workbookPart(package);
    QByteArray workbookXml, workbookRelations, sheetXml;
    if (!package.read(workbook, workbookXml) || !package.read(relationshipsPartOf(workbook), workbookRelations))
        return false;
    const QString id = sheetRelationship(workbookXml, sheetName);
    if (id.isEmpty())
        throw platform::AppError(kNoSuchSheet, QStringLiteral("The workbook has no sheet '") + sheetName +
                                                   QStringLiteral("': ") + path);
    // An id without a relationship yields an empty target, which resolves to the bare folder name;
    // the read below then finds no such part and the result is false.
    const QString sheetPart = resolvePart(folderOf(workbook), relationships(workbookRelations).value(id).target);
    if (!package.read(sheetPart, sheetXml))
        return false;
    const QByteArray appended = SheetWriter(sheetXml, rows).appended();
    if (appended.isEmpty())
        return false;
    // Must be the last use of the package, since it closes the archive. An empty result is caught
    // before the file is replaced, so the workbook is not overwritten with nothing.
    const QByteArray result = package.replaced(sheetPart, appended);
    if (result.isEmpty() || !platform::FileIO::replaceContents(path, result))
        cannotWrite(path);
    return true;
}

}  // namespace SampleWorkbook

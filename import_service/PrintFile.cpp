// The reading rules of a POS print file: printer tags, line classes, items,
// sets and modifiers, and the table text of the order.
#include "PrintFile.h"

#include <Cp950.h>
#include <VbRuntime.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace import_service {
namespace {

// Turns the lines of a POS print file into head fields and classified order lines. splitLines
// yields the lines, and parse passes them in order through one Reader, which fills the PrintFile
// in place because a later line can change an earlier one: a quantity, set part or modifier writes
// back to a line already stored. The naming functions then work on the finished head: the import
// draws its number under numberingKey and puts that number after tableText to form the order key.
const QString kNoItem = QStringLiteral("-");
// The same text as kNoItem but in another field: this one is an item type, that one a station.
// isItem looks at the station alone.
const QString kMainItem = QStringLiteral("-");
// The import's buildRows compares item types with its own literals "S1" and "-" to see where a
// group starts, so a change here has to be made there too.
const QString kSetHead = QStringLiteral("S1");
const QString kSetPart = QStringLiteral("S2");
const QString kModifier = QStringLiteral("A1");
const QString kGroupMark = QStringLiteral("P*");
const QString kQuantityMark = QStringLiteral("   x");

// Characters from..from+count-1 (from 1) of the text, as the runtime's Mid.
QString mid(const QString& text, int from, int count)
{
    // Qt counts from 0, hence the minus one. A text that ends early gives what there is of the
    // range.
    return text.mid(from - 1, count);
}

// The parts of a line split at ":".
QString part(const QStringList& parts, int index)
{
    return index < parts.size() ? vb::Trim(parts[index]) : QString();
}

// "Time: 2024/05/01 12:30" gives "2024/05/01 12:30": the hour and the
// minutes stand on both sides of the splitting ":".
QString timeLineText(const QString& line)
{
    QStringList parts = line.split(u':');
    // Seconds are dropped: "Time: 2024/05/01 12:30:45" splits into four parts and only the second
    // and third are joined.
    if (parts.size() >= 3)
        return part(parts, 1) + u':' + part(parts, 2);
    if (parts.size() == 2)
        return part(parts, 1);
    return {};
}

QString tillLineText(const QString& line)
{
    QStringList parts = line.split(u':');
    if (parts.size() < 2)
        return {};
    QString text = part(parts, 1);
    // What follows a slash is cut off: "Till: 3/12" gives "3".
    if (qsizetype slash = text.indexOf(u'/'); slash >= 0)
        text = text.left(slash);
    return vb::Trim(text);
}

QString operatorText(const QString& line)
{
    return vb::Trim(line.section(u':', 1, 1));
}

// The time a date line gives after its date ("2024/05/01 23:59:59",
// "2024/05/01 23:59"); invalid when it gives none that reads as one.
QTime dateLineTime(const QString& dateLine)
{
    // The lookahead refuses a longer run of digits, so "12:345" gives no time. Seconds left out
    // are captured as empty text and read as 0, while "25:00" matches but makes an invalid QTime,
    // which the caller treats as no time.
    static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?(?!\d))"));
    const QRegularExpressionMatch match = clock.match(vb::Trim(dateLine.mid(10)));
    if (!match.hasMatch())
        return {};
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

// The bytes end inside a line: their last line has no line end.
bool lastLineCut(const QByteArray& bytes)
{
    return !bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r');
}

bool isPlatformLine(const QString& line)
{
    static const QStringList platforms = {QStringLiteral("預定取餐"), QStringLiteral("熊貓"), QStringLiteral("UBER"),
                                          QStringLiteral("FDM"), QStringLiteral("其他")};
    // The whole line has to be equal, spaces included. Case is ignored for the comparison only:
    // the head keeps the line as it was written.
    return platforms.contains(line.toUpper());
}

// Reads the lines in order, keeping what a line needs from the ones before it.
class Reader {
public:
    Reader(PrintFile& file, const QStringList& beverageNames) : file_(file), beverages_(beverageNames) {}

    void read(const QString& raw)
    {
        PrintFileLine line;
        line.lineNo = int(file_.lines.size()) + 1;
        line.station = kNoItem;
        // Only the first line can name the printer. It is kept as written, while other lines lose
        // their tags before they are classed.
        bool printerLine = line.lineNo == 1 && raw.startsWith(u'P');
        line.text = printerLine ? raw : PrintFile::cleanLine(raw);
        // Tested before the item rules: the mark's three blanks would also pass for the two-blank
        // indent of a set part.
        bool quantityLine = !printerLine && line.text.startsWith(kQuantityMark);
        const int bytes = platform::Cp950::byteWidth(line.text);
        if (printerLine) {
            file_.head.printerID = vb::Trim(raw);
        } else if (quantityLine) {
            takeQuantity(line.lineNo, line.text.mid(kQuantityMark.size()));
        } else if (bytes > PrintFile::kLongestItemBytes) {
            file_.leftOut.append({line.lineNo, QStringLiteral("過長(%1位元組), 不是品項").arg(bytes)});
            // The shortened line stays in the list with station "-", so it is no item, yet line
            // numbers remain index plus one.
            line.text = line.text.left(40) + QStringLiteral("...");
        } else {
            readHeadOrItem(line);
        }
        // Table mode starts with the line after a 桌號 line and lasts while quantity lines follow;
        // any other line ends it. For 桌號, "   x12", an item, "   x2", the 12 becomes the table and
        // the 2 the item's quantity.
        tableMode_ = tableMode_ && quantityLine ? true : startsTable_;
        startsTable_ = false;
        file_.lines.append(line);
    }

private:
    void takeQuantity(int lineNo, const QString& quantity)
    {
        if (tableMode_) {
            file_.head.table = QStringLiteral("  ") + quantity;
        } else if (!file_.lines.isEmpty()) {
            if (!withinAnyOrder(quantity) && file_.badQuantity.lineNo == 0)
                file_.badQuantity = {lineNo, QStringLiteral("數量超出範圍(x%1)").arg(quantity.left(40))};
            // The quantity belongs to the line directly before, already stored. It is set even
            // when out of range; badQuantity, which keeps the first such line only, is what makes
            // the import refuse the file.
            file_.lines.last().qty = quantity;
        }
    }

    // What the runtime reads of the quantity (its Overflow: none), within
    // what any order counts of one item.
    static bool withinAnyOrder(const QString& quantity)
    {
        try {
            // Val reads a text without a leading number as 0, which passes. The limit itself
            // passes too: 9999 and -9999 are in range, 10000 is not.
            return std::abs(vb::Val(quantity)) <= PrintFile::kMostQuantity;
        } catch (...) {
            return false;
        }
    }

    void readHeadOrItem(PrintFileLine& line)
    {
        const QString& text = line.text;
        PrintFileHead& head = file_.head;
        if (text.isEmpty())
            return;
        if (text.startsWith(QStringLiteral("機:"))) {
            head.machine = vb::Trim(text);
        } else if (text.startsWith(QStringLiteral("20"))) {
            head.time = text;
            head.date = text.left(10);
        } else if (text.startsWith(QStringLiteral("Time"))) {
            head.time = timeLineText(text);
            head.date = head.time.left(10);
        } else if (text.startsWith(QStringLiteral("Till"))) {
            head.machine = tillLineText(text);
        } else if (text.startsWith(QStringLiteral("Op")) && text.contains(u':')) {
            head.operatorID = operatorText(text);
        } else if (text.startsWith(QStringLiteral("外帶"))) {
            head.service = QStringLiteral("外帶");
        } else if (text.startsWith(QStringLiteral("內用"))) {
            head.service = QStringLiteral("內用");
        } else if (text.startsWith(QStringLiteral("桌號"))) {
            // An earlier 外帶 or platform line keeps its service; a table line alone means 內用.
            if (head.service.isEmpty())
                head.service = QStringLiteral("內用");
            startsTable_ = true;
        } else if (isPlatformLine(text)) {
            head.service = text;
        } else {
            readItem(line);
        }
    }

    void readItem(PrintFileLine& line)
    {
        const QString trimmed = vb::Trim(line.text);
        // Looked up without the indent, so a drink inside a set still goes to the beverage
        // station.
        line.station = beverages_.contains(trimmed) ? QStringLiteral("B") : QStringLiteral("K");
        line.qty = QStringLiteral("1");
        if (line.text.startsWith(QStringLiteral("  ")) && !trimmed.startsWith(u'*')) {
            line.itemType = kSetPart;
            // Copies the main item's quantity as it stands now, so the main item's quantity line
            // has to come before its parts: item, "   x2", then an indented part gives the part
            // "2" and turns the item into S1. A part before any main item gets an empty quantity.
            line.qty = lastMain_ >= 0 ? file_.lines[lastMain_].qty : QString();
            if (lastMain_ >= 0)
                file_.lines[lastMain_].itemType = kSetHead;
        } else if (line.text.startsWith(QStringLiteral("  ")) || line.text.startsWith(QStringLiteral("＊"))) {
            line.itemType = kModifier;
            // The mark goes on the main item even when the modifier follows a set part. The import
            // carries it from there to the rest of the group, so it needs the fully read list.
            if (lastMain_ >= 0)
                file_.lines[lastMain_].groupMark = kGroupMark;
        } else {
            line.itemType = kMainItem;
            // The line is appended only after this returns, so the present size is the index it
            // will get. An index, unlike a pointer, stays good when the growing list moves its
            // storage.
            lastMain_ = int(file_.lines.size());
        }
    }

    PrintFile& file_;
    const QStringList& beverages_;
    int lastMain_ = -1;         // index of the last main item in file_.lines
    bool tableMode_ = false;    // quantity lines now carry the table number
    bool startsTable_ = false;  // the line being read is a 桌號 line
};

}  // namespace

QStringList PrintFile::splitLines(const QByteArray& bytes)
{
    QString text = platform::Cp950::decode(bytes);
    // Pairs go first: replacing the lone CR earlier would turn each CR LF into two line ends and
    // add empty lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Only a file of no bytes has no lines; one holding a single line end gives one empty line.
    if (text.isEmpty() && bytes.isEmpty())
        return {};
    return text.split(u'\n');
}

QString PrintFile::cleanLine(const QString& raw)
{
    QString text = raw;
    text.remove(u'#');
    for (qsizetype open = text.indexOf(u'<'); open >= 0; open = text.indexOf(u'<', open)) {
        qsizetype close = text.indexOf(u'>', open);
        // An unclosed "<" is ordinary text, and the rest of the line is kept. After a removal the
        // search goes on from the same index, where the following text has moved up.
        if (close < 0)
            break;
        text.remove(open, close - open + 1);
    }
    return text;
}

PrintFile PrintFile::parse(const QString& fileName, const QStringList& lines, const QStringList& beverageNames)
{
    PrintFile file;
    file.head.fileName = fileName;
    // Needs the file name set just above, from which the fallback text is cut.
    file.head.orderKey = file.fallbackTableText();
    Reader reader(file, beverageNames);
    for (const QString& line : lines)
        reader.read(line);
    return file;
}

QString PrintFile::numberingKey() const
{
    // For "POS12345678ABCDEF.PRT" this is "12345678", and fallbackTableText is "ABCDEF".
    return mid(head.fileName, 4, 8);
}

QString PrintFile::fallbackTableText() const
{
    return mid(head.fileName, 12, 6);
}

QString PrintFile::tableText() const
{
    QString service = vb::Trim(head.service);
    QString table = head.table;
    QString text;
    if (service.isEmpty()) {
        text = fallbackTableText();
    } else {
        // The default goes into a local copy, so head.table stays empty: service 外帶 without a
        // table gives "外帶1號".
        if (table.isEmpty())
            table = QStringLiteral("1號");
        text = service;
    }
    if (!table.isEmpty())
        text += table;
    return text.remove(u',');
}

int PrintFile::tableNumber(const QString& tableText)
{
    bool takeAway = tableText.startsWith(QStringLiteral("外帶")) || tableText.startsWith(QStringLiteral("UBER")) ||
                    tableText.startsWith(QStringLiteral("熊貓")) || tableText.left(3).toUpper() == u"FDM" ||
                    tableText.left(4).toUpper() == u"預定取餐";
    return takeAway ? 0 : 1;
}

QString PrintFile::keptOrderTime(const QDateTime& importedAt, const QDateTime& written) const
{
    // CDate raises an error on text that is no date, so IsDate has to come first.
    if (!vb::IsDate(head.date))
        return {};
    const QDate day = vb::CDate(head.date).date();
    if (day >= importedAt.date())
        return {};
    QTime kept = dateLineTime(head.time);
    if (!kept.isValid()) {
        const QDateTime fileTime = written.isValid() ? written : importedAt;
        // Clamped as date and time together, not by the clock alone: for an order of 05/01, a file
        // written 05/02 00:10 gives 23:59:59, not 00:10, and one written 05/01 22:15 keeps 22:15.
        // Without a valid file time the import's later day also ends at 23:59:59.
        kept = std::clamp(fileTime, QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59))).time();
    }
    return kept.toString(QStringLiteral("HH:mm:ss"));
}

bool PrintFile::hasItems() const
{
    for (const PrintFileLine& line : lines)
        if (line.isItem())
            return true;
    return false;
}

PrintFile::Part PrintFile::partOfTwo(const QByteArray& bytes) const
{
    // The service, 外帶, 內用, 桌號 or a delivery platform's line sets the
    // service; the date line (or "Time:") the date.
    if (head.service.isEmpty() && head.date.isEmpty())
        return Part::LastPart;
    // The bytes are needed because splitLines drops the last line end, so the lines no longer tell
    // whether the final one was finished.
    if (!hasItems() || lastLineCut(bytes))
        return Part::FirstPart;
    return Part::Whole;
}

}  // namespace import_service

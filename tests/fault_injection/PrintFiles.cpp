/*
 * Makes random print files as a POS terminal would drop them, together with the table text and the
 * items that an import should read from them. Each maker picks a terminal and a name, collects
 * text lines while noting the expected result beside them, and encodes the lines to code page 950
 * at the end. The random draws come from the caller's one generator, so adding, removing or
 * reordering a draw changes the files that follow for the same seed.
 */
#include "PrintFiles.h"

#include <Cp950.h>

#include <QStringList>

#include <algorithm>

namespace fault_injection {
namespace {

// Both ends are included: pick(random, 1, 4) can give 1, 2, 3 or 4. from must not be greater than
// to.
int pick(std::mt19937& random, int from, int to)
{
    return std::uniform_int_distribution<int>(from, to)(random);
}

bool chance(std::mt19937& random, double probability)
{
    return std::bernoulli_distribution(probability)(random);
}

template <typename T>
const T& oneOf(std::mt19937& random, const QList<T>& list)
{
    // The list must not be empty, since the range would then run from 0 to -1. The result refers
    // into the list, which has to outlive its use.
    return list[pick(random, 0, int(list.size()) - 1)];
}

// "POS" + an 8-character numbering key (one per POS terminal, as a
// terminal numbers its day) + a 6-character fallback table that makes the
// name unique.
QString printFileName(std::mt19937& random, int index, int pos, QChar tag)
{
    // Terminal 3, tag T and index 42 give POS2405POS3T00042.PRT. The index is padded to five
    // digits, so the fallback table T00042 keeps its six characters up to index 99999.
    QString name = QStringLiteral("POS2405POS%1%2%3.PRT").arg(pos).arg(tag).arg(index, 5, 10, QLatin1Char('0'));
    // Some names come in lower case to show that case does not matter; expected values are taken
    // from upperName() for that reason.
    return chance(random, 0.12) ? name.toLower() : name;
}

QByteArray crLfBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

QStringList headLines(std::mt19937& random, int pos)
{
    // Days run from 10 to 28 and minutes from 10 to 59, so both have two digits without padding
    // and the date exists.
    return {QStringLiteral("P0%1").arg(pick(random, 1, 9)), QStringLiteral("機:0%1").arg(pos),
            QStringLiteral("2024/05/%1 12:%2").arg(pick(random, 10, 28)).arg(pick(random, 10, 59)),
            QStringLiteral("Op:00%1").arg(pick(random, 1, 9))};
}

// The service line(s) and the table text they give; none gives the file
// name's fallback table (characters 12 to 17).
QString addService(std::mt19937& random, QStringList& lines, const QString& upperName)
{
    switch (pick(random, 0, 5)) {
    case 0:
        // No line is added, so the name alone supplies the table: POS2405POS3T00042.PRT gives
        // T00042.
        return upperName.mid(11, 6);
    case 1:
        lines << (chance(random, 0.5) ? QStringLiteral("外帶") : QStringLiteral("<B>外帶</B>"));
        return QStringLiteral("外帶1號");
    case 2:
        lines << QStringLiteral("內用");
        return QStringLiteral("內用1號");
    case 3: {
        int table = pick(random, 1, 40);
        // The table number has the same "   x7" form as a quantity line. The 桌號 line before it
        // marks it as a table, so the two lines must stay together; table 7 is expected as "內用
        // 7".
        lines << QStringLiteral("<B>桌號</B>") << QStringLiteral("   x%1").arg(table);
        return QStringLiteral("內用  %1").arg(table);
    }
    case 4:
        lines << QStringLiteral("UBER");
        return QStringLiteral("UBER1號");
    default:
        lines << QStringLiteral("熊貓");
        return QStringLiteral("熊貓1號");
    }
}

const QList<QString> kMains = {QStringLiteral("雞腿飯"), QStringLiteral("排骨飯"), QStringLiteral("牛肉麵"),
                               QStringLiteral("滷肉飯"), QStringLiteral("紅茶"),   QStringLiteral("酸辣湯"),
                               QStringLiteral("鍋貼"),   QStringLiteral("綠茶")};
const QList<QString> kModifiers = {QStringLiteral("  *加辣"), QStringLiteral("  *少冰"), QStringLiteral("＊不要蔥"),
                                   QStringLiteral("＊去冰")};

void addModifier(std::mt19937& random, QStringList& lines, QList<ExpectedItem>& items)
{
    const QString modifier = oneOf(random, kModifiers);
    lines << modifier;
    // The expected name loses its indent, and the quantity stays 1 even when the dish above was
    // ordered several times.
    items.append({modifier.trimmed(), 1, QStringLiteral("A1")});
}

void addItems(std::mt19937& random, QStringList& lines, QList<ExpectedItem>& items)
{
    static const QList<QString> sets = {QStringLiteral("套餐A"), QStringLiteral("套餐B"), QStringLiteral("兒童餐")};
    static const QList<QString> parts = {QStringLiteral("薯條"), QStringLiteral("可樂"), QStringLiteral("沙拉")};
    int count = pick(random, 1, 5);
    for (int n = 0; n < count; ++n) {
        bool isSet = chance(random, 0.3);
        QString name = isSet ? oneOf(random, sets) : oneOf(random, kMains);
        // The colour tags go into the file only; the expected name stays plain, so an import that
        // kept them would not match.
        lines << (chance(random, 0.2) ? QStringLiteral("<R>") + name + QStringLiteral("</R>") : name);
        // An index rather than a reference, because later appends may move the list's storage.
        int mainIndex = int(items.size());
        items.append({name, 1, QStringLiteral("-")});
        if (chance(random, 0.4)) {
            int qty = pick(random, 2, 5);
            lines << QStringLiteral("   x%1").arg(qty);
            // Set before the parts are added, as they copy it: a set with x3 expects each of its
            // parts with quantity 3 as well.
            items[mainIndex].qty = qty;
        }
        if (isSet) {
            items[mainIndex].type = QStringLiteral("S1");
            for (int part = pick(random, 1, 2); part > 0; --part) {
                QString partName = oneOf(random, parts);
                lines << QStringLiteral("  ") + partName;
                items.append({partName, items[mainIndex].qty, QStringLiteral("S2")});
            }
        }
        if (chance(random, 0.3))
            addModifier(random, lines, items);
        // A separator line with no expected item beside it, so an import that took it for a dish
        // would have one item too many.
        if (chance(random, 0.1))
            lines << QStringLiteral("#####");
    }
}

// Bytes that code page 950 cannot read (0x80, 0xFF, a lead byte before a
// byte that cannot trail), with some plain ASCII, and never a NUL.
QByteArray unreadableBytes(std::mt19937& random, int size)
{
    QByteArray bytes;
    // A lead byte and its follower are added together, so the result can be one byte longer than
    // size.
    while (bytes.size() < size) {
        int what = pick(random, 0, 9);
        if (what < 4)
            bytes += char(chance(random, 0.5) ? 0x80 : 0xFF);
        else if (what < 8)
            bytes += QByteArray(1, char(pick(random, 0x81, 0xFE))) + char(pick(random, 0x01, 0x3F));
        else
            bytes += char(pick(random, 0x20, 0x7E));
    }
    return bytes;
}

}  // namespace

QString DropFile::upperStem() const
{
    QString upper = upperName();
    // Cuts at the last dot: POS2405POS3T00042.PRT gives POS2405POS3T00042.
    return upper.left(upper.lastIndexOf(u'.'));
}

QString DropFile::kindName(Kind kind)
{
    switch (kind) {
    case Good: return QStringLiteral("good");
    case Empty: return QStringLiteral("empty");
    case Binary: return QStringLiteral("binary");
    case Oversized: return QStringLiteral("oversized");
    case Link: return QStringLiteral("link");
    }
    return {};
}

DropFile makeGoodFile(std::mt19937& random, int index)
{
    DropFile file;
    file.pos = pick(random, 1, 4);
    file.name = printFileName(random, index, file.pos, u'T');
    QStringList lines = headLines(random, file.pos);
    // The name must be set by now, since the fallback table is cut from it, and the service line
    // has to come before the items.
    file.tableText = addService(random, lines, file.upperName());
    addItems(random, lines, file.items);
    file.bytes = crLfBytes(lines);
    return file;
}

// Builds an order in which each main dish is followed by a modifier, so tickets = 2 gives four
// expected items. The shuffled dishes differ up to eight tickets; beyond that the modulo starts
// them over.
DropFile makeMarkedFile(std::mt19937& random, int index, int tickets)
{
    DropFile file;
    file.pos = pick(random, 1, 4);
    file.name = printFileName(random, index, file.pos, u'M');
    QStringList lines = headLines(random, file.pos);
    file.tableText = addService(random, lines, file.upperName());
    QList<QString> mains = kMains;
    std::shuffle(mains.begin(), mains.end(), random);
    for (int n = 0; n < tickets; ++n) {
        lines << mains[n % mains.size()];
        file.items.append({mains[n % mains.size()], 1, QStringLiteral("-")});
        addModifier(random, lines, file.items);
    }
    file.bytes = crLfBytes(lines);
    return file;
}

DropFile makeBadFile(std::mt19937& random, int index, DropFile::Kind kind)
{
    // Indexed by the kind's numeric value, so the letters must keep the order of the enumerators.
    // An Empty file matches no branch below and keeps its empty bytes.
    static const QChar tags[] = {u'T', u'E', u'B', u'O', u'L'};
    DropFile file;
    file.kind = kind;
    file.pos = pick(random, 1, 4);
    file.name = printFileName(random, index, file.pos, tags[kind]).toUpper();
    if (kind == DropFile::Binary) {
        file.bytes = unreadableBytes(random, pick(random, 200, 4000));
    } else if (kind == DropFile::Oversized) {
        QStringList lines = headLines(random, file.pos);
        QByteArray bytes = crLfBytes(lines);
        const QByteArray line = platform::Cp950::encode(QStringLiteral("雞腿飯  加大份量\r\n"));
        // Stops at the first size above 1100 * 1024 = 1126400 bytes. The repeated line is encoded
        // once, outside the loop, which then only copies bytes.
        while (bytes.size() <= 1100 * 1024)
            bytes += line;
        file.bytes = bytes;
    } else if (kind == DropFile::Link) {
        // The contents are those of a readable order, but the expected items are thrown away and
        // file.items stays empty: nothing is to be imported through a link.
        QList<ExpectedItem> unused;
        QStringList lines = headLines(random, file.pos);
        addItems(random, lines, unused);
        file.bytes = crLfBytes(lines);
    }
    return file;
}

}  // namespace fault_injection

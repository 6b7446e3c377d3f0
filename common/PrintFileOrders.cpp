// LOG/.orders, one line an order (see PrintFileOrders.h): its fields apart
// by tabs, each byte of a field's UTF-8 that is no printable ASCII (and
// "%") written as "%" and its two hex digits, so that a name from outside
// (a tab, a line end, a character code page 950 cannot write) is kept as it
// is. The heading is code page 950, as the system's other text files.
#include "PrintFileOrders.h"

#include <Cp950.h>
#include <FileIO.h>
#include <Paths.h>

#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstring>

namespace PrintFileOrders {
namespace {

// Read by whoever opens the file.
QByteArray heading()
{
    return platform::Cp950::encode(
        QStringLiteral("# 每行一張訂單: StoreKey, ORDERH.RNo, 轉入檔名, LOG檔名, 出單(LOG檔名), 訂單日期, 點單時間\n"));
}

QByteArray field(const QString& text)
{
    QByteArray written;
    for (const char byte : text.toUtf8()) {
        if (byte >= 0x20 && byte < 0x7F && byte != '%')
            written += byte;
        else
            written += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
    }
    return written;
}

QString textOf(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

}  // namespace

QString pathIn(const QString& logFolder)
{
    return platform::Paths::join(logFolder, QStringLiteral(".orders"));
}

bool append(const QString& logFolder, const Entry& entry, QString& error)
{
    const QString path = pathIn(logFolder);
    QByteArray line = QFileInfo(path).size() > 0 ? QByteArray() : heading();
    line += field(entry.storeKey) + '\t' + QByteArray::number(entry.order) + '\t' + field(entry.name) + '\t' +
            field(entry.filed) + '\t' + field(entry.ticket) + '\t' + field(entry.orderDate) + '\t' +
            field(entry.orderTime) + '\n';
    if (platform::FileIO::appendDurably(path, line))
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QHash<QString, Entry> read(const QString& logFolder)
{
    QByteArray bytes;
    QHash<QString, Entry> entries;
    if (!platform::FileIO::readAll(pathIn(logFolder), bytes))
        return entries;
    // A last line without its end is still being written.
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        bool numbered = false;
        Entry entry;
        entry.order = fields.value(1).toLongLong(&numbered);
        if (line.startsWith('#') || fields.size() != 7 || !numbered)
            continue;
        entry.storeKey = textOf(fields[0]);
        entry.name = textOf(fields[2]);
        entry.filed = textOf(fields[3]);
        entry.ticket = textOf(fields[4]);
        entry.orderDate = textOf(fields[5]);
        entry.orderTime = textOf(fields[6]);
        entries.insert(entry.filed, entry);
    }
    return entries;
}

}  // namespace PrintFileOrders

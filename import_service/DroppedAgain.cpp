// A print file dropped again to bring back a lost order (see DroppedAgain.h).
#include "DroppedAgain.h"

#include "PrintFileImport.h"

#include <AdoRecordset.h>
#include <Paths.h>
#include <PrintFileOrders.h>
#include <RegularFile.h>
#include <basADODB.h>

#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

namespace import_service::DroppedAgain {
namespace {

// Whether the store holds a head row of any of the numbers.
bool storeHoldsAny(const QList<qint64>& orders)
{
    if (orders.isEmpty())
        return false;
    QStringList marks;
    QVariantList numbers;
    for (const qint64 order : orders) {
        marks << QStringLiteral("?");
        numbers << order;
    }
    return !basADODB::gCnn
                .execute(QStringLiteral("SELECT RNo FROM ORDERH WHERE RNo IN (%1)").arg(marks.join(u',')), numbers)
                .eof();
}

}  // namespace

Found look(const QString& logFolder, const QString& upperName, const QByteArray& bytes, const QString& storeKey)
{
    const QString filed = platform::Paths::join(logFolder, upperName);
    const platform::RegularFile::ReadResult inLog =
        platform::RegularFile::read(filed, PrintFileImport::kMostFileBytes, platform::RegularFile::OpenElsewhere::Read);
    if (inLog.outcome != platform::RegularFile::Outcome::Read || inLog.bytes != bytes)
        return {};
    const QHash<QString, PrintFileOrders::Entry> entries = PrintFileOrders::read(logFolder);
    const auto own = entries.constFind(upperName);
    // A file filed before LOG/.orders was kept, or for another store: no
    // line proves which order it became.
    if (own == entries.cend() || own->storeKey != storeKey)
        return {};
    Found found;
    found.ticket = own->ticket;
    // Every order of the ticket, whether or not its file is still in LOG.
    QList<qint64> orders;
    const PrintFileOrders::Entry* first = nullptr;
    for (const PrintFileOrders::Entry& entry : entries) {
        if (entry.ticket != found.ticket || entry.storeKey != storeKey)
            continue;
        orders << entry.order;
        if (!first || entry.order < first->order)
            first = &entry;
    }
    if (storeHoldsAny(orders))
        return {};
    found.again = true;
    found.ownName = PrintFileOrders::printFileName(entries, *first);
    found.orderDate = first->orderDate;
    found.orderTime = first->orderTime;
    found.orderKey = first->orderKey;
    const QFileInfo ticketFile(platform::Paths::join(logFolder, found.ticket));
    found.written = (ticketFile.exists() ? ticketFile : QFileInfo(filed)).lastModified();
    return found;
}

}  // namespace import_service::DroppedAgain

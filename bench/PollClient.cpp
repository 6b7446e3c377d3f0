/*
 * Compares the processor time of one poll through the data layer with the same statements run by a
 * bare client, in several processes at once. The parent side starts this program once per client,
 * passing a common start moment, and collects two figures from each one's standard output. The
 * child side opens both connections, runs each poll once unmeasured, waits for that moment and
 * then times the two in turn. The argument order and the one-line output format are shared by both
 * sides and must change together.
 */
#include "PollClient.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <OrderScreenQuery.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace bench {

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the order screen runs each second and at its refill, through its
// data layer: the highest shown row, and the page's rows with every value
// read.
std::function<void()> dataLayerPoll(const QString& storeText)
{
    // Held by shared pointer because std::function copies its callable: every copy polls over the
    // one open connection, which lives as long as the last of them.
    auto store = std::make_shared<platform::AdoConnection>(platform::AdoConnection::create());
    store->setConnectionString(storeText);
    store->open();
    return [store] {
        const kitchen_display::ScreenFilter filter;
        // Taken afresh on each poll and used for both statements, so the pair describes one
        // moment; the bare poll keeps the moment it was built with.
        const QDateTime now = QDateTime::currentDateTime();
        kitchen_display::highestShownRowNumber(*store, kitchen_display::newRowQuery(filter, now));
        const kitchen_display::Statement page = kitchen_display::displayQuery(filter, now);
        platform::AdoRecordset rows = store->execute(page.sql, page.parameters);
        for (; !rows.eof(); rows.moveNext())
            for (int column = 0; column < rows.fieldCount(); ++column)
                rows.value(column);
    };
}

}  // namespace

std::function<void()> barePoll(BareStore& store, const QDateTime& now)
{
    const kitchen_display::ScreenFilter filter;
    struct Prepared {
        int number;
        std::vector<std::string> values;
    };
    std::vector<Prepared> statements;
    for (const kitchen_display::Statement& statement :
         {kitchen_display::newRowQuery(filter, now), kitchen_display::displayQuery(filter, now)}) {
        Prepared prepared{store.prepare(statement.sql.toStdString()), {}};
        // The values become text once, here, so that the timed runs do not pay for the conversion.
        for (const QVariant& value : statement.parameters)
            prepared.values.push_back(value.toString().toStdString());
        statements.push_back(prepared);
    }
    // The statements are copied into the callable but the store is only referred to, so the store
    // must outlive the returned function.
    return [&store, statements] {
        for (const Prepared& statement : statements)
            store.run(statement.number, statement.values);
    };
}

std::vector<PollCost> runPollClients(const QString& program, const QString& storeText, const QString& pgConnInfo,
                                     int clients, int runs)
{
    // Every client connects first and polls from one moment on, so that the
    // polls of all the screens meet the server together.
    const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000 + 100 * clients;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int n = 0; n < clients; ++n) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // pollClientMain finds these by their distance from the marker: store text at 1, libpq
        // text at 2, runs at 3, start moment at 4.
        process->start(program, {pollClientArgument, storeText, pgConnInfo, QString::number(runs),
                                 QString::number(startAt)});
        processes.push_back(std::move(process));
    }
    std::vector<PollCost> costs;
    for (auto& process : processes) {
        // Each wait has its own limit of 300,000 ms, after which the client is killed. The others
        // keep running while one is waited for.
        if (!process->waitForFinished(300000))
            process->kill();
        const QStringList figures = QString::fromUtf8(process->readAllStandardOutput()).trimmed().split(u' ');
        // A client that printed "failed" yields one word instead of two and is left out, so the
        // result can be shorter than the number of clients.
        if (figures.size() == 2 && figures[0].toDouble() > 0 && figures[1].toDouble() > 0)
            costs.push_back({figures[0].toDouble(), figures[1].toDouble()});
    }
    return costs;
}

bool pollClientMain(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(pollClientArgument);
    // All four values must follow the marker: with it at index 1 the list needs at least 6
    // entries.
    if (at < 0 || at + 4 >= arguments.size())
        return false;
    const int runs = std::max(1, arguments[at + 3].toInt());
    platform::Clock::readLocalZoneOnce();  // as the order screen's program does
    try {
        const std::function<void()> viaDataLayer = dataLayerPoll(arguments[at + 1]);
        const std::unique_ptr<BareStore> bareStore = BareStore::openPostgres(arguments[at + 2].toStdString());
        const std::function<void()> bare = barePoll(*bareStore, QDateTime::currentDateTime());
        viaDataLayer();  // its statements prepared
        bare();
        // A client that got ready after the common moment has a negative wait and starts at once;
        // converted to unsigned, that value would be an enormous sleep.
        const qint64 wait = arguments[at + 4].toLongLong() - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(ulong(wait));
        // The two alternate, so that both meet the same load of the others.
        double dataLayerSeconds = 0, bareSeconds = 0;
        for (int run = 0; run < runs; ++run) {
            double before = processSeconds();
            viaDataLayer();
            dataLayerSeconds += processSeconds() - before;
            before = processSeconds();
            bare();
            bareSeconds += processSeconds() - before;
        }
        std::printf("%.9f %.9f\n", dataLayerSeconds / runs, bareSeconds / runs);
    } catch (...) {
        // Any exception ends here as a line the parent discards. The result is still true, since
        // the arguments did ask for the client.
        std::printf("failed\n");
    }
    return true;
}

}  // namespace bench

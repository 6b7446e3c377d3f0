#include "PollClient.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <OrderScreenQuery.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>

#include <libpq-fe.h>

#include <cstdio>
#include <ctime>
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

// What the order screen runs each second and at its refill: the highest
// shown row, and the page's rows with every value read.
double dataLayerSecondsPerPoll(const QString& storeText, int runs)
{
    platform::AdoConnection store = platform::AdoConnection::create();
    store.setConnectionString(storeText);
    store.open();
    const kitchen_display::ScreenFilter filter;
    auto poll = [&] {
        const QDateTime now = QDateTime::currentDateTime();
        kitchen_display::highestShownRowNumber(store, filter, now);
        const kitchen_display::Statement page = kitchen_display::displayQuery(filter, now);
        platform::AdoRecordset rows = store.execute(page.sql, page.parameters);
        for (; !rows.eof(); rows.moveNext())
            for (int column = 0; column < rows.fieldCount(); ++column)
                rows.value(column);
    };
    poll();  // the statements prepared
    const double before = processSeconds();
    for (int run = 0; run < runs; ++run)
        poll();
    return (processSeconds() - before) / runs;
}

// The same two statements prepared once by libpq itself, every value read.
double bareSecondsPerPoll(const QString& connInfo, int runs)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(connInfo.toUtf8().constData()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return 0;
    const kitchen_display::ScreenFilter filter;
    const QDateTime now = QDateTime::currentDateTime();
    struct Prepared {
        std::string name;
        std::vector<QByteArray> values;
    };
    std::vector<Prepared> statements;
    for (const kitchen_display::Statement& statement :
         {kitchen_display::newRowQuery(filter, now), kitchen_display::displayQuery(filter, now)}) {
        QString sql = statement.sql;
        for (int n = 1; sql.contains(u'?'); ++n)
            sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("$%1").arg(n));
        Prepared prepared{"s" + std::to_string(statements.size()), {}};
        for (const QVariant& value : statement.parameters)
            prepared.values.push_back(value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate).toUtf8()
                                                                         : value.toString().toUtf8());
        PQclear(PQprepare(connection.get(), prepared.name.c_str(), sql.toUtf8().constData(),
                          int(prepared.values.size()), nullptr));
        statements.push_back(prepared);
    }
    const double before = processSeconds();
    for (int run = 0; run < runs; ++run)
        for (const Prepared& statement : statements) {
            std::vector<const char*> values;
            for (const QByteArray& value : statement.values)
                values.push_back(value.constData());
            PGresult* result = PQexecPrepared(connection.get(), statement.name.c_str(), int(values.size()),
                                              values.data(), nullptr, nullptr, 0);
            for (int row = 0; row < PQntuples(result); ++row)
                for (int column = 0; column < PQnfields(result); ++column)
                    PQgetvalue(result, row, column);
            PQclear(result);
        }
    return (processSeconds() - before) / runs;
}

}  // namespace

std::vector<PollCost> runPollClients(const QString& program, const QString& storeText, const QString& pgConnInfo,
                                     int clients, int runs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int n = 0; n < clients; ++n) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, {pollClientArgument, storeText, pgConnInfo, QString::number(runs)});
        processes.push_back(std::move(process));
    }
    std::vector<PollCost> costs;
    for (auto& process : processes) {
        if (!process->waitForFinished(300000))
            process->kill();
        const QStringList figures = QString::fromUtf8(process->readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() == 2 && figures[0].toDouble() > 0 && figures[1].toDouble() > 0)
            costs.push_back({figures[0].toDouble(), figures[1].toDouble()});
    }
    return costs;
}

bool pollClientMain(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(pollClientArgument);
    if (at < 0 || at + 3 >= arguments.size())
        return false;
    const int runs = std::max(1, arguments[at + 3].toInt());
    platform::Clock::readLocalZoneOnce();  // as the order screen's program does
    try {
        const double dataLayer = dataLayerSecondsPerPoll(arguments[at + 1], runs);
        const double bare = bareSecondsPerPoll(arguments[at + 2], runs);
        std::printf("%.9f %.9f\n", dataLayer, bare);
    } catch (...) {
        std::printf("failed\n");
    }
    return true;
}

}  // namespace bench

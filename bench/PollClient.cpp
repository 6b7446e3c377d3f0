#include "PollClient.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <OrderScreenQuery.h>

#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <libpq-fe.h>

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
    auto store = std::make_shared<platform::AdoConnection>(platform::AdoConnection::create());
    store->setConnectionString(storeText);
    store->open();
    return [store] {
        const kitchen_display::ScreenFilter filter;
        const QDateTime now = QDateTime::currentDateTime();
        kitchen_display::highestShownRowNumber(*store, kitchen_display::newRowQuery(filter, now));
        const kitchen_display::Statement page = kitchen_display::displayQuery(filter, now);
        platform::AdoRecordset rows = store->execute(page.sql, page.parameters);
        for (; !rows.eof(); rows.moveNext())
            for (int column = 0; column < rows.fieldCount(); ++column)
                rows.value(column);
    };
}

// The same two statements prepared once by libpq itself, every value read.
std::function<void()> barePoll(const QString& connInfo)
{
    std::shared_ptr<PGconn> connection(PQconnectdb(connInfo.toUtf8().constData()), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return {};
    const kitchen_display::ScreenFilter filter;
    const QDateTime now = QDateTime::currentDateTime();
    struct Prepared {
        std::string name;
        std::vector<QByteArray> values;
    };
    auto statements = std::make_shared<std::vector<Prepared>>();
    for (const kitchen_display::Statement& statement :
         {kitchen_display::newRowQuery(filter, now), kitchen_display::displayQuery(filter, now)}) {
        QString sql = statement.sql;
        for (int n = 1; sql.contains(u'?'); ++n)
            sql.replace(sql.indexOf(u'?'), 1, QStringLiteral("$%1").arg(n));
        Prepared prepared{"s" + std::to_string(statements->size()), {}};
        for (const QVariant& value : statement.parameters)
            prepared.values.push_back(value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate).toUtf8()
                                                                         : value.toString().toUtf8());
        PQclear(PQprepare(connection.get(), prepared.name.c_str(), sql.toUtf8().constData(),
                          int(prepared.values.size()), nullptr));
        statements->push_back(prepared);
    }
    return [connection, statements] {
        for (const Prepared& statement : *statements) {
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
    };
}

}  // namespace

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
        process->start(program, {pollClientArgument, storeText, pgConnInfo, QString::number(runs),
                                 QString::number(startAt)});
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
    if (at < 0 || at + 4 >= arguments.size())
        return false;
    const int runs = std::max(1, arguments[at + 3].toInt());
    platform::Clock::readLocalZoneOnce();  // as the order screen's program does
    try {
        const std::function<void()> viaDataLayer = dataLayerPoll(arguments[at + 1]);
        const std::function<void()> bare = barePoll(arguments[at + 2]);
        if (!bare)
            throw std::runtime_error("no bare connection");
        viaDataLayer();  // its statements prepared
        bare();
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
        std::printf("failed\n");
    }
    return true;
}

}  // namespace bench

// What one refresh of the kitchen control screen costs the machine: the
// real window (offscreen) on an SQLite store with open kitchen lines and a
// full served list, its refresh cycle run as its timer runs it, painting
// included. Beside it, its floor: the two statements of the refresh
// prepared once by the sqlite3 library itself, with as many rows read as the
// lists show; the same statements through the program's data layer are
// printed beside it. Processor time of the window's thread; the flash's
// waits cost none. The run fails (exit status 1) only when a figure beats
// its floor, which would make that floor none.
//
//   control_screen_bench [--lines 300] [--refreshes 20]
#include "BareStore.h"
#include "FigureTable.h"

#include <AdoConnection.h>
#include <Clock.h>
#include <ScreenPlatform.h>
#include <RegularFile.h>
#include <KitchenControlLists.h>
#include <Paths.h>
#include <StoreSchema.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>
#include <fmKC01.h>
#include <Prompts.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Open kitchen lines of today, a few minutes apart, and 60 served ones.
void fillStore(platform::AdoConnection& store, int lines)
{
    const QDateTime now = platform::Clock::now();
    store.beginTrans();
    for (int n = 0; n < lines + 60; ++n) {
        const bool served = n >= lines;
        const QDateTime filed = now.addSecs(-30 * (lines + 60 - n));
        store.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, "
                                     "ItemName, Price, Qty, KPort, POSID, DelMark, Remark, FileDate, UpdDate, "
                                     "RefKPType, KSMark, StoreID) VALUES (?, ?, ?, ?, 1, 1, ?, 100, 1, 'K1', 'POS1', "
                                     "0, ?, ?, ?, 'K', ?, 'S01')"),
                      {QStringLiteral("內用%1號-%2").arg(n % 40).arg(n / 40), basBase::StoredDateText(filed.date()),
                       filed.time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral("內用%1號").arg(n % 40),
                       QStringLiteral("菜%1").arg(n % 23), n % 7 == 0 ? QStringLiteral("不要辣") : QString(),
                       basBase::StoredDateText(filed),
                       served ? QVariant(basBase::StoredDateText(filed.addSecs(600))) : QVariant(),
                       n % 5 == 0 ? QStringLiteral("KC") : QString()});
    }
    store.commitTrans();
}

// The refresh's two statements by the sqlite3 library itself, prepared once:
// the processor seconds of one refresh's pair.
double bareStatementsSeconds(const QString& storeFile, const QStringList& stations, int refreshes)
{
    const auto store = bench::BareStore::openSqlite(storeFile.toStdString());
    struct Prepared {
        int number;
        std::vector<std::string> values;
        long mostRows;
    };
    std::vector<Prepared> statements;
    for (const auto& [statement, mostRows] :
         {std::pair{ZAN::KitchenControlLists::openLinesStatement(stations), -1L},
          std::pair{ZAN::KitchenControlLists::servedLinesStatement(stations),
                    long(ZAN::KitchenControlLists::servedListLength)}}) {
        Prepared prepared{store->prepare(statement.sql.toStdString()), {}, mostRows};
        for (const QVariant& value : statement.parameters)
            prepared.values.push_back(value.toString().toStdString());
        statements.push_back(prepared);
    }
    const double before = threadSeconds();
    for (int n = 0; n < refreshes; ++n)
        for (const Prepared& statement : statements)
            store->run(statement.number, statement.values, statement.mostRows);
    return (threadSeconds() - before) / refreshes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the programs' main: the import's lease checks must not end the run.
    platform::RegularFile::ignoreLeaseBreaks();
    platform::Clock::readLocalZoneOnce();
    QTemporaryDir folder;
    qputenv("ZAN_SETTINGS_FILE", QDir(folder.path()).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    // As the programs' main: Qt's runtime folder and notices.
    platform::ScreenPlatform::prepareApplication();
    QApplication app(argc, argv);
    platform::setMessageHandler([](const platform::MessageRequest& request) {
        std::printf("box: %s\n", qPrintable(request.prompt));
        return int(platform::vbOK);
    });
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Open kitchen lines."), QStringLiteral("n"),
                      QStringLiteral("300")});
    parser.addOption({QStringLiteral("refreshes"), QStringLiteral("Refreshes measured."), QStringLiteral("n"),
                      QStringLiteral("20")});
    parser.addHelpOption();
    parser.process(app);
    const int lines = parser.value(QStringLiteral("lines")).toInt();
    const int refreshes = std::max(1, parser.value(QStringLiteral("refreshes")).toInt());

    platform::Paths::setProgramFolder(folder.path());
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    basBase::InitGlobal(QStringLiteral("ZAN.INI"), folder.path());
    const QString text =
        basADODB::StoreConnectionText(QDir(folder.path()).filePath(QStringLiteral("STORE.db")), QString(), QString(), QString());
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"), text);
    {
        platform::AdoConnection store = platform::AdoConnection::create();
        store.setConnectionString(text);
        store.open();
        StoreSchema::create(store);
        fillStore(store, lines);
    }
    ZAN::bmMain::AlertTime = 20;

    fmKC01& screen = fmKC01::instance();
    screen.printKdsSlip = [](const fmKC01::KdsSlipRequest&) { return false; };
    screen.show();
    screen.Timer1->stop();
    screen.StartForm();
    screen.Timer2->stop();
    QApplication::processEvents();

    auto refresh = [&screen] {
        screen.TickCount = int(ZAN::bmMain::RefershTime);
        screen.Timer2_Timer();
        screen.Timer2->stop();
        QApplication::processEvents();  // the paints
    };
    refresh();  // warm
    refresh();
    double before = threadSeconds();
    for (int n = 0; n < refreshes; ++n)
        refresh();
    const double perRefresh = (threadSeconds() - before) / refreshes;
    // A tick between refreshes: the clock on the status only, a second on
    // each time as the timer sees it.
    platform::Clock::setFixed(platform::Clock::now());
    before = threadSeconds();
    for (int n = 0; n < refreshes; ++n) {
        platform::Clock::advance(1000);
        screen.TickCount = 0;
        screen.Timer2_Timer();
        screen.Timer2->stop();
        QApplication::processEvents();
    }
    const double perTick = (threadSeconds() - before) / refreshes;
    platform::Clock::useSystemTime();

    ZAN::KitchenControlLists lists(basADODB::gCnn);
    ZAN::OpenRowRange range;
    before = threadSeconds();
    for (int n = 0; n < refreshes; ++n) {
        lists.openLines(screen.stations, ZAN::bmMain::AlertTime, platform::Clock::now(), range);
        lists.servedLines(screen.stations);
    }
    const double dataLayer = (threadSeconds() - before) / refreshes;
    const double bare = bareStatementsSeconds(QDir(folder.path()).filePath(QStringLiteral("STORE.db")),
                                              screen.stations, refreshes);

    bench::FigureTable table;
    table.add("fmKC01", bench::format("one refresh, %.0f open lines, painting included", lines),
              bench::format("%.2f ms", perRefresh * 1e3), bare > 0 ? perRefresh / bare : 0);
    table.add("fmKC01", "  its floor: the refresh's two statements prepared, bare sqlite3, rows as the lists read them",
              bench::format("%.2f ms", bare * 1e3));
    table.add("fmKC01", "the same two statements through the data layer", bench::format("%.2f ms", dataLayer * 1e3),
              bare > 0 ? dataLayer / bare : 0);
    table.add("fmKC01", "one tick between refreshes", bench::format("%.2f ms", perTick * 1e3));
    const double period = ZAN::bmMain::RefershTime;
    table.add("fmKC01", bench::format("per refresh period (%.0f s) with its ticks", period),
              bench::format("%.2f ms", (perRefresh + (period - 1) * perTick) * 1e3));
    return table.print() ? 0 : 1;
}

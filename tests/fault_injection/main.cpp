// The fault-injection run of the import service: the real ZAN_PF in an
// install folder of its own, fed a few hundred print files over its four
// POS folders while it is killed and restarted, its store goes away and
// comes back and another client holds a write lock. At the end every good
// file must be exactly one order and every bad one set aside.
//
//   fault_injection <sqlite|postgresql> <ZAN_PF> <schema folder>
//   FAULT_SEED=<n> repeats a run; FAULT_KEEP=1 keeps its install folder.
#include "FaultRun.h"
#include "RunStart.h"
#include "Verdict.h"

#include <Cp950.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace fault_injection;

namespace {

constexpr int kGoodFiles = 280;
constexpr int kSlowFiles = 20;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The install folder: a copy of ZAN_PF (the program folder is the folder of
// the executable itself, so a link would not do), ZAN.INI, ItemB.txt, the
// four POS folders and a folder outside them for the links' targets.
bool install(const QString& folder, const QString& program, const Store& store)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("ZAN_PF"));
    if (!QFile::copy(program, copy))
        return false;
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QString ini = QStringLiteral("[PARAM]\r\n") + store.iniLines() + QStringLiteral("StoreNo=S001\r\n");
    for (int pos = 1; pos <= 4; ++pos) {
        QString posFolder = QDir(folder).filePath(QStringLiteral("POS%1").arg(pos));
        QDir().mkpath(posFolder);
        ini += QStringLiteral("KPFileDir%1=%2\r\n").arg(pos).arg(posFolder);
    }
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("elsewhere")));
    return writeFile(QDir(folder).filePath(QStringLiteral("ZAN.INI")), platform::Cp950::encode(ini)) &&
           writeFile(QDir(folder).filePath(QStringLiteral("ItemB.txt")), platform::Cp950::encode(u"紅茶,20\r\n綠茶\r\n"));
}

QList<DropFile> makeFiles(std::mt19937& random, const QString& folder, qint64 dropMs)
{
    QList<DropFile> files;
    int index = 0;
    for (; index < kGoodFiles; ++index)
        files.append(makeGoodFile(random, index));
    for (int n = 0; n < kSlowFiles; ++n)
        files[std::uniform_int_distribution<int>(0, kGoodFiles - 1)(random)].slow = true;
    const std::pair<DropFile::Kind, int> bad[] = {
        {DropFile::Empty, 6}, {DropFile::Binary, 6}, {DropFile::Oversized, 4}, {DropFile::Link, 6}};
    for (auto [kind, count] : bad)
        for (int n = 0; n < count; ++n)
            files.append(makeBadFile(random, index++, kind));
    for (DropFile& file : files) {
        file.dropAtMs = std::uniform_int_distribution<qint64>(0, dropMs)(random);
        if (file.kind == DropFile::Link)
            writeFile(QDir(folder).filePath(QStringLiteral("elsewhere/") + file.name), file.bytes);
    }
    return files;
}

// A dozen lines of each kind of problem ("lost", "differs", "left in" ...),
// so that one kind does not hide the others.
void printProblems(const QStringList& problems)
{
    QMap<QString, int> shown;
    for (const QString& line : problems) {
        const QString kind = line.section(u':', 0, 0).section(u' ', 0, 1);
        if (++shown[kind] <= 12)
            out(line);
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (it.value() > 12)
            out(QStringLiteral("... %1 more like \"%2\"").arg(it.value() - 12).arg(it.key()));
}

int countOf(const QList<DropFile>& files, bool bad)
{
    return int(std::count_if(files.begin(), files.end(), [bad](const DropFile& file) { return file.isBad() == bad; }));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int exitCode = 0;
    const std::optional<RunStart> start =
        startRun(arguments, 4, QStringLiteral("fault_injection <sqlite|postgresql> <ZAN_PF> <schema folder>"), FaultRun::stopRequested, exitCode);
    if (!start)
        return exitCode;
    const bool postgres = start->postgres;
    const unsigned seed = start->seed;
    std::mt19937 random(seed);

    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("zan-fault-XXXXXX")));
    folder.setAutoRemove(qEnvironmentVariable("FAULT_KEEP") != u"1");
    const QString schema = QDir(arguments[3]).filePath(postgres ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql"));
    std::unique_ptr<Store> store = postgres ? makePostgreSQLStore(schema) : makeSQLiteStore(schema);
    out(QStringLiteral("engine: %1, install folder: %2").arg(store->engineName(), folder.path()));
    QString error;
    if (!folder.isValid() || !store->create(folder.path(), error) || !install(folder.path(), arguments[2], *store)) {
        out(QStringLiteral("set-up failed: ") + error);
        return 1;
    }

    RunPlan plan;
    QList<DropFile> files = makeFiles(random, folder.path(), plan.dropMs);
    RunFigures figures;
    {
        FaultRun run(*store, folder.path(), random);
        figures = run.run(files, plan);
    }
    for (const QString& line : figures.notes)
        out(line);
    Verdict verdict = checkOutcome(*store, folder.path(), files);
    printProblems(verdict.problems);

    out(QStringLiteral("files: %1").arg(files.size()));
    out(QStringLiteral("good: %1").arg(countOf(files, false)));
    out(QStringLiteral("bad: %1").arg(countOf(files, true)));
    out(QStringLiteral("kills: %1").arg(figures.kills));
    out(QStringLiteral("outages: %1").arg(figures.outages));
    out(QStringLiteral("lock holds: %1").arg(figures.lockHolds));
    out(QStringLiteral("orders: %1").arg(verdict.orders));
    out(QStringLiteral("lost: %1").arg(verdict.lost));
    out(QStringLiteral("doubled: %1").arg(verdict.doubled));
    out(QStringLiteral("mismatched: %1").arg(verdict.mismatched));
    out(QStringLiteral("stranded: %1").arg(verdict.stranded));
    out(QStringLiteral("bad not set aside: %1").arg(verdict.badNotSetAside));
    out(QStringLiteral("bad imported: %1").arg(verdict.badImported));
    out(QStringLiteral("unexpected exits: %1").arg(figures.unexpectedExits));
    out(QStringLiteral("ended by SIGTERM: %1").arg(figures.endedBySigterm ? "yes" : "no"));

    bool passed = verdict.passed() && figures.endedBySigterm && figures.unexpectedExits == 0 && !FaultRun::stopRequested;
    out(passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED"));
    return passed ? 0 : 1;
}

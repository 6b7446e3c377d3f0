// The slip scenarios of the printing run: two kitchen control screens (two
// dish-out points, each with its own install folder and KDS printers) print
// the KDS slips of one store while orders arrive, and the store is lost
// right after a slip printed and before its record. Every KDS row must be on
// exactly one slip; the slip in flight at the loss may print once more.
#include "PrintPaper.h"
#include "PrintRun.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace fault_injection {
namespace {

constexpr int kKdsBatches = 14;
constexpr qint64 kBatchEveryMs = 2500;
// The most KDS rows the run adds: up to three orders of up to four rows a
// batch, and the one-row order of each of the two slip windows. A KDS port
// takes new lines only while it has places left (its KPORT Remark), and the
// lines already on slips keep theirs until the kitchen serves them, which
// this run never does: each port has a place for every row it may get.
constexpr int kMostKdsRows = kKdsBatches * 3 * 4 + 2;
constexpr qint64 kOutageMs = 10000;
const QStringList kDishes = {QStringLiteral("宮保雞丁"), QStringLiteral("三杯雞"), QStringLiteral("炒青菜"),
                             QStringLiteral("麻婆豆腐")};

QString stampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

void PrintRun::kdsPrintersReading(bool reading) const
{
    for (const auto& screen : kds_)
        for (const auto& port : screen)
            reading ? port.resumeReading() : port.stopReading();
}

// One order of a POS station: its head and the rows given (else one to
// four) of one portion each, on the two KDS ports.
bool PrintRun::addKdsOrder(int rows)
{
    if (!openStore())
        return false;
    const QString orderPID = QStringLiteral("KD%1").arg(++kdsOrders_, 4, 10, QLatin1Char('0'));
    const QString stamp = stampNow();
    if (!db_.transaction()) {
        dbOpen_ = false;
        return false;
    }
    QSqlQuery head(db_);
    head.prepare(QStringLiteral("INSERT INTO ORDERH (OrderPID, POSID, OrderDate, TblName, Remark) VALUES (?, 'POS9', ?, 'A1', ?)"));
    head.addBindValue(orderPID);
    head.addBindValue(stamp.left(10));
    head.addBindValue(orderPID);
    bool ok = head.exec();
    if (rows <= 0)
        rows = std::uniform_int_distribution<int>(1, 4)(random_);
    for (int row = 0; ok && row < rows; ++row) {
        QSqlQuery item(db_);
        item.prepare(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ItemName, ItemType, "
                                    "Price, Qty, Amt, PriceCap, KPort, RefKPType, POSID, DelMark, KPMark, FileDate, ItemCode) "
                                    "VALUES (?, ?, '1', 'A1', 1, ?, '-', 100, 1, 100, '', ?, ?, 'POS9', '', '', ?, '101')"));
        const QString port = std::bernoulli_distribution(0.5)(random_) ? QStringLiteral("K1") : QStringLiteral("K2");
        item.addBindValue(orderPID);
        item.addBindValue(stamp.left(10));
        item.addBindValue(kDishes[std::uniform_int_distribution<int>(0, int(kDishes.size()) - 1)(random_)]);
        item.addBindValue(port);
        item.addBindValue(port);  // the kitchen station, which the control screens list
        item.addBindValue(stamp);
        ok = item.exec();
        if (!ok)
            note(QStringLiteral("a KDS row could not be written: ") + item.lastError().text());
    }
    if (!ok || !db_.commit()) {
        db_.rollback();
        dbOpen_ = false;
        --kdsOrders_;
        return false;
    }
    figures_.kdsRowsAdded += rows;
    return true;
}

void PrintRun::twoControlScreens()
{
    if (!openStore())
        return problem(QStringLiteral("slips: the store did not answer"));
    QSqlQuery ports(db_);
    for (const char* port : {"K1", "K2"}) {
        ports.prepare(QStringLiteral("INSERT INTO KPORT (KPort, KPortType, KPortName, PrintList, PrintItem, Remark) "
                                     "VALUES (?, 'KDS', ?, 'Y', 'N', ?)"));
        ports.addBindValue(QString::fromLatin1(port));
        ports.addBindValue(QStringLiteral("KDS-") + QString::fromLatin1(port).mid(1));
        ports.addBindValue(QString::number(kMostKdsRows));
        if (!ports.exec())
            return problem(QStringLiteral("slips: the KDS ports could not be written: ") + ports.lastError().text());
    }
    // Another station served the orders of the ticket scenarios: the
    // control screens' open list holds the KDS rows.
    QSqlQuery served(db_);
    served.prepare(QStringLiteral("UPDATE ORDERI SET UpdDate = ? WHERE OPDate IS NULL AND UpdDate IS NULL"));
    served.addBindValue(stampNow());
    if (!served.exec())
        return problem(QStringLiteral("slips: the earlier orders could not be served: ") + served.lastError().text());
    note(QStringLiteral("two KDS ports on the store, orders for them arrive"));
    for (int batch = 0; batch < kKdsBatches && !stopRequested; ++batch) {
        const int orders = std::uniform_int_distribution<int>(1, 3)(random_);
        for (int order = 0; order < orders; ++order)
            if (!addKdsOrder())
                note(QStringLiteral("an order for the KDS ports could not be written"));
        if (batch == kKdsBatches / 2) {
            const QString slip = loseStoreAfterSlip(kOutageMs, figures_.storeLostAfterSlip);
            if (!slip.isEmpty())
                slipsInFlight_.insert(slip);
        }
        pump(kBatchEveryMs);
    }
    if (!pumpUntil([&] { return kdsRowsOnNoSlip() == 0; }, 60000))
        problem(QStringLiteral("slips: KDS rows on no slip a minute after the last order"));
    // A slip on paper that the store still has unprinted would print again
    // once its claim expired.
    QString unrecorded;
    if (!pumpUntil([&] { return (unrecorded = unprintedSlip()).isEmpty(); }, 30000))
        problem(QStringLiteral("slips: %1 still not recorded as printed half a minute after the rest").arg(unrecorded));
    pump(3000);
    int screen = 0;
    for (const ScreenWatch* watch : {&controlWatchA_, &controlWatchB_}) {
        qint64 endedAt = 0;
        figures_.controlClockGapMs[screen] = watch->longestClockGapMs(now(), outageFromMs_, outageToMs_ + 15000, &endedAt);
        note(QStringLiteral("%1: longest clock gap %2 ms, ended at %3 s")
                 .arg(watch->name())
                 .arg(figures_.controlClockGapMs[screen])
                 .arg(double(endedAt) / 1000.0, 0, 'f', 1));
        ++screen;
    }
}

int PrintRun::kdsRowsOnNoSlip()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE KPort IN ('K1', 'K2') AND COALESCE(KSMark, '') = ''"));
}

// The oldest slip claimed and not yet recorded as printed, "<port>
// <number>"; empty while there is none.
QString PrintRun::unprintedSlip()
{
    if (!openStore())
        return {};
    QSqlQuery slip(db_);
    if (!slip.exec(QStringLiteral("SELECT KPort, SlipNo FROM KdsSlip WHERE Printed IS NULL ORDER BY RNo"))) {
        dbOpen_ = false;
        return {};
    }
    return slip.next() ? KdsSlip{slip.value(0).toString().trimmed(), slip.value(1).toString().trimmed()}.key() : QString();
}

// The instant between a slip's paper and its record, held open: once every
// KDS row is on a printed slip, the KDS printers stop reading and an order
// of one row arrives; when a screen has claimed its slip (and writes it into
// a printer that takes nothing for up to 3 s) the run locks KdsSlip and
// lets the printers read. True once that slip is on paper while the store
// still has it unprinted; the lock stays taken either way.
bool PrintRun::slipInRecordWindow(StoreLock& lock, QString& slip)
{
    const bool settled = pumpUntil([&] { return kdsRowsOnNoSlip() == 0 && unprintedSlip().isEmpty(); }, 30000);
    if (!settled) {
        problem(QStringLiteral("slip window: KDS rows still waiting for their slip"));
        return false;
    }
    kdsPrintersReading(false);
    const bool claimed = addKdsOrder(1) && pumpUntil([&] { return !(slip = unprintedSlip()).isEmpty(); }, 15000);
    QString error;
    const bool locked = claimed && lock.take(error);
    kdsPrintersReading(true);
    if (!locked) {
        problem(claimed ? QStringLiteral("slip window: KdsSlip could not be locked: ") + error
                        : QStringLiteral("slip window: no screen claimed the new row's slip"));
        return false;
    }
    const bool onPaper = pumpUntil(
        [&] {
            for (const auto& screen : kdsPaper_)
                for (const QByteArray& paper : screen)
                    for (const KdsSlip& printed : slipsOnPaper(paper))
                        if (printed.key() == slip)
                            return true;
            return false;
        },
        20000);
    if (!onPaper || unprintedSlip() != slip) {
        problem(QStringLiteral("slip window: %1 %2").arg(slip, onPaper ? QStringLiteral("recorded while the store was locked")
                                                                         : QStringLiteral("did not come out while its record waited")));
        return false;
    }
    return true;
}

// The store is lost for outageMs right after a slip printed and before its
// record: the screen keeps the record and writes it once the store is back.
// The slip ("<port> <number>"), empty when the instant could not be opened;
// lost says whether the store went away.
QString PrintRun::loseStoreAfterSlip(qint64 outageMs, bool& lost)
{
    StoreLock lock(store_, QStringLiteral("KdsSlip"));
    QString slip;
    if (!slipInRecordWindow(lock, slip))
        return {};
    db_.close();
    dbOpen_ = false;
    lost = store_.beginOutage(0);
    lock.release();
    outageFromMs_ = now();
    note(QStringLiteral("store lost for %1 s after slip %2 printed, before its record: %3")
             .arg(outageMs / 1000)
             .arg(slip, store_.outageName(0)));
    pump(outageMs);
    const bool back = store_.endOutage();
    outageToMs_ = now();
    if (!back)
        problem(QStringLiteral("the store did not come back after the outage"));
    note(back ? QStringLiteral("the store is back") : QStringLiteral("the store did not come back"));
    return slip;
}

// Each printed slip against the rows the store holds under its number: a
// slip number twice on paper, a slip counting other rows than its own, or
// more portions on paper than rows are rows printed twice; a row on no
// printed slip is lost.
void PrintRun::countSlips()
{
    QHash<QString, int> copies;  // "K1 0001" -> times printed
    QHash<QString, int> totals;  // "K1 0001" -> portions on the slip
    for (int screen = 0; screen < 2; ++screen) {
        for (int port = 0; port < 2; ++port) {
            for (const KdsSlip& slip : slipsOnPaper(kdsPaper_[screen][port])) {
                const QString key = slip.key();
                ++copies[key];
                totals.insert(key, slip.total);
                ++figures_.slipsPrinted;
                ++figures_.slipsPerScreen[screen];
            }
        }
    }
    if (!openStore())
        return problem(QStringLiteral("slips: the store did not answer for the count"));
    QSqlQuery rows(db_);
    if (!rows.exec(QStringLiteral("SELECT KPort, COALESCE(KSMark, ''), COUNT(*) FROM ORDERI WHERE KPort IN ('K1', 'K2') "
                                  "GROUP BY KPort, COALESCE(KSMark, '')")))
        return problem(QStringLiteral("slips: the KDS rows could not be read: ") + rows.lastError().text());
    QHash<QString, int> stamped;
    while (rows.next()) {
        const QString key = rows.value(0).toString().trimmed() + u' ' + rows.value(1).toString().trimmed();
        const int count = rows.value(2).toInt();
        stamped.insert(key, count);
        const int printed = copies.value(key);
        for (int row = 0; row < count; ++row)
            figures_.kds.add(1, printed, slipsInFlight_.contains(key));
        if (printed == 0)
            problem(QStringLiteral("slips: %1 row(s) under \"%2\" never printed").arg(count).arg(key));
    }
    for (auto slip = copies.cbegin(); slip != copies.cend(); ++slip) {
        if (slip.value() > (slipsInFlight_.contains(slip.key()) ? 2 : 1)) {
            ++figures_.slipNumbersTwice;
            problem(QStringLiteral("slips: %1 printed %2 times").arg(slip.key()).arg(slip.value()));
        }
        const int own = stamped.value(slip.key()), onPaper = totals.value(slip.key());
        if (own != onPaper) {
            ++figures_.slipsNotMatchingStore;
            problem(QStringLiteral("slips: %1 counts %2 portions, the store has %3 rows under it").arg(slip.key()).arg(onPaper).arg(own));
            // Portions on paper beyond the slip's own rows went on another slip too.
            figures_.kds.printedTwice += std::max(0, onPaper - own);
        }
    }
}

}  // namespace fault_injection

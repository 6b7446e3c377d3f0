// The slip scenario of the printing run in which the store stays away for
// longer than a claim lives: right after a KDS slip printed and before its
// record, the store goes away for three minutes under the two control
// screens. Both screens run on. The screen that printed the slip writes its
// record once the store answers again, and the other screen, which finds
// the claim three minutes old, does not print the slip again: the slip is
// not counted as in flight, so a second copy fails the run.
#include "PrintPaper.h"
#include "PrintRun.h"

namespace fault_injection {
namespace {

constexpr qint64 kLongOutageMs = 180000;
// The screens try the store again at most 30 s apart, and refresh every second.
constexpr qint64 kRecordAfterReturnMs = 60000;

}  // namespace

void PrintRun::storeAwayThreeMinutes()
{
    const QString slip = loseStoreAfterSlip(kLongOutageMs, figures_.storeAwayLong);
    if (slip.isEmpty())
        return;
    if (!pumpUntil([&] { return unprintedSlip().isEmpty(); }, kRecordAfterReturnMs))
        problem(QStringLiteral("long outage: %1 not recorded a minute after the store came back").arg(slip));
    pump(3000);
    figures_.longOutageSlipCopies = 0;
    for (const auto& screen : kdsPaper_)
        for (const QByteArray& paper : screen)
            for (const KdsSlip& printed : slipsOnPaper(paper))
                figures_.longOutageSlipCopies += printed.key() == slip ? 1 : 0;
}

}  // namespace fault_injection

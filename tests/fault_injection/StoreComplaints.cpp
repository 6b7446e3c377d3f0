/*
 * Counts log complaints as a difference: the constructor takes the line counts as a baseline, and
 * each later query reads the logs again and subtracts it. What a screen shows can pass, so look()
 * has to be called repeatedly during the run and gathers the names of the screens that complained.
 */
#include "StoreComplaints.h"

#include "KitchenRun.h"
#include "ScreenWatch.h"

namespace fault_injection {
namespace {

const QString kMissingText = QStringLiteral("找不到資料庫檔案");

int linesWith(const QStringList& logs, const QStringList& texts)
{
    int lines = 0;
    for (const QString& log : logs)
        for (const QString& text : texts)
            lines += countInLog(log, text);
    return lines;
}

}  // namespace

StoreComplaints::StoreComplaints(const QStringList& logs)
    : logs_(logs), refusalsBefore_(linesWith(logs, kRefusalTexts)), lostBefore_(linesWith(logs, {kStoreLostText}))
{
}

void StoreComplaints::look(const ScreenWatch& orderScreen, const ScreenWatch& controlScreen)
{
    for (const ScreenWatch* screen : {&orderScreen, &controlScreen}) {
        bool complains = screen->shows(kStoreLostText) || screen->shows(kMissingText);
        for (const QString& refusal : kRefusalTexts)
            complains = complains || screen->shows(refusal);
        // A set of names: a screen complaining in ten looks counts once.
        if (complains)
            complainedOn_.insert(screen->name());
    }
}

int StoreComplaints::linesSince(const QStringList& texts, int before) const
{
    // With 3 such lines at construction and 5 now, the result is 2.
    return linesWith(logs_, texts) - before;
}

int StoreComplaints::refusalsLogged() const
{
    return linesSince(kRefusalTexts, refusalsBefore_);
}

int StoreComplaints::lostLogged() const
{
    return linesSince({kStoreLostText}, lostBefore_);
}

}  // namespace fault_injection

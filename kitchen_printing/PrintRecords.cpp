// The records of prints the printer took, kept until the store takes them
// (see PrintRecords.h).
#include "PrintRecords.h"

#include <basBase.h>

bool PrintRecords::write(const QString& key, const QString& procName, const QString& line,
                         const std::function<void()>& record)
{
    try {
        record();
        return true;
    } catch (...) {
        basBase::LogError(procName);
    }
    basBase::WriteLog(line);
    kept_.append({key, record});
    return false;
}

bool PrintRecords::retry()
{
    while (!kept_.isEmpty()) {
        try {
            kept_.first().record();
        } catch (...) {
            // The store still refuses (already reported when it first
            // failed): the later ones wait with it rather than each wait
            // out a held lock on the screen's tick.
            return false;
        }
        basBase::WriteLog(QStringLiteral("列印紀錄已補記: ") + kept_.first().key);
        kept_.removeFirst();
    }
    return true;
}

bool PrintRecords::holds(const QString& key) const
{
    for (const Kept& kept : kept_)
        if (kept.key == key)
            return true;
    return false;
}

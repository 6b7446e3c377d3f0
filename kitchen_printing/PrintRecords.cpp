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
    bool allWritten = true;
    for (qsizetype i = 0; i < kept_.size();) {
        try {
            kept_[i].record();
        } catch (...) {
            ++i;  // the store still refuses it: already reported when it first failed
            allWritten = false;
            continue;
        }
        basBase::WriteLog(QStringLiteral("列印紀錄已補記: ") + kept_[i].key);
        kept_.removeAt(i);
    }
    return allWritten;
}

bool PrintRecords::holds(const QString& key) const
{
    for (const Kept& kept : kept_)
        if (kept.key == key)
            return true;
    return false;
}

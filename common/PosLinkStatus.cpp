/*
 * Keeps each link status as a text in the settings store under one fixed section, where value is
 * the entry's name, not its content.
 */
#include "PosLinkStatus.h"

#include <SettingsStore.h>

namespace PosLinkStatus {
namespace {

const QString kApplication = QStringLiteral("ZAN");
const QString kSection = QStringLiteral("POSMSG");

}  // namespace

QString read(const QString& value)
{
    return platform::SettingsStore::read(kApplication, kSection, value);
}

bool write(const QString& value, const QString& text)
{
    return platform::SettingsStore::save(kApplication, kSection, value, text);
}

}  // namespace PosLinkStatus

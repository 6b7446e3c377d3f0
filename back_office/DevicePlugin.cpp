// Loading a vendor plug-in named in the settings store (DevicePlugin.h).
#include "DevicePlugin.h"

#include <SettingsStore.h>

namespace back_office {

DevicePlugin::DevicePlugin(const QString& pluginName)
{
    const QString path =
        platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Plugins"), pluginName).trimmed();
    // With no path configured library_ stays null, so isLoaded() is false and function() returns
    // nullptr.
    if (path.isEmpty()) {
        error_ = QStringLiteral("no plug-in configured for ") + pluginName;
        return;
    }
    library_ = std::make_unique<QLibrary>(path);
    if (!library_->load())
        error_ = library_->errorString();
}

DevicePlugin::~DevicePlugin()
{
    // Function pointers obtained from function() must not be called after this, so the object has
    // to outlive their use.
    if (library_ && library_->isLoaded())
        library_->unload();
}

}  // namespace back_office

// Vendor components that exist only at the original counter (the USB cash
// drawer's library, the telecom operator's SMS client) are plug-ins here: a
// shared library named in the settings store under Harbex\Plugins\<name>,
// offering the same calls as C functions, loaded when a job needs it and
// unloaded after. Without one configured, or when it cannot be loaded, the
// job's own "not installed" path runs.
#pragma once

#include <QLibrary>
#include <QString>

#include <memory>

namespace back_office {

class DevicePlugin {
public:
    // Loads the library that the settings name for pluginName; isLoaded()
    // tells whether that worked, errorString() why not.
    explicit DevicePlugin(const QString& pluginName);
    ~DevicePlugin();

    bool isLoaded() const { return library_ && library_->isLoaded(); }
    QString errorString() const { return error_; }

    // The exported function, or nullptr.
    template <class Function>
    Function function(const char* name) const
    {
        return isLoaded() ? reinterpret_cast<Function>(library_->resolve(name)) : nullptr;
    }

private:
    std::unique_ptr<QLibrary> library_;
    QString error_;
};

}  // namespace back_office

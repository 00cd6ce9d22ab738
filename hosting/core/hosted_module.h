// A module loaded, initialised and described: what every host program
// holds while it has instances of it. The module's clock can be driven
// (module_clock.h) so that its frames follow a stream's time.
//
// One per module per process: FF_INITIALISE_V2 and FF_DEINITIALISE are
// process-wide calls of a module, and its clock imports can be driven by
// one owner only. openSharedModule() hands every caller in the process the
// same one for the same file, kept while anyone holds it.
#pragma once

#include <memory>
#include <string>

#include "hosting/core/module_clock.h"
#include "hosting/core/module_description.h"
#include "hosting/core/plugin_module.h"

namespace hosting {

class HostedModule {
public:
    HostedModule() = default;
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;
    // Deinitialises and unloads (no GL call: instances go first).
    ~HostedModule() { unload(); }

    // Loads `path`, sets its log callback (the process's module log when
    // `log` is null), initialises it and reads its description. On failure
    // the reason ("it refused to initialise") is in `error`, for the caller
    // to put after the module's name.
    bool load(const std::string& path, std::string& error, FFLogCallback log = nullptr);
    void unload();
    bool loaded() const { return plugin.loaded(); }

    // Points the module's monotonic clock at the driven one; false, with
    // the reason, when it cannot be (it then keeps real time).
    bool driveClock(std::string& why);
    bool clockDriven() const { return clock.driving(); }

    const PluginModule& module() const { return plugin; }
    const ModuleDescription& description() const { return described; }
    const ParamCatalog& catalog() const { return described.params; }

private:
    PluginModule plugin;
    ModuleClock clock;  // put back before the module is unloaded
    ModuleDescription described;
    bool initialised = false;
};

// The process's one HostedModule for `path` (a canonical path: the same
// file reached by two names is loaded once by the system anyway), loaded
// on first use with its clock driven where it can be. Null, with the
// reason, when it cannot be loaded. Safe from any thread.
std::shared_ptr<HostedModule> openSharedModule(const std::string& path, std::string& error);

}  // namespace hosting

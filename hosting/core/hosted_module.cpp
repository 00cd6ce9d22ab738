/*
 * Takes a module through load, log callback, initialise and describe, and undoes it in reverse
 * order. A failure on the way unloads what was done so far. openSharedModule keeps weak pointers
 * by path, so the table itself does not hold a module in memory.
 */
#include "hosting/core/hosted_module.h"

#include <map>
#include <mutex>

#include "hosting/core/ffgl_calls.h"
#include "hosting/core/module_log.h"

namespace hosting {

bool HostedModule::load(const std::string& path, std::string& error, FFLogCallback log) {
    unload();
    if (!plugin.load(path, error)) return false;
    // Set before initialising, so that messages from that call are caught.
    plugin.setLogCallback(log ? log : moduleLogCallback());
    if (initialise(plugin) != FF_SUCCESS) {
        error = "it refused to initialise";
        unload();
        return false;
    }
    initialised = true;
    if (!describeModule(plugin, described, error)) {
        unload();
        return false;
    }
    return true;
}

void HostedModule::unload() {
    // Only a module that accepted initialisation is told to deinitialise.
    if (initialised) {
        deinitialise(plugin);
        initialised = false;
    }
    clock.release();
    if (plugin.loaded()) {
        plugin.setLogCallback(nullptr);
        plugin.unload();
    }
    described = ModuleDescription();
}

bool HostedModule::driveClock(std::string& why) { return clock.drive(plugin, why); }

std::shared_ptr<HostedModule> openSharedModule(const std::string& path, std::string& error) {
    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<HostedModule>> open;
    // Held through the load, so two threads asking for one path cannot both load it; a failed path
    // keeps an expired entry and is tried again next time.
    std::lock_guard<std::mutex> hold(lock);
    if (std::shared_ptr<HostedModule> m = open[path].lock()) return m;
    auto m = std::make_shared<HostedModule>();
    if (!m->load(path, error)) return nullptr;
    std::string why;
    m->driveClock(why);  // a module whose clock cannot be driven keeps real time
    open[path] = m;
    return m;
}

}  // namespace hosting

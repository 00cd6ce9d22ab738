// The frei0r filter module: frei0r's C functions over one hosted FFGL
// effect. Which effect, and the frei0r name, come from the build
// (hosting/frei0r/CMakeLists.txt, add_frei0r_module). The FFGL module is
// loaded and described at f0r_init (or the first info call of a host that
// asks before it): no GL is needed for that, and none is made until an
// instance draws its first frame.
extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <memory>
#include <mutex>

#include "hosting/core/hosted_module.h"
#include "hosting/core/library_location.h"
#include "hosting/core/module_search.h"
#include "hosting/frei0r/frei0r_instance.h"
#include "hosting/frei0r/wrapped_module.h"

#ifndef FREI0R_NAME
#error "the build names the frei0r module (FREI0R_NAME)"
#endif

#define FREI0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using hosting::frei0r::Frei0rEffect;
using hosting::frei0r::Frei0rInstance;

struct ModuleState {
    std::mutex lock;
    std::shared_ptr<const Frei0rEffect> effect;
    bool tried = false;
    // The texts info records point at, kept while the module is loaded.
    std::string name, author, explanation;
};

ModuleState& state() {
    static ModuleState s;
    return s;
}

// Loads and describes the FFGL module once; null when it cannot be (said
// once on stderr: frei0r has no other channel).
std::shared_ptr<const Frei0rEffect> loadedEffect() {
    ModuleState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.effect || s.tried) return s.effect;
    s.tried = true;
    std::string error;
    const std::string path =
        hosting::frei0r::wrappedModule(hosting::folderOfLibraryHolding(reinterpret_cast<const void*>(&loadedEffect)),
                                       FFGL_CANDIDATES, FFGL_FILE, hosting::moduleFoldersFromEnvironment(""), error);
    std::shared_ptr<hosting::HostedModule> module;
    if (!path.empty()) module = hosting::openSharedModule(path, error);
    if (module) {
        const std::string why = hosting::whyNotHostableEffect(module->description());
        if (!why.empty()) {
            error = path + " cannot be used: " + why;
            module.reset();
        }
    }
    if (!module) {
        std::fprintf(stderr, "%s: %s\n", FREI0R_NAME, error.c_str());
        return nullptr;
    }
    auto effect = std::make_shared<Frei0rEffect>();
    effect->frei0rName = FREI0R_NAME;
    effect->module = module;
    effect->params = hosting::frei0r::frei0rParams(module->catalog());
    const hosting::ModuleDescription& d = module->description();
    s.name = d.name;
    s.author = d.about;
    s.explanation = d.description;
    s.effect = effect;
    return s.effect;
}

// Nothing is thrown into a host's C code: a call that fails (no memory)
// does nothing.
template <typename Call>
void guarded(Call&& call) {
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

FREI0R_EXPORT int f0r_init() {
    try {
        return loadedEffect() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

FREI0R_EXPORT void f0r_deinit() {
    ModuleState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Instances hold the effect (and so the FFGL module) while they live.
    s.effect.reset();
    s.tried = false;
}

FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (!info) return;
    const std::shared_ptr<const Frei0rEffect> effect = loadedEffect();
    ModuleState& s = state();
    info->name = effect ? s.name.c_str() : FREI0R_NAME;
    info->author = effect ? s.author.c_str() : "";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = effect ? int(effect->module->description().versionMajor) : 0;
    info->minor_version = effect ? int(effect->module->description().versionMinor) : 0;
    info->num_params = effect ? int(effect->params.size()) : 0;
    info->explanation = effect ? s.explanation.c_str() : "the FFGL module it shows could not be loaded";
}

FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
    const std::shared_ptr<const Frei0rEffect> effect = loadedEffect();
    if (!info || !effect || index < 0 || size_t(index) >= effect->params.size()) return;
    const hosting::frei0r::Frei0rParam& p = effect->params[size_t(index)];
    info->name = p.name.c_str();
    info->type = p.type;
    info->explanation = p.explanation.c_str();
}

FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    std::shared_ptr<const Frei0rEffect> effect = loadedEffect();
    if (!effect) return nullptr;
    try {
        return new Frei0rInstance(std::move(effect), width, height);
    } catch (...) {
        return nullptr;
    }
}

FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) { delete static_cast<Frei0rInstance*>(instance); }

FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance) guarded([&] { static_cast<Frei0rInstance*>(instance)->setValue(index, param); });
}

FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance) guarded([&] { static_cast<Frei0rInstance*>(instance)->getValue(index, param); });
}

FREI0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    // Where the call came from tells the host, and so its time unit.
    const void* caller = __builtin_return_address(0);
    if (instance) guarded([&] { static_cast<Frei0rInstance*>(instance)->update(caller, time, inframe, outframe); });
}

FREI0R_EXPORT void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1,
                               const uint32_t* /*inframe2*/, const uint32_t* /*inframe3*/, uint32_t* outframe) {
    const void* caller = __builtin_return_address(0);
    if (instance) guarded([&] { static_cast<Frei0rInstance*>(instance)->update(caller, time, inframe1, outframe); });
}

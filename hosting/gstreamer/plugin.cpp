// The GStreamer plugin "ffgl": one element per FFGL 2.x effect found in the
// module folders (hosting/core/module_search.h), each named from the
// module's own name ("ffgl-vando-lumivex").
//
// Modules are described in a child process each (isolated_description.h):
// a module that crashes or hangs while it is asked what it is costs that
// module its element, never gst-inspect or the registry scan. The folders
// and the variable are declared to GStreamer's registry, so a module added
// or removed shows without clearing the registry's cache.
#include <gst/gst.h>

#include "ffgl_filter.h"
#include "hosting/core/isolated_description.h"
#include "hosting/core/library_location.h"
#include "hosting/core/module_log.h"
#include "hosting/core/module_search.h"

GST_DEBUG_CATEGORY(gst_ffgl_debug);
#define GST_CAT_DEFAULT gst_ffgl_debug

// Our package's FFGL module folder relative to this library's own folder,
// set by the build: installed and in the build tree.
#ifndef GSTFFGL_PACKAGE_MODULES
#define GSTFFGL_PACKAGE_MODULES "../../vando-lumivex/ffgl"
#endif

namespace {

// What the modules log, in GStreamer's debug log.
void logLine(const char* line) { GST_INFO("%s", line); }

std::string packageFolder() {
    return hosting::firstResolvedFrom(hosting::folderOfLibraryHolding(reinterpret_cast<const void*>(&logLine)),
                                      GSTFFGL_PACKAGE_MODULES);
}

gboolean pluginInit(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(gst_ffgl_debug, "ffgl", 0, "FFGL effects");
    hosting::setModuleLogSink(&logLine);
    const std::string package = packageFolder();
    const std::string defaults = "/usr/local/lib/ffgl:/usr/lib/ffgl" + (package.empty() ? "" : ":" + package);
    gst_plugin_add_dependency_simple(plugin, "FFGL_PLUGIN_PATH:HOME/.local/lib/ffgl", defaults.c_str(), ".so",
                                     GST_PLUGIN_DEPENDENCY_FLAG_FILE_NAME_IS_SUFFIX);
    for (const std::string& path : hosting::findModules(hosting::moduleFoldersFromEnvironment(package))) {
        hosting::ModuleDescription module;
        std::string why;
        if (!hosting::describeInChild(path, module, why)) {
            GST_DEBUG("%s skipped: %s", path.c_str(), why.c_str());
            continue;
        }
        why = hosting::whyNotHostableEffect(module);
        if (why.empty()) gstffgl::registerElement(plugin, module, why);
        if (!why.empty()) GST_DEBUG("%s skipped: %s", path.c_str(), why.c_str());
        else GST_DEBUG("%s: element %s", path.c_str(), module.name.c_str());
    }
    return TRUE;
}

}  // namespace

#define PACKAGE "vando-lumivex"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, ffgl, "FFGL 2.x video effects as GStreamer GL filters",
                  pluginInit, GSTFFGL_VERSION, "MIT", "Vando Lumivex", "vando-lumivex")

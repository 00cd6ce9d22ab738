// The element GStreamer makes for one FFGL module: a GstGLFilter that draws
// the module's effect on GStreamer's GL thread, in GStreamer's context,
// from the input's GL texture into the output's. One GType per module,
// registered when the plugin loads (properties cannot be added to a class
// later), each with the module's description as its class data.
#pragma once

#include <gst/gst.h>

#include "hosting/core/module_description.h"

namespace gstffgl {

// Registers the element for `module` with `plugin`; false (with the reason)
// when GStreamer refuses it, for example a name another element has.
bool registerElement(GstPlugin* plugin, const hosting::ModuleDescription& module, std::string& why);

}  // namespace gstffgl

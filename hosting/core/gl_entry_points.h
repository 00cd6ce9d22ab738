// Loading the host's GL entry points into a context just made current: the
// one rule for every context our host makes (EGL here, WGL on Windows), the
// same rule the plugin follows when a host hands it a context.
#pragma once

#include <string>

namespace hosting {

// GLEW with glewExperimental on (core contexts list no extensions the old
// way). glewInit's own answer is not the test: without a window-system
// display (EGL surfaceless) it reports an error although every function is
// loaded, so only missing functions (no glCreateShader) are a failure, with
// GLEW's code in `error`. GL errors glewInit's probing left pending are
// drained, so the first check after it sees only its own caller's errors.
bool loadGlEntryPoints(std::string& error);

}  // namespace hosting

// Counting the GL calls a plugin makes, from inside the host process.
//
// The plugin reaches OpenGL two ways, and both are intercepted here:
// - entry points above GL 1.1 through GLEW's function pointers
//   (__glewUseProgram ...). The plugin shares the process's libGLEW, so
//   swapping those pointers for counting forwarders catches its calls;
// - GL 1.0/1.1 functions (glDrawArrays, glBindTexture ...) straight from
//   libGL. The benchmark executable defines and exports every one of them
//   that a core profile has; the dynamic linker binds the plugin's imports
//   to those, and they forward to libGL's (dlsym RTLD_NEXT).
// Calls count only between startCounting() and stopCounting().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct GlCallCount {
    std::string name;  // "glUseProgram"
    uint64_t calls = 0;
};

// Puts the forwarders into every loaded GLEW pointer. Call after the plugin
// has loaded its entry points (its GL set-up calls glewInit, which would
// overwrite them), and remove them again before anyone calls glewInit.
void installGlewHooks();
void removeGlewHooks();

void startCountingGlCalls();
void stopCountingGlCalls();
void resetGlCallCounts();
// The functions called while counting, most called first.
std::vector<GlCallCount> glCallCounts();

// Whether a symbol a module imports ("glDrawArrays", "__glewUseProgram")
// is one the counter sees.
bool isCountedGlSymbol(const std::string& symbol);
// Whether a symbol is a GL entry point at all (a GL function or a GLEW pointer).
bool isGlSymbol(const std::string& symbol);

namespace detail {
extern bool countingGlCalls;
}

}  // namespace bench

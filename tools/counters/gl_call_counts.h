// Counting the GL calls made inside this process: the benchmark's count of
// a steady frame and the GL tests' GlCallCounter (gl_call_counter.h) both
// rest on it.
//
// Code reaches OpenGL two ways, and both are intercepted here:
// - entry points above GL 1.1 through GLEW's function pointers
//   (__glewUseProgram ...). Every module of the process shares libGLEW, so
//   swapping those pointers for counting forwarders catches all their calls;
// - GL 1.0/1.1 functions (glDrawArrays, glBindTexture ...) straight from
//   libGL. The executable defines every one of them that a core profile has
//   (gl11_functions.cpp); its own calls bind to those at link time, and a
//   plugin module's imports do too when the executable exports them. They
//   forward to libGL's (dlsym RTLD_NEXT).
// Calls count only between startCountingGlCalls() and stopCountingGlCalls().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace counters {

struct GlCallCount {
    std::string name;  // "glUseProgram"
    uint64_t calls = 0;
};

// Puts the forwarders into every loaded GLEW pointer. Call after GLEW has
// loaded its entry points (a plugin's GL set-up calls glewInit, which would
// overwrite them), and remove them again before anyone calls glewInit.
void installGlewHooks();
void removeGlewHooks();

void startCountingGlCalls();
void stopCountingGlCalls();
void resetGlCallCounts();
// The functions called while counting, most called first.
std::vector<GlCallCount> glCallCounts();

// Called right before (true) and right after (false) every glDrawArrays
// that reaches the executable's definition, the plugin's included, while
// set (null: none). The benchmark times each pass of a frame with it.
using DrawWatcher = void (*)(bool before);
void watchDraws(DrawWatcher watcher);

// Whether a symbol a module imports ("glDrawArrays", "__glewUseProgram")
// is one the counter sees.
bool isCountedGlSymbol(const std::string& symbol);
// Whether a symbol is a GL entry point at all (a GL function or a GLEW pointer).
bool isGlSymbol(const std::string& symbol);

}  // namespace counters

// A clock the host drives, put in place of the monotonic clock a loaded
// module reads. The module's import slots (its GOT entries) for the clock
// functions of clock_imports.h are pointed at replacements that answer the
// host's reading; clock_gettime with any other clock id is passed on to the
// system. Nothing else in the process changes: the host itself, the GL
// driver and other modules keep the real clocks.
//
// One driven clock per process (the replacements are plain functions), for
// hosts that render to files; a host that shows frames live keeps real time
// by never calling drive(). ELF modules on Linux only; elsewhere drive()
// finds nothing to drive.
#pragma once

#include <cstdint>
#include <string>

#include "common/no_copies.h"
#include "ffgl_host/plugin_module.h"

namespace ffglhost {

class ModuleClock : NoCopies {
public:
    ModuleClock() = default;
    // Points the module's slots back at the functions they had.
    ~ModuleClock() { release(); }

    // Patches the clock imports of `module` (loaded). False when it imports
    // no clock the host can drive, with the reason in `why`.
    bool drive(const PluginModule& module, std::string& why);
    void release();
    bool driving() const { return patchedSlots > 0; }

    // The reading the module sees, in nanoseconds of its monotonic clock.
    static void set(int64_t nanoseconds);
    static int64_t now();

private:
    int patchedSlots = 0;
};

// Where a driven clock starts: any fixed reading works (the module only
// takes differences), and a fixed one makes two runs see the same times.
constexpr int64_t kDrivenClockStart = int64_t(1000) * 1000000000;

}  // namespace ffglhost

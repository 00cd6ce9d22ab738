// A clock the host drives, put in place of the monotonic clock a loaded
// module reads. The module's import slots (its GOT entries) for the clock
// functions of clock_imports.h are pointed at replacements that answer the
// host's reading; clock_gettime with any other clock id is passed on to the
// system. Nothing else in the process changes: the host itself, the GL
// driver and other modules keep the real clocks.
//
// The reading belongs to the thread that sets it: a host sets it just
// before each call into the module on that thread, and the module reads it
// during the call. So several instances on several threads (an editor's
// render workers) each see their own stream's time. Any number of modules
// can be driven, each by one ModuleClock. A host that shows frames live
// keeps real time by never calling drive(). ELF modules on Linux only;
// elsewhere drive() finds nothing to drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosting/core/plugin_module.h"

namespace hosting {

class ModuleClock {
public:
    ModuleClock(const ModuleClock&) = delete;
    ModuleClock& operator=(const ModuleClock&) = delete;
    ModuleClock() = default;
    // Points the module's slots back at the functions they had.
    ~ModuleClock() { release(); }

    // Patches the clock imports of `module` (loaded). False when it imports
    // no clock the host can drive, with the reason in `why`.
    bool drive(const PluginModule& module, std::string& why);
    void release();
    bool driving() const { return !patched.empty(); }

    // The reading a driven module sees on this thread, in nanoseconds of its
    // monotonic clock.
    static void set(int64_t nanoseconds);
    static int64_t now();

private:
    struct Slot {
        void** address;
        void* original;
        bool readOnly;  // in the module's RELRO part: made writable only to change it
    };
    std::vector<Slot> patched;  // to put back
};

// Where a driven clock starts: any fixed reading works (the module only
// takes differences), and a fixed one makes two runs see the same times.
constexpr int64_t kDrivenClockStart = int64_t(1000) * 1000000000;

}  // namespace hosting

// The effect's GPU time per frame: a timestamp before and after the
// module's frame, read back a few frames later when the GPU has finished
// them, so measuring never makes the host wait. Timestamps, not an elapsed-
// time query, so a module that times its own work is not disturbed.
#pragma once

#include <optional>

#include "common/no_copies.h"

namespace live {

class GpuTimer : NoCopies {
public:
    GpuTimer() = default;
    ~GpuTimer();

    // Around the work to time; skipped while every slot still waits for the GPU.
    void begin();
    void end();
    // The oldest finished measurement in milliseconds, if one is ready.
    std::optional<double> take();

private:
    static constexpr int kSlots = 4;
    unsigned queries[kSlots][2] = {};
    bool pending[kSlots] = {};
    int next = 0;     // the slot begin() uses
    int oldest = 0;   // the slot take() reads
    int open = -1;    // the slot between begin() and end()
    bool made = false;
};

}  // namespace live

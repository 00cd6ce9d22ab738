// A file written for hours (a recording) kept on the disk as it grows: a
// thread of its own calls `sync` every period, so a power cut loses only
// what came since, and the thread drawing the show never waits for the disk
// (a flush to a slow card can take longer than a frame). The file's
// descriptor must stay open until stop() has returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "common/no_copies.h"

namespace live {

class PeriodicSync : NoCopies {
public:
    PeriodicSync(std::function<void()> sync, std::chrono::milliseconds period);
    ~PeriodicSync() { stop(); }

    // Waits for a sync under way, then ends the thread; no sync after it.
    void stop();

private:
    void run();

    std::function<void()> sync;
    std::chrono::milliseconds period;
    std::mutex lock;
    std::condition_variable woken;
    bool stopping = false;
    std::thread thread;
};

}  // namespace live

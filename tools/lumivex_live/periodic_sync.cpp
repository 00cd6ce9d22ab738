#include "lumivex_live/periodic_sync.h"

namespace live {

PeriodicSync::PeriodicSync(std::function<void()> sync, std::chrono::milliseconds period)
    : sync(std::move(sync)), period(period), thread([this] { run(); }) {}

void PeriodicSync::stop() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    woken.notify_all();
    if (thread.joinable()) thread.join();
}

void PeriodicSync::run() {
    std::unique_lock<std::mutex> hold(lock);
    while (!woken.wait_for(hold, period, [this] { return stopping; })) {
        // The sync runs unlocked so that stop() is never stuck behind the
        // lock; it still waits for this sync through join().
        hold.unlock();
        sync();
        hold.lock();
    }
}

}  // namespace live

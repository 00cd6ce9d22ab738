// A small queue between two threads of a pipeline (decode, draw, encode):
// the producer waits when it is full, so no stage runs more than a few
// frames ahead and memory stays small whatever the clip's length; the
// consumer waits when it is empty. Closing it wakes both: the producer's
// push fails (stop making), the consumer takes what is left, then ends.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "common/no_copies.h"

namespace media {

template <typename T>
class BoundedQueue : NoCopies {
public:
    explicit BoundedQueue(size_t capacity) : capacity(capacity) {}

    // False when the queue was closed (the item is dropped).
    bool push(T item) {
        std::unique_lock<std::mutex> lock(mutex);
        notFull.wait(lock, [&] { return closed || items.size() < capacity; });
        if (closed) return false;
        items.push_back(std::move(item));
        notEmpty.notify_one();
        return true;
    }

    // False once the queue is closed and empty.
    bool pop(T& item) {
        std::unique_lock<std::mutex> lock(mutex);
        notEmpty.wait(lock, [&] { return closed || !items.empty(); });
        if (items.empty()) return false;
        item = std::move(items.front());
        items.pop_front();
        notFull.notify_one();
        return true;
    }

    // Without waiting: false when it is full (or closed) / empty.
    bool tryPush(T item) {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed || items.size() >= capacity) return false;
        items.push_back(std::move(item));
        notEmpty.notify_one();
        return true;
    }
    bool tryPop(T& item) {
        std::lock_guard<std::mutex> lock(mutex);
        if (items.empty()) return false;
        item = std::move(items.front());
        items.pop_front();
        notFull.notify_one();
        return true;
    }

    void close() {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        notFull.notify_all();
        notEmpty.notify_all();
    }

private:
    const size_t capacity;
    std::mutex mutex;
    std::condition_variable notFull, notEmpty;
    std::deque<T> items;
    bool closed = false;
};

}  // namespace media

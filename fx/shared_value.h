// A value that any thread may store and load at any time. Hosts set
// parameters from a UI thread while a render thread draws; each value is
// then read whole, never torn. Copyable only so that the declarations, made
// in the effect's constructor before any host call, can grow a registry
// held in a std::vector.
#pragma once

#include <atomic>

namespace fx {

template <typename T>
struct SharedValue {
    std::atomic<T> value;

    explicit SharedValue(T v = T()) : value(v) {}
    SharedValue(const SharedValue& other) : value(other.load()) {}
    SharedValue& operator=(const SharedValue& other) {
        store(other.load());
        return *this;
    }

    // Relaxed: a value is one word and carries no other data with it.
    T load() const { return value.load(std::memory_order_relaxed); }
    void store(T v) { value.store(v, std::memory_order_relaxed); }
    T exchange(T v) { return value.exchange(v, std::memory_order_relaxed); }
};

}  // namespace fx

#include "fx/context_objects.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "fx/context_mark.h"

namespace fx {

namespace {

struct Entry {
    const void* kind = nullptr;
    GlContextKey context;
    // Left in the set's context when the set was made: a context holding it
    // is that very one, not a later one under the same handle.
    ContextMark mark;
    // Set when a new context took the old one's handle: the objects died
    // with their context, and no holder may delete by their names.
    bool contextGone = false;
    int holders = 0;
    std::unique_ptr<ContextObjects> objects;
};

// Instances are set up and torn down from any host thread, each with its
// own context current; the list and the counts are guarded.
std::mutex registryLock;
// Never destroyed: a host may tear its instances down after the module's
// static destructors ran at exit. It lives in the module's own storage and
// gives its memory back whenever it empties (handBack), so once every
// instance is gone nothing of it is left on the heap, even after the module
// is unloaded.
std::vector<Entry>& registry() {
    alignas(std::vector<Entry>) static unsigned char storage[sizeof(std::vector<Entry>)];
    static std::vector<Entry>* entries = new (storage) std::vector<Entry>();
    return *entries;
}

}  // namespace

ContextObjects* acquireContextObjects(const void* kind, const GlContextKey& context, ContextObjectsFactory make,
                                      bool& shared) {
    shared = false;
    const std::lock_guard<std::mutex> lock(registryLock);
    std::vector<Entry>& entries = registry();
    if (context.known()) {
        for (Entry& e : entries) {
            if (e.kind != kind || e.contextGone || e.context != context) continue;
            if (!e.mark.presentInCurrentContext()) {
                e.contextGone = true;
                continue;
            }
            ++e.holders;
            shared = true;
            return e.objects.get();
        }
    }
    Entry e;
    e.kind = kind;
    e.context = context;
    e.holders = 1;
    e.mark.make();
    e.objects = make();
    entries.push_back(std::move(e));
    return entries.back().objects.get();
}

namespace {

// The last holder releases the set's GL objects when `current` is given,
// is the set's context by its handle (or the set's context was never known)
// and holds the set's mark; it abandons them otherwise.
void handBack(ContextObjects* objects, const GlContextKey* current) {
    if (!objects) return;
    std::unique_ptr<ContextObjects> last;
    ContextMark mark;
    bool release = false;
    {
        const std::lock_guard<std::mutex> lock(registryLock);
        std::vector<Entry>& entries = registry();
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.objects.get() == objects; });
        if (it == entries.end() || --it->holders > 0) return;
        release = current && !it->contextGone && (!it->context.known() || it->context == *current);
        last = std::move(it->objects);
        mark = it->mark;
        entries.erase(it);
        if (entries.empty()) std::vector<Entry>().swap(entries);
    }
    // Only this thread can still reach the set: no lock needed for the GL
    // calls. The handle alone may be a later context's.
    if (release && mark.presentInCurrentContext()) {
        last->releaseGL();
        mark.release();
    } else {
        last->abandonGL();
        mark.abandon();
    }
}

}  // namespace

void releaseContextObjects(ContextObjects* objects, const GlContextKey& current) { handBack(objects, &current); }

void dropContextObjects(ContextObjects* objects) { handBack(objects, nullptr); }

size_t contextObjectSetCount() {
    const std::lock_guard<std::mutex> lock(registryLock);
    return registry().size();
}

}  // namespace fx

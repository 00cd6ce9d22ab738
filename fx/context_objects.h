// GL objects that every instance drawing in one context shares: built by
// the first instance in that context, counted, and released by the last one
// out while the context is current. Instances whose context cannot be told
// apart share nothing.
#pragma once

#include <cstddef>
#include <memory>

#include "fx/gl_context_key.h"

namespace fx {

class ContextObjects {
public:
    virtual ~ContextObjects() = default;
    // Deletes the GL objects; called with their context current.
    virtual void releaseGL() = 0;
    // Forgets the GL objects without a GL call: their context is gone.
    virtual void abandonGL() = 0;
};

using ContextObjectsFactory = std::unique_ptr<ContextObjects> (*)();

// The set of kind `kind` (any address that tells effects apart) for the
// context `context`, made with `make` when there is none yet or the one
// there belongs to a destroyed context whose handle `context` took: each
// set leaves a mark of its own in its context (fx::ContextMark), checked
// here, so a set is only ever shared in the very context that made it. Counted: hand it back with
// releaseContextObjects. `shared` tells whether another instance already
// held it. Guarded: instances in different contexts may be set up on
// different threads at once. What is inside a set is used only with its
// context current, so by one thread at a time.
ContextObjects* acquireContextObjects(const void* kind, const GlContextKey& context, ContextObjectsFactory make,
                                      bool& shared);

// Hands a set back. The last holder releases its GL objects when `current`
// is the set's context (or the set's context was never known) and the set's
// mark is there, and abandons them otherwise.
void releaseContextObjects(ContextObjects* objects, const GlContextKey& current);
// Hands a set back without any GL call: the last holder abandons its GL
// objects (a destroyed context, or a destructor).
void dropContextObjects(ContextObjects* objects);

// How many sets exist now, for tests.
size_t contextObjectSetCount();

}  // namespace fx

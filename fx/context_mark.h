// A mark the module leaves in one GL context, to tell that very context
// apart from every other: also from one made after it was destroyed that got
// its handle back (allocators reuse addresses), and from another context of
// its share group. It is a vertex array object, which no two contexts share,
// whose attribute divisors hold a token drawn for this mark alone; nobody
// else writes them, so a context where an object of that name holds that
// token is the mark's own. Made and checked at instantiate and deinstantiate
// only, never in a frame.
#pragma once

#include <cstdint>

#include "fx/gl.h"

namespace fx {

class ContextMark {
public:
    static constexpr int kTokenWords = 4;

    // Leaves the mark in the current context. The vertex array binding is
    // the same afterwards.
    void make();
    // Whether the current context is the one the mark was made in: a few
    // queries, the vertex array binding the same afterwards. False when the
    // mark was never made.
    bool presentInCurrentContext() const;
    // Deletes the mark's object; with its context current.
    void release();
    // Forgets it without a GL call: its context is gone or not ours to touch.
    void abandon();

private:
    GLuint vertexArray = 0;
    uint32_t token[kTokenWords] = {};
};

// A token no other mark of this process holds, and unlike another process's
// (another copy of the module loaded beside this one): a counter mixed with a
// random seed taken once. Any thread. Each word below 2^31, so that it
// reads back unchanged through a signed query.
void drawContextToken(uint32_t (&token)[ContextMark::kTokenWords]);

}  // namespace fx

// fx::VertexStream: a vertex array fed from one streaming buffer of floats.
#pragma once

#include <cstddef>
#include <vector>

#include "fx/gl.h"

namespace fx {

struct VertexStream {
    GLuint vao = 0;
    GLuint vbo = 0;
    size_t capacity = 0;
    int stride = 0;
    std::vector<int> components;
    bool perInstance = false;

    void create(const std::vector<int>& componentCounts, bool instanced);
    void upload(const float* data, size_t floatCount);
    void release();
};

// Capacity after an upload of `bytes` into a store of `capacity` bytes.
size_t grownCapacity(size_t capacity, size_t bytes);

}  // namespace fx

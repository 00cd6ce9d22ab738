#include "fx/vertex_stream.h"

#include <cstdint>

namespace fx {

namespace {

constexpr size_t initialCapacity = 4096;

}  // namespace

size_t grownCapacity(size_t capacity, size_t bytes) {
    if (capacity >= bytes) return capacity;
    // Growing by half keeps the number of reallocations logarithmic while a
    // stream warms up, without doubling the memory of a large stream.
    const size_t grown = capacity + capacity / 2;
    return grown > bytes ? grown : bytes;
}

void VertexStream::create(const std::vector<int>& componentCounts, bool instanced) {
    release();
    components = componentCounts;
    perInstance = instanced;
    stride = 0;
    for (int count : components) stride += count;

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    capacity = initialCapacity;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);

    const GLsizei strideBytes = static_cast<GLsizei>(stride * sizeof(float));
    size_t offsetFloats = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        const GLuint attribute = static_cast<GLuint>(i);
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, components[i], GL_FLOAT, GL_FALSE, strideBytes,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(offsetFloats * sizeof(float))));
        if (perInstance) glVertexAttribDivisor(attribute, 1);
        offsetFloats += static_cast<size_t>(components[i]);
    }

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexStream::upload(const float* data, size_t floatCount) {
    if (vbo == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t bytes = floatCount * sizeof(float);
    // A new store every upload (orphaning) lets the driver hand out fresh
    // memory while the GPU may still read the previous frame's vertices,
    // instead of stalling until it is done.
    if (capacity < bytes) {
        capacity = grownCapacity(capacity, bytes);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        if (bytes != 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexStream::release() {
    if (vbo != 0) glDeleteBuffers(1, &vbo);
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    vao = 0;
    vbo = 0;
    capacity = 0;
}

}  // namespace fx

#include "fx/context_mark.h"

#include <atomic>
#include <random>

namespace fx {

namespace {

uint64_t mixBits(uint64_t x) {
    // splitmix64's finaliser: neighbouring counts give unrelated words.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t processSeed() {
    static const uint64_t seed = [] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    }();
    return seed;
}

std::atomic<uint64_t> tokensDrawn{0};

GLuint boundVertexArray() {
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

}  // namespace

void drawContextToken(uint32_t (&token)[ContextMark::kTokenWords]) {
    const uint64_t n = tokensDrawn.fetch_add(1, std::memory_order_relaxed);
    const uint64_t seed = processSeed();
    for (int i = 0; i < ContextMark::kTokenWords; i += 2) {
        const uint64_t bits = mixBits(seed ^ mixBits(n * ContextMark::kTokenWords + uint64_t(i)));
        token[i] = uint32_t(bits) & 0x7FFFFFFFu;
        token[i + 1] = uint32_t(bits >> 32) & 0x7FFFFFFFu;
    }
}

void ContextMark::make() {
    drawContextToken(token);
    const GLuint previous = boundVertexArray();
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // Divisors of attributes that are never enabled change no draw; they
    // are plain numbers kept by the object, read back without any state.
    for (int i = 0; i < kTokenWords; ++i) glVertexAttribDivisor(static_cast<GLuint>(i), token[i]);
    glBindVertexArray(previous);
}

bool ContextMark::presentInCurrentContext() const {
    if (vertexArray == 0) return false;
    // In another context the name is nothing, or another's object: only
    // asked, never changed.
    if (glIsVertexArray(vertexArray) != GL_TRUE) return false;
    const GLuint previous = boundVertexArray();
    glBindVertexArray(vertexArray);
    bool same = true;
    for (int i = 0; i < kTokenWords; ++i) {
        GLint divisor = -1;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        same = same && static_cast<uint32_t>(divisor) == token[i];
    }
    glBindVertexArray(previous);
    return same;
}

void ContextMark::release() {
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    abandon();
}

void ContextMark::abandon() {
    vertexArray = 0;
    for (uint32_t& word : token) word = 0;
}

}  // namespace fx

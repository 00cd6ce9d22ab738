// CPU copy of the common GLSL prelude, in single precision with GLSL's
// semantics for fract, floor, mix and clamp, operation by operation in the
// shader's order, so tests can predict the shaders' hashes and noise to the
// last bit and check a GPU run against them.
#pragma once

#include <algorithm>
#include <cmath>

namespace preluderef {

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// GLSL fract: x - floor(x), in [0, 1) for finite x.
inline float fract(float x) { return x - std::floor(x); }

// mix(x, y, a) = x + (y - x) * a, also for a outside [0, 1]. The other usual
// form, x * (1 - a) + y * a, differs in the last bit; Mesa chooses between
// the two per call site (this one in vnoise), so only continuous results are
// compared with a tolerance.
inline float mix(float x, float y, float a) { return x + (y - x) * a; }

inline float clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// GLSL leaves the order of a dot product's additions to the implementation.
// Mesa adds the products from the last one backwards, and the hashes turn a
// one-bit difference into an unrelated value, so the copy follows Mesa.
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + (a.y * b.y + a.z * b.z); }

inline float hash11(float p) {
    p = fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return fract(p);
}

inline float hash12(Vec2 p) {
    Vec3 q{fract(p.x * 0.1031f), fract(p.y * 0.1031f), fract(p.x * 0.1031f)};
    float s = dot(q, Vec3{q.y + 33.33f, q.z + 33.33f, q.x + 33.33f});
    q = Vec3{q.x + s, q.y + s, q.z + s};
    return fract((q.x + q.y) * q.z);
}

inline Vec2 hash22(Vec2 p) {
    Vec3 q{fract(p.x * 0.1031f), fract(p.y * 0.1030f), fract(p.x * 0.0973f)};
    float s = dot(q, Vec3{q.y + 33.33f, q.z + 33.33f, q.x + 33.33f});
    q = Vec3{q.x + s, q.y + s, q.z + s};
    return Vec2{fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y)};
}

// The partner vector is y, x, z here, unlike hash12 and hash22.
inline Vec3 hash32(Vec2 p) {
    Vec3 q{fract(p.x * 0.1031f), fract(p.y * 0.1030f), fract(p.x * 0.0973f)};
    float s = dot(q, Vec3{q.y + 33.33f, q.x + 33.33f, q.z + 33.33f});
    q = Vec3{q.x + s, q.y + s, q.z + s};
    return Vec3{fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y), fract((q.y + q.z) * q.x)};
}

inline float vnoise(Vec2 p) {
    Vec2 i{std::floor(p.x), std::floor(p.y)};
    Vec2 f{fract(p.x), fract(p.y)};
    Vec2 u{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};

    float a = hash12(i);
    float b = hash12(Vec2{i.x + 1.0f, i.y + 0.0f});
    float c = hash12(Vec2{i.x + 0.0f, i.y + 1.0f});
    float d = hash12(Vec2{i.x + 1.0f, i.y + 1.0f});
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

inline float fbm(Vec2 p, int oct) {
    float s = 0.0f;
    float amp = 0.5f;
    for (int i = 0; i < 6; ++i) {
        if (i >= oct) break;
        s += amp * vnoise(p);
        // Matrix columns (1.6, 1.2) and (-1.2, 1.6): column x times p.x plus
        // column y times p.y, then the shift.
        p = Vec2{1.6f * p.x + -1.2f * p.y + 7.13f, 1.2f * p.x + 1.6f * p.y + 7.13f};
        amp *= 0.5f;
    }
    return s;
}

inline Vec3 hsv2rgb(Vec3 c) {
    const float offsets[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        float k = std::fabs(fract(c.x + offsets[i]) * 6.0f - 3.0f);
        out[i] = c.z * mix(1.0f, clamp(k - 1.0f, 0.0f, 1.0f), c.y);
    }
    return Vec3{out[0], out[1], out[2]};
}

inline float luma(Vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

inline float sdSeg(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa{p.x - a.x, p.y - a.y};
    Vec2 ba{b.x - a.x, b.y - a.y};
    float h = clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    Vec2 d{pa.x - ba.x * h, pa.y - ba.y * h};
    return std::sqrt(dot(d, d));
}

}  // namespace preluderef

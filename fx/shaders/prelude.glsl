
// Common prelude: small hash, noise and colour helpers that every fragment
// stage gets between its version line and its body. Functions only; each
// stage declares its own uniforms, inputs and outputs.
//
// The hashes are sine-free on purpose: they use only multiplies, adds and
// fract, so their bits do not depend on a driver's sin. They are also
// chaotic: a single rounding step taken differently gives an unrelated
// value, and a compiler is free to refactor plain float arithmetic (hash12
// repeats q.x, which invites factoring). Their working values are therefore
// `precise`, which holds the compiler to the order written here.

// One float to one value in [0, 1).
float hash11(float p)
{
    precise float q = fract(p * 0.1031);
    q *= q + 33.33;
    q *= q + q;
    return fract(q);
}

// Lattice point to one value in [0, 1); the seed of vnoise.
float hash12(vec2 p)
{
    precise vec3 q = fract(vec3(p.xyx) * 0.1031);
    precise float s = dot(q, q.yzx + 33.33);
    q += s;
    precise float r = (q.x + q.y) * q.z;
    return fract(r);
}

// Lattice point to two values in [0, 1).
vec2 hash22(vec2 p)
{
    precise vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    precise float s = dot(q, q.yzx + 33.33);
    q += s;
    precise vec2 r = vec2((q.x + q.y) * q.z, (q.x + q.z) * q.y);
    return fract(r);
}

// Lattice point to three values in [0, 1). The partner vector of the mixing
// dot is swizzled y, x, z here (hash12 and hash22 use y, z, x); changing it
// would reshuffle every disco spot.
vec3 hash32(vec2 p)
{
    precise vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    precise float s = dot(q, q.yxz + 33.33);
    q += s;
    precise vec3 r = vec3((q.x + q.y) * q.z, (q.x + q.z) * q.y, (q.y + q.z) * q.x);
    return fract(r);
}

// Value noise on the integer lattice, in [0, 1), smoothed with the cubic
// smooth step so it has no creases at cell borders.
float vnoise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);

    float a = hash12(i);
    float b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0));
    float d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Fractal sum of up to 6 octaves of vnoise; 0 for oct <= 0. Each octave is
// rotated, scaled by 2 and shifted so the lattices of the octaves never line
// up. The matrix is given column by column: columns (1.6, 1.2), (-1.2, 1.6).
float fbm(vec2 p, int oct)
{
    const mat2 octaveTurn = mat2(1.6, 1.2, -1.2, 1.6);
    float s = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 6; ++i) {
        if (i >= oct) {
            break;
        }
        s += amp * vnoise(p);
        p = octaveTurn * p + 7.13;
        amp *= 0.5;
    }
    return s;
}

// (hue in turns, saturation, value) to RGB.
vec3 hsv2rgb(vec3 c)
{
    vec3 k = abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(k - 1.0, 0.0, 1.0), c.y);
}

// Rec. 709 luma.
float luma(vec3 c)
{
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// Distance from p to the segment a..b. The denominator is held away from 0 so
// a segment collapsed to a point still gives the distance to that point.
float sdSeg(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
    return length(pa - ba * h);
}

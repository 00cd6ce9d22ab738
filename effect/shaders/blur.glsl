
// One direction of the separable blurs of the maps: 13 taps a uFineStep
// apart for the fine map (luma), 13 taps a uCoarseStep apart for the coarse
// map (luma and alpha), both at once into two targets. A program for each
// direction (built with BLUR_ALONG_Y); run along x on the analysis map, then
// along y on the result.
//
// Every map here holds two texels side by side in one: texel x of a packed
// map is texels 2x and 2x + 1 of the map it stands for, so one read serves
// two texels and a pass draws half as many pixels. The analysis map
// (luma0, alpha0, luma1, alpha1) starts ANALYSIS_BORDER texels left of the
// frame's first column, with the edge columns repeated out there, so that a
// pass along x never clamps and the pairs lie alike for every pixel. The
// fine maps hold (luma0, luma1), the coarse ones (luma0, alpha0, luma1,
// alpha1).
//
// A tap falls between two texels and takes them linearly filtered. Filtering
// in the sampler costs four texel reads and the weights' arithmetic per tap
// on drivers that shade on the CPU, so the taps are filtered here from whole
// texels instead, with the filter weights worked out once per draw by the
// vertex stage:
// - the fine taps are at most a texel apart, so they overlap: folded into
//   one weight per texel, 13 texels;
// - the coarse taps are one to four texels apart: each is two texels and
//   their mix. Along y, though, a read is a call into the driver's sampling
//   code whatever it does, and one filtered read at the column's centre
//   costs less than two whole texels and their mix: there the sampler
//   filters them (the coarse map the x pass draws is linearly filtered).
// Rows past the map's edges are the edge row, as the sampler's clamp gives
// them.
//
// This text is both stages of the program: built with VERTEX_STAGE it is
// the vertex stage.

PER_DRAW float dFine[7];       // fine blur: weight of the texels 0, ±1 .. ±6 away
PER_DRAW int dCoarseNear[6];   // coarse tap i + 1 lies between texels near and near + 1
PER_DRAW float dCoarseMix[6];  // ... at this fraction of the way
PER_DRAW int dLastRow;         // the map's last row

// Gaussian-like weights, centre tap first. They add up to 0.9961845, not 1:
// each pass scales a flat map by that factor, a pass along x and one along y
// by about 0.9923836.
const float kTap[7] = float[7](0.1964825, 0.1747059, 0.1209853, 0.0653198, 0.0275049, 0.0090262, 0.0023089);

#ifdef VERTEX_STAGE
// =============================================================================

uniform float uFineStep;    // distance between neighbouring fine taps, in texels (0.4 .. 1)
uniform float uCoarseStep;  // the same for the coarse taps (1.2 .. 3.6)
uniform int uRows;          // the map's rows

void main()
{
    // One triangle with corners (-1,-1), (3,-1) and (-1,3) in clip space
    // covers the viewport, as in the framework's full-screen stage.
    vec2 corner = vec2(-1.0, -1.0);
    if (gl_VertexID == 1) corner.x = 3.0;
    if (gl_VertexID == 2) corner.y = 3.0;
    gl_Position = vec4(corner, 0.0, 1.0);

    // Tap i lies i * step texels out: between texels floor(i * step) and the
    // next, the next weighing the fraction. The taps on the other side are
    // the mirror image, so one side's weights serve both.
    float fine[8] = float[8](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    // The steps are held to what "Smooth" gives, so that every index stays
    // inside the arrays whatever a host stores.
    float fineStep = clamp(uFineStep, 0.0, 1.0);
    float coarseStep = clamp(uCoarseStep, 0.0, 3.6);
    for (int i = 1; i < 7; ++i) {
        float at = float(i) * fineStep;
        float near = floor(at);
        float frac = at - near;
        fine[int(near)] += kTap[i] * (1.0 - frac);
        fine[int(near) + 1] += kTap[i] * frac;

        float coarseAt = float(i) * coarseStep;
        float coarseNear = floor(coarseAt);
        dCoarseNear[i - 1] = int(coarseNear);
        dCoarseMix[i - 1] = coarseAt - coarseNear;
    }
    // The centre texel is reached by the centre tap and by the nearest taps
    // on both sides. The outermost tap lies at most 6 texels out, so fine[7]
    // (0 where a tap lies on a texel) is never needed.
    fine[0] = kTap[0] + 2.0 * fine[0];
    for (int j = 0; j < 7; ++j) dFine[j] = fine[j];
    dLastRow = uRows - 1;
}

#else
// =============================================================================

#ifdef BLUR_ALONG_Y
uniform sampler2D uFineSrc;    // the fine map blurred along x (unit 0)
uniform sampler2D uCoarseSrc;  // the coarse map blurred along x (unit 1)
#else
uniform sampler2D uSrc;        // the analysis map (unit 0)
#endif

layout(location = 0) out vec4 fineOut;    // (luma0, luma1)
layout(location = 1) out vec4 coarseOut;  // (luma0, alpha0, luma1, alpha1)

#ifndef BLUR_ALONG_Y
// Along x, from the analysis map. Texel c + k of the frame is in packed
// texel pairAt(k) (c = 2 x, the pixel's first texel, ANALYSIS_BORDER even),
// in its first half for even k.
ivec2 pairAt(int k)
{
    return ivec2(int(gl_FragCoord.x) + ((k + ANALYSIS_BORDER) >> 1), int(gl_FragCoord.y));
}

// (luma, alpha) of the texels c + k, c + k + 1 and c + k + 2.
void threeTexels(int k, out vec2 first, out vec2 second, out vec2 third)
{
    vec4 a = texelFetch(uSrc, pairAt(k), 0);
    vec4 b = texelFetch(uSrc, pairAt(k) + ivec2(1, 0), 0);
    bool odd = (k & 1) == 1;
    first = odd ? a.zw : a.xy;
    second = odd ? b.xy : a.zw;
    third = odd ? b.zw : b.xy;
}
#endif

void main()
{
#ifdef BLUR_ALONG_Y
    // Along y: both texels of a packed texel at once, rows held to the edge.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
#define ROW(map, k) texelFetch(map, ivec2(pixel.x, clamp(pixel.y + (k), 0, dLastRow)), 0)
    // The coarse taps filtered by the sampler, at the column's centre; its
    // clamp to the edge rows is the one ROW makes.
    vec4 coarse = kTap[0] * ROW(uCoarseSrc, 0);
    vec2 coarseTexel = 1.0 / vec2(textureSize(uCoarseSrc, 0));
    for (int i = 1; i < 7; ++i) {
        float at = float(dCoarseNear[i - 1]) + dCoarseMix[i - 1];
        vec4 ahead = texture(uCoarseSrc, vec2(gl_FragCoord.x, gl_FragCoord.y + at) * coarseTexel);
        vec4 behind = texture(uCoarseSrc, vec2(gl_FragCoord.x, gl_FragCoord.y - at) * coarseTexel);
        coarse += kTap[i] * (ahead + behind);
    }
    vec2 fine = dFine[0] * ROW(uFineSrc, 0).xy;
    for (int j = 1; j < 7; ++j)
        fine += dFine[j] * (ROW(uFineSrc, j).xy + ROW(uFineSrc, -j).xy);
#undef ROW
    fineOut = vec4(fine, 0.0, 1.0);
    coarseOut = coarse;

#else
    // Along x: the pixel's two texels c and c + 1 from the pairs around them.
    // Texels c - 6 .. c + 7 in seven pairs; pairs[3] holds c and c + 1.
    vec4 pairs[7];
    for (int m = 0; m < 7; ++m) pairs[m] = texelFetch(uSrc, pairAt(2 * m - 6), 0);

    // luma[k + 6] is texel c + k.
    float luma[14];
    for (int m = 0; m < 7; ++m) {
        luma[2 * m] = pairs[m].x;
        luma[2 * m + 1] = pairs[m].z;
    }
    float fine0 = dFine[0] * luma[6];
    float fine1 = dFine[0] * luma[7];
    for (int j = 1; j < 7; ++j) {
        fine0 += dFine[j] * (luma[6 + j] + luma[6 - j]);
        fine1 += dFine[j] * (luma[7 + j] + luma[7 - j]);
    }

    vec2 coarse0 = kTap[0] * pairs[3].xy;
    vec2 coarse1 = kTap[0] * pairs[3].zw;
    for (int i = 1; i < 7; ++i) {
        int near = dCoarseNear[i - 1];
        float frac = dCoarseMix[i - 1];
        vec2 n0, n1, n2;  // texels c + near .. c + near + 2
        threeTexels(near, n0, n1, n2);
        vec2 b0, b1, b2;  // texels c - near - 1 .. c - near + 1
        threeTexels(-near - 1, b0, b1, b2);
        coarse0 += kTap[i] * (mix(n0, n1, frac) + mix(b1, b0, frac));
        coarse1 += kTap[i] * (mix(n1, n2, frac) + mix(b2, b1, frac));
    }
    fineOut = vec4(fine0, fine1, 0.0, 1.0);
    coarseOut = vec4(coarse0, coarse1);
#endif
}

#endif


// One direction of the separable blurs, the fine and the coarse one at once:
// 13 taps a uFineStep apart for the fine map's luma (channel r) and 13 taps a
// uCoarseStep apart for the coarse map's luma and alpha (channels g and b).
// Run along x, then along y on the result (a program each: built with
// BLUR_ALONG_Y it runs along y). Both blurs share every pass, which halves
// the passes a frame needs.
//
// A tap falls between two texels and takes them linearly filtered. Filtering
// in the sampler costs four texel reads and the weights' arithmetic per tap
// on drivers that shade on the CPU, so the taps are filtered here from whole
// texels instead, with the filter weights worked out once per draw by the
// vertex stage:
// - the fine taps are at most a texel apart, so they overlap: folded into
//   one weight per texel, 13 texels;
// - the coarse taps are one to four texels apart: each is two texels and
//   their mix.
// Texels past the map's edges are the edge texel, as the sampler's clamp
// gives them.
//
// This text is both stages of the program: built with VERTEX_STAGE it is
// the vertex stage.

PER_DRAW float dFine[7];       // fine blur: weight of the texels 0, ±1 .. ±6 away
PER_DRAW int dCoarseNear[6];   // coarse tap i + 1 lies between texels near and near + 1
PER_DRAW float dCoarseMix[6];  // ... at this fraction of the way
PER_DRAW ivec2 dLast;          // the map's last texel

// Gaussian-like weights, centre tap first. They add up to 0.9961845, not 1:
// each pass scales a flat map by that factor, a pass along x and one along y
// by about 0.9923836.
const float kTap[7] = float[7](0.1964825, 0.1747059, 0.1209853, 0.0653198, 0.0275049, 0.0090262, 0.0023089);

#ifdef VERTEX_STAGE
// =============================================================================

uniform float uFineStep;    // distance between neighbouring fine taps, in texels (0.4 .. 1)
uniform float uCoarseStep;  // the same for the coarse taps (1.2 .. 3.6)
uniform ivec2 uSize;        // the map's size in texels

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
    float coarseStep = clamp(uCoarseStep, 0.0, 4.0);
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
    dLast = uSize - 1;
}

#else
// =============================================================================

uniform sampler2D uSrc;  // (fine luma, coarse luma, coarse alpha)

out vec4 fragColor;

// The texel `offset` texels along the axis from this one, held to the edge.
vec3 texelAt(ivec2 centre, int offset)
{
#ifdef BLUR_ALONG_Y
    return texelFetch(uSrc, ivec2(centre.x, clamp(centre.y + offset, 0, dLast.y)), 0).rgb;
#else
    return texelFetch(uSrc, ivec2(clamp(centre.x + offset, 0, dLast.x), centre.y), 0).rgb;
#endif
}

void main()
{
    ivec2 centre = ivec2(gl_FragCoord.xy);
    vec3 middle = texelAt(centre, 0);

    float fine = dFine[0] * middle.r;
    for (int j = 1; j < 7; ++j)
        fine += dFine[j] * (texelAt(centre, j).r + texelAt(centre, -j).r);

    vec2 coarse = kTap[0] * middle.gb;
    for (int i = 1; i < 7; ++i) {
        int near = dCoarseNear[i - 1];
        float frac = dCoarseMix[i - 1];
        vec2 ahead = mix(texelAt(centre, near).gb, texelAt(centre, near + 1).gb, frac);
        vec2 behind = mix(texelAt(centre, -near).gb, texelAt(centre, -near - 1).gb, frac);
        coarse += kTap[i] * (ahead + behind);
    }
    fragColor = vec4(fine, coarse, 1.0);
}

#endif

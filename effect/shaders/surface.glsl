
// Surface pass: the relief's tilt at map resolution, so that the final pass
// needs one read of this map per output pixel instead of ten reads of the
// blurred maps.
//
// A slope of the relief is the difference of two linearly filtered samples
// one map texel to either side of a pixel. Filtering is linear, so that
// difference equals the filtered difference of neighbouring texels: those
// are formed here, once per texel. The target has a border of one texel all
// round (texel (0, 0) here is texel (-1, -1) of the blurred map) so that the
// final pass's filter finds, half a texel inside the frame's edges, the same
// clamped differences as two samples there would give.

uniform sampler2D uFine;    // blurred fine map, packed: (luma0, luma1)
uniform sampler2D uCoarse;  // blurred coarse map, packed: (luma0, alpha0, luma1, alpha1)
uniform ivec2 uMapSize;     // the maps' size in texels, unpacked
uniform float uShape;       // depth of the relief

in vec2 vUV;
in vec2 vPix;  // handed over by the full-screen vertex stage; unused here
out vec4 fragColor;

// Texel (x, y) of the blurred maps, held to the edge like the filter does:
// (fine luma, coarse luma, coarse alpha). The maps hold texels 2x and 2x + 1
// in one.
vec3 mapTexel(ivec2 texel)
{
    ivec2 t = clamp(texel, ivec2(0), uMapSize - 1);
    ivec2 pair = ivec2(t.x >> 1, t.y);
    vec2 fine = texelFetch(uFine, pair, 0).xy;
    vec4 coarse = texelFetch(uCoarse, pair, 0);
    return (t.x & 1) == 1 ? vec3(fine.y, coarse.zw) : vec3(fine.x, coarse.xy);
}

// Texel x of the row's two pairs, the one at pair index `first` or the next.
vec3 inPairs(int x, int first, vec2 fineA, vec4 coarseA, vec2 fineB, vec4 coarseB)
{
    vec2 fine = (x >> 1) == first ? fineA : fineB;
    vec4 coarse = (x >> 1) == first ? coarseA : coarseB;
    return (x & 1) == 1 ? vec3(fine.y, coarse.zw) : vec3(fine.x, coarse.xy);
}

void main()
{
    ivec2 texel = ivec2(gl_FragCoord.xy) - 1;
    // Left, centre and right, held to the edge, lie within three texels and
    // so within two pairs: those are read once each (every read costs on
    // drivers that shade on the CPU).
    int row = clamp(texel.y, 0, uMapSize.y - 1);
    int leftX = clamp(texel.x - 1, 0, uMapSize.x - 1);
    int centreX = clamp(texel.x, 0, uMapSize.x - 1);
    int rightX = clamp(texel.x + 1, 0, uMapSize.x - 1);
    int firstPair = leftX >> 1;
    ivec2 pairA = ivec2(firstPair, row);
    ivec2 pairB = ivec2(rightX >> 1, row);
    vec2 fineA = texelFetch(uFine, pairA, 0).xy;
    vec4 coarseA = texelFetch(uCoarse, pairA, 0);
    vec2 fineB = texelFetch(uFine, pairB, 0).xy;
    vec4 coarseB = texelFetch(uCoarse, pairB, 0);
    vec3 centre = inPairs(centreX, firstPair, fineA, coarseA, fineB, coarseB);
    vec3 right = inPairs(rightX, firstPair, fineA, coarseA, fineB, coarseB);
    vec3 left = inPairs(leftX, firstPair, fineA, coarseA, fineB, coarseB);
    vec3 up = mapTexel(texel + ivec2(0, 1));
    vec3 down = mapTexel(texel - ivec2(0, 1));

    // A coarse alpha below 0.999 marks a keyed source; its alpha edges then
    // shape the relief too.
    float keyed = centre.b < 0.999 ? 1.0 : 0.0;

    // Raw differences, deliberately not divided by the distance: the weights
    // below are tuned for that.
    vec2 fineSlope = vec2(right.r - left.r, up.r - down.r);
    vec2 coarseSlope = vec2(right.g - left.g, up.g - down.g);
    vec2 alphaSlope = vec2(right.b - left.b, up.b - down.b);
    vec2 g = 7.0 * coarseSlope + 9.0 * keyed * alphaSlope + 3.0 * fineSlope;
    g.y = -g.y;  // the maps are read y up, light space is y down

    // (tilt of the normal before normalising, the fine map's luma). Bright
    // reads as raised; depth 0 leaves the normal flat.
    fragColor = vec4(-2.5 * uShape * g, centre.r, 1.0);
}

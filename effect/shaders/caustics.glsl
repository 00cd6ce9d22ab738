
// Caustic waves for "Underwater", on a grid a few pixels apart (see
// causticGrid): swimming-pool caustics are three rounds of domain warping,
// each adding a bright web where a product of waves crosses zero. The
// products are smooth, so they are worked out here once per grid point and
// linearly filtered in between by the look's final pass, which makes the web
// of each, 1 / (1 + 8 |product|), per pixel. That is twelve sines per grid
// point instead of per pixel.
//
// This text is both stages of the program: built with VERTEX_STAGE
// it is the vertex stage. Everything is in turns: positions are the
// pattern's radians over 2 pi.

PER_PIXEL vec2 vWaves;  // this grid point in the pattern, in turns
PER_DRAW vec4 dPhase;   // the waves' phases at this time, in turns

#ifdef VERTEX_STAGE
// =============================================================================

uniform vec2 uRes;       // output size in pixels
uniform vec2 uGrid;      // grid size in texels
uniform float uStep;     // pixels between grid points
uniform float uTime;     // animation time in seconds
uniform float uPattern;  // size of the looks' patterns

void main()
{
    // One triangle with corners (-1,-1), (3,-1) and (-1,3) in clip space
    // covers the grid.
    vec2 corner = vec2(-1.0, -1.0);
    if (gl_VertexID == 1) corner.x = 3.0;
    if (gl_VertexID == 2) corner.y = 3.0;
    gl_Position = vec4(corner, 0.0, 1.0);

    // Texel i (window coordinate i + 0.5) lies on the centre of pixel
    // (i - 1) * step; positions are linear in it, so the corners' serve.
    vec2 texelCentre = (corner * 0.5 + 0.5) * uGrid;
    vec2 pixelCentre = (texelCentre - 1.5) * uStep + 0.5;
    vec2 uv = pixelCentre / uRes;
    // As the look's pattern position: output heights, y down; 6 / uPattern
    // radians per height, over 2 pi.
    vec2 p = vec2(uv.x, 1.0 - uv.y) * uRes / uRes.y;
    vWaves = p * 0.95492966 / uPattern;
    // The caustics' time is 1.2 t; the waves move at 0.9, -0.7, 1 and -0.6
    // times it, over 2 pi.
    dPhase = vec4(0.9, -0.7, 1.0, -0.6) * (1.2 * uTime * 0.15915494);
}

#else
// =============================================================================

out vec4 fragColor;

// sin(2 pi x) and cos(2 pi x) of x in turns: drivers that shade on the CPU
// spend several times as long on GLSL's sin. Whole turns go, the rest is
// folded into a quarter turn either side of 0 (sin(2 pi z) for
// z = |fract(x - 1/4) - 1/2| - 1/4), then an odd polynomial: error below
// 7e-6, far below what a pixel can show.
float sinOfQuarterTurn(float z)
{
    float z2 = z * z;
    return z * (6.2831853 + z2 * (-41.340049 + z2 * (81.418863 + z2 * -71.682915)));
}

float sinTurns(float x)
{
    return sinOfQuarterTurn(abs(fract(x - 0.25) - 0.5) - 0.25);
}

float cosTurns(float x)
{
    return sinOfQuarterTurn(abs(fract(x) - 0.5) - 0.25);
}

void main()
{
    vec2 q = vWaves;
    vec3 products;
    for (int i = 0; i < 3; ++i) {
        float fi = float(i);
        // Both components from q as it was before this round; 0.6 / 2 pi.
        q += 0.095492966 * vec2(sinTurns(1.7 * q.y + dPhase.x + fi * 0.15915494),
                                cosTurns(1.3 * q.x + dPhase.y + fi * 0.27056340));
        products[i] = sinTurns(q.x + 0.6 * q.y + dPhase.z) * cosTurns(q.y - 0.4 * q.x + dPhase.w);
    }
    fragColor = vec4(products, 0.0);
}

#endif


// One direction of the separable blurs, the fine and the coarse one at once:
// 13 taps along uFineDir for the fine map's luma (channel r) and 13 taps along
// uCoarseDir for the coarse map's luma and alpha (channels g and b). Run
// horizontally, then vertically on the result. Both blurs share the centre
// tap and every pass, which halves the passes a frame needs.

uniform sampler2D uSrc;    // (fine luma, coarse luma, coarse alpha)
uniform vec2 uFineDir;     // distance between neighbouring fine taps, in uv units
uniform vec2 uCoarseDir;   // the same for the coarse taps

in vec2 vUV;
in vec2 vPix;  // handed over by the full-screen vertex stage; unused here
out vec4 fragColor;

void main()
{
    // Gaussian-like weights, centre tap first. They add up to 0.9961845, not
    // 1: each pass scales a flat map by that factor, a horizontal plus a
    // vertical pass by about 0.9923836.
    const float w[7] = float[7](0.1964825, 0.1747059, 0.1209853, 0.0653198,
                                0.0275049, 0.0090262, 0.0023089);

    vec4 centre = texture(uSrc, vUV);
    float fine = w[0] * centre.r;
    vec2 coarse = w[0] * centre.gb;
    for (int i = 1; i < 7; ++i) {
        vec2 fineOffset = float(i) * uFineDir;
        fine += w[i] * texture(uSrc, vUV + fineOffset).r;
        fine += w[i] * texture(uSrc, vUV - fineOffset).r;
        vec2 coarseOffset = float(i) * uCoarseDir;
        coarse += w[i] * texture(uSrc, vUV + coarseOffset).gb;
        coarse += w[i] * texture(uSrc, vUV - coarseOffset).gb;
    }
    fragColor = vec4(fine, coarse, 1.0);
}

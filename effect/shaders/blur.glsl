
// One direction of the separable blur of a (luma, alpha) map: 13 taps along
// uDir. Run horizontally then vertically, once with a small step for the fine
// map and once with a large step for the coarse map.

uniform sampler2D uSrc;  // the map being blurred
uniform vec2 uDir;       // distance between neighbouring taps, in uv units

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

    vec4 s = w[0] * texture(uSrc, vUV);
    for (int i = 1; i < 7; ++i) {
        vec2 offset = float(i) * uDir;
        s += w[i] * texture(uSrc, vUV + offset);
        s += w[i] * texture(uSrc, vUV - offset);
    }
    fragColor = s;
}


// Analysis pass: reduces the input frame to a small map that the blur pass
// turns into the fine and coarse relief maps. Luma goes into two channels,
// one for each blur, so that both blurs run in the same passes.

uniform sampler2D uIn;  // the host's input frame, premultiplied RGBA
uniform vec2 uMaxUV;    // texture coordinate of the frame's far corner
uniform vec2 uTexelUV;  // one texel of the input texture in texture coordinates

in vec2 vUV;
in vec2 vPix;  // handed over by the full-screen vertex stage; unused here
out vec4 fragColor;

void main()
{
    // Only the frame's part of the input texture is valid. Samples are held
    // half a texel inside the frame's edges, where a map finer than the frame
    // would reach past them and blend in what lies beyond (a host's padding).
    vec4 c = texture(uIn, clamp(vUV * uMaxUV, 0.5 * uTexelUV, uMaxUV - 0.5 * uTexelUV));
    // Luma of the stored, premultiplied colour: a half-covered pixel counts
    // as half as bright, so a keyed edge also reads as a slope.
    float l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    // (luma for the fine map, luma and alpha for the coarse map)
    fragColor = vec4(l, l, c.a, 1.0);
}

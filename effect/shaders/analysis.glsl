
// Analysis pass: reduces the input frame to a small map that the blur pass
// turns into the fine and coarse relief maps. Luma goes into two channels,
// one for each blur, so that both blurs run in the same passes.

uniform sampler2D uIn;  // the host's input frame, premultiplied RGBA
uniform vec2 uMaxUV;    // texture coordinate of the frame's far corner

in vec2 vUV;
in vec2 vPix;  // handed over by the full-screen vertex stage; unused here
out vec4 fragColor;

void main()
{
    // Only the frame's part of the input texture is valid.
    vec4 c = texture(uIn, vUV * uMaxUV);
    // Luma of the stored, premultiplied colour: a half-covered pixel counts
    // as half as bright, so a keyed edge also reads as a slope.
    float l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    // (luma for the fine map, luma and alpha for the coarse map)
    fragColor = vec4(l, l, c.a, 1.0);
}

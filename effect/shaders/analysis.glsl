
// Analysis pass: reduces the input frame to a small map of luma and alpha
// that the blur passes turn into the fine and coarse relief maps.
//
// The map is packed two texels to a texel, (luma0, alpha0, luma1, alpha1),
// and starts ANALYSIS_BORDER texels left of the frame, with the edge columns
// repeated out to both sides: the blur along x then reads without clamping
// (see blur.glsl).

uniform sampler2D uIn;  // the host's input frame, premultiplied RGBA
uniform vec2 uMaxUV;    // texture coordinate of the frame's far corner
uniform vec2 uTexelUV;  // one texel of the input texture in texture coordinates
uniform int uColumns;   // the map's columns, the border not counted

in vec2 vUV;
in vec2 vPix;  // handed over by the full-screen vertex stage; unused here
out vec4 fragColor;

// Luma and alpha of map column `column` at this row, held to the frame.
vec2 lumaAndAlpha(int column)
{
    float u = (float(clamp(column, 0, uColumns - 1)) + 0.5) * (1.0 / float(uColumns));
    // Only the frame's part of the input texture is valid. Samples are held
    // half a texel inside the frame's edges, where a map finer than the frame
    // would reach past them and blend in what lies beyond (a host's padding).
    vec4 c = texture(uIn, clamp(vec2(u, vUV.y) * uMaxUV, 0.5 * uTexelUV, uMaxUV - 0.5 * uTexelUV));
    // Luma of the stored, premultiplied colour: a half-covered pixel counts
    // as half as bright, so a keyed edge also reads as a slope.
    return vec2(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b, c.a);
}

void main()
{
    int first = 2 * int(gl_FragCoord.x) - ANALYSIS_BORDER;
    fragColor = vec4(lumaAndAlpha(first), lumaAndAlpha(first + 1));
}

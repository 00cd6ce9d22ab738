// A host's picture to a module's and back, in one pass: the rows turned
// over (hosts hold the top row first, FFGL the bottom one) and alpha
// converted between straight and premultiplied. Each target pixel reads
// exactly one source texel, and the arithmetic is done on the 8-bit values
// with the same integer rounding as the CPU's, so a picture that goes
// through this pass is the picture a CPU conversion would give, bit for bit.
//
// Preceded by "#version 410 core" and one of
//   #define PREMULTIPLY    straight in, premultiplied out (into a module)
//   #define UNPREMULTIPLY  premultiplied in, straight out (out of a module)
//   (neither)              alpha as it is, rows turned over only

uniform sampler2D uSource;

out vec4 fragColor;

uvec4 bytesOf(vec4 c) { return uvec4(c * 255.0 + 0.5); }
vec4 colourOf(uvec4 b) { return vec4(b) / 255.0; }

void main() {
    ivec2 size = textureSize(uSource, 0);
    ivec2 at = ivec2(gl_FragCoord.xy);
    // The texel's centre through the nearest sampler: one texel, exactly,
    // and the sampler's sRGB setting applies (texelFetch ignores it).
    vec2 centre = vec2(float(at.x) + 0.5, float(size.y - 1 - at.y) + 0.5) / vec2(size);
    uvec4 b = bytesOf(texture(uSource, centre));
#if defined(PREMULTIPLY)
    b.rgb = (b.rgb * b.a + 127u) / 255u;
#elif defined(UNPREMULTIPLY)
    if (b.a == 0u)
        b.rgb = uvec3(0u);
    else if (b.a < 255u)
        b.rgb = min(uvec3(255u), (b.rgb * 255u + b.a / 2u) / b.a);
#endif
    fragColor = colourOf(b);
}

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

// Integer division of whole numbers held in floats: what is left over is a
// multiple of 1/d, so a quotient that is not whole is at least 1/255 below
// the next whole number, and 1/1024 more keeps a divide that rounds a hair
// low (GPUs are allowed that) on the right side. Floats, not uints:
// llvmpipe divides floats four at a time and integers one by one.
vec3 divided(vec3 n, float d) { return floor(n / d + 1.0 / 1024.0); }

void main() {
    ivec2 size = textureSize(uSource, 0);
    ivec2 at = ivec2(gl_FragCoord.xy);
    // The texel's centre through the nearest sampler: one texel, exactly,
    // and the sampler's sRGB setting applies (texelFetch ignores it).
    vec2 centre = vec2(float(at.x) + 0.5, float(size.y - 1 - at.y) + 0.5) / vec2(size);
    vec4 b = floor(texture(uSource, centre) * 255.0 + 0.5);
#if defined(PREMULTIPLY)
    b.rgb = divided(b.rgb * b.a + 127.0, 255.0);
#elif defined(UNPREMULTIPLY)
    if (b.a == 0.0)
        b.rgb = vec3(0.0);
    else if (b.a < 255.0)
        b.rgb = min(vec3(255.0), divided(b.rgb * 255.0 + floor(b.a / 2.0), b.a));
#endif
    fragColor = b / 255.0;
}


// Final pass: lights the picture as a relief with one look, grades it and
// mixes it with the input.
//
// A program is built per look: LOOK_SETUP and LOOK_SHADE are defined to the
// names of the look's two functions below, so a frame runs only its own
// look, and its text keeps only that look's section (each starts with a
// `// --- "Name"` line), so the driver parses and checks no other look's code. A look chosen at run time would make every pixel pay for all of them on
// drivers that shade on the CPU, and costs registers and occupancy on GPUs.
// INPUT_FILLS_OUTPUT is defined when the input frame has the output's size.
//
// This text is both stages of the program. Built with VERTEX_STAGE it
// is the vertex stage, which reads every uniform and works out what is the
// same for every pixel of the frame (light directions, flickers, the user's
// gains) or changes linearly across it (pattern coordinates), three times a
// frame. The fragment stage reads no uniform value, only its textures and
// what the vertex stage hands it: flat values (d..., PER_DRAW) and
// interpolated ones (v..., PER_PIXEL). Drivers that shade on the CPU pay for
// every uniform read in every pixel.
//
// Light space: x right, y down the screen, z towards the viewer. Every light
// vector points from the surface towards the light.

// --- Handed from the vertex stage to every pixel ------------------------------
PER_PIXEL vec2 vUV;         // uv space: origin bottom-left, y up
PER_PIXEL vec2 vSurfaceUV;  // the same point in the surface map, past its border texel
PER_PIXEL vec2 vCentre;     // from the frame centre in output heights, y up, times 0.9
PER_DRAW vec2 dMaxUV;       // texture coordinate of the frame's far corner in uIn
PER_DRAW vec2 dTexelUV;     // one texel of uIn in texture coordinates
PER_DRAW vec4 dLight[2];    // the look's lights, see lightFrom
PER_DRAW vec4 dMotion;      // the look's animated values, as each look says
// The look's constants and the user's controls folded into what the pixels
// apply, so a pixel does no arithmetic that is the same for all of them and
// never branches on "Colors" (llvmpipe runs both sides of such a branch):
// with "Custom" the look's own light counts zero and its brightest channel,
// recoloured, counts instead. A value that comes out a constant (a grade of
// 1, no glow) is a constant in the pixels too, once the stages are linked.
PER_DRAW vec3 dAmb;         // the lit ambient: colour, Ambient, grade, the final mix's lift
PER_DRAW vec3 dLightGain;   // times the look's light
PER_DRAW vec3 dKeyGain;     // times the look's light's brightest channel
PER_DRAW vec2 dTintLight;   // the shadow tint's light: (times the look's, times its brightest channel)
PER_DRAW vec3 dGrade;       // the look's grade, for its highlight and shadow tint
PER_DRAW vec3 dTone;        // saturation and contrast: (scale, luma's share, offset), see main
PER_DRAW float dVignetteStrength;  // the vignette's strength, held to 0 .. 1
PER_DRAW float dGlowStrength;      // the glow's strength
// The controls' values (the user's gains and colours) come as d... from
// their u... uniforms, declared from the control table ahead of this text.

#ifdef VERTEX_STAGE
// =============================================================================
// Vertex stage: once per corner of the full-screen triangle.

uniform vec2 uRes;           // output size in pixels
uniform vec2 uMaxUV;         // texture coordinate of the frame's far corner in uIn
uniform vec2 uTexelUV;       // one texel of uIn in texture coordinates
uniform vec4 uSurfaceUV;     // uv → surface map coordinates: scale (xy), offset (zw)
uniform float uTime;         // animation time in seconds, wraps at 1000
uniform float uBeatFlash;    // beat envelope, 0 when the beat flash is off
// The controls' uniforms (uAngle, uHeight, uSoft, uPattern, uSpot ...) are
// declared from the control table ahead of this text; CONTROLS_TO_PIXELS
// copies those the pixels read into their d... values.

// What a look's setup reads, set by main before it runs.
vec2 p;        // this corner in pattern space: units of the output height, y down
float t;       // animation time
float aspect;  // output width / height
float wrap;    // terminator softness: 0.15 .. 0.9

// What a look's setup sets: amb always, the rest where it differs. They are
// the same for every pixel, so main folds them with the user's controls
// into the gains the pixels apply.
vec3 amb;                  // ambient colour
vec3 grade = vec3(1.0);    // per-channel colour grade
float sat = 1.0;           // the look's saturation
float contrast = 1.0;      // the look's contrast
float vign = 0.25;         // the look's vignette strength
float glowAdd = 0.0;       // the look's glow strength

// Unit vector towards a light at the given yaw (0 right, 1.5708 above,
// 3.14159 left, counter-clockwise on screen) and pitch (sine of its elevation
// towards the viewer). Every such light follows the user's angle and height.
vec3 lightDir(float yaw, float pitch)
{
    float angle = yaw + uAngle;
    vec2 d = vec2(cos(angle), -sin(angle));  // y down: "above" is -y
    float h = clamp(pitch + 0.5 * uHeight, -0.95, 0.95);
    float across = sqrt(1.0 - h * h);
    // A light lowered below the picture plane still keeps a little z, so it
    // grazes the relief instead of lighting it from behind.
    return normalize(vec3(d.x * across, d.y * across, max(h, 0.05)));
}

// A light for diffuse(): its direction and wrap, with the wrap-around
// Lambert's division done here instead of in every pixel.
vec4 lightFrom(vec3 dir, float lightWrap)
{
    return vec4(dir / (1.0 + lightWrap), lightWrap / (1.0 + lightWrap));
}

#else
// =============================================================================
// Fragment stage: once per pixel.

uniform sampler2D uIn;       // host input frame, premultiplied RGBA (unit 0)
uniform sampler2D uSurface;  // relief tilt (xy) and fine luma (z) (unit 1)

out vec4 fragColor;

// What a look reads, set by main before it runs.
vec3 n;    // unit surface normal
float nz;  // n.z, held to [0, 1]

// What a look's shading sets: light always, the rest where it differs.
vec3 light;                    // sum of the look's lights: colour x shading x gain
vec3 spec = vec3(0.0);         // highlight, added after the albedo multiply
vec3 tintShadow = vec3(0.0);   // colour added where the light is weak
float glowScale = 1.0;         // the glow's strength in this pixel, times the setup's

// Wrap-around Lambert of a light from lightFrom: clamp((n.L + wrap) /
// (1 + wrap), 0, 1). Wrap 0 is plain Lambert; a larger wrap lets the light
// reach past the terminator and softens it.
float diffuse(vec4 lightAndWrap)
{
    return clamp(dot(n, lightAndWrap.xyz) + lightAndWrap.w, 0.0, 1.0);
}

#endif

// =============================================================================
// The looks, in the order of the "Look" list. Each look below has a setup,
// run by the vertex stage (its lights, its animation, its pattern
// coordinates, its ambient and grade), and a shading, run per pixel, named
// after the look. W in the
// comments is the user's wrap, `wrap`.

// --- "Split Lighting": one hard key from the side ----------------------------
#ifdef VERTEX_STAGE
void splitLightingSetup()
{
    dLight[0] = lightFrom(lightDir(0.0, 0.1), 0.35 * wrap);
    amb = vec3(0.03);
    contrast = 1.25;
    vign = 0.35;
}
#else
void splitLighting()
{
    light = vec3(1.0, 0.97, 0.93) * diffuse(dLight[0]) * 1.5;
}
#endif

// --- "Neon Pink": pink key from the upper left, blue rim from the right -------
#ifdef VERTEX_STAGE
void neonPinkSetup()
{
    dLight[0] = lightFrom(lightDir(2.6, 0.35), wrap);
    dLight[1] = lightFrom(lightDir(-0.3, 0.1), wrap);
    amb = vec3(0.06, 0.03, 0.1);
    sat = 1.35;
    glowAdd = 0.25;
}
#else
void neonPink()
{
    light = vec3(1.0, 0.18, 0.65) * diffuse(dLight[0]) * 1.5
          + vec3(0.2, 0.35, 1.0) * diffuse(dLight[1]) * 0.7;
}
#endif

// --- "Golden Hour": low warm sun plus an even violet sky ----------------------
#ifdef VERTEX_STAGE
void goldenHourSetup()
{
    dLight[0] = lightFrom(lightDir(2.8, 0.25), wrap);
    amb = vec3(0.12, 0.08, 0.06);
    sat = 1.15;
    glowAdd = 0.35;
    grade = vec3(1.05, 0.98, 0.88);
}
#else
void goldenHour()
{
    light = vec3(1.0, 0.62, 0.25) * diffuse(dLight[0]) * 1.55
          + vec3(0.35, 0.3, 0.45) * 0.25;
}
#endif

// --- "Stage Spotlight": a cone from above, centred on uSpot -------------------
PER_PIXEL vec2 vSpot;  // from the spot centre, in output heights, y scaled by 0.75
#ifdef VERTEX_STAGE
void stageSpotlightSetup()
{
    // uSpot is y down, so turn vUV over before comparing. Scaling y by 0.75
    // makes the cone an upright ellipse, 1 / 0.75 times as tall as wide.
    vSpot = vec2((vUV.x - uSpot.x) * aspect, 0.75 * ((1.0 - vUV.y) - uSpot.y));
    // Full inside 0.22 uPattern, gone outside 0.42 uPattern: the cone's
    // inner edge and 1 / its width, for the smoothstep in every pixel.
    dMotion.xy = vec2(0.22 * uPattern, 1.0 / (0.42 * uPattern - 0.22 * uPattern));
    dLight[0] = lightFrom(lightDir(1.5708, 0.55), wrap);
    amb = vec3(0.02);
    contrast = 1.2;
    vign = 0.5;
}
#else
void stageSpotlight()
{
    float edge = clamp((length(vSpot) - dMotion.x) * dMotion.y, 0.0, 1.0);
    float cone = 1.0 - edge * edge * (3.0 - 2.0 * edge);
    light = vec3(1.0, 0.98, 0.94) * diffuse(dLight[0]) * 1.6 * cone;
}
#endif

// --- "Lightning Storm": random flashes in 0.4 s slots, dim blue fill ----------
#ifdef VERTEX_STAGE
void lightningStormSetup()
{
    float ft = floor(2.5 * t);
    float first = step(0.72, hash11(ft)) * exp(-6.0 * fract(2.5 * t));
    float second = step(0.85, hash11(ft + 7.0)) * exp(-9.0 * fract(2.5 * t + 0.3));
    dMotion.x = max(first + second, uBeatFlash);  // the flash
    // Each slot's flash comes from its own direction, from upper right to left.
    dLight[0] = lightFrom(lightDir(1.2 + 1.5 * hash11(ft), 0.3), wrap);
    dLight[1] = lightFrom(lightDir(1.5708, 0.4), wrap);
    amb = vec3(0.07, 0.1, 0.2);
    sat = 0.8;
    grade = vec3(0.85, 0.95, 1.15);
}
#else
void lightningStorm()
{
    light = vec3(0.85, 0.9, 1.0) * diffuse(dLight[0]) * 2.4 * dMotion.x
          + vec3(0.2, 0.3, 0.6) * diffuse(dLight[1]) * 0.6;
}
#endif

// --- "Direct Flash": on-camera flash, brightest where the surface faces us ----
#ifdef VERTEX_STAGE
void directFlashSetup()
{
    amb = vec3(0.04);
    contrast = 1.15;
    vign = 0.55;
}
#else
void directFlash()
{
    light = vec3(1.0) * (0.75 + 0.6 * nz) * 1.25;
    // nz^40 as nz^32 * nz^8: exact where pow goes through log and exp.
    float nz8 = nz * nz;
    nz8 *= nz8;
    nz8 *= nz8;
    float nz32 = nz8 * nz8;
    nz32 *= nz32;
    spec = vec3(0.35 * nz32 * nz8);
}
#endif

// --- "Teal & Orange": warm key, teal fill, teal in the shadows ----------------
#ifdef VERTEX_STAGE
void tealAndOrangeSetup()
{
    dLight[0] = lightFrom(lightDir(0.4, 0.3), wrap);
    dLight[1] = lightFrom(lightDir(2.9, 0.2), wrap);
    amb = vec3(0.02, 0.09, 0.1);
    sat = 1.2;
}
#else
void tealAndOrange()
{
    light = vec3(1.0, 0.6, 0.3) * diffuse(dLight[0]) * 1.35
          + vec3(0.1, 0.55, 0.6) * diffuse(dLight[1]) * 0.8;
    tintShadow = vec3(0.0, 0.07, 0.08);
}
#endif

// --- "High Key": soft high key over a strong even base ------------------------
#ifdef VERTEX_STAGE
void highKeySetup()
{
    dLight[0] = lightFrom(lightDir(1.2, 0.7), 0.9);
    amb = vec3(0.35);
    contrast = 0.8;
    vign = 0.0;
    glowAdd = 0.2;
}
#else
void highKey()
{
    light = vec3(1.0) * diffuse(dLight[0]) * 1.15 + vec3(0.55);
}
#endif

// --- "Low Key": one narrow key, the shading falls off faster ------------------
#ifdef VERTEX_STAGE
void lowKeySetup()
{
    dLight[0] = lightFrom(lightDir(0.6, 0.45), 0.5 * wrap);
    amb = vec3(0.01);
    sat = 0.9;
    contrast = 1.35;
    vign = 0.6;
}
#else
void lowKey()
{
    float key = diffuse(dLight[0]);
    light = vec3(1.0, 0.95, 0.9) * (key * sqrt(key)) * 1.35;  // key^1.5
}
#endif

// --- "Disco Ball": coloured spots turning and drifting, violet wash -----------
PER_PIXEL vec2 vDisco;  // position on the turning, drifting grid of spots
#ifdef VERTEX_STAGE
void discoBallSetup()
{
    float theta = 0.4 * t;
    // Columns (cos, -sin) and (sin, cos). Turning and drifting are linear in
    // p, so the grid position is worked out at the corners and interpolated.
    vDisco = mat2(cos(theta), -sin(theta), sin(theta), cos(theta)) * (p * 9.0 / uPattern) + vec2(0.8 * t, 0.0);
    dLight[0] = lightFrom(lightDir(1.5708, 0.4), wrap);
    amb = vec3(0.1, 0.05, 0.15);
    sat = 1.3;
}
#else
void discoBall()
{
    vec2 cell = floor(vDisco);
    vec2 f = fract(vDisco) - 0.5;
    vec3 h = hash32(cell);
    // A round spot in the middle of some cells, each with its own hue.
    float spot = exp(-28.0 * dot(f, f)) * step(0.45, h.x);
    vec3 spotCol = hsv2rgb(vec3(h.y, 0.75, 1.0));
    // The spots come from a fixed frontal light, (0, 0, 1) with wrap 0.5,
    // that the user's angle and height do not move.
    float frontal = clamp((n.z + 0.5) / 1.5, 0.0, 1.0);
    light = spotCol * spot * 2.6 * (0.5 + 0.5 * frontal)
          + vec3(0.35, 0.15, 0.5) * diffuse(dLight[0]) * 0.6;
}
#endif

// --- "Halloween": green and orange from below ---------------------------------
#ifdef VERTEX_STAGE
void halloweenSetup()
{
    dLight[0] = lightFrom(lightDir(-1.2, 0.2), wrap);
    dLight[1] = lightFrom(lightDir(-1.9, 0.2), wrap);
    amb = vec3(0.03, 0.05, 0.02);
    sat = 1.25;
    vign = 0.5;
}
#else
void halloween()
{
    light = vec3(0.25, 1.0, 0.2) * diffuse(dLight[0]) * 1.3
          + vec3(1.0, 0.4, 0.05) * diffuse(dLight[1]) * 0.9;
}
#endif

// --- "Rim Light": bright edges where the surface turns away, dim top fill -----
#ifdef VERTEX_STAGE
void rimLightSetup()
{
    dLight[0] = lightFrom(lightDir(1.5708, 0.6), wrap);
    amb = vec3(0.02);
    contrast = 1.2;
    vign = 0.4;
    glowAdd = 0.4;
}
#else
void rimLight()
{
    float rim = pow(1.0 - nz, 1.6);
    light = vec3(1.0, 0.96, 0.92) * rim * 3.2
          + vec3(0.25, 0.28, 0.35) * diffuse(dLight[0]) * 0.35;
}
#endif

// --- "Rembrandt": warm key high to the side -----------------------------------
#ifdef VERTEX_STAGE
void rembrandtSetup()
{
    dLight[0] = lightFrom(lightDir(0.75, 0.42), 0.5 * wrap);
    amb = vec3(0.03, 0.025, 0.02);
    contrast = 1.25;
    vign = 0.45;
    grade = vec3(1.04, 1.0, 0.93);
}
#else
void rembrandt()
{
    light = vec3(1.0, 0.86, 0.68) * diffuse(dLight[0]) * 1.5;
}
#endif

// --- "Underwater": caustics from above, never fully dark ----------------------
// The caustic waves come from a grid worked out before this pass (the
// caustics program): three products of waves per grid point, linearly
// filtered here.
PER_PIXEL vec2 vCausticsUV;  // position in the caustics' grid
#ifdef VERTEX_STAGE
uniform vec4 uCausticsUV;  // uv → grid texture coordinates: scale (xy), offset (zw)
void underwaterSetup()
{
    vCausticsUV = vUV * uCausticsUV.xy + uCausticsUV.zw;
    dLight[0] = lightFrom(lightDir(1.5708, 0.5), 0.6);
    amb = vec3(0.0, 0.08, 0.14);
    sat = 1.1;
    grade = vec3(0.75, 0.98, 1.1);
}
#else
uniform sampler2D uCaustics;  // the caustic waves' products (xyz) (unit 2)
void underwater()
{
    // Each round's bright web where its product crosses zero, 1 / d for
    // d = 1 + 8 |product|; their mean lies in [1/9, 1]. The three fractions
    // are added over one common denominator: one division instead of three.
    vec3 d = 1.0 + 8.0 * abs(texture(uCaustics, vCausticsUV).xyz);
    float cs = (d.y * d.z + d.x * (d.y + d.z)) / (3.0 * d.x * d.y * d.z);
    light = vec3(0.25, 0.8, 1.0) * (0.25 + 1.6 * cs) * (0.55 + 0.45 * diffuse(dLight[0]));
}
#endif

// --- "Venetian Blinds": slanted stripes of warm light -------------------------
PER_PIXEL float vStripe;  // stripe periods across the frame
#ifdef VERTEX_STAGE
void venetianBlindsSetup()
{
    vec2 dir = normalize(vec2(0.55, 1.0));  // (0.4819187, 0.8762159)
    // Stripes run across dir, uPattern / 14 heights apart.
    vStripe = dot(p, dir) * 14.0 / uPattern;
    dLight[0] = lightFrom(lightDir(0.5, 0.35), wrap);
    amb = vec3(0.04, 0.03, 0.03);
    contrast = 1.15;
    vign = 0.4;
}
#else
void venetianBlinds()
{
    float sl = fract(vStripe);  // position within a stripe
    // Lit from 0.4 to 0.72 of each period, with soft edges.
    float m = smoothstep(0.32, 0.4, sl) * (1.0 - smoothstep(0.72, 0.8, sl));
    // The unshaded term keeps some warm light in the shadowed stripes.
    light = vec3(1.0, 0.8, 0.55) * diffuse(dLight[0]) * 1.8 * m
          + vec3(0.25, 0.2, 0.18) * 0.25;
}
#endif

// --- "Moonlight": pale blue from high up, desaturated -------------------------
#ifdef VERTEX_STAGE
void moonlightSetup()
{
    dLight[0] = lightFrom(lightDir(1.9, 0.6), wrap);
    amb = vec3(0.03, 0.05, 0.1);
    sat = 0.55;
    vign = 0.45;
    grade = vec3(0.85, 0.95, 1.15);
}
#else
void moonlight()
{
    light = vec3(0.55, 0.7, 1.0) * diffuse(dLight[0]) * 1.05;
}
#endif

// --- "Candlelight": flickering warm light from below --------------------------
#ifdef VERTEX_STAGE
void candlelightSetup()
{
    dMotion.x = 0.82 + 0.18 * (1.4 * fbm(vec2(3.0 * t, 1.0), 3) - 0.2);  // the flicker
    dLight[0] = lightFrom(lightDir(-1.3, 0.55), wrap);
    amb = vec3(0.04, 0.02, 0.01);
    vign = 0.55;
    glowAdd = 0.3;
}
#else
void candlelight()
{
    light = vec3(1.0, 0.55, 0.18) * diffuse(dLight[0]) * 1.6 * dMotion.x;
}
#endif

// --- "Neon Light": cyan from the right, magenta from the left -----------------
#ifdef VERTEX_STAGE
void neonLightSetup()
{
    dLight[0] = lightFrom(lightDir(0.0, 0.2), wrap);
    dLight[1] = lightFrom(lightDir(3.14159, 0.2), wrap);
    amb = vec3(0.03, 0.02, 0.05);
    sat = 1.35;
    glowAdd = 0.35;
}
#else
void neonLight()
{
    light = vec3(0.1, 0.85, 1.0) * diffuse(dLight[0]) * 1.4
          + vec3(1.0, 0.1, 0.8) * diffuse(dLight[1]) * 1.4;
}
#endif

// --- "Monochrome": one white key, no colour at all ----------------------------
#ifdef VERTEX_STAGE
void monochromeSetup()
{
    dLight[0] = lightFrom(lightDir(0.9, 0.5), 0.6 * wrap);
    amb = vec3(0.05);
    sat = 0.0;
    contrast = 1.35;
    vign = 0.4;
}
#else
void monochrome()
{
    light = vec3(1.0) * diffuse(dLight[0]) * 1.45;
}
#endif

// --- "Police Lights": blue from the right, then red from the left -------------
#ifdef VERTEX_STAGE
void policeLightsSetup()
{
    float ph = fract(1.6 * t);  // one cycle every 0.625 s
    // Each flickers between 0.6 and 1 at 9 Hz, the two in opposite phase.
    float red = step(0.5, ph) * (0.6 + 0.4 * step(0.5, fract(9.0 * t)));
    dMotion.x = max(red, uBeatFlash);  // red: the beat lifts only the red light
    dMotion.y = (1.0 - step(0.5, ph)) * (0.6 + 0.4 * step(0.5, fract(9.0 * t + 0.5)));  // blue
    dLight[0] = lightFrom(lightDir(3.14159, 0.25), wrap);
    dLight[1] = lightFrom(lightDir(0.0, 0.25), wrap);
    amb = vec3(0.03);
    sat = 1.2;
}
#else
void policeLights()
{
    light = vec3(1.0, 0.05, 0.05) * diffuse(dLight[0]) * 2.2 * dMotion.x
          + vec3(0.1, 0.25, 1.0) * diffuse(dLight[1]) * 2.2 * dMotion.y;
}
#endif

// --- "Club Laser": four swinging green beams from above the frame -------------
PER_PIXEL vec4 vBeamAcross;  // distance from each beam's line, in heights, signed
PER_PIXEL vec4 vBeamAlong;   // distance along each beam from its origin, in heights
#ifdef VERTEX_STAGE
void clubLaserSetup()
{
    for (int i = 0; i < 4; ++i) {
        float fi = float(i);
        float ang = 0.9 * sin(0.7 * t + 1.7 * fi);  // swing from straight down
        vec2 origin = vec2((0.25 + 0.25 * fi) * aspect, -0.1);
        vec2 d = vec2(sin(ang), cos(ang));
        vec2 rel = p - origin;
        // Both are linear in p: worked out at the corners, interpolated between.
        vBeamAcross[i] = rel.x * d.y - rel.y * d.x;
        vBeamAlong[i] = dot(rel, d);
    }
    dMotion.x = 160.0 / uPattern;  // how fast a beam fades to its side
    dLight[0] = lightFrom(lightDir(1.5708, 0.4), wrap);
    dLight[1] = lightFrom(lightDir(3.0, 0.2), wrap);
    amb = vec3(0.02, 0.03, 0.05);
    sat = 1.25;
    glowAdd = 0.5;  // times the beams, in every pixel
}
#else
void clubLaser()
{
    // Only the half-line in front of each origin lights.
    float beams = dot(exp(-abs(vBeamAcross) * dMotion.x), step(0.0, vBeamAlong));
    light = vec3(0.1, 1.0, 0.3) * (1.6 * beams + 0.5 * diffuse(dLight[0]))
          + vec3(0.4, 0.1, 0.8) * diffuse(dLight[1]) * 0.5;
    glowScale = beams;  // the glow follows the beams
}
#endif

// --- "Sunset": low orange sun, violet sky from the upper left -----------------
#ifdef VERTEX_STAGE
void sunsetSetup()
{
    dLight[0] = lightFrom(lightDir(0.2, 0.15), wrap);
    dLight[1] = lightFrom(lightDir(2.6, 0.5), wrap);
    amb = vec3(0.1, 0.05, 0.1);
    sat = 1.2;
    glowAdd = 0.3;
}
#else
void sunset()
{
    light = vec3(1.0, 0.45, 0.15) * diffuse(dLight[0]) * 1.5
          + vec3(0.55, 0.25, 0.75) * diffuse(dLight[1]) * 0.6;
}
#endif

// --- "Fire Glow": flickering fire from below plus embers ----------------------
#ifdef VERTEX_STAGE
void fireGlowSetup()
{
    dMotion.x = 0.7 + 0.3 * fbm(vec2(4.0 * t, 3.0), 4);  // the flicker
    dLight[0] = lightFrom(lightDir(-1.5708, 0.45), wrap);
    amb = vec3(0.03, 0.01, 0.0);
    sat = 1.2;
    vign = 0.45;
    glowAdd = 0.35;
}
#else
void fireGlow()
{
    light = vec3(1.0, 0.42, 0.08) * diffuse(dLight[0]) * 1.9 * dMotion.x
          + vec3(1.0, 0.2, 0.0) * 0.1 * dMotion.x;
}
#endif

// --- "Blue Hour": cool sky, warm street light ---------------------------------
#ifdef VERTEX_STAGE
void blueHourSetup()
{
    dLight[0] = lightFrom(lightDir(1.2, 0.5), wrap);
    dLight[1] = lightFrom(lightDir(3.0, 0.15), wrap);
    amb = vec3(0.05, 0.07, 0.14);
    sat = 1.05;
    grade = vec3(0.9, 0.97, 1.12);
}
#else
void blueHour()
{
    light = vec3(0.45, 0.6, 1.0) * diffuse(dLight[0]) * 1.1
          + vec3(1.0, 0.65, 0.35) * diffuse(dLight[1]) * 0.5;
}
#endif

// =============================================================================
#ifdef VERTEX_STAGE

void main()
{
    // One triangle with corners (-1,-1), (3,-1) and (-1,3) in clip space
    // covers the viewport, as in the framework's full-screen stage.
    vec2 corner = vec2(-1.0, -1.0);
    if (gl_VertexID == 1) corner.x = 3.0;
    if (gl_VertexID == 2) corner.y = 3.0;
    gl_Position = vec4(corner, 0.0, 1.0);
    vUV = corner * 0.5 + 0.5;

    p = vec2(vUV.x, 1.0 - vUV.y) * uRes / uRes.y;
    t = uTime;
    aspect = uRes.x / uRes.y;
    wrap = mix(0.15, 0.9, uSoft);

    vSurfaceUV = vUV * uSurfaceUV.xy + uSurfaceUV.zw;
    vCentre = 0.9 * vec2((vUV.x - 0.5) * aspect, vUV.y - 0.5);
    dMaxUV = uMaxUV;
    dTexelUV = uTexelUV;
    dLight[0] = vec4(0.0);
    dLight[1] = vec4(0.0);
    dMotion = vec4(0.0);
    CONTROLS_TO_PIXELS;
    LOOK_SETUP();

    // The 1.15 is the final mix's fixed lift.
    float custom = uCustom == 1 ? 1.0 : 0.0;
    float ambPeak = max(amb.r, max(amb.g, amb.b));
    dAmb = mix(amb, 2.0 * ambPeak * uFillCol, custom) * (1.15 * uAmbient) * grade;
    dLightGain = (1.0 - custom) * 1.15 * uIntensity * grade;
    dKeyGain = custom * 1.15 * uIntensity * uKeyCol * grade;
    dTintLight = vec2(1.0 - custom, custom * (uKeyCol.r + uKeyCol.g + uKeyCol.b));
    dGrade = grade;
    // mix(vec3(l2), lit, s) = lit * s + l2 * (1 - s), and (x - 0.5) * k + 0.5
    // of that is lit * s * k + l2 * (1 - s) * k + 0.5 - 0.5 * k.
    float s = sat * uSat;
    float k = contrast * uContrast;
    dTone = vec3(s * k, (1.0 - s) * k, 0.5 - 0.5 * k);
    dVignetteStrength = clamp(vign * uVignette, 0.0, 1.0);
    dGlowStrength = glowAdd * uGlow;
}

#else

void main()
{
    // Straight colour of the input.
#ifdef INPUT_FILLS_OUTPUT
    // The input frame has the output's size: pixel (x, y) is texel (x, y),
    // read as one texel instead of four filtered ones.
    vec4 src = texelFetch(uIn, ivec2(gl_FragCoord.xy), 0);
#else
    // Scaled to the output, held half a texel inside the frame's edges so
    // that the filter never blends in what lies beyond them.
    vec4 src = texture(uIn, clamp(vUV * dMaxUV, 0.5 * dTexelUV, dMaxUV - 0.5 * dTexelUV));
#endif
    float a = src.a;
    vec3 col = src.rgb * (a > 1e-4 ? 1.0 / a : 0.0);

    // The relief, read once: its tilt gives the normal.
    vec4 surface = texture(uSurface, vSurfaceUV);
    n = vec3(surface.xy, 1.0) * inversesqrt(dot(surface.xy, surface.xy) + 1.0);
    nz = clamp(n.z, 0.0, 1.0);

    // Flatten the picture's own shading before the new light goes on: lift
    // locally dark areas and lower bright ones. This is
    // mix(col, col / (base + 0.25) * 0.42, 0.45) with the fine map's luma as
    // base: the factor is 1.306 at luma 0, 0.802 at 0.5, 0.7012 at 1.
    vec3 albedo = col * (0.55 + 0.189 / (surface.z + 0.25));

    LOOK_SHADE();

    // With "Custom" colours the look keeps its brightness pattern and only
    // its colours change (dKeyGain is zero otherwise).
    float lightPeak = max(light.r, max(light.g, light.b));
    vec3 lit = albedo * (dAmb + light * dLightGain + dKeyGain * lightPeak) + spec * dGrade;
    // The shadow tint follows the look's light, recoloured or not, before
    // the user's gain.
    float tintLight = (light.r + light.g + light.b) * dTintLight.x + lightPeak * dTintLight.y;
    lit += tintShadow * dGrade * (1.0 - clamp(0.33 * tintLight, 0.0, 1.0));

    // Saturation and contrast, one scale and one offset per pixel. l2 is
    // taken once, before saturation: the glow below uses it too.
    float l2 = 0.2126 * lit.r + 0.7152 * lit.g + 0.0722 * lit.b;
    lit = max(lit * dTone.x + (l2 * dTone.y + dTone.z), 0.0);  // no upper clamp: highlights may still glow

    // The vignette (distance from the centre in output heights, times 0.9),
    // the glow (lit + lit * glow) and the Amount's share of the lit picture
    // all scale lit: one factor for the three.
    float r = length(vCentre);
    float vignette = 1.0 - dVignetteStrength * smoothstep(0.25, 0.85, r);
    float glow = 1.0 + dGlowStrength * glowScale * smoothstep(0.5, 1.2, l2);
    vec3 outc = lit * (vignette * glow * dAmount) + col * (1.0 - dAmount);
    fragColor = vec4(clamp(outc, 0.0, 1.0) * a, a);
}

#endif

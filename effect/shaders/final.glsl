
// Final pass: treats the picture as a relief, lights it with the selected
// look, grades it and mixes it with the input.
//
// Light space: x right, y down the screen, z towards the viewer. Every light
// vector points from the surface towards the light.

uniform sampler2D uIn;      // host input frame, premultiplied RGBA (unit 0)
uniform sampler2D uCoarse;  // coarse (luma, alpha) map: the shape (unit 1)
uniform sampler2D uFine;    // fine (luma, alpha) map: the detail (unit 2)
uniform vec2 uMaxUV;        // texture coordinate of the frame's far corner in uIn
uniform vec2 uRes;          // output size in pixels
uniform vec2 uTex;          // one map texel in uv units
uniform int uPreset;        // look index
uniform float uAmount;      // 0 = input, 1 = lit picture
uniform float uTime;        // animation time in seconds, wraps at 1000
uniform float uBeatFlash;   // beat envelope, 0 when the beat flash is off
uniform float uAngle;       // extra yaw of every light, radians
uniform float uHeight;      // raises (+) or lowers (-) every light
uniform float uIntensity;   // gain of the look's lights
uniform float uSoft;        // softness of the terminator
uniform float uAmbient;     // gain of the look's ambient light
uniform int uCustom;        // 1: the user's colours replace the look's
uniform vec3 uKeyCol;       // user key colour
uniform vec3 uFillCol;      // user fill colour
uniform float uPattern;     // size of the looks' patterns
uniform float uShape;       // depth of the relief
uniform float uContrast;    // contrast gain
uniform float uSat;         // saturation gain
uniform float uVignette;    // vignette gain
uniform float uGlow;        // glow gain
uniform vec2 uSpot;         // spotlight centre, uv units with y down

in vec2 vUV;   // uv space: origin bottom-left, y up
in vec2 vPix;  // pixel space: origin top-left, y down
out vec4 fragColor;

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

// Wrap-around Lambert: wrap 0 is plain Lambert, a larger wrap lets the light
// reach past the terminator and softens it.
float diffuse(vec3 n, vec3 L, float wrap)
{
    return clamp((dot(n, L) + wrap) / (1.0 + wrap), 0.0, 1.0);
}

// Swimming-pool caustics for "Underwater": three rounds of domain warping,
// each adding a bright web where a product of waves crosses zero. The result
// lies in [1/9, 1].
float caustics(vec2 p, float t)
{
    vec2 q = p;
    float c = 0.0;
    for (int i = 0; i < 3; ++i) {
        float fi = float(i);
        // Both components from q as it was before this round.
        q += 0.6 * vec2(sin(1.7 * q.y + 0.9 * t + fi),
                        cos(1.3 * q.x - 0.7 * t + 1.7 * fi));
        c += 1.0 / (1.0 + 8.0 * abs(sin(q.x + 0.6 * q.y + t) * cos(q.y - 0.4 * q.x - 0.6 * t)));
    }
    return c / 3.0;
}

void main()
{
    // --- Input -------------------------------------------------------------
    vec4 src = texture(uIn, vUV * uMaxUV);
    float a = src.a;
    vec3 col = a > 1e-4 ? src.rgb / a : vec3(0.0);

    // --- Relief ------------------------------------------------------------
    vec2 uv = vUV;
    vec2 dx1 = vec2(uTex.x, 0.0);
    vec2 dy1 = vec2(0.0, uTex.y);

    // A coarse alpha below 0.999 marks a keyed source; its alpha edges then
    // shape the relief too.
    float keyed = texture(uCoarse, uv).g < 0.999 ? 1.0 : 0.0;

    // Raw differences one map texel to either side, deliberately not divided
    // by the distance: the weights below are tuned for that. The coarse luma
    // and alpha slopes share their four reads.
    vec2 coarseRight = texture(uCoarse, uv + dx1).rg;
    vec2 coarseLeft = texture(uCoarse, uv - dx1).rg;
    vec2 coarseUp = texture(uCoarse, uv + dy1).rg;
    vec2 coarseDown = texture(uCoarse, uv - dy1).rg;
    float hx = coarseRight.r - coarseLeft.r;
    float hy = coarseUp.r - coarseDown.r;
    float ax = coarseRight.g - coarseLeft.g;
    float ay = coarseUp.g - coarseDown.g;
    float fx = texture(uFine, uv + dx1).r - texture(uFine, uv - dx1).r;
    float fy = texture(uFine, uv + dy1).r - texture(uFine, uv - dy1).r;

    vec2 g = 7.0 * vec2(hx, hy) + 9.0 * keyed * vec2(ax, ay) + 3.0 * vec2(fx, fy);
    g.y = -g.y;  // the maps are read y up, light space is y down

    // Bright reads as raised; depth 0 leaves the normal flat.
    vec3 n = normalize(vec3(-2.5 * uShape * g.x, -2.5 * uShape * g.y, 1.0));

    // Flatten the picture's own shading before the new light goes on: lift
    // locally dark areas and lower bright ones (factor 1.306 at luma 0, 0.802
    // at 0.5, 0.7012 at 1).
    float base = texture(uFine, uv).r;
    vec3 albedo = mix(col, col / (base + 0.25) * 0.42, 0.45);

    // Pattern space: units of the output height, y down, aspect-correct.
    vec2 p = vPix / uRes.y;
    float t = uTime;
    float aspect = uRes.x / uRes.y;
    float nz = clamp(n.z, 0.0, 1.0);

    // --- Look terms --------------------------------------------------------
    // Every look sets light and amb; the rest keep these defaults unless the
    // look says otherwise.
    vec3 light;
    vec3 amb;
    vec3 spec = vec3(0.0);
    vec3 grade = vec3(1.0);
    float sat = 1.0;
    float contrast = 1.0;
    float vign = 0.25;
    float glowAdd = 0.0;
    vec3 tintShadow = vec3(0.0);
    float wrap = mix(0.15, 0.9, uSoft);

    switch (uPreset) {
    case 0: {  // "Split Lighting": one hard key from the side
        light = vec3(1.0, 0.97, 0.93) * diffuse(n, lightDir(0.0, 0.1), 0.35 * wrap) * 1.5;
        amb = vec3(0.03);
        contrast = 1.25;
        vign = 0.35;
        break;
    }
    case 1: {  // "Neon Pink": pink key from the upper left, blue rim from the right
        light = vec3(1.0, 0.18, 0.65) * diffuse(n, lightDir(2.6, 0.35), wrap) * 1.5
              + vec3(0.2, 0.35, 1.0) * diffuse(n, lightDir(-0.3, 0.1), wrap) * 0.7;
        amb = vec3(0.06, 0.03, 0.1);
        sat = 1.35;
        glowAdd = 0.25;
        break;
    }
    case 2: {  // "Golden Hour": low warm sun plus an even violet sky
        light = vec3(1.0, 0.62, 0.25) * diffuse(n, lightDir(2.8, 0.25), wrap) * 1.55
              + vec3(0.35, 0.3, 0.45) * 0.25;
        amb = vec3(0.12, 0.08, 0.06);
        sat = 1.15;
        glowAdd = 0.35;
        grade = vec3(1.05, 0.98, 0.88);
        break;
    }
    case 3: {  // "Stage Spotlight": a cone from above, centred on uSpot
        // uSpot is y down, so turn vUV over before comparing.
        float dx = (vUV.x - uSpot.x) * aspect;
        float dy = (1.0 - vUV.y) - uSpot.y;
        // An upright ellipse: reaches 1 / 0.75 times as far vertically.
        float cone = 1.0 - smoothstep(0.22 * uPattern, 0.42 * uPattern, sqrt(dx * dx + (0.75 * dy) * (0.75 * dy)));
        light = vec3(1.0, 0.98, 0.94) * diffuse(n, lightDir(1.5708, 0.55), wrap) * 1.6 * cone;
        amb = vec3(0.02);
        contrast = 1.2;
        vign = 0.5;
        break;
    }
    case 4: {  // "Lightning Storm": random flashes in 0.4 s slots, dim blue fill
        float ft = floor(2.5 * t);
        float first = step(0.72, hash11(ft)) * exp(-6.0 * fract(2.5 * t));
        float second = step(0.85, hash11(ft + 7.0)) * exp(-9.0 * fract(2.5 * t + 0.3));
        float fl = max(first + second, uBeatFlash);
        // Each slot's flash comes from its own direction, from upper right to left.
        light = vec3(0.85, 0.9, 1.0) * diffuse(n, lightDir(1.2 + 1.5 * hash11(ft), 0.3), wrap) * 2.4 * fl
              + vec3(0.2, 0.3, 0.6) * diffuse(n, lightDir(1.5708, 0.4), wrap) * 0.6;
        amb = vec3(0.07, 0.1, 0.2);
        sat = 0.8;
        grade = vec3(0.85, 0.95, 1.15);
        break;
    }
    case 5: {  // "Direct Flash": on-camera flash, brightest where the surface faces us
        light = vec3(1.0) * (0.75 + 0.6 * nz) * 1.25;
        spec = vec3(0.35 * pow(nz, 40.0));
        amb = vec3(0.04);
        contrast = 1.15;
        vign = 0.55;
        break;
    }
    case 6: {  // "Teal & Orange": warm key, teal fill, teal in the shadows
        light = vec3(1.0, 0.6, 0.3) * diffuse(n, lightDir(0.4, 0.3), wrap) * 1.35
              + vec3(0.1, 0.55, 0.6) * diffuse(n, lightDir(2.9, 0.2), wrap) * 0.8;
        amb = vec3(0.02, 0.09, 0.1);
        sat = 1.2;
        tintShadow = vec3(0.0, 0.07, 0.08);
        break;
    }
    case 7: {  // "High Key": soft high key over a strong even base
        light = vec3(1.0) * diffuse(n, lightDir(1.2, 0.7), 0.9) * 1.15 + vec3(0.55);
        amb = vec3(0.35);
        contrast = 0.8;
        vign = 0.0;
        glowAdd = 0.2;
        break;
    }
    case 8: {  // "Low Key": one narrow key, the shading falls off faster
        light = vec3(1.0, 0.95, 0.9) * pow(diffuse(n, lightDir(0.6, 0.45), 0.5 * wrap), 1.5) * 1.35;
        amb = vec3(0.01);
        sat = 0.9;
        contrast = 1.35;
        vign = 0.6;
        break;
    }
    case 9: {  // "Disco Ball": coloured spots turning and drifting, violet wash
        vec2 q = p * 9.0 / uPattern;
        float theta = 0.4 * t;
        // Columns (cos, -sin) and (sin, cos).
        q = mat2(cos(theta), -sin(theta), sin(theta), cos(theta)) * q + vec2(0.8 * t, 0.0);
        vec2 cell = floor(q);
        vec2 f = fract(q) - 0.5;
        vec3 h = hash32(cell);
        // A round spot in the middle of some cells, each with its own hue.
        float spot = exp(-28.0 * dot(f, f)) * step(0.45, h.x);
        vec3 spotCol = hsv2rgb(vec3(h.y, 0.75, 1.0));
        // The spots come from a fixed frontal light that the user's angle and
        // height do not move.
        light = spotCol * spot * 2.6 * (0.5 + 0.5 * diffuse(n, vec3(0.0, 0.0, 1.0), 0.5))
              + vec3(0.35, 0.15, 0.5) * diffuse(n, lightDir(1.5708, 0.4), wrap) * 0.6;
        amb = vec3(0.1, 0.05, 0.15);
        sat = 1.3;
        break;
    }
    case 10: {  // "Halloween": green and orange from below
        light = vec3(0.25, 1.0, 0.2) * diffuse(n, lightDir(-1.2, 0.2), wrap) * 1.3
              + vec3(1.0, 0.4, 0.05) * diffuse(n, lightDir(-1.9, 0.2), wrap) * 0.9;
        amb = vec3(0.03, 0.05, 0.02);
        sat = 1.25;
        vign = 0.5;
        break;
    }
    case 11: {  // "Rim Light": bright edges where the surface turns away, dim top fill
        float rim = pow(1.0 - nz, 1.6);
        light = vec3(1.0, 0.96, 0.92) * rim * 3.2
              + vec3(0.25, 0.28, 0.35) * diffuse(n, lightDir(1.5708, 0.6), wrap) * 0.35;
        amb = vec3(0.02);
        contrast = 1.2;
        vign = 0.4;
        glowAdd = 0.4;
        break;
    }
    case 12: {  // "Rembrandt": warm key high to the side
        light = vec3(1.0, 0.86, 0.68) * diffuse(n, lightDir(0.75, 0.42), 0.5 * wrap) * 1.5;
        amb = vec3(0.03, 0.025, 0.02);
        contrast = 1.25;
        vign = 0.45;
        grade = vec3(1.04, 1.0, 0.93);
        break;
    }
    case 13: {  // "Underwater": caustics from above, never fully dark
        float cs = caustics(p * 6.0 / uPattern, 1.2 * t);
        light = vec3(0.25, 0.8, 1.0) * (0.25 + 1.6 * cs) * (0.55 + 0.45 * diffuse(n, lightDir(1.5708, 0.5), 0.6));
        amb = vec3(0.0, 0.08, 0.14);
        sat = 1.1;
        grade = vec3(0.75, 0.98, 1.1);
        break;
    }
    case 14: {  // "Venetian Blinds": slanted stripes of warm light
        vec2 dir = normalize(vec2(0.55, 1.0));  // (0.4819187, 0.8762159)
        // Position within a stripe; stripes are uPattern / 14 heights apart.
        float sl = fract(dot(p, dir) * 14.0 / uPattern);
        // Lit from 0.4 to 0.72 of each period, with soft edges.
        float m = smoothstep(0.32, 0.4, sl) * (1.0 - smoothstep(0.72, 0.8, sl));
        // The unshaded term keeps some warm light in the shadowed stripes.
        light = vec3(1.0, 0.8, 0.55) * diffuse(n, lightDir(0.5, 0.35), wrap) * 1.8 * m
              + vec3(0.25, 0.2, 0.18) * 0.25;
        amb = vec3(0.04, 0.03, 0.03);
        contrast = 1.15;
        vign = 0.4;
        break;
    }
    case 15: {  // "Moonlight": pale blue from high up, desaturated
        light = vec3(0.55, 0.7, 1.0) * diffuse(n, lightDir(1.9, 0.6), wrap) * 1.05;
        amb = vec3(0.03, 0.05, 0.1);
        sat = 0.55;
        vign = 0.45;
        grade = vec3(0.85, 0.95, 1.15);
        break;
    }
    case 16: {  // "Candlelight": flickering warm light from below
        float fl = 0.82 + 0.18 * (1.4 * fbm(vec2(3.0 * t, 1.0), 3) - 0.2);
        light = vec3(1.0, 0.55, 0.18) * diffuse(n, lightDir(-1.3, 0.55), wrap) * 1.6 * fl;
        amb = vec3(0.04, 0.02, 0.01);
        vign = 0.55;
        glowAdd = 0.3;
        break;
    }
    case 17: {  // "Neon Light": cyan from the right, magenta from the left
        light = vec3(0.1, 0.85, 1.0) * diffuse(n, lightDir(0.0, 0.2), wrap) * 1.4
              + vec3(1.0, 0.1, 0.8) * diffuse(n, lightDir(3.14159, 0.2), wrap) * 1.4;
        amb = vec3(0.03, 0.02, 0.05);
        sat = 1.35;
        glowAdd = 0.35;
        break;
    }
    case 18: {  // "Monochrome": one white key, no colour at all
        light = vec3(1.0) * diffuse(n, lightDir(0.9, 0.5), 0.6 * wrap) * 1.45;
        amb = vec3(0.05);
        sat = 0.0;
        contrast = 1.35;
        vign = 0.4;
        break;
    }
    case 19: {  // "Police Lights": blue from the right, then red from the left
        float ph = fract(1.6 * t);  // one cycle every 0.625 s
        // Each flickers between 0.6 and 1 at 9 Hz, the two in opposite phase.
        float red = step(0.5, ph) * (0.6 + 0.4 * step(0.5, fract(9.0 * t)));
        red = max(red, uBeatFlash);  // the beat lifts only the red light
        float blue = (1.0 - step(0.5, ph)) * (0.6 + 0.4 * step(0.5, fract(9.0 * t + 0.5)));
        light = vec3(1.0, 0.05, 0.05) * diffuse(n, lightDir(3.14159, 0.25), wrap) * 2.2 * red
              + vec3(0.1, 0.25, 1.0) * diffuse(n, lightDir(0.0, 0.25), wrap) * 2.2 * blue;
        amb = vec3(0.03);
        sat = 1.2;
        break;
    }
    case 20: {  // "Club Laser": four swinging green beams from above the frame
        float beams = 0.0;
        for (int i = 0; i < 4; ++i) {
            float fi = float(i);
            float ang = 0.9 * sin(0.7 * t + 1.7 * fi);  // swing from straight down
            vec2 origin = vec2((0.25 + 0.25 * fi) * aspect, -0.1);
            vec2 d = vec2(sin(ang), cos(ang));
            vec2 rel = p - origin;
            float dl = abs(rel.x * d.y - rel.y * d.x);  // distance from the beam's line
            // Only the half-line in front of the origin lights.
            beams += exp(-dl * 160.0 / uPattern) * step(0.0, dot(rel, d));
        }
        light = vec3(0.1, 1.0, 0.3) * (1.6 * beams + 0.5 * diffuse(n, lightDir(1.5708, 0.4), wrap))
              + vec3(0.4, 0.1, 0.8) * diffuse(n, lightDir(3.0, 0.2), wrap) * 0.5;
        amb = vec3(0.02, 0.03, 0.05);
        sat = 1.25;
        glowAdd = 0.5 * beams;  // the glow follows the beams
        break;
    }
    case 21: {  // "Sunset": low orange sun, violet sky from the upper left
        light = vec3(1.0, 0.45, 0.15) * diffuse(n, lightDir(0.2, 0.15), wrap) * 1.5
              + vec3(0.55, 0.25, 0.75) * diffuse(n, lightDir(2.6, 0.5), wrap) * 0.6;
        amb = vec3(0.1, 0.05, 0.1);
        sat = 1.2;
        glowAdd = 0.3;
        break;
    }
    case 22: {  // "Fire Glow": flickering fire from below plus embers
        float fl = 0.7 + 0.3 * fbm(vec2(4.0 * t, 3.0), 4);
        light = vec3(1.0, 0.42, 0.08) * diffuse(n, lightDir(-1.5708, 0.45), wrap) * 1.9 * fl
              + vec3(1.0, 0.2, 0.0) * 0.1 * fl;
        amb = vec3(0.03, 0.01, 0.0);
        sat = 1.2;
        vign = 0.45;
        glowAdd = 0.35;
        break;
    }
    default: {  // 23 "Blue Hour", and any index out of range: cool sky, warm street light
        light = vec3(0.45, 0.6, 1.0) * diffuse(n, lightDir(1.2, 0.5), wrap) * 1.1
              + vec3(1.0, 0.65, 0.35) * diffuse(n, lightDir(3.0, 0.15), wrap) * 0.5;
        amb = vec3(0.05, 0.07, 0.14);
        sat = 1.05;
        grade = vec3(0.9, 0.97, 1.12);
        break;
    }
    }

    // --- Custom colours ----------------------------------------------------
    // Keep the look's brightness pattern, swap only its colours.
    if (uCustom == 1) {
        float li = max(light.r, max(light.g, light.b));
        float ai = max(amb.r, max(amb.g, amb.b));
        light = uKeyCol * li;
        amb = uFillCol * ai * 2.0;
    }

    // --- Compose and grade -------------------------------------------------
    vec3 lit = albedo * (amb * uAmbient + light * uIntensity) * 1.15 + spec;
    // The shadow tint follows the look's own light, before the user's gain.
    lit += tintShadow * (1.0 - clamp(0.33 * (light.r + light.g + light.b), 0.0, 1.0));
    lit *= grade;

    // Taken once, before saturation: the glow below uses it too.
    float l2 = 0.2126 * lit.r + 0.7152 * lit.g + 0.0722 * lit.b;
    lit = mix(vec3(l2), lit, sat * uSat);
    lit = (lit - 0.5) * (contrast * uContrast) + 0.5;
    lit = max(lit, 0.0);  // no upper clamp: highlights may still glow

    // Distance from the centre in output heights, times 0.9.
    float r = 0.9 * length(vec2((vUV.x - 0.5) * uRes.x / uRes.y, vUV.y - 0.5));
    lit *= 1.0 - clamp(vign * uVignette, 0.0, 1.0) * smoothstep(0.25, 0.85, r);
    lit += lit * glowAdd * uGlow * smoothstep(0.5, 1.2, l2);

    vec3 outc = mix(col, lit, uAmount);
    fragColor = vec4(clamp(outc, 0.0, 1.0) * a, a);
}

#version 410 core
// Rectangle vertex stage: two triangles (6 vertices, no vertex data) spanning
// the corners uRect.xy and uRect.zw, given in the texture convention
// (0..1 across the viewport, y up).

uniform vec2 uRes;   // size in pixels of the area being drawn
uniform vec4 uRect;  // (x0, y0, x1, y1)

out vec2 vUV;   // 0..1 across the viewport, origin bottom-left, y up
out vec2 vPix;  // pixels from the top-left corner, y down

void main() {
    // Vertices 0..5 take the corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int i = gl_VertexID;
    vec2 c = vec2((i == 1 || i == 2 || i == 4) ? 1.0 : 0.0,
                  (i == 2 || i == 4 || i == 5) ? 1.0 : 0.0);
    vUV = mix(uRect.xy, uRect.zw, c);
    vPix = vec2(vUV.x, 1.0 - vUV.y) * uRes;
    gl_Position = vec4(2.0 * vUV.x - 1.0, 2.0 * vUV.y - 1.0, 0.0, 1.0);
}

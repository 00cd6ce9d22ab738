#version 410 core
// Full-screen vertex stage: one triangle with corners (-1,-1), (3,-1) and
// (-1,3) in clip space covers the whole viewport, so a pass needs 3 vertices
// and no vertex data at all; positions come from gl_VertexID.

uniform vec2 uRes;  // size in pixels of the area being drawn

out vec2 vUV;   // 0..1 across the viewport, origin bottom-left, y up
out vec2 vPix;  // pixels from the top-left corner, y down

void main() {
    vec2 p = vec2(-1.0, -1.0);
    if (gl_VertexID == 1) p.x = 3.0;
    if (gl_VertexID == 2) p.y = 3.0;
    vUV = p * 0.5 + 0.5;
    // At a fragment centre this lands on the pixel centre (x + 0.5, y + 0.5).
    vPix = vec2(vUV.x, 1.0 - vUV.y) * uRes;
    gl_Position = vec4(p.x, p.y, 0.0, 1.0);
}

#version 410 core
// One triangle over the whole target, from gl_VertexID alone (an empty
// vertex array is bound): no vertex data to upload or keep.
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}

// GL state hosts have been seen to leave behind when they call a plugin:
// the one list of it, used by the hostile-state test, the reliability suite,
// the long soak and the fuzzer. A plugin must draw the picture it draws
// under OpenGL's defaults whatever of it is set, and hand back the defaults
// it owes the host (see gl_state.h).
#pragma once

#include <vector>

#include "host/ffgl_types.h"

namespace ffglhost {

// The host's own objects some settings bind: a linked program, a vertex
// array, a buffer, a 2D texture, and a nearest, repeating sampler with a
// level-of-detail bias.
struct HostGlObjects {
    FFUInt32 program = 0, vertexArray = 0, buffer = 0, texture = 0, sampler = 0;
};
HostGlObjects createHostGlObjects();
void deleteHostGlObjects(HostGlObjects& objects);

struct HostileGlSetting {
    const char* name;
    // A field of GlStateSnapshot: the plugin gives it back at its default.
    // The other settings it must draw through without being changed by them.
    bool handedBack;
    void (*apply)(const HostGlObjects& objects);
};

// Each row sets one thing; applied in order, they all hold at once (the
// last blending row wins).
const std::vector<HostileGlSetting>& hostileGlSettings();

// Everything the rows set back at the OpenGL default, with unit 0 active.
// The framebuffer binding and the viewport are the caller's.
void resetHostileGlSettings();

// Every handed-back field of GlStateSnapshot non-default at once, with
// objects of its own: a careless host. deleteGlClutter resets the state
// and deletes the objects.
using GlClutter = HostGlObjects;
GlClutter clutterGlState();
void deleteGlClutter(GlClutter& clutter);

}  // namespace ffglhost

// Small GL state operations shared by effects.
#pragma once

#include "fx/gl.h"

namespace fx {

void unbindTextureUnit(unsigned unit);
void setBlendOver(bool on);
void setBlendAdd(bool on);
void clearColor(float r, float g, float b, float a);
// True when no GL error was pending; otherwise logs the first one and drains the queue.
bool checkGlError(const char* where);

}  // namespace fx

// How a picture is meant to be shown. Cameras store the sensor's rows as
// they come and record the way the camera was held in the EXIF orientation
// tag (1..8, as TIFF defines it): viewers turn the picture, so the renderer
// does too, and sizes are the displayed ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/image.h"

namespace media {

// The orientation in an APP1 Exif segment's payload (starting with
// "Exif\0\0"); 1 (as stored) when it has none or cannot be read.
int exifOrientation(const uint8_t* data, size_t size);

// Whether the orientation turns the picture a quarter (width and height swap).
bool swapsSides(int orientation);

// The stored picture turned the way it is shown.
Image orientImage(const Image& stored, int orientation);

}  // namespace media

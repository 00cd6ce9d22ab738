// OBS's "FFGL Effect" filter: any FFGL 2.x effect on a video source or a
// scene, its parameters in the filter's properties.
#pragma once

#include <obs-module.h>

namespace obsffgl {

const obs_source_info& filterInfo();

}  // namespace obsffgl

#include "common/program_version.h"

// Written by CMake into the build tree (tools/common/CMakeLists.txt), so
// only this file is rebuilt when the commit changes.
#include "lumivex_program_version.h"

namespace tools {

const char* programVersion() { return LUMIVEX_PROGRAM_VERSION; }

}  // namespace tools

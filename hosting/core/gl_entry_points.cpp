// The plugin follows the same rule in fx/fx_plugin.cpp (it cannot link this
// library): a change here is a change there.
#include "hosting/core/gl_entry_points.h"

#include <GL/glew.h>

namespace hosting {

bool loadGlEntryPoints(std::string& error) {
    glewExperimental = GL_TRUE;
    const GLenum rc = glewInit();
    if (rc != GLEW_OK && !glCreateShader) {
        error = "cannot load GL entry points (GLEW error " + std::to_string(rc) + ")";
        return false;
    }
    // A driver may hold several error flags; a lost context may answer for
    // ever, hence the bound.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    return true;
}

}  // namespace hosting

// fx::GlProgram: one linked program with a per-build cache of uniform
// locations, so steady-state frames never ask GL for a location.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fx/gl.h"

namespace fx {

// Compiles one stage. Returns the shader object even when compiling failed
// (the caller owns it); on failure logs the info log and sets ok to false.
GLuint compileShader(GLenum stage, const char* source, const char* programName, bool& ok);

class GlProgram {
public:
    GLuint id = 0;
    std::string name;

    bool build(const char* vertexSource, const char* fragmentSource, const char* programName);
    void release();
    // Forgets the program without a GL call: its context is gone.
    void abandon();

    // Location of a uniform in id, or -1. Asks GL once per name and build.
    // A name neither stage text declares is logged (once per build): the
    // setters below would otherwise skip it without a word.
    GLint uniformLocation(const char* uniformName);
    // Whether one of the stage texts of the last build declares the name
    // (a declared uniform the driver dropped as unused has location -1).
    bool declares(const char* uniformName) const;
    // Looks up every name a caller will set, right after a build: a name not
    // declared fails there (logged), and the first frame asks GL for nothing.
    bool requireUniforms(const char* const* uniformNames, size_t count);

    // The setters act on the current program: make it current first.
    void bindTexture(const char* samplerName, unsigned unit, GLuint texture);
    void setInt(const char* uniformName, int v);
    void setIVec2(const char* uniformName, int x, int y);
    void setFloat(const char* uniformName, float v);
    void setVec2(const char* uniformName, float x, float y);
    void setVec3(const char* uniformName, float x, float y, float z);
    void setVec4(const char* uniformName, float x, float y, float z, float w);

private:
    // Open-addressed cache keyed by name; lookups compare in place and never
    // allocate, whatever the name's length.
    struct CacheSlot {
        std::string name;
        GLint location = -1;
        uint32_t hash = 0;
        bool used = false;
    };
    std::vector<CacheSlot> uniforms;
    size_t uniformCount = 0;
    std::vector<std::string> declaredUniforms;  // filled at build

    void clearCache();
    void growCache();
};

}  // namespace fx

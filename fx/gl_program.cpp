#include "fx/gl_program.h"

#include <cstring>

#include "host/log_channel.h"

namespace fx {

namespace {

// Info logs are read into a fixed buffer; a log line carries at most 1023
// characters anyway, so a longer info log would be cut short regardless.
constexpr GLsizei infoLogSize = 4096;

// The cache starts with this many slots and doubles whenever it would become
// more than half full, so probe runs stay short.
constexpr size_t initialCacheSlots = 32;

// FNV-1a over the NUL-terminated name: hashes in place, no copy of the text.
uint32_t hashName(const char* name) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h ^= *p;
        h *= 16777619u;
    }
    return h;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Adds the names a stage text declares as uniforms: every line of the form
// "uniform <type> <name>[<size>][, <name> ...];", whatever the preprocessor
// would keep of it. Enough to tell a misspelt name from a declared one that
// the driver dropped as unused.
void collectUniformNames(const char* text, std::vector<std::string>& names) {
    static const char kKeyword[] = "uniform";
    const size_t keywordLength = sizeof(kKeyword) - 1;
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, kKeyword, keywordLength) == 0 && (p[keywordLength] == ' ' || p[keywordLength] == '\t')) {
            p += keywordLength;
            while (*p == ' ' || *p == '\t') ++p;
            while (isNameChar(*p)) ++p;  // the type
            while (p != end && *p && *p != ';') {
                while (*p == ' ' || *p == '\t' || *p == ',') ++p;
                const char* nameStart = p;
                while (isNameChar(*p)) ++p;
                if (p > nameStart) names.emplace_back(nameStart, static_cast<size_t>(p - nameStart));
                while (p != end && *p && *p != ',' && *p != ';') ++p;  // an array size, a comment
            }
        }
        line = end ? end + 1 : nullptr;
    }
}

}  // namespace

GLuint compileShader(GLenum stage, const char* source, const char* programName, bool& ok) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;

    char infoLog[infoLogSize];
    infoLog[0] = '\0';
    glGetShaderInfoLog(shader, infoLogSize, nullptr, infoLog);
    logMessage("Vando shader '%s' (%s) compile failed: %s", programName ? programName : "",
               stage == GL_VERTEX_SHADER ? "vs" : "fs", infoLog);
    ok = false;
    return shader;
}

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, const char* programName) {
    release();
    name = programName ? programName : "";

    // Both stages are compiled even when the first one fails, so that every
    // broken stage reports its own errors in one go.
    bool ok = true;
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource, name.c_str(), ok);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource, name.c_str(), ok);

    bool linked = false;
    if (ok) {
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glLinkProgram(id);
        GLint status = GL_FALSE;
        glGetProgramiv(id, GL_LINK_STATUS, &status);
        if (status) {
            glDetachShader(id, vs);
            glDetachShader(id, fs);
            linked = true;
        } else {
            char infoLog[infoLogSize];
            infoLog[0] = '\0';
            glGetProgramInfoLog(id, infoLogSize, nullptr, infoLog);
            logMessage("Vando program '%s' link failed: %s", name.c_str(), infoLog);
            glDeleteProgram(id);
            id = 0;
        }
    }

    glDeleteShader(vs);
    glDeleteShader(fs);
    if (linked) {
        collectUniformNames(vertexSource, declaredUniforms);
        collectUniformNames(fragmentSource, declaredUniforms);
    }
    return linked;
}

bool GlProgram::requireUniforms(const char* const* uniformNames, size_t count) {
    bool all = true;
    for (size_t i = 0; i < count; ++i) {
        uniformLocation(uniformNames[i]);
        all = declares(uniformNames[i]) && all;
    }
    return all;
}

bool GlProgram::declares(const char* uniformName) const {
    for (const std::string& declared : declaredUniforms)
        if (declared == uniformName) return true;
    return false;
}

void GlProgram::release() {
    if (id != 0) glDeleteProgram(id);
    id = 0;
    // Locations belong to one program object; a new build must ask again.
    clearCache();
    declaredUniforms.clear();
}

void GlProgram::abandon() {
    id = 0;
    clearCache();
    declaredUniforms.clear();
}

void GlProgram::clearCache() {
    // The table keeps its size: a rebuilt program usually asks for the same
    // names again.
    for (CacheSlot& slot : uniforms) {
        slot.used = false;
        slot.name.clear();
        slot.location = -1;
    }
    uniformCount = 0;
}

void GlProgram::growCache() {
    std::vector<CacheSlot> old;
    old.swap(uniforms);
    uniforms.resize(old.empty() ? initialCacheSlots : old.size() * 2);
    const size_t mask = uniforms.size() - 1;
    for (CacheSlot& from : old) {
        if (!from.used) continue;
        size_t i = from.hash & mask;
        while (uniforms[i].used) i = (i + 1) & mask;
        uniforms[i] = std::move(from);
    }
}

GLint GlProgram::uniformLocation(const char* uniformName) {
    if (id == 0 || uniformName == nullptr) return -1;

    const uint32_t hash = hashName(uniformName);
    if (!uniforms.empty()) {
        const size_t mask = uniforms.size() - 1;
        for (size_t i = hash & mask; uniforms[i].used; i = (i + 1) & mask) {
            const CacheSlot& slot = uniforms[i];
            if (slot.hash == hash && std::strcmp(slot.name.c_str(), uniformName) == 0) return slot.location;
        }
    }

    // A miss happens once per name and build; only here may the cache grow.
    const GLint location = glGetUniformLocation(id, uniformName);
    // A name the texts never declare is a mistake in the caller (a drifted
    // or misspelt name), not a uniform the driver dropped as unused: said
    // once per build, as the cache then answers -1 without asking again.
    if (location < 0 && !declares(uniformName))
        logMessage("Vando program '%s' has no uniform '%s'", name.c_str(), uniformName);
    if ((uniformCount + 1) * 2 > uniforms.size()) growCache();
    const size_t mask = uniforms.size() - 1;
    size_t i = hash & mask;
    while (uniforms[i].used) i = (i + 1) & mask;
    CacheSlot& slot = uniforms[i];
    slot.name.assign(uniformName);
    slot.location = location;
    slot.hash = hash;
    slot.used = true;
    ++uniformCount;
    return location;
}

void GlProgram::bindTexture(const char* samplerName, unsigned unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint location = uniformLocation(samplerName);
    if (location >= 0) glUniform1i(location, static_cast<GLint>(unit));
    glActiveTexture(GL_TEXTURE0);
}

void GlProgram::setInt(const char* uniformName, int v) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform1i(location, v);
}

void GlProgram::setIVec2(const char* uniformName, int x, int y) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform2i(location, x, y);
}

void GlProgram::setFloat(const char* uniformName, float v) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform1f(location, v);
}

void GlProgram::setVec2(const char* uniformName, float x, float y) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform2f(location, x, y);
}

void GlProgram::setVec3(const char* uniformName, float x, float y, float z) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform3f(location, x, y, z);
}

void GlProgram::setVec4(const char* uniformName, float x, float y, float z, float w) {
    const GLint location = uniformLocation(uniformName);
    if (location >= 0) glUniform4f(location, x, y, z, w);
}

}  // namespace fx

// The GL toolkit in a real context: programs and their uniform cache,
// textures and render targets, the vertex stream, the small state operations
// and the two vertex stages.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fx/gl_ops.h"
#include "fx/gl_program.h"
#include "fx/gl_texture.h"
#include "fx/shader_texts.h"
#include "fx/vertex_stream.h"
#include "counters/allocation_counter.h"
#include "counters/gl_call_counter.h"
#include "gl/gl_fixture.h"

namespace {

using counters::AllocationCounter;
using counters::GlCallCounter;

// Adds nothing to the base fixture but a name for the tests that need a context. Tests of plain
// functions and texts use TEST and run without it.
class ToolkitTest : public fxtest::GlTest {};

// Only for names that yield a single integer: GL_VIEWPORT writes four and would run past v. A
// failed query leaves the 0.
GLint glInt(GLenum pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return v;
}

// Leaves texture 0 bound on the active unit, whatever was bound before, so a test must check the
// binding before it calls this or levelParam.
GLint textureParam(GLuint texture, GLenum pname) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// Asks GL for the size and format of level 0, so a test can compare what was really allocated with
// what the wrapper's fields say.
GLint levelParam(GLuint texture, GLenum pname) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// compare() stops at the end of s, so a string shorter than the prefix gives false and no
// exception.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Uses every kind of uniform the setters write, plus a sampler, so that none
// of them is optimised away.
const char* const probeFragment = R"glsl(#version 410 core
uniform int uI;
uniform float uF;
uniform vec2 uV2;
uniform vec3 uV3;
uniform vec4 uV4;
uniform sampler2D uTex;
in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;
void main() {
    fragColor = vec4(float(uI) + uF, uV2.x + uV3.y, uV2.y + uV3.x + uV3.z, 1.0) + uV4 + texture(uTex, vUV);
}
)glsl";

// Contains no valid statement, so it fails to compile as a vertex stage and as a fragment stage
// alike.
const char* const brokenStage = "#version 410 core\nvoid main() { this is not glsl; }\n";

// Compiles, but declares vUV with another type than the vertex stages write.
const char* const unlinkableFragment = R"glsl(#version 410 core
in vec3 vUV;
out vec4 fragColor;
void main() { fragColor = vec4(vUV, 1.0); }
)glsl";

// --- Textures ---------------------------------------------------------------

TEST(PixelTransferFormat, FollowsTheInternalFormat) {
    struct Row {
        GLenum internalFormat, format, type;
    };
    // The 16 bit formats are expected to pair with GL_FLOAT just as the 32 bit ones do, so callers
    // hand over ordinary floats for both. The sRGB format transfers like plain RGBA8.
    const Row rows[] = {
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE},     {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
        {GL_R16F, GL_RED, GL_FLOAT},           {GL_R32F, GL_RED, GL_FLOAT},
        {GL_RG16F, GL_RG, GL_FLOAT},           {GL_RG32F, GL_RG, GL_FLOAT},
        {GL_RGBA16F, GL_RGBA, GL_FLOAT},       {GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    for (const Row& row : rows) {
        // Zero is no format or type in the table, so an output the function forgets to write fails
        // the comparison.
        GLenum format = 0, type = 0;
        fx::pixelTransferFormat(row.internalFormat, format, type);
        EXPECT_EQ(format, row.format) << std::hex << row.internalFormat;
        EXPECT_EQ(type, row.type) << std::hex << row.internalFormat;
    }
}

TEST_F(ToolkitTest, TextureOfEmptyOrNegativeSizeHoldsOneTexel) {
    struct Row {
        int w, h, expectW, expectH;
    };
    // Each side is raised to 1 on its own: 4 x -3 becomes 4 x 1, and the valid side stays as
    // asked.
    const Row rows[] = {{0, 4, 1, 4}, {4, -3, 4, 1}, {-2, 0, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        fx::GlTexture texture;
        EXPECT_TRUE(texture.ensure(row.w, row.h, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        EXPECT_EQ(texture.width, row.expectW);
        EXPECT_EQ(texture.height, row.expectH);
        EXPECT_EQ(levelParam(texture.id, GL_TEXTURE_WIDTH), row.expectW);
        EXPECT_EQ(levelParam(texture.id, GL_TEXTURE_HEIGHT), row.expectH);
        // The same degenerate request again is the steady state, not a change.
        EXPECT_FALSE(texture.ensure(row.w, row.h, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        texture.release();
    }
}

TEST_F(ToolkitTest, TextureAllocationSetsSamplingAndUnbinds) {
    GLuint previous = 0;
    glGenTextures(1, &previous);
    // With a real texture bound first, a binding of 0 afterwards proves that ensure unbinds. It
    // also shows that ensure does not restore the caller's texture.
    glBindTexture(GL_TEXTURE_2D, previous);

    fx::GlTexture texture;
    {
        GlCallCounter gl;
        EXPECT_TRUE(texture.ensure(5, 3, GL_RG16F, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT));
        EXPECT_EQ(gl.count("glGenTextures"), 1);
        EXPECT_EQ(gl.count("glTexImage2D"), 1);
        // Asking for a mipmap filter does not build the levels. Only level 0 is specified here, by
        // the one glTexImage2D.
        EXPECT_EQ(gl.count("glGenerateMipmap"), 0);
    }
    EXPECT_NE(texture.id, 0u);
    EXPECT_EQ(texture.internalFormat, static_cast<GLenum>(GL_RG16F));
    // This has to come before the levelParam and textureParam calls, which bind 0 themselves and
    // would hide a texture left bound.
    EXPECT_EQ(glInt(GL_TEXTURE_BINDING_2D), 0);

    EXPECT_EQ(levelParam(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RG16F);
    EXPECT_EQ(levelParam(texture.id, GL_TEXTURE_WIDTH), 5);
    EXPECT_EQ(levelParam(texture.id, GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(textureParam(texture.id, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    // GL has no mipmap modes for magnification, so the requested GL_LINEAR_MIPMAP_LINEAR has to
    // become GL_LINEAR here.
    EXPECT_EQ(textureParam(texture.id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParam(texture.id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParam(texture.id, GL_TEXTURE_WRAP_T), GL_REPEAT);

    texture.release();
    glDeleteTextures(1, &previous);
}

TEST_F(ToolkitTest, SteadyStateEnsureMakesNoGlCallAndIgnoresSamplingChanges) {
    fx::GlTexture texture;
    ASSERT_TRUE(texture.ensure(8, 8, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    fx::RenderTarget target;
    ASSERT_TRUE(target.ensure(8, 8, GL_RG16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // The target's first ensure leaves its framebuffer bound. Unbinding it here makes a needless
    // rebind visible in the check further down.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    {
        GlCallCounter gl;
        // The two results mean different things. A texture answers whether it was allocated anew,
        // so an unchanged request gives false; a render target answers whether it is usable, so
        // the same case gives true.
        EXPECT_FALSE(texture.ensure(8, 8, GL_RGBA8, GL_NEAREST, GL_REPEAT));
        EXPECT_TRUE(target.ensure(8, 8, GL_RG16F, GL_NEAREST, GL_MIRRORED_REPEAT));
        EXPECT_EQ(gl.total(), 0u) << "first call: " << (gl.total() ? gl.calls()[0] : "");
    }
    // Nothing bound, nothing cleared, nothing re-specified.
    EXPECT_EQ(glInt(GL_FRAMEBUFFER_BINDING), 0);
    // The second requests asked for GL_NEAREST and other wrap modes. The first sampling is still
    // in place, so a change of filter alone needs a release or a new size or format to take
    // effect.
    for (GLuint id : {texture.id, target.texture.id}) {
        EXPECT_EQ(textureParam(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParam(id, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    }
    texture.release();
    target.release();
}

TEST_F(ToolkitTest, TextureWithNewSizeOrFormatIsReallocatedInPlace) {
    struct Row {
        const char* what;
        int w, h;
        GLenum format;
    };
    // Each row changes one property of the 4 x 4 RGBA8 start, so a comparison in ensure that
    // leaves out width, height or format fails in its own row.
    const Row rows[] = {{"wider", 9, 4, GL_RGBA8}, {"taller", 4, 9, GL_RGBA8}, {"new format", 4, 4, GL_R32F}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fx::GlTexture texture;
        ASSERT_TRUE(texture.ensure(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        const GLuint id = texture.id;
        {
            GlCallCounter gl;
            EXPECT_TRUE(texture.ensure(row.w, row.h, row.format, GL_NEAREST, GL_REPEAT));
            EXPECT_EQ(gl.count("glGenTextures"), 0);
            EXPECT_EQ(gl.count("glTexImage2D"), 1);
        }
        // The texture keeps its name through the reallocation, so code that stored the id can go
        // on using it.
        EXPECT_EQ(texture.id, id);
        EXPECT_EQ(levelParam(id, GL_TEXTURE_WIDTH), row.w);
        EXPECT_EQ(levelParam(id, GL_TEXTURE_HEIGHT), row.h);
        EXPECT_EQ(levelParam(id, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(row.format));
        // A reallocation applies the sampling that came with it.
        EXPECT_EQ(textureParam(id, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(textureParam(id, GL_TEXTURE_WRAP_T), GL_REPEAT);
        texture.release();
    }
}

// --- Render targets ---------------------------------------------------------

TEST_F(ToolkitTest, RenderTargetThatChangesSizeIsClearedAndLeftBound) {
    fx::RenderTarget target;
    ASSERT_TRUE(target.ensure(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    EXPECT_EQ(glInt(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo));
    const GLuint fbo = target.fbo;
    target.bind();
    // Gives the old contents a colour in every channel, so that pixels which survive the resize
    // cannot pass for cleared ones.
    fx::clearColor(1.0f, 0.5f, 0.25f, 1.0f);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A grey clear colour is left in the state, so ensure passes only if it sets its own colour
    // before it clears.
    glClearColor(0.3f, 0.3f, 0.3f, 0.3f);
    {
        GlCallCounter gl;
        EXPECT_TRUE(target.ensure(7, 3, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
        EXPECT_EQ(gl.count("glGenFramebuffers"), 0);
        EXPECT_EQ(gl.count("glTexImage2D"), 1);
        // The framebuffer is kept, but its texture is specified and attached again, once each.
        EXPECT_EQ(gl.count("glFramebufferTexture2D"), 1);
        EXPECT_EQ(gl.count("glClear"), 1);
    }
    EXPECT_EQ(target.fbo, fbo);
    EXPECT_EQ(glInt(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The clear colour stays at zero after ensure and the 0.3 is not brought back, so callers must
    // set their own colour before a glClear.
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), std::vector<GLfloat>({0, 0, 0, 0}));

    EXPECT_EQ(levelParam(target.texture.id, GL_TEXTURE_WIDTH), 7);
    EXPECT_EQ(levelParam(target.texture.id, GL_TEXTURE_HEIGHT), 3);
    // The filler byte differs from the expected zero, so a read that fails cannot look like a
    // cleared target. A row is 7 * 4 = 28 bytes, a multiple of the default pack alignment of 4, so
    // the rows have no padding.
    std::vector<unsigned char> pixels(7 * 3 * 4, 0xAB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);  // targets are bound for drawing only
    glReadPixels(0, 0, 7, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels, std::vector<unsigned char>(7 * 3 * 4, 0));
    target.release();
}

TEST_F(ToolkitTest, IncompleteRenderTargetIsDroppedAndRetriedOnEveryEnsure) {
    fx::RenderTarget target;
    {
        GlCallCounter gl;
        // The counter now answers every completeness check with this status, which lets the test
        // reach a failure that a working driver would not give for this format.
        gl.forceFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            // Clears the recorded calls but not the forced status, since the second attempt has to
            // fail in the same way.
            gl.reset();
            EXPECT_FALSE(target.ensure(4, 2, GL_RG16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
            // Framebuffer 0 is bound back explicitly before the deletes.
            ASSERT_GE(gl.calls().size(), 3u);
            // The size assertion above keeps end() - 3 inside the list.
            const std::vector<std::string> tail(gl.calls().end() - 3, gl.calls().end());
            EXPECT_EQ(tail, std::vector<std::string>({"glBindFramebuffer", "glDeleteFramebuffers", "glDeleteTextures"}));
            // counts() takes the expected table and returns the real numbers for the same names.
            // One comparison then covers them all, and the entry of 0 for glClear shows that a
            // dropped target is not cleared.
            const GlCallCounter::Counts dropped = {{"glGenFramebuffers", 1},    {"glGenTextures", 1},
                                                   {"glDeleteFramebuffers", 1}, {"glDeleteTextures", 1},
                                                   {"glClear", 0}};
            EXPECT_EQ(gl.counts(dropped), dropped);
            EXPECT_EQ(target.fbo, 0u);
            EXPECT_EQ(target.texture.id, 0u);
            EXPECT_EQ(target.texture.width, 0);
            EXPECT_EQ(target.texture.height, 0);
            // The format outlives the drop, but the next request still cannot look unchanged: the
            // size is now 0, and ensure raises every requested size to at least 1.
            EXPECT_EQ(target.texture.internalFormat, static_cast<GLenum>(GL_RG16F));
            EXPECT_EQ(glInt(GL_FRAMEBUFFER_BINDING), 0);
        }
        // Zero ends the forcing, and the same object then succeeds without an explicit release in
        // between.
        gl.forceFramebufferStatus(0);
        EXPECT_TRUE(target.ensure(4, 2, GL_RG16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
        EXPECT_NE(target.fbo, 0u);
    }
    // 0x8cd6 is the forced incomplete attachment status and 0x822f is GL_RG16F. The line appears
    // twice because each failed attempt reports itself; the successful third one adds nothing.
    const std::string line = "Vando fbo incomplete 0x8cd6 (4x2 fmt 0x822f)";
    EXPECT_EQ(logLines(), std::vector<std::string>({line, line}));
    target.release();
}

TEST_F(ToolkitTest, RenderTargetBindSetsFramebufferAndViewport) {
    fx::RenderTarget target;
    ASSERT_TRUE(target.ensure(9, 5, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The values match neither the target's size nor its origin, so the check below passes only if
    // bind() sets all four.
    glViewport(1, 2, 3, 4);
    target.bind();
    EXPECT_EQ(glInt(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.fbo));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({0, 0, 9, 5}));
    target.release();
}

TEST_F(ToolkitTest, ReleaseEmptiesObjectsWhichCanBeMadeAgain) {
    fx::GlTexture texture;
    fx::RenderTarget target;
    fx::GlProgram program;
    fx::VertexStream stream;
    {
        // None of the four objects has been created yet, and releasing them must cost no GL call.
        // That makes release() usable whether or not an earlier ensure, build or create took
        // place.
        GlCallCounter gl;
        texture.release();
        target.release();
        program.release();
        stream.release();
        EXPECT_EQ(gl.total(), 0u);
    }

    // The second round starts from objects released in the first, which shows that nothing left in
    // them stops a new creation.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(texture.ensure(3, 3, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE));
        ASSERT_TRUE(target.ensure(3, 3, GL_RG16F, GL_NEAREST, GL_CLAMP_TO_EDGE));
        ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
        stream.create({2}, false);
        ASSERT_NE(stream.vao, 0u);
        {
            GlCallCounter gl;
            texture.release();
            target.release();
            program.release();
            stream.release();
            // There are two textures to delete because the render target owns one besides the
            // stand-alone texture.
            const GlCallCounter::Counts deleted = {{"glDeleteTextures", 2}, {"glDeleteFramebuffers", 1},
                                                   {"glDeleteProgram", 1},  {"glDeleteBuffers", 1},
                                                   {"glDeleteVertexArrays", 1}};
            EXPECT_EQ(gl.counts(deleted), deleted);
        }
        EXPECT_EQ(texture.id, 0u);
        EXPECT_EQ(texture.width, 0);
        EXPECT_EQ(texture.height, 0);
        // Release resets the id and the size but leaves the format, and further down the program's
        // name, as they were. An id of 0 is the sign of an empty object, not the format or the
        // name.
        EXPECT_EQ(texture.internalFormat, static_cast<GLenum>(GL_R8));
        EXPECT_EQ(target.fbo, 0u);
        EXPECT_EQ(target.texture.id, 0u);
        EXPECT_EQ(target.texture.internalFormat, static_cast<GLenum>(GL_RG16F));
        EXPECT_EQ(program.id, 0u);
        EXPECT_EQ(program.name, "probe");
        EXPECT_EQ(stream.vao, 0u);
        EXPECT_EQ(stream.vbo, 0u);
        EXPECT_EQ(stream.capacity, 0u);
    }
}

// --- Programs ---------------------------------------------------------------

TEST_F(ToolkitTest, ProgramBuildLinksAndDeletesItsShaders) {
    fx::GlProgram program;
    // The counter is made before the build so that it sees all the calls, and it stays in use for
    // the second build.
    GlCallCounter gl;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
    EXPECT_NE(program.id, 0u);
    EXPECT_EQ(program.name, "probe");
    EXPECT_TRUE(logLines().empty());
    // Each stage is created, attached, detached and deleted once. The 0 for glUseProgram is a
    // promise to callers: building does not change the current program.
    const GlCallCounter::Counts built = {{"glCreateShader", 2}, {"glCreateProgram", 1}, {"glAttachShader", 2},
                                         {"glDetachShader", 2}, {"glDeleteShader", 2},  {"glUseProgram", 0}};
    EXPECT_EQ(gl.counts(built), built);
    GLint attached = -1;
    glGetProgramiv(program.id, GL_ATTACHED_SHADERS, &attached);
    // A deleted shader lives on while it is attached to a program, so no attachments means that
    // both are really gone.
    EXPECT_EQ(attached, 0);

    // Building again replaces the program.
    gl.reset();
    const GLuint first = program.id;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe-2"));
    EXPECT_EQ(gl.count("glDeleteProgram"), 1);
    EXPECT_EQ(program.name, "probe-2");
    // GL may hand the freed name out again for the new program. The old name must therefore either
    // be no program at all or be the new one.
    EXPECT_FALSE(glIsProgram(first) && first != program.id);
    program.release();
}

TEST_F(ToolkitTest, ProgramBuildFailuresAreLoggedAndLeaveNoProgram) {
    struct Row {
        const char* what;
        const char* vertex;
        const char* fragment;
        // One entry for each expected log line, in order. The text after the prefix comes from the
        // driver and differs between systems, so the test asks only that there is some.
        std::vector<std::string> linePrefixes;
        // True only when both stages compile. A program object is created only then, so the flag
        // also decides how many creates and deletes are expected.
        bool linkAttempted;
    };
    const std::string vsLine = "Vando shader 'broken' (vs) compile failed: ";
    const std::string fsLine = "Vando shader 'broken' (fs) compile failed: ";
    const std::string linkLine = "Vando program 'broken' link failed: ";
    const Row rows[] = {
        {"vertex stage broken", brokenStage, probeFragment, {vsLine}, false},
        {"fragment stage broken", fx::fullscreenVertexShader, brokenStage, {fsLine}, false},
        {"both stages broken", brokenStage, brokenStage, {vsLine, fsLine}, false},
        {"stages do not link", fx::fullscreenVertexShader, unlinkableFragment, {linkLine}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The captured lines pile up over the whole test, so each row starts by dropping those of
        // the row before.
        fxtest::capturedLogLines().clear();
        fx::GlProgram program;
        // Begins with a working program, so that a failed build has something old to lose. Falling
        // back to the earlier program would leave a non-zero id and a valid location for uF.
        ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "earlier"));
        GlCallCounter gl;
        EXPECT_FALSE(program.build(row.vertex, row.fragment, "broken"));
        EXPECT_EQ(program.id, 0u);
        EXPECT_EQ(program.uniformLocation("uF"), -1);

        ASSERT_EQ(logLines().size(), row.linePrefixes.size());
        for (size_t i = 0; i < row.linePrefixes.size(); ++i) {
            EXPECT_TRUE(startsWith(logLines()[i], row.linePrefixes[i])) << logLines()[i];
            EXPECT_GT(logLines()[i].size(), row.linePrefixes[i].size()) << "no info log in: " << logLines()[i];
        }
        // Both stages are always compiled and always deleted; the earlier
        // program went first.
        EXPECT_EQ(gl.count("glCompileShader"), 2);
        EXPECT_EQ(gl.count("glDeleteShader"), 2);
        EXPECT_EQ(gl.count("glCreateProgram"), row.linkAttempted ? 1 : 0);
        EXPECT_EQ(gl.count("glLinkProgram"), row.linkAttempted ? 1 : 0);
        // A failed link costs two deletes, the earlier program and the new one that did not link.
        // After a failed compile no new program exists, so only the earlier one is deleted.
        EXPECT_EQ(gl.count("glDeleteProgram"), row.linkAttempted ? 2 : 1);
    }
}

TEST_F(ToolkitTest, CompileShaderOnlyEverClearsTheOkFlag) {
    // The caller must start the flag at true, because compileShader does not set it. One flag can
    // then gather the results of several stages.
    bool ok = true;
    GLuint good = fx::compileShader(GL_VERTEX_SHADER, fx::fullscreenVertexShader, "p", ok);
    EXPECT_TRUE(ok);
    GLuint bad = fx::compileShader(GL_FRAGMENT_SHADER, brokenStage, "p", ok);
    EXPECT_FALSE(ok);
    // Compiling a good stage afterwards does not hide the earlier failure,
    // and the failed shader is handed back, not deleted.
    GLuint again = fx::compileShader(GL_VERTEX_SHADER, fx::fullscreenVertexShader, "p", ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(glIsShader(bad));
    // All three shaders belong to the caller, including the failed one, so the test must delete
    // them.
    for (GLuint s : {good, bad, again}) glDeleteShader(s);
}

TEST_F(ToolkitTest, UniformLocationsAreAskedOncePerBuild) {
    fx::GlProgram program;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
    const GLint expected = glGetUniformLocation(program.id, "uF");
    // Makes sure uF has a real location. Otherwise the comparisons below could pass by matching
    // one -1 with another.
    ASSERT_GE(expected, 0);

    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        // The first round uses the program built above. The second rebuilds it, after which each
        // name must be asked again, because locations kept from the old program need not hold for
        // the new one.
        if (build == 1) {
            ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
        }
        GlCallCounter gl;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(program.uniformLocation("uF"), glGetUniformLocation(program.id, "uF"));
            // A miss has to be remembered too. If only found names were cached, uMissing would be
            // asked three times in a round and the count below would be 3 + 1 + 3 = 7.
            EXPECT_EQ(program.uniformLocation("uMissing"), -1);
        }
        // Three direct queries of the test itself, one per name by the program.
        EXPECT_EQ(gl.count("glGetUniformLocation"), 3 + 2);
    }

    program.release();
    GlCallCounter gl;
    // A released program answers -1 without asking GL, both for the name that was found before and
    // for the one that was not.
    EXPECT_EQ(program.uniformLocation("uF"), -1);
    EXPECT_EQ(program.uniformLocation("uMissing"), -1);
    EXPECT_EQ(gl.total(), 0u);
}

TEST_F(ToolkitTest, UniformCacheHoldsManyLongNamesAndHitsWithoutAllocating) {
    fx::GlProgram program;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));

    // Six real names, 150 absent ones and 50 long ones make 206 entries, enough to make a small
    // table grow. The long names run from 201 to 251 characters, too long for the buffer inside a
    // std::string, so a lookup that built a string would allocate.
    std::vector<std::string> names = {"uI", "uF", "uV2", "uV3", "uV4", "uTex"};
    for (int i = 0; i < 150; ++i) names.push_back("uAbsent" + std::to_string(i));
    for (int i = 0; i < 50; ++i) names.push_back(std::string(200 + i, 'u') + std::to_string(i));
    std::vector<GLint> expected;
    // The reference locations come straight from GL, before any lookup has filled the cache.
    for (const std::string& n : names) expected.push_back(glGetUniformLocation(program.id, n.c_str()));

    {
        // The first pass fills the cache: one query per name, absent names included.
        GlCallCounter gl;
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(program.uniformLocation(names[i].c_str()), expected[i]);
        EXPECT_EQ(gl.count("glGetUniformLocation"), static_cast<int>(names.size()));
    }
    // The first six names are declared and used, so they must have real locations. Without this
    // the test could pass with nothing but misses.
    for (size_t i = 0; i < 6; ++i) EXPECT_GE(expected[i], 0) << names[i];

    glUseProgram(program.id);
    // The result vector is sized before the allocation counter starts, so storing into it
    // allocates nothing. -2 is neither a location nor the answer for a missing name, so an entry
    // that was not written would show.
    std::vector<GLint> hits(names.size(), -2);
    {
        GlCallCounter gl;
        AllocationCounter allocations;
        for (size_t i = 0; i < names.size(); ++i) hits[i] = program.uniformLocation(names[i].c_str());
        program.setFloat("uF", 1.0f);
        program.setVec4("uV4", 1.0f, 2.0f, 3.0f, 4.0f);
        // The last name is a miss of 251 characters. Setting it shows that a setter given a cached
        // missing name neither allocates nor asks GL again.
        program.setFloat(names.back().c_str(), 1.0f);
        EXPECT_EQ(allocations.count(), 0);
        EXPECT_EQ(gl.count("glGetUniformLocation"), 0);
    }
    // Compared outside the counted block, so that the work of the comparison is not counted as the
    // cache's.
    EXPECT_EQ(hits, expected);
    glUseProgram(0);
    program.release();
}

TEST_F(ToolkitTest, SettersWriteTheCurrentProgramAndSkipMissingUniforms) {
    fx::GlProgram program;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
    // The setters write to whichever program is current, so the caller has to make this one
    // current first.
    glUseProgram(program.id);

    program.setInt("uI", 7);
    program.setFloat("uF", 0.5f);
    program.setVec2("uV2", 1.0f, 2.0f);
    program.setVec3("uV3", 3.0f, 4.0f, 5.0f);
    program.setVec4("uV4", 6.0f, 7.0f, 8.0f, 9.0f);

    struct Row {
        const char* name;
        std::vector<float> values;
    };
    // These are halves and small whole numbers, which a float holds exactly, so the values read
    // back can be compared without a tolerance.
    const Row rows[] = {{"uF", {0.5f}}, {"uV2", {1, 2}}, {"uV3", {3, 4, 5}}, {"uV4", {6, 7, 8, 9}}};
    for (const Row& row : rows) {
        float got[4] = {};
        // The location is asked from GL directly, so a wrong entry in the program's cache cannot
        // hide itself by being used for both writing and reading.
        glGetUniformfv(program.id, glGetUniformLocation(program.id, row.name), got);
        EXPECT_EQ(std::vector<float>(got, got + row.values.size()), row.values) << row.name;
    }
    GLint i = 0;
    glGetUniformiv(program.id, glGetUniformLocation(program.id, "uI"), &i);
    EXPECT_EQ(i, 7);

    {
        GlCallCounter gl;
        // Five setters use the same undeclared name, yet the log below has a single line, so the
        // report is tied to the name and not to the call.
        program.setInt("uNone", 1);
        program.setFloat("uNone", 1);
        program.setVec2("uNone", 1, 2);
        program.setVec3("uNone", 1, 2, 3);
        program.setVec4("uNone", 1, 2, 3, 4);
        // GL would ignore a write to location -1 anyway. The test asks for more, namely that the
        // call is not made at all.
        for (const char* fn : {"glUniform1i", "glUniform1f", "glUniform2f", "glUniform3f", "glUniform4f"})
            EXPECT_EQ(gl.count(fn), 0) << fn;
        // The setters do not make their program current on their own. Calling them while another
        // program is in use would write into that one.
        EXPECT_EQ(gl.count("glUseProgram"), 0);
    }
    // A name no stage declares is a caller's mistake: said once per build.
    EXPECT_EQ(logLines(), std::vector<std::string>({"Vando program 'probe' has no uniform 'uNone'"}));
    glUseProgram(0);
    program.release();
}

TEST_F(ToolkitTest, UniformsTheDriverDroppedAreNotMistakesButUndeclaredOnesFailRequire) {
    // Declared but unused: the driver drops them, and their location is -1.
    const std::string fragment =
        std::string(probeFragment).replace(std::string(probeFragment).find("in vec2 vUV;"), 0,
                                           "  uniform float uUnused, uAlsoUnused[2];  // never read\n");
    // The inserted line has leading spaces, two names in one declaration, an array size and a
    // trailing comment. Both names must still count as declared, uUnused through requireUniforms
    // and uAlsoUnused through declares.
    fx::GlProgram program;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, fragment.c_str(), "probe"));
    glUseProgram(program.id);
    // The location is -1 here as well, but the name is declared, so unlike uNone in the test above
    // it gets no log line.
    program.setFloat("uUnused", 1.0f);
    program.setFloat("uAlsoUnused", 1.0f);
    EXPECT_TRUE(logLines().empty());
    // GL lists only the uniforms a program really uses, so the answer for an unused one has to
    // come from the shader texts. The array is asked for by its bare name, without the brackets.
    EXPECT_TRUE(program.declares("uAlsoUnused"));
    EXPECT_TRUE(program.declares("uRes"));  // the vertex stage's

    const char* const declared[] = {"uF", "uUnused", "uTex"};
    // The length is passed separately because the array reaches the function as a pointer. It must
    // match the list.
    EXPECT_TRUE(program.requireUniforms(declared, 3));
    EXPECT_TRUE(logLines().empty());
    // uF is declared, so only uV5 may be reported. One undeclared name is enough to make the whole
    // call fail.
    const char* const misspelt[] = {"uF", "uV5"};
    EXPECT_FALSE(program.requireUniforms(misspelt, 2));
    EXPECT_EQ(logLines(), std::vector<std::string>({"Vando program 'probe' has no uniform 'uV5'"}));
    glUseProgram(0);
    program.release();
    EXPECT_FALSE(program.declares("uF"));  // a released program declares nothing
}

TEST_F(ToolkitTest, BindTextureLeavesTextureOnItsUnitAndUnitZeroActive) {
    fx::GlProgram program;
    ASSERT_TRUE(program.build(fx::fullscreenVertexShader, probeFragment, "probe"));
    fx::GlTexture texture;
    ASSERT_TRUE(texture.ensure(2, 2, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
    glUseProgram(program.id);

    // The binding query answers for the active unit, so this switches to the unit asked for and
    // then back to unit 0.
    auto boundOn = [](unsigned unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        const GLint bound = glInt(GL_TEXTURE_BINDING_2D);
        glActiveTexture(GL_TEXTURE0);
        return bound;
    };

    program.bindTexture("uTex", 3, texture.id);
    // Checked before the first boundOn call, which makes unit 0 active itself and would hide a
    // unit left active by bindTexture.
    EXPECT_EQ(glInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(boundOn(3), static_cast<GLint>(texture.id));
    GLint sampler = -1;
    glGetUniformiv(program.id, glGetUniformLocation(program.id, "uTex"), &sampler);
    // A sampler uniform holds the number of the texture unit, here 3, and not the name of the
    // texture.
    EXPECT_EQ(sampler, 3);

    {
        GlCallCounter gl;
        // An unknown sampler name skips only the uniform write. The texture is still bound to unit
        // 2, so the caller has to unbind that unit all the same.
        program.bindTexture("uNoSampler", 2, texture.id);
        EXPECT_EQ(gl.count("glUniform1i"), 0);
    }
    EXPECT_EQ(boundOn(2), static_cast<GLint>(texture.id));
    EXPECT_EQ(glInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);

    // Both units still hold the texture at this point, one from the found sampler and one from the
    // missing one, so a 0 on either is the work of the unbinding.
    for (unsigned unit : {2u, 3u}) {
        fx::unbindTextureUnit(unit);
        EXPECT_EQ(boundOn(unit), 0);
        EXPECT_EQ(glInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    }
    glUseProgram(0);
    program.release();
    texture.release();
}

// --- State operations ---------------------------------------------------------

TEST_F(ToolkitTest, BlendOperationsSetOrRestoreTheDefault) {
    struct Row {
        const char* what;
        // Both operations take only an on or off flag, so one pointer type serves the four rows.
        void (*op)(bool);
        bool on;
        GLint src, dst;
    };
    // "Over" expects a source factor of GL_ONE, so colours must already be multiplied by their
    // alpha. Switching either one off must bring back GL's default factors, one and zero.
    const Row rows[] = {
        {"over on", fx::setBlendOver, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {"over off", fx::setBlendOver, false, GL_ONE, GL_ZERO},
        {"add on", fx::setBlendAdd, true, GL_ONE, GL_ONE},
        {"add off", fx::setBlendAdd, false, GL_ONE, GL_ZERO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Start from a state unlike any the operations make.
        glEnable(GL_BLEND);
        // The blend state outlives each row, so without a fresh start a row could pass on what the
        // row before it had set.
        glBlendEquation(GL_FUNC_SUBTRACT);
        glBlendFuncSeparate(GL_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_DST_ALPHA);

        row.op(row.on);
        EXPECT_EQ(glIsEnabled(GL_BLEND), row.on ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glInt(GL_BLEND_SRC_RGB), row.src);
        EXPECT_EQ(glInt(GL_BLEND_SRC_ALPHA), row.src);
        EXPECT_EQ(glInt(GL_BLEND_DST_RGB), row.dst);
        EXPECT_EQ(glInt(GL_BLEND_DST_ALPHA), row.dst);
        // The equation is checked only while blending is on. Switching off makes no promise about
        // it, so it may still be the subtraction set above.
        if (row.on) {
            EXPECT_EQ(glInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
            EXPECT_EQ(glInt(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
        }
    }
    // Since an off operation need not restore the equation, the test does so itself before it
    // leaves the context to later tests.
    glBlendEquation(GL_FUNC_ADD);
    fx::setBlendOver(false);
}

TEST_F(ToolkitTest, ClearColorClearsTheBoundFramebufferAndKeepsTheColour) {
    fx::RenderTarget target;
    ASSERT_TRUE(target.ensure(3, 2, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE));
    // No bind() is needed, as ensure leaves the target bound. In 8 bits 0.2 * 255 = 51 and 0.6 *
    // 255 = 153, the values checked below.
    fx::clearColor(1.0f, 0.0f, 0.2f, 0.6f);
    std::vector<unsigned char> pixels(3 * 2 * 4);
    // The target may be bound for drawing only, so reading needs a binding of its own. Without it
    // glReadPixels could take its pixels from another framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 0], 255);
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_EQ(pixels[i + 2], 51);
        EXPECT_EQ(pixels[i + 3], 153);
    }
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // clearColor leaves its colour in the GL state and does not put the old one back.
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), std::vector<GLfloat>({1.0f, 0.0f, 0.2f, 0.6f}));
    target.release();
}

TEST_F(ToolkitTest, CheckGlErrorReportsTheFirstPendingErrorAndDrainsTheRest) {
    // With nothing pending the check answers true and stays silent, so it can be called on a path
    // that normally has no errors.
    EXPECT_TRUE(fx::checkGlError("quiet"));
    EXPECT_TRUE(logLines().empty());

    {
        GlCallCounter gl;
        // Queues three different errors, so the log shows which one was picked and the count shows
        // whether the others were fetched.
        gl.queueGlErrors({GL_INVALID_VALUE, GL_INVALID_ENUM, GL_INVALID_OPERATION});
        EXPECT_FALSE(fx::checkGlError("upload"));
        EXPECT_EQ(gl.queuedGlErrors(), 0u);
        // Three errors, then the GL_NO_ERROR that ends the drain.
        EXPECT_EQ(gl.count("glGetError"), 4);
        // The earlier call emptied the queue, so old errors are not blamed on the next place that
        // checks.
        EXPECT_TRUE(fx::checkGlError("upload"));
    }
    // 0x501 is GL_INVALID_VALUE, the first one queued. The other two are dropped without a line.
    EXPECT_EQ(logLines(), std::vector<std::string>({"Vando GL error 0x501 at upload"}));

    // And an error the driver raised itself.
    glEnable(0x1234);
    // An unknown capability makes the driver raise GL_INVALID_ENUM, 0x500. This covers the path
    // without the counter's queue.
    EXPECT_FALSE(fx::checkGlError("driver"));
    EXPECT_TRUE(fx::checkGlError("driver"));
    EXPECT_EQ(logLines().back(), "Vando GL error 0x500 at driver");
}

// --- Vertex stream ------------------------------------------------------------

TEST(GrownCapacity, GrowsByHalfOrToWhatIsNeeded) {
    struct Row {
        size_t capacity, bytes, expected;
    };
    // Half as much again is used when it is enough: 4096 becomes 6144 for 6000 bytes. One byte
    // past that, 6145, gets exactly what it needs. An exact fit of 4096 does not grow, and 6144
    // becomes 9216 for 6400 bytes.
    const Row rows[] = {
        {4096, 0, 4096},     {4096, 4096, 4096},  {4096, 6000, 6144},
        {4096, 6145, 6145},  {4096, 12000, 12000}, {6144, 6400, 9216},
    };
    for (const Row& row : rows)
        EXPECT_EQ(fx::grownCapacity(row.capacity, row.bytes), row.expected) << row.capacity << " " << row.bytes;
}

TEST_F(ToolkitTest, VertexStreamInterleavesItsAttributes) {
    for (bool instanced : {false, true}) {
        SCOPED_TRACE(instanced ? "per instance" : "per vertex");
        fx::VertexStream stream;
        // Three attributes of 2, 3 and 1 floats, numbered 0 to 2 in that order.
        stream.create({2, 3, 1}, instanced);
        // The stream counts its stride in floats, 2 + 3 + 1 = 6. GL is told bytes, 6 * 4 = 24, as
        // checked below.
        EXPECT_EQ(stream.stride, 6);
        EXPECT_EQ(stream.capacity, 4096u);
        EXPECT_EQ(stream.perInstance, instanced);
        EXPECT_EQ(stream.components, std::vector<int>({2, 3, 1}));
        // create must leave no vertex array or buffer bound, or later calls by other code would
        // change this stream.
        EXPECT_EQ(glInt(GL_VERTEX_ARRAY_BINDING), 0);
        EXPECT_EQ(glInt(GL_ARRAY_BUFFER_BINDING), 0);

        glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // The capacity is in bytes, and the store has its full size from the start, before any
        // upload.
        EXPECT_EQ(size, 4096);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        // Attribute settings are stored in the vertex array object, so it must be bound for the
        // queries that follow.
        glBindVertexArray(stream.vao);
        const GLint counts[] = {2, 3, 1};
        // Each offset is the number of floats before the attribute times 4 bytes: 0, then 2 * 4 =
        // 8, then (2 + 3) * 4 = 20.
        const uintptr_t offsets[] = {0, 8, 20};
        for (GLuint a = 0; a < 3; ++a) {
            SCOPED_TRACE(a);
            auto attrib = [a](GLenum pname) {
                GLint v = -1;
                glGetVertexAttribiv(a, pname, &v);
                return v;
            };
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_SIZE), counts[a]);
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_STRIDE), 24);
            // A divisor of 1 moves to the next set of values once per instance, while 0 moves once
            // per vertex.
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_DIVISOR), instanced ? 1 : 0);
            EXPECT_EQ(attrib(GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(stream.vbo));
            void* pointer = nullptr;
            glGetVertexAttribPointerv(a, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), offsets[a]);
        }
        // No attribute beyond the three may be enabled, as a draw would then have to fetch values
        // that the stream does not hold.
        GLint fourth = -1;
        glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &fourth);
        EXPECT_EQ(fourth, GL_FALSE);
        glBindVertexArray(0);
        stream.release();
    }
}

TEST_F(ToolkitTest, VertexStreamUploadOrphansAndGrowsItsStore) {
    struct Row {
        size_t floats, capacity;
        int copies;
    };
    // A float takes 4 bytes. 1000 floats are 4000 bytes and fit, 1024 fill the 4096 exactly, 1500
    // need 6000 and grow to 6144, and 3000 need 12000, more than half as much again, so they get
    // exactly that.
    const Row rows[] = {{1000, 4096, 1}, {1024, 4096, 1}, {1500, 6144, 1}, {3000, 12000, 1}, {0, 4096, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.floats);
        fx::VertexStream stream;
        stream.create({4}, false);
        std::vector<float> data(row.floats);
        // Quarters are exact in a float and each value differs from its neighbours, so a shifted
        // or shortened copy shows in the comparison.
        for (size_t i = 0; i < data.size(); ++i) data[i] = 0.25f * static_cast<float>(i);
        {
            GlCallCounter gl;
            stream.upload(data.data(), data.size());
            // The store is specified anew on each upload, even when the data fits. The driver can
            // then give fresh memory while earlier draws still read the old one. An empty upload
            // does this too but copies nothing.
            EXPECT_EQ(gl.count("glBufferData"), 1);
            EXPECT_EQ(gl.count("glBufferSubData"), row.copies);
        }
        EXPECT_EQ(stream.capacity, row.capacity);
        EXPECT_EQ(glInt(GL_ARRAY_BUFFER_BINDING), 0);

        glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(static_cast<size_t>(size), row.capacity);
        // The filler is negative while the data starts at 0 and rises, so values that were not
        // read back stand out.
        std::vector<float> stored(row.floats, -1.0f);
        if (!stored.empty())
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(stored.size() * sizeof(float)),
                               stored.data());
        EXPECT_EQ(stored, data);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        stream.release();
    }

    // This stream was not created, so it has no buffer to fill. upload must then do nothing at
    // all, even though it is given valid data.
    fx::VertexStream never;
    GlCallCounter gl;
    const float one = 1.0f;
    never.upload(&one, 1);
    EXPECT_EQ(gl.total(), 0u);
}

// --- Vertex stages --------------------------------------------------------------

TEST(VertexStageTexts, BeginWithTheVersionLine) {
    // The 18 characters compared are the whole version line with its newline. GLSL allows only
    // blanks and comments before #version, so text slipped in ahead of it would break both stages.
    for (const char* text : {fx::fullscreenVertexShader, fx::rectVertexShader})
        EXPECT_EQ(std::strncmp(text, "#version 410 core\n", 18), 0) << text;
}

// Writes what the vertex stage hands on, vUV and vPix, into a float target.
const char* const coordinateFragment = R"glsl(#version 410 core
in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;
void main() { fragColor = vec4(vUV, vPix); }
)glsl";

// Holds the picture in the order glReadPixels delivers it, bottom row first with four floats per
// pixel. With a width of 7, at(2, 1) points at element 4 * (1 * 7 + 2) = 36. The pointer is valid
// only while the struct lives, and at() does not check its arguments.
struct DrawnCoordinates {
    int width, height;
    std::vector<float> rgba;
    const float* at(int x, int yFromBottom) const { return &rgba[4 * (yFromBottom * width + x)]; }
};

// Draws with the given vertex stage, lets the fragment stage store the coordinates it receives and
// reads them back. A stage without a uRect uniform must get no rect, as setting an undeclared name
// is reported as a mistake.
DrawnCoordinates drawCoordinates(const char* vertexStage, int width, int height, int vertices,
                                 const float* rect = nullptr) {
    // No expected coordinate is negative, so a failed read leaves values that fail every check.
    DrawnCoordinates out{width, height, std::vector<float>(4 * width * height, -1.0f)};
    fx::GlProgram program;
    EXPECT_TRUE(program.build(vertexStage, coordinateFragment, "coordinates"));
    fx::RenderTarget target;
    // A 32 bit float format keeps pixel coordinates above 1 and their fractions, which an 8 bit
    // format would clamp and round. ensure also clears the new target to zero, and pixels the draw
    // does not cover keep that value.
    EXPECT_TRUE(target.ensure(width, height, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
    // Besides the framebuffer this sets the viewport to the whole target, on which the expected
    // pixel positions depend.
    target.bind();
    // The core profile refuses to draw without a vertex array object, even when the stage works
    // out its corners from the vertex number and reads no attribute.
    GLuint emptyVertexArray = 0;
    glGenVertexArrays(1, &emptyVertexArray);

    glUseProgram(program.id);
    // The vertex stage needs the target's size in pixels to work out vPix. It must be set after
    // glUseProgram, since the setters write to the current program.
    program.setVec2("uRes", static_cast<float>(width), static_cast<float>(height));
    if (rect) program.setVec4("uRect", rect[0], rect[1], rect[2], rect[3]);
    glBindVertexArray(emptyVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glBindVertexArray(0);
    glUseProgram(0);
    // bind() is for drawing, so the target has to be bound for reading as well.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.rgba.data());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &emptyVertexArray);
    target.release();
    program.release();
    return out;
}

// vUV is a fraction counted from the bottom left, while vPix counts pixels from the top left. In a
// 7 x 5 target the bottom left pixel has vUV (0.5 / 7, 0.5 / 5) and vPix (0.5, 5 - 0.5 = 4.5). The
// pixel values may be off by more because they are larger numbers.
void expectPixelCentre(const DrawnCoordinates& d, int x, int y) {
    const float* p = d.at(x, y);
    const float w = static_cast<float>(d.width), h = static_cast<float>(d.height);
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    EXPECT_NEAR(p[0], cx / w, 1e-5f) << "vUV.x at " << x << "," << y;
    EXPECT_NEAR(p[1], cy / h, 1e-5f) << "vUV.y at " << x << "," << y;
    EXPECT_NEAR(p[2], cx, 1e-3f) << "vPix.x at " << x << "," << y;
    EXPECT_NEAR(p[3], h - cy, 1e-3f) << "vPix.y at " << x << "," << y;
}

TEST_F(ToolkitTest, FullscreenStageCoversTheViewportWithPixelCentres) {
    // Three vertices make one triangle, which has to reach past the viewport to cover all of it.
    // The odd and unequal sides make a mix-up of width and height visible.
    const DrawnCoordinates d = drawCoordinates(fx::fullscreenVertexShader, 7, 5, 3);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) expectPixelCentre(d, x, y);
}

TEST_F(ToolkitTest, RectStageCoversOnlyItsRectangle) {
    // Either pair of opposite corners describes the same rectangle: columns
    // 2..5 of 8 and rows 1..3 of 4 (counted from the bottom).
    const float rects[][4] = {{0.25f, 0.25f, 0.75f, 1.0f}, {0.75f, 1.0f, 0.25f, 0.25f}};
    for (const auto& rect : rects) {
        SCOPED_TRACE(rect[0]);
        // Six vertices make the two triangles of the rectangle. Giving the corners in the other
        // order also reverses the winding, and the result must stay the same.
        const DrawnCoordinates d = drawCoordinates(fx::rectVertexShader, 8, 4, 6, rect);
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                if (x >= 2 && x <= 5 && y >= 1) {
                    // The coordinates are still those of the whole 8 x 4 target and do not start
                    // again at the rectangle's corner. Pixel (2, 1) has vUV.x = 2.5 / 8, not a
                    // value near 0.
                    expectPixelCentre(d, x, y);
                } else {
                    const float* p = d.at(x, y);
                    // Outside the rectangle the zeros of the target's clear must remain. A drawn
                    // pixel cannot be mistaken for one, since its coordinates are at least half a
                    // pixel and so above zero.
                    EXPECT_EQ(std::vector<float>(p, p + 4), std::vector<float>(4, 0.0f)) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace

// Hosts destroy GL contexts under live instances (shutdown, a lost device,
// a display change), get a new context under the destroyed one's handle,
// deinstantiate late with that one current, leave no context current, let
// contexts share objects and draw from two threads. Whatever they do, the
// module deletes only its own objects in the context that made them, makes
// no GL call into a context that is not its own, leaves the current one's
// state as it found it, and every frame it draws is the picture it draws in
// a context of its own.
#include <GL/glew.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "counters/gl_call_counter.h"
#include "effect/controls.h"
#include "host_contexts.h"
#include "host_fixture.h"

using namespace ffglhost;
using namespace hosting;
using hosttest::HostFixture;
using hosttest::joinLines;

namespace {

constexpr FFUInt32 kW = 48, kH = 32;
constexpr FFGLViewportStruct kViewport = {0, 0, kW, kH};
constexpr FFUInt32 kLook = lumivex::parameterNamed("Look"), kSpeed = lumivex::parameterNamed("Speed");
// How often a host makes a context again before the driver hands back a
// destroyed one's handle. With freed blocks kept for reuse (the suite's
// environment, tests/CMakeLists.txt) Mesa does so at once; otherwise it
// may take many tries or never happen, and a row then checks B as a
// context under another handle.
constexpr int kHandleTries = 40;
constexpr int kLeakedContexts = 200;
const char kLeftLine[] = "outside the GL context it was made in";
constexpr hosttest::HostContext::Objects own = hosttest::HostContext::Objects::own;

// What a host holds in one context: the input it hands in, the framebuffer
// it is drawn into, and objects of its own that the module must never touch.
// Made before any instance in a context, they take the names a destroyed
// context's instances had.
struct HostSide {
    FFGLTextureStruct input{};
    HostFramebuffer target;
    std::vector<FFGLTextureStruct> textures;
    std::vector<HostFramebuffer> framebuffers;
    std::vector<GLuint> vertexArrays;

    void make(int spare) {
        // Stripes and a ramp: something to relight in every row.
        std::vector<uint8_t> px(size_t(kW) * kH * 4, 255);
        for (size_t i = 0; i < size_t(kW) * kH; ++i) {
            px[i * 4] = uint8_t((i % kW) * 5);
            px[i * 4 + 1] = (i / kW / 4) % 2 ? 210 : 40;
        }
        input = createInputTextureRGBA8(kW, kH, px.data());
        target = createFramebuffer(kW, kH);
        for (int i = 0; i < 3 * spare; ++i) textures.push_back(createInputTextureRGBA8(1, 1, px.data()));
        for (int i = 0; i < spare; ++i) framebuffers.push_back(createFramebuffer(4, 4));
        for (int i = 0; i < spare / 2; ++i) {
            GLuint vao = 0;
            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            vertexArrays.push_back(vao);
        }
        glBindVertexArray(0);
    }

    std::string summary() const {
        const size_t textureCount = 2 + textures.size() + framebuffers.size();
        return std::to_string(textureCount) + " textures, " + std::to_string(1 + framebuffers.size()) +
               " framebuffers, " + std::to_string(vertexArrays.size()) + " vertex arrays";
    }

    // The host's objects that are no longer there, one line each.
    std::vector<std::string> missing() const {
        std::vector<std::string> gone;
        auto check = [&](GLboolean there, const char* kind, GLuint name) {
            if (there != GL_TRUE) gone.push_back(std::string(kind) + " " + std::to_string(name));
        };
        check(glIsTexture(input.Handle), "input texture", input.Handle);
        check(glIsFramebuffer(target.fbo), "target framebuffer", target.fbo);
        check(glIsTexture(target.texture), "target texture", target.texture);
        for (const FFGLTextureStruct& t : textures) check(glIsTexture(t.Handle), "texture", t.Handle);
        for (const HostFramebuffer& f : framebuffers) {
            check(glIsFramebuffer(f.fbo), "framebuffer", f.fbo);
            check(glIsTexture(f.texture), "framebuffer texture", f.texture);
        }
        for (GLuint v : vertexArrays) check(glIsVertexArray(v), "vertex array", v);
        return gone;
    }

    // With its context current.
    void release() {
        deleteTexture(input);
        deleteFramebuffer(target);
        for (FFGLTextureStruct& t : textures) deleteTexture(t);
        for (HostFramebuffer& f : framebuffers) deleteFramebuffer(f);
        if (!vertexArrays.empty()) glDeleteVertexArrays(GLsizei(vertexArrays.size()), vertexArrays.data());
        *this = HostSide();
    }
};

// A program of the host's under a name it chooses, with `uniforms` float
// uniforms set to values of its own, linked and with no shaders attached:
// everything the module could see of its own analysis program.
struct HostProgram {
    GLuint id = 0;
    int uniforms = 0;

    static float valueOf(int i) { return 100.0f + float(i); }

    bool link() {
        std::string fs = "#version 410 core\nout vec4 colour;\n";
        std::string sum = "0.0";
        for (int i = 0; i < uniforms; ++i) {
            fs += "uniform float u" + std::to_string(i) + ";\n";
            sum += " + u" + std::to_string(i);
        }
        fs += "void main() { colour = vec4(" + sum + "); }\n";
        const char* vs = "#version 410 core\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
        const char* fsText = fs.c_str();
        const GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fsText, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDetachShader(id, v);
        glDetachShader(id, f);
        glDeleteShader(v);
        glDeleteShader(f);
        glUseProgram(id);
        for (int i = 0; i < uniforms; ++i) glUniform1f(location(i), valueOf(i));
        glUseProgram(0);
        return intact();
    }
    GLint location(int i) const { return glGetUniformLocation(id, ("u" + std::to_string(i)).c_str()); }
    // Still the host's program, with the host's values.
    bool intact() const {
        if (glIsProgram(id) != GL_TRUE) return false;
        GLint linked = GL_FALSE, active = -1;
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
        glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &active);
        if (linked != GL_TRUE || active != uniforms) return false;
        for (int i = 0; i < uniforms; ++i) {
            float value = 0.0f;
            glGetUniformfv(id, location(i), &value);
            if (value != valueOf(i)) return false;
        }
        return true;
    }
};

// The programs of the current context, by name, with their uniform counts.
std::vector<HostProgram> programsNow() {
    std::vector<HostProgram> found;
    for (GLuint name = 1; name < 256; ++name) {
        if (glIsProgram(name) != GL_TRUE) continue;
        GLint active = 0;
        glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &active);
        found.push_back({name, active});
    }
    return found;
}

// Makes, in a fresh context, host programs under the names and with the
// uniform counts of `like`: programs are numbered from 1 in a new context,
// so every name up to the last is made, and the others stay empty programs.
bool makeProgramsLike(const std::vector<HostProgram>& like, std::vector<HostProgram>& made,
                      std::vector<GLuint>& fillers) {
    if (like.empty()) return true;
    for (;;) {
        const GLuint name = glCreateProgram();
        if (name == 0) return false;
        bool wanted = false;
        for (const HostProgram& p : like)
            if (p.id == name) {
                made.push_back(p);
                wanted = true;
            }
        if (!wanted) fillers.push_back(name);
        if (name >= like.back().id) break;
    }
    for (HostProgram& p : made)
        if (!p.link()) return false;
    return made.size() == like.size();
}

struct Counted {
    FFResult result = FF_FAIL;
    size_t calls = 0;
    std::vector<std::string> deletions;  // glDelete* calls, by name
    // Calls other than queries and the vertex array binding (which the
    // state check sees put back): what could change a context.
    std::vector<std::string> changes;
};

// One row: a way for a host to treat its contexts, with what must hold.
class ContextLifetimes;
struct Row {
    const char* name;
    void (*run)(ContextLifetimes& t);
};

class ContextLifetimes : public HostFixture, public ::testing::WithParamInterface<Row> {
public:
    void SetUp() override {
        HostFixture::SetUp();
        if (HasFatalFailure()) return;
        // The picture of the setting drawn in a context of the instance's own.
        home.make(0);
        const FFInstanceID id = make();
        ASSERT_NE(id, nullptr);
        reference = draw(id, home);
        ASSERT_FALSE(reference.empty());
        deinstantiate(id);
        clearLogLines();
    }
    void TearDown() override {
        processGlContext()->makeCurrent();
        home.release();
        HostFixture::TearDown();
    }

    // An instance showing a still look (Speed 0: every frame the same
    // picture), made in the current context.
    FFInstanceID make() {
        const FFInstanceID id = instantiate(kViewport);
        if (id) {
            setParameterFloat(module, id, kLook, 9.0f);
            setParameterFloat(module, id, kSpeed, 0.0f);
        }
        return id;
    }
    FFResult remove(FFInstanceID id) { return deinstantiate(id); }

    std::vector<uint8_t> draw(FFInstanceID id, const HostSide& side) {
        clearFramebuffer(side.target, 0, 0, 0, 0);
        bindHostTarget(side.target.fbo, kViewport);
        if (processFrame(module, id, {side.input}, side.target.fbo) != FF_SUCCESS) return {};
        return readPixelsBytes(side.target);
    }
    void expectRightFrame(FFInstanceID id, const HostSide& side, const char* when) {
        const std::vector<uint8_t> frame = draw(id, side);
        size_t off = 0;
        if (frame.size() != reference.size()) off = reference.size();
        else
            for (size_t i = 0; i < frame.size(); ++i) off += frame[i] != reference[i];
        EXPECT_EQ(off, 0u) << "the frame " << when << " is not the instance's picture (" << off << " of "
                           << reference.size() << " bytes differ)";
    }

    Counted removeCounted(FFInstanceID id) {
        Counted counted;
        counters::GlCallCounter gl;
        counted.result = deinstantiate(id);
        counted.calls = gl.total();
        for (const char* call : gl.calls()) {
            if (std::strncmp(call, "glDelete", 8) == 0) counted.deletions.push_back(call);
            const bool query = std::strncmp(call, "glGet", 5) == 0 || std::strncmp(call, "glIs", 4) == 0;
            if (!query && std::strcmp(call, "glBindVertexArray") != 0) counted.changes.push_back(call);
        }
        return counted;
    }

    // Deinstantiates `ids` while a context that is not theirs is current (or
    // none), bound as a host binds for its own drawing: nothing deleted,
    // nothing of the current context's state changed, no GL error left;
    // and no GL call at all unless `queriesAllowed` (a context under the
    // instances' old handle, where the module must look before it knows).
    void removeElsewhere(const std::vector<FFInstanceID>& ids, bool queriesAllowed) {
        const bool current = hosttest::currentContextHandle() != nullptr;
        GlStateSnapshot before;
        if (current) before = readGlState();
        for (FFInstanceID id : ids) {
            const Counted counted = removeCounted(id);
            EXPECT_EQ(counted.result, FF_SUCCESS);
            EXPECT_TRUE(counted.changes.empty())
                << "changed a context not the instance's:" << joinLines(counted.changes);
            if (!queriesAllowed) {
                EXPECT_EQ(counted.calls, 0u) << "GL calls into a context not the instance's";
            } else {
                std::printf("  [ context  ] a late deinstantiation: %zu GL calls (queries, a binding put back)\n",
                            counted.calls);
            }
        }
        if (current) {
            const std::vector<std::string> changed = diffGlState(readGlState(), before);
            EXPECT_TRUE(changed.empty()) << "the current context's state changed:" << joinLines(changed);
            EXPECT_TRUE(drainGlErrors().empty()) << "GL errors left in the current context";
        }
    }

    // How many log lines said an instance left its objects to their context.
    size_t leftLines() const {
        size_t n = 0;
        for (const std::string& line : logLines()) n += line.find(kLeftLine) != std::string::npos;
        return n;
    }

    HostSide home;
    std::vector<uint8_t> reference;
};

// A context of the host's with its objects and one instance drawing there.
struct Layer {
    hosttest::HostContext context;
    HostSide side;
    FFInstanceID id = nullptr;
};

// Makes the context (alone or in the current one's share group), the host's
// objects, and an instance whose first frame there must be its picture.
void startLayer(ContextLifetimes& t, Layer& layer, hosttest::HostContext::Objects objects, int spare) {
    std::string error;
    ASSERT_TRUE(layer.context.create(objects, error)) << error;
    layer.side.make(spare);
    layer.id = t.make();
    ASSERT_NE(layer.id, nullptr);
    t.expectRightFrame(layer.id, layer.side, "in a new context");
}

// Context A made with `count` instances drawing in it (sharing programs),
// then destroyed under them; then B made until it has A's handle.
struct AfterDestroyed {
    std::vector<FFInstanceID> orphans;
    std::vector<HostProgram> programsOfA;  // the module's in A, as a host can see them
    hosttest::HostContext b;
    int tries = -1;  // to get A's handle back; 0: it never came back
};

void destroyUnderInstances(ContextLifetimes& t, int count, AfterDestroyed& out) {
    std::string error;
    hosttest::HostContext a;
    ASSERT_TRUE(a.create(own, error)) << error;
    HostSide inA;
    inA.make(0);
    for (int i = 0; i < count; ++i) {
        out.orphans.push_back(t.make());
        ASSERT_NE(out.orphans.back(), nullptr);
        t.expectRightFrame(out.orphans.back(), inA, "in A");
    }
    out.programsOfA = programsNow();
    const void* handleOfA = a.handle();
    a.destroy();
    out.tries = hosttest::remakeUnderHandle(out.b, handleOfA, kHandleTries, error);
    ASSERT_GE(out.tries, 0) << error;
    std::printf("  [ context  ] B %s\n", out.tries ? ("got A's handle at try " + std::to_string(out.tries)).c_str()
                                                  : "never got A's handle");
}

// A destroyed under two instances sharing programs; B under A's handle,
// with the host's own textures, framebuffers and vertex arrays on the names
// A's instances had, and instance 3 drawing in it; then 1 and 2
// deinstantiated with B current.
void destroyedThenLateInANewContextUnderItsHandle(ContextLifetimes& t) {
    AfterDestroyed after;
    destroyUnderInstances(t, 2, after);
    if (::testing::Test::HasFatalFailure()) return;
    // Few enough of the host's that instance 3's objects take names A's
    // instances had too.
    HostSide inB;
    inB.make(2);
    const FFInstanceID third = t.make();
    ASSERT_NE(third, nullptr);
    t.expectRightFrame(third, inB, "of instance 3 in B");
    // The host draws on in B: its own vertex array and framebuffer bound.
    glBindVertexArray(inB.vertexArrays.back());
    bindHostTarget(inB.framebuffers.back().fbo, {0, 0, 4, 4});
    t.removeElsewhere(after.orphans, after.tries != 0);
    EXPECT_TRUE(inB.missing().empty()) << "the host's objects in B deleted:" << joinLines(inB.missing());
    std::printf("  [ context  ] B holds %zu missing of the host's %s\n", inB.missing().size(), inB.summary().c_str());
    t.expectRightFrame(third, inB, "of instance 3 after 1 and 2 went");
    EXPECT_EQ(t.leftLines(), 2u) << joinLines(logLines());
    // Instance 3 is B's own: it deletes what it made there, and only that.
    const Counted own = t.removeCounted(third);
    EXPECT_EQ(own.result, FF_SUCCESS);
    EXPECT_FALSE(own.deletions.empty()) << "instance 3 left its objects in its own context";
    EXPECT_TRUE(inB.missing().empty()) << joinLines(inB.missing());
    EXPECT_EQ(t.leftLines(), 2u);
    inB.release();
}

// B under A's handle holds host programs under the names of the module's
// programs in A, linked, with no shaders and the same uniform counts: a new
// instance in B builds its own, never draws with or sets uniforms on them,
// and nobody deletes them.
void aHostProgramUnderTheOldNameIsNotAdopted(ContextLifetimes& t) {
    AfterDestroyed after;
    destroyUnderInstances(t, 1, after);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_FALSE(after.programsOfA.empty());
    std::vector<HostProgram> decoys;
    std::vector<GLuint> fillers;
    ASSERT_TRUE(makeProgramsLike(after.programsOfA, decoys, fillers)) << "cannot make the host's programs";
    HostSide inB;
    inB.make(4);
    const FFInstanceID second = t.make();
    ASSERT_NE(second, nullptr);
    t.expectRightFrame(second, inB, "of an instance made in B");
    for (const HostProgram& p : decoys) EXPECT_TRUE(p.intact()) << "the host's program " << p.id << " was used";
    t.removeElsewhere(after.orphans, after.tries != 0);
    EXPECT_EQ(t.remove(second), FF_SUCCESS);
    for (const HostProgram& p : decoys) EXPECT_TRUE(p.intact()) << "the host's program " << p.id << " was touched";
    EXPECT_TRUE(inB.missing().empty()) << joinLines(inB.missing());
    for (const HostProgram& p : decoys) glDeleteProgram(p.id);
    for (GLuint f : fillers) glDeleteProgram(f);
    inB.release();
}

// The host releases its context before deinstantiating: no GL call at all,
// and the context, made current again, has everything of its own.
void deinstantiatedWithNoContextCurrent(ContextLifetimes& t) {
    Layer a;
    startLayer(t, a, own, 2);
    if (::testing::Test::HasFatalFailure()) return;
    hosttest::releaseCurrentContext();
    t.removeElsewhere({a.id}, false);
    EXPECT_EQ(t.leftLines(), 1u);
    ASSERT_TRUE(a.context.makeCurrent());
    EXPECT_TRUE(a.side.missing().empty()) << joinLines(a.side.missing());
    a.side.release();
}

// Two contexts of one share group, an instance in each: each draws its
// picture with programs of its own context; the one of A deinstantiated with
// A2 current calls nothing; A2's, deinstantiated at home, deletes only its own.
void instancesInTwoContextsOfOneShareGroup(ContextLifetimes& t) {
    Layer a, a2;
    startLayer(t, a, own, 2);
    if (::testing::Test::HasFatalFailure()) return;
    startLayer(t, a2, hosttest::HostContext::Objects::sharedWithCurrent, 4);
    if (::testing::Test::HasFatalFailure()) return;
    t.removeElsewhere({a.id}, false);
    t.expectRightFrame(a2.id, a2.side, "in A2 after A's instance went");
    EXPECT_EQ(t.remove(a2.id), FF_SUCCESS);
    EXPECT_TRUE(a2.side.missing().empty()) << joinLines(a2.side.missing());
    a2.side.release();
    a2.context.destroy();
    ASSERT_TRUE(a.context.makeCurrent());
    EXPECT_TRUE(a.side.missing().empty()) << joinLines(a.side.missing());
    EXPECT_EQ(t.leftLines(), 1u);
    a.side.release();
}

// Two host threads with a context each at the same time: the first
// destroys its context under its instance and ends; the second
// deinstantiates that instance (no GL call) and its own draws on, right.
void twoThreads(ContextLifetimes& t) {
    std::mutex step;
    std::condition_variable changed;
    bool secondReady = false, firstGone = false;
    FFInstanceID fromFirst = nullptr;
    std::thread second([&] {
        hosttest::HostContext b;
        std::string error;
        const bool made = b.create(own, error);
        EXPECT_TRUE(made) << error;
        HostSide inB;
        FFInstanceID own = nullptr;
        if (made) {
            inB.make(4);
            own = t.make();
            EXPECT_NE(own, nullptr);
        }
        if (own) t.expectRightFrame(own, inB, "on the second thread");
        {
            std::unique_lock<std::mutex> lock(step);
            secondReady = true;
            changed.notify_all();
            changed.wait(lock, [&] { return firstGone; });
        }
        if (!made) return;
        if (fromFirst) t.removeElsewhere({fromFirst}, false);
        if (own) {
            t.expectRightFrame(own, inB, "on the second thread after the first's went");
            EXPECT_EQ(t.remove(own), FF_SUCCESS);
        }
        EXPECT_TRUE(inB.missing().empty()) << joinLines(inB.missing());
        inB.release();
    });
    std::thread first([&] {
        hosttest::HostContext a;
        std::string error;
        ASSERT_TRUE(a.create(own, error)) << error;
        HostSide inA;
        inA.make(0);
        fromFirst = t.make();
        EXPECT_NE(fromFirst, nullptr);
        if (fromFirst) t.expectRightFrame(fromFirst, inA, "on the first thread");
        std::unique_lock<std::mutex> lock(step);
        changed.wait(lock, [&] { return secondReady; });
    });
    first.join();  // its context went with the thread
    {
        std::lock_guard<std::mutex> lock(step);
        firstGone = true;
    }
    changed.notify_all();
    second.join();
    EXPECT_EQ(t.leftLines(), fromFirst ? 1u : 0u);
}

// Many contexts destroyed under their instances, each made where the one
// before died (and mostly under its handle); all deinstantiated at the end
// from the host's own context: no GL call, everything of the host's there,
// and a new instance there draws right.
void manyLeakedContexts(ContextLifetimes& t) {
    std::vector<FFInstanceID> orphans;
    for (int i = 0; i < kLeakedContexts; ++i) {
        hosttest::HostContext c;
        std::string error;
        ASSERT_TRUE(c.create(own, error)) << error;
        orphans.push_back(t.make());
        ASSERT_NE(orphans.back(), nullptr);
    }
    ASSERT_TRUE(processGlContext()->makeCurrent());
    t.removeElsewhere(orphans, false);
    EXPECT_EQ(t.leftLines(), size_t(kLeakedContexts));
    EXPECT_TRUE(t.home.missing().empty()) << joinLines(t.home.missing());
    const FFInstanceID id = t.make();
    ASSERT_NE(id, nullptr);
    t.expectRightFrame(id, t.home, "in the host's context after the leaked ones");
}

const Row kRows[] = {
    {"DestroyedUnderTwoInstancesThenLateInANewContextUnderItsHandle", destroyedThenLateInANewContextUnderItsHandle},
    {"AHostProgramUnderTheOldNameAndUniformCountIsNotAdopted", aHostProgramUnderTheOldNameIsNotAdopted},
    {"DeinstantiatedWithNoContextCurrent", deinstantiatedWithNoContextCurrent},
    {"InstancesInTwoContextsOfOneShareGroup", instancesInTwoContextsOfOneShareGroup},
    {"TwoThreadsOneContextDestroyed", twoThreads},
    {"ManyLeakedContexts", manyLeakedContexts},
};

TEST_P(ContextLifetimes, TheModuleTouchesOnlyItsOwnObjects) {
    GetParam().run(*this);
    processGlContext()->makeCurrent();
    EXPECT_TRUE(home.missing().empty()) << joinLines(home.missing());
}

INSTANTIATE_TEST_SUITE_P(Hosts, ContextLifetimes, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Hosts one plugin instance and draws pictures through it into framebuffers. The order is load,
 * start, an input, any parameters and time, then a render and a read, because start makes the
 * instance from the loaded module. Frames come back either at once through readFrame, or one frame
 * behind through startReadFrame and finishReadFrame, which swap output with heldOutput so that
 * drawing can go on during a read. All of it needs the session's GL context, or the shared one, to
 * be current.
 */
#include "session/effect_session.h"

#include <GL/glew.h>

#include <cstdio>
#include <utility>

#include "ffgl_host/gl_state.h"
#include "hosting/core/ffgl_calls.h"
#include "hosting/core/module_clock.h"

namespace session {
namespace {

// The plugin's diagnostics go to our standard error as they come.
void FF_CALL printPluginLog(char* text) { std::fprintf(stderr, "plugin: %s\n", text ? text : "(null)"); }

}  // namespace

EffectSession::~EffectSession() { stop(); }

// The order matters: the instance goes while its module is still loaded and the GL objects go
// while the context still exists, then the module is unloaded and the context destroyed last. A
// shared context is not made current here, so the caller must have done that.
void EffectSession::stop() {
    if (effect.live() && !sharedContext) context.makeCurrent();
    if (context.valid() || sharedContext) {
        effect.destroy();
        ffglhost::deleteTexture(input);
        ffglhost::deleteTexture(otherInput);
        transfers.release();
        ffglhost::deleteFramebuffer(output);
        ffglhost::deleteFramebuffer(heldOutput);
    }
    hosted.unload();
    context.destroy();
}

bool EffectSession::load(const std::string& pluginPath, std::string& error, FFLogCallback log) {
    if (hosted.load(pluginPath, error, log ? log : &printPluginLog)) return true;
    error = "cannot load the plugin " + pluginPath + ": " + error;
    return false;
}

// The module must be loaded already. With a shared context the caller makes it current first; an
// own context that is still valid is used again instead of making a second one.
bool EffectSession::start(int w, int h, std::string& error) {
    if (!sharedContext) {
        if (!context.valid() && !context.create(error)) {
            error = "no OpenGL 4.1 context: " + error;
            return false;
        }
        context.makeCurrent();
    }
    // The limit is kept in the session because resize checks against it too.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (w > maxTexture || h > maxTexture) {
        error = "size " + std::to_string(w) + "x" + std::to_string(h) + " is beyond this GL driver's limit of " +
                std::to_string(maxTexture) + " pixels a side";
        return false;
    }
    width = w;
    height = h;
    output = ffglhost::createFramebuffer(FFUInt32(w), FFUInt32(h));
    if (!output.fbo) {
        error = "cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " framebuffer";
        return false;
    }
    if (!effect.create(hosted.module(), w, h, output.fbo, error)) {
        error = "the plugin refused to make an instance";
        return false;
    }
    return true;
}

bool EffectSession::resize(int w, int h, std::string& error) {
    // A session whose effect is not live goes on even at the same size, so the instance can be
    // made again.
    if (w == width && h == height && effect.live()) return true;
    // Checked before anything is deleted, so a size that is too large leaves the running session
    // as it was.
    if (w > maxTexture || h > maxTexture) {
        error = "size " + std::to_string(w) + "x" + std::to_string(h) + " is beyond this GL driver's limit of " +
                std::to_string(maxTexture) + " pixels a side";
        return false;
    }
    // Frames not yet fetched are lost here, so a caller who wants them must call finishReadFrame
    // before resizing. Clearing holding keeps finishReadFrame from reading the deleted heldOutput,
    // which startReadFrame makes again at the new size when it is next needed.
    transfers.dropReads();  // of the old size
    holding = false;
    ffglhost::deleteFramebuffer(heldOutput);
    ffglhost::deleteFramebuffer(output);
    output = ffglhost::createFramebuffer(FFUInt32(w), FFUInt32(h));
    if (!output.fbo) {
        error = "cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " framebuffer";
        return false;
    }
    width = w;
    height = h;
    if (!effect.resize(w, h, output.fbo, error)) {
        error = "the plugin refused to make an instance";
        return false;
    }
    return true;
}

void EffectSession::setFloat(unsigned index, float value) { effect.setFloat(index, value); }

void EffectSession::apply(const ParamSetting& s) { effect.set(s); }

void EffectSession::apply(const std::vector<ParamSetting>& settings) {
    for (const ParamSetting& s : settings) apply(s);
}

void EffectSession::setBeat(float bpm, float barPhase) { effect.setBeat(bpm, barPhase); }

void EffectSession::setTime(double seconds) { effect.setTime(seconds); }

void EffectSession::setInput(const media::Image& picture) {
    // Works on a copy, so the caller's picture keeps its straight alpha and its row order.
    upload = picture.rgba;
    media::premultiply(upload);
    // GL's first row is the bottom one.
    media::flipRows(upload, picture.width, picture.height);
    // A picture of the same size is written into the existing texture, which saves making a new
    // one for each frame. The texture binding and unpack alignment are put back afterwards, so
    // code sharing the context finds them unchanged.
    if (input.Handle && input.Width == FFUInt32(picture.width) && input.Height == FFUInt32(picture.height)) {
        GLint bound = 0, alignment = 4;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, input.Handle);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        upload.data());
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        return;
    }
    ffglhost::deleteTexture(input);
    input = ffglhost::createInputTextureRGBA8(FFUInt32(picture.width), FFUInt32(picture.height), upload.data());
}

bool EffectSession::setInputRows(int w, int h, const uint8_t* rows, ptrdiff_t stride, std::string& error) {
    // Two textures take turns, so the new picture does not overwrite the one the last drawing may
    // still be using. After a size change each texture is replaced on its own turn: the first call
    // remakes one, the second call the other. Unlike setInput, nothing is premultiplied or flipped
    // in this function.
    std::swap(input, otherInput);
    if (!input.Handle || input.Width != FFUInt32(w) || input.Height != FFUInt32(h)) {
        ffglhost::deleteTexture(input);
        // Null pixels only reserve the storage; the upload below fills it.
        input = ffglhost::createInputTextureRGBA8(FFUInt32(w), FFUInt32(h), nullptr);
    }
    if (!input.Handle || !transfers.upload(input.Handle, w, h, rows, stride)) {
        error = "the GL driver gave no memory for a " + std::to_string(w) + "x" + std::to_string(h) + " picture";
        return false;
    }
    return true;
}

// Call once after each drawn frame. After frame 1 nothing is held yet, so it is only set aside;
// after frame 2 the read of frame 1 starts and frame 2 is set aside. The delay gives the GPU a
// frame's time to finish drawing before its pixels are asked for.
bool EffectSession::startReadFrame(std::string& error) {
    // This frame's drawing starts now; the read below is of the frame before.
    glFlush();
    // On failure the buffers have not been swapped, so the held frame stays held and the frame
    // just drawn is still in output.
    if (holding && !transfers.startRead(heldOutput.fbo, width, height)) {
        error = "two frames are being read back already";
        return false;
    }
    if (!heldOutput.fbo) heldOutput = ffglhost::createFramebuffer(FFUInt32(width), FFUInt32(height));
    if (!heldOutput.fbo) {
        error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer";
        return false;
    }
    // The frame just drawn becomes the held one, and the next is drawn into the buffer whose read
    // was started above, or into the new one.
    std::swap(output, heldOutput);
    holding = true;
    return true;
}

bool EffectSession::finishReadFrame(uint8_t* rows, ptrdiff_t stride, std::string& error) {
    // The last frames of a clip: nothing is drawn after them to wait for.
    if (transfers.readsWaiting() == 0 && holding) {
        // The held frame is only started when no read is waiting, so earlier frames are handed
        // over before it. The flag is cleared first so that the same frame is not read twice.
        holding = false;
        if (!transfers.startRead(heldOutput.fbo, width, height)) {
            error = "two frames are being read back already";
            return false;
        }
    }
    if (!transfers.finishRead(rows, stride)) {
        error = "the GL driver could not give back a drawn frame";
        return false;
    }
    return true;
}

bool EffectSession::process(const ffglhost::HostFramebuffer& target, std::string& error) {
    return effect.process(input, target.fbo, int(target.width), int(target.height), error);
}

bool EffectSession::renderFrame(std::string& error) { return process(output, error); }

// Runs the effect for a step whose picture is not wanted, so output keeps its content for a later
// kept frame. The binding and full viewport are set again even when the step failed.
bool EffectSession::renderScratchFrame(std::string& error) {
    const bool ok = effect.processScratch(input, error);
    const FFGLViewportStruct full{0, 0, output.width, output.height};
    ffglhost::bindHostTarget(output.fbo, full);
    return ok;
}

// Brings the effect to streamNs, which can take several drawings: the clock plans the steps, and
// only those marked kept are drawn into output. A null speed means that no speed value is sent.
// The first failing step ends the call, and the steps after it are not run.
bool EffectSession::renderAt(hosting::StreamClock& clock, const ParamInfo* speed, int64_t streamNs,
                             std::string& error) {
    clock.plan(streamNs, steps);
    for (const hosting::ClockStep& step : steps) {
        // The clock reading and speed must be in place before the step is drawn, as they belong to
        // that drawing.
        if (clockDriven()) hosting::ModuleClock::set(step.reading);
        if (speed) effect.send(speed->index, step.speed);
        if (!(step.kept ? renderFrame(error) : renderScratchFrame(error))) return false;
    }
    return true;
}

// Waits until the GPU has finished drawing, as glReadPixels writes straight to memory. It reads
// output, so it must come before startReadFrame, which swaps the drawn frame away. No pixel pack
// buffer may be bound, or GL would take the pointer as an offset into it.
void EffectSession::readFrameInto(media::Image& frame, bool premultiplied) {
    // An image that already has the right size keeps its memory, so a caller can pass the same one
    // for every frame.
    if (frame.width != width || frame.height != height) frame = media::Image(width, height);
    GLint readFbo = 0, alignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output.fbo);
    // The read buffer is part of the framebuffer object's own state, so unlike the binding and
    // alignment it needs no restoring.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFbo));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    media::flipRows(frame.rgba, width, height);
    // The pixels are taken as premultiplied, matching the input, and are divided by alpha only for
    // callers who want straight RGBA.
    if (!premultiplied) media::unpremultiply(frame.rgba);
}

media::Image EffectSession::readFrame(bool premultiplied) {
    media::Image frame;
    readFrameInto(frame, premultiplied);
    return frame;
}

}  // namespace session

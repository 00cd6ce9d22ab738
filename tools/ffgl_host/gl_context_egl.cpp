/*
 * Creates, binds and releases an OpenGL core context through EGL with no window or surface behind
 * it. create() opens the surfaceless display, selects desktop OpenGL and makes the context, then
 * hands both handles to adopt(), which binds it and loads the entry points. The handles stay in
 * the object until destroy(), which the destructor and each new create() also run.
 */
#include "ffgl_host/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace ffglhost {
namespace {

// Without a GL driver EGL has no display to give: say what is missing and
// what provides it, not only which call failed.
std::string noDriverText(const std::string& failure) {
    return failure +
           ": no OpenGL driver was found; install one: on Debian, Mesa's software renderer is in the packages "
           "libgl1-mesa-dri and libegl-mesa0 (apt-get install libgl1-mesa-dri libegl-mesa0), or install the GPU's driver";
}

}  // namespace

GlContext::~GlContext() { destroy(); }

bool GlContext::create(std::string& error) { return create(error, 4, 1); }

bool GlContext::create(std::string& error, int glMajor, int glMinor) {
    // Calling create() again drops the earlier context first, so a failure below leaves the object
    // invalid rather than holding the old one.
    destroy();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = noDriverText("EGL has no eglGetPlatformDisplayEXT");
        return false;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint eglMajor = 0, eglMinor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &eglMajor, &eglMinor)) {
        error = noDriverText("cannot open the EGL surfaceless display");
        return false;
    }
    // EGL starts each thread on OpenGL ES, and eglCreateContext follows the bound API, so this has
    // to come before it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind the desktop OpenGL API";
        return false;
    }
    // 4.1 core by default, as FFGL hosts do.
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, glMajor, EGL_CONTEXT_MINOR_VERSION, glMinor,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        error = failed("cannot create an OpenGL " + std::to_string(glMajor) + "." + std::to_string(glMinor) +
                       " core context");
        return false;
    }
    return adopt(dpy, ctx, error);
}

// eglGetError also resets the code to EGL_SUCCESS, so a second call for the same failure would
// report 12288.
std::string GlContext::lastPlatformError() { return "EGL error " + std::to_string(eglGetError()); }

bool GlContext::makeCurrent() {
    if (!context) return false;
    return eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(context)) == EGL_TRUE;
}

void GlContext::destroy() {
    if (context) {
        // A context that is still current is only marked for deletion, so it is unbound before
        // being destroyed.
        eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(static_cast<EGLDisplay>(display), static_cast<EGLContext>(context));
        context = nullptr;
    }
    // The display stays initialised: EGL displays are process-wide and other
    // contexts may still use it.
    display = nullptr;
}

}  // namespace ffglhost

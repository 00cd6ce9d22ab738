// gl_context.h for Windows: a WGL context of OpenGL 4.1 core on a window that
// is never shown. WGL only hands out contexts for a device context with a
// pixel format, so a hidden window is the cheapest way to get one; drawing
// goes into framebuffer objects, never into the window.
#if defined(_WIN32)

#include "ffgl_host/gl_context.h"

#include <windows.h>

namespace ffglhost {
namespace {

// From WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kContextCoreProfileBit = 0x0001;
typedef HGLRC(WINAPI* CreateContextAttribsFunc)(HDC, HGLRC, const int*);

const char kWindowClass[] = "LumivexHostGL";

bool registerWindowClass() {
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.style = CS_OWNDC;  // the device context, and so its pixel format, lives as long as the window
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kWindowClass;
        return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

GlContext::~GlContext() { destroy(); }

bool GlContext::create(std::string& error) { return create(error, 4, 1); }

bool GlContext::create(std::string& error, int major, int minor) {
    destroy();
    if (!registerWindowClass()) {
        error = failed("cannot register the window class");
        return false;
    }
    HWND window = CreateWindowA(kWindowClass, "Lumivex host", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        error = failed("cannot create the hidden window");
        return false;
    }
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd)) {
        error = failed("cannot set an OpenGL pixel format");
        DestroyWindow(window);
        return false;
    }

    // wglCreateContextAttribsARB is only reachable through a current context,
    // so a legacy context comes first and goes again once the real one exists.
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy || !wglMakeCurrent(dc, legacy)) {
        error = failed("cannot create a legacy WGL context");
        if (legacy) wglDeleteContext(legacy);
        DestroyWindow(window);
        return false;
    }
    auto createContextAttribs =
        reinterpret_cast<CreateContextAttribsFunc>(reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    // 4.1 core by default, as FFGL hosts do.
    const int attribs[] = {kContextMajorVersion, major, kContextMinorVersion, minor,
                           kContextProfileMask, kContextCoreProfileBit, 0};
    HGLRC core = createContextAttribs ? createContextAttribs(dc, nullptr, attribs) : nullptr;
    const DWORD coreError = GetLastError();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!core) {
        error = createContextAttribs
                    ? "cannot create an OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                          " core context (Windows error " + std::to_string(coreError) + ")"
                    : "the driver has no wglCreateContextAttribsARB";
        DestroyWindow(window);
        return false;
    }
    return adopt(dc, core, error);
}

std::string GlContext::lastPlatformError() { return "Windows error " + std::to_string(GetLastError()); }

bool GlContext::makeCurrent() {
    if (!context) return false;
    return wglMakeCurrent(static_cast<HDC>(display), static_cast<HGLRC>(context)) == TRUE;
}

void GlContext::destroy() {
    if (context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(context));
        context = nullptr;
    }
    if (display) {
        HDC dc = static_cast<HDC>(display);
        HWND window = WindowFromDC(dc);
        if (window) {
            ReleaseDC(window, dc);
            DestroyWindow(window);
        }
        display = nullptr;
    }
}

}  // namespace ffglhost

#endif  // _WIN32

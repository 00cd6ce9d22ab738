/*
 * Plays the source side of an XDND drop through plain Xlib, with a connection and a 1 x 1 window
 * of its own. The messages go out in a fixed order: enter, position, then the drop once the target
 * answers with an accepting status. The paths travel apart from these messages: the source window
 * owns the XdndSelection, and the target fetches the list from it by a selection request. One
 * event loop serves the answers and the request until the target reports the end or the time runs
 * out.
 */
#include "file_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace livetest {
namespace {

// With an empty event mask the X server hands the event to the client that created the window, so
// neither side has to select for it. The flush sends it out before the caller goes on to wait.
void sendClient(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

}  // namespace

bool dropFiles(const std::string& windowId, int x, int y, const std::vector<std::string>& paths, double seconds,
               std::string& error) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        error = "no X display";
        return false;
    }
    const Window target = Window(std::strtoul(windowId.c_str(), nullptr, 0));
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    const Atom enter = atom("XdndEnter"), position = atom("XdndPosition"), status = atom("XdndStatus"),
               drop = atom("XdndDrop"), finished = atom("XdndFinished"), leave = atom("XdndLeave"),
               selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
    std::string uris;
    for (const std::string& p : paths) uris += "file://" + p + "\r\n";
    // Ownership comes before the enter message, since the target may ask for the data as soon as
    // it knows the type.
    XSetSelectionOwner(d, selection, source, CurrentTime);

    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    sendClient(d, target, enter, long(source), 5L << 24, long(uriList), 0, 0);
    // The position is in root coordinates, x in the high 16 bits: (300, 200) becomes 300 * 65536 +
    // 200 = 19661000.
    sendClient(d, target, position, long(source), 0, (long(rootX) << 16) | rootY, CurrentTime, long(copy));

    bool dropped = false, done = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done && std::chrono::steady_clock::now() < until) {
        // XNextEvent would block past the deadline, so it is called only when an event is pending.
        if (!XPending(d)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && Atom(e.xclient.message_type) == status && !dropped) {
            if (!(e.xclient.data.l[1] & 1)) {
                error = "the window does not take files";
                break;
            }
            sendClient(d, target, drop, long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            // The window asks for the list of files.
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.property = r.property;
            reply.xselection.time = r.time;
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && Atom(e.xclient.message_type) == finished) {
            done = true;
        }
    }
    // A reason set before, such as the refusal, is kept.
    if (!done && error.empty()) error = dropped ? "the window never finished the drop" : "the window never answered";
    if (!done) sendClient(d, target, leave, long(source), 0, 0, 0, 0);
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return done;
}

}  // namespace livetest

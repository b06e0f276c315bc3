// Starts the program on a real X server and checks what a user sees first: one window captioned
// "Ombrelune", with a client area of 455 x 392 that cannot be resized, centred on the screen.
// Started with every signal at its default action, as a desktop starts it, the program must have
// set SIGXFSZ and SIGPIPE to be ignored, so that a write past a file-size limit fails with an
// error it shows instead of killing it. Then closes the window through the close box's protocol
// and expects the program to end cleanly.
//
// Usage: window_smoke <program>; run under xvfb-run. Exits 0 when every check holds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

std::string TextProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

// The shown top-level window with that caption, if there is one yet.
std::optional<Window> FindShownWindow(Display* display, const std::string& caption)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    std::optional<Window> found;
    for (unsigned int index = 0; index < count && !found; ++index) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[index], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (TextProperty(display, children[index], netName) == caption ||
            TextProperty(display, children[index], XA_WM_NAME) == caption)
            found = children[index];
    }
    if (children)
        XFree(children);
    return found;
}

// The signals a running process ignores, as the system shows them (the SigIgn mask).
unsigned long long IgnoredSignals(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

bool Ignores(unsigned long long mask, int signal)
{
    return (mask >> (signal - 1)) & 1;
}

int Fail(pid_t program, const std::string& reason)
{
    std::fprintf(stderr, "window smoke test FAILED: %s\n", reason.c_str());
    if (program > 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return Fail(0, "cannot open the X display (run under xvfb-run)");

    const pid_t program = fork();
    if (program == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    if (program < 0)
        return Fail(0, "cannot start the program");

    std::optional<Window> window;
    for (const auto deadline = TClock::now() + 30s; !window && TClock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        window = FindShownWindow(display, "Ombrelune");
    }
    if (!window)
        return Fail(program, "no window captioned \"Ombrelune\" was shown");

    XWindowAttributes attributes;
    XGetWindowAttributes(display, *window, &attributes);
    if (attributes.width != 455 || attributes.height != 392)
        return Fail(program, "client area is " + std::to_string(attributes.width) + " x " +
                                 std::to_string(attributes.height) + ", not 455 x 392");
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    if (attributes.x != (screenWidth - 455) / 2 || attributes.y != (screenHeight - 392) / 2)
        return Fail(program, "window stands at " + std::to_string(attributes.x) + "," +
                                 std::to_string(attributes.y) + ", not centred on a " +
                                 std::to_string(screenWidth) + " x " +
                                 std::to_string(screenHeight) + " screen");
    const unsigned long long ignored = IgnoredSignals(program);
    if (!Ignores(ignored, SIGXFSZ) || !Ignores(ignored, SIGPIPE))
        return Fail(program, "the program leaves SIGXFSZ or SIGPIPE at its default action: a write "
                             "past a file-size limit would kill it, leaving its temporary file");

    XSizeHints hints;
    long supplied = 0;
    if (!XGetWMNormalHints(display, *window, &hints, &supplied) || !(hints.flags & PMinSize) ||
        !(hints.flags & PMaxSize) || hints.min_width != 455 || hints.max_width != 455 ||
        hints.min_height != 392 || hints.max_height != 392)
        return Fail(program, "the window does not ask for a fixed size of 455 x 392");

    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = *window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, *window, False, NoEventMask, &close);
    XFlush(display);

    int status = 0;
    pid_t ended = 0;
    for (const auto deadline = TClock::now() + 10s; ended == 0 && TClock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        ended = waitpid(program, &status, WNOHANG);
    }
    if (ended != program)
        return Fail(program, "the program did not end when its window was closed");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(0, "the program did not end cleanly");
    XCloseDisplay(display);
    std::printf("window smoke test passed: \"Ombrelune\", 455 x 392 at %d,%d, closed cleanly\n",
                attributes.x, attributes.y);
    return 0;
}

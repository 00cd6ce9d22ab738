/*
 * Describes a module in a forked child, so that a crash or a hang there does not take the host
 * along. The child loads the module, turns its description into lines of tab-separated fields and
 * writes them to a pipe. The parent reads until the pipe closes or time runs out, reaps the child,
 * and parses the text back. Writer and parser share one format: keys, field counts and order must
 * change in both together.
 */
#include "hosting/core/isolated_description.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "hosting/core/hosted_module.h"
#include "hosting/core/numbers.h"

namespace hosting {
namespace {

// One field per line, "key value"; values escaped so that a name may hold
// any character.
std::string escaped(const std::string& s) {
    // The backslash is escaped as well; without that, a name holding a real backslash followed by
    // n would come back as a line break.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// Nine significant digits are enough for a float to come back exactly: 0.1f is written as
// 0.100000001.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Fields of one line, tab-separated.
std::vector<std::string> fields(const std::string& line) {
    // Splits first and unescapes each piece after, so a tab inside a name does not split it. An
    // empty line still gives one empty field, which lets the caller read the first field without a
    // check.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(unescaped(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

bool toUnsigned(const std::string& s, unsigned& v) {
    double d = 0;
    // The range is checked before the cast, because converting an out-of-range double to unsigned
    // is undefined. A fraction is dropped: 2.7 becomes 2.
    if (!parseNumber(s, d) || d < 0 || d > 4294967295.0) return false;
    v = unsigned(d);
    return true;
}

bool toFloat(const std::string& s, float& v) {
    double d = 0;
    if (!parseNumber(s, d)) return false;
    v = float(d);
    return true;
}

// Monotonic, so setting the system's clock does not stretch or cut a timeout. 12 s and 345678901
// ns give 12345.
int64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// Elements and extensions follow the parameter they belong to and do not name it; their position
// is the only link. The path is not written.
std::string descriptionToText(const ModuleDescription& d) {
    std::string t;
    auto line = [&t](std::initializer_list<std::string> parts) {
        bool first = true;
        for (const std::string& p : parts) {
            if (!first) t += '\t';
            t += escaped(p);
            first = false;
        }
        t += '\n';
    };
    line({"module", d.name, d.id, number(d.type), number(d.apiMajor), number(d.apiMinor), number(d.versionMajor),
          number(d.versionMinor), number(d.minInputs), number(d.maxInputs), d.takesTime ? "1" : "0"});
    line({"description", d.description});
    line({"about", d.about});
    for (const ParamInfo& p : d.params) {
        line({"param", number(p.index), number(p.type), number(p.min), number(p.max), number(p.defaultValue), p.name,
              p.group, p.defaultText});
        for (const OptionElement& e : p.elements) line({"element", number(e.value), e.name});
        for (const std::string& x : p.fileExtensions) line({"extension", x});
    }
    // Tells the parser that the text is whole: output cut short lacks this line.
    line({"end"});
    return t;
}

// Fills a local description and copies it to `out` only at the end, so a refused text leaves the
// caller's record untouched.
bool descriptionFromText(const std::string& text, ModuleDescription& out) {
    ModuleDescription d;
    std::istringstream in(text);
    std::string raw;
    bool ended = false, started = false;
    while (std::getline(in, raw)) {
        const std::vector<std::string> f = fields(raw);
        const std::string& key = f[0];
        // The count includes the key: ten values make 11 fields. A line with a known key but
        // another count falls through to the refusal below.
        if (key == "module" && f.size() == 11) {
            d.name = f[1];
            d.id = f[2];
            if (!toUnsigned(f[3], d.type) || !toUnsigned(f[4], d.apiMajor) || !toUnsigned(f[5], d.apiMinor) ||
                !toUnsigned(f[6], d.versionMajor) || !toUnsigned(f[7], d.versionMinor) ||
                !toUnsigned(f[8], d.minInputs) || !toUnsigned(f[9], d.maxInputs))
                return false;
            d.takesTime = f[10] == "1";
            started = true;
        } else if (key == "description" && f.size() == 2) {
            d.description = f[1];
        } else if (key == "about" && f.size() == 2) {
            d.about = f[1];
        } else if (key == "param" && f.size() == 9) {
            ParamInfo p;
            if (!toUnsigned(f[1], p.index) || !toUnsigned(f[2], p.type) || !toFloat(f[3], p.min) ||
                !toFloat(f[4], p.max) || !toFloat(f[5], p.defaultValue))
                return false;
            p.name = f[6];
            p.group = f[7];
            p.defaultText = f[8];
            d.params.push_back(p);
        } else if (key == "element" && f.size() == 3 && !d.params.empty()) {
            OptionElement e;
            if (!toFloat(f[1], e.value)) return false;
            e.name = f[2];
            d.params.back().elements.push_back(e);
        } else if (key == "extension" && f.size() == 2 && !d.params.empty()) {
            d.params.back().fileExtensions.push_back(f[1]);
        } else if (key == "end") {
            ended = true;
            break;
        } else {
            return false;
        }
    }
    // Both the module line and the end line are required; the other lines may be missing.
    if (!started || !ended) return false;
    out = d;
    return true;
}

bool describeInChild(const std::string& path, ModuleDescription& out, std::string& why, int timeoutMs) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        why = "no pipe for a child (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        why = "no child process (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    if (child == 0) {
        // The child: describe, write, leave without running the parent's
        // exit handlers (they belong to the parent's state). A crash ends
        // it plainly: the host's own crash handlers (GStreamer's prints a
        // message about its plugin) are not for this.
        close(pipeEnds[0]);
        for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, SIG_DFL);
        HostedModule m;
        std::string error;
        std::string text = m.load(path, error) ? descriptionToText(m.description()) : "error\t" + escaped(error) + "\n";
        // Unloaded before anything is written: the text is already a copy, and a crash while
        // unloading then counts as a crash of the module.
        m.unload();
        const char* p = text.data();
        size_t left = text.size();
        // A write to a pipe may take only part of the text, so the rest is sent again from where
        // it stopped.
        while (left > 0) {
            const ssize_t n = write(pipeEnds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= size_t(n);
        }
        // The status is 0 even when loading failed; the "error" line carries that news.
        _exit(0);
    }
    // The parent's own copy of the write end would keep the pipe open, and read would not see its
    // end when the child exits.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    // A fixed point in time, so interruptions and small pieces of output do not extend the wait.
    const int64_t deadline = nowMs() + timeoutMs;
    bool timedOut = false;
    for (;;) {
        pollfd pfd{pipeEnds[0], POLLIN, 0};
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        const int r = poll(&pfd, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        // Zero from poll means the time ran out; a negative value is a failure and ends the
        // reading without counting as a timeout.
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is the end of the pipe: its write end is closed.
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    // Killed before the wait below, which would otherwise block on a child that hangs.
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    // Collects the exit status, which also keeps the child from staying behind as a zombie; a
    // signal to the parent only restarts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Asked before the signal test, since the parent's own SIGKILL would otherwise be reported as
    // a crash.
    if (timedOut) {
        why = "it did not answer within " + std::to_string(timeoutMs / 1000) + " s while it was being described";
        return false;
    }
    if (WIFSIGNALED(status)) {
        why = "it crashed (signal " + std::to_string(WTERMSIG(status)) + ") while it was being described";
        return false;
    }
    if (text.rfind("error\t", 0) == 0) {
        // The prefix is 6 characters long. For "it refused to initialise" the line break stands at
        // 30, and 30 - 6 = 24 characters are taken.
        why = unescaped(text.substr(6, text.find('\n') == std::string::npos ? std::string::npos : text.find('\n') - 6));
        return false;
    }
    if (!descriptionFromText(text, out)) {
        why = "it gave no readable description";
        return false;
    }
    // Filled in here because the text does not carry it.
    out.path = path;
    return true;
}

}  // namespace hosting

/*
 * Runs whole frames with a callback hooked around each draw, which brackets the draw with a timer
 * query and a wall clock. Each run's results land in one log, shared with the callback through a
 * file-level pointer, and are read back before the next run reuses the same query objects. Samples
 * are gathered by draw position over the frames, the copy pass being timed after each frame, and
 * reduced to medians at the end.
 */
#include "pass_times.h"

#include <GL/glew.h>

#include <algorithm>

#include "timing.h"

#include "counters/gl_call_counts.h"

namespace bench {

namespace {

constexpr int kMaxDraws = 16;

// What the draw watcher fills during one frame.
struct DrawLog {
    GLuint queries[kMaxDraws] = {};
    GLint viewports[kMaxDraws][4] = {};
    double wallMs[kMaxDraws] = {};
    double start = 0.0;
    int count = 0;
};
// The callback receives only a flag, so it finds its log here. Set before the watcher is installed
// and cleared after it is removed, because timeDraw dereferences it unchecked.
DrawLog* drawLog = nullptr;

void timeDraw(bool before) {
    DrawLog& log = *drawLog;
    // Draws past the sixteenth still run but go untimed, which keeps the arrays in bounds.
    if (log.count >= kMaxDraws) return;
    if (before) {
        glGetIntegerv(GL_VIEWPORT, log.viewports[log.count]);
        // Drains work queued earlier, so that the wall time covers this draw alone.
        glFinish();
        log.start = seconds();
        glBeginQuery(GL_TIME_ELAPSED, log.queries[log.count]);
    } else {
        glEndQuery(GL_TIME_ELAPSED);
        glFinish();
        log.wallMs[log.count] = 1000.0 * (seconds() - log.start);
        // Advances only once the draw is over, so both calls for a draw use the same slot.
        ++log.count;
    }
}

// The plugin's passes in the order it draws them; a frame of six draws has
// the caustic grid before the final pass.
std::vector<std::string> passNames(int draws) {
    if (draws == 6) return {"analysis", "blur x", "blur y", "surface", "caustic grid", "final"};
    if (draws == 5) return {"analysis", "blur x", "blur y", "surface", "final"};
    // Any other count gets numbered names, "draw 1" onward, so the caller can index one name per
    // draw.
    std::vector<std::string> names;
    for (int i = 0; i < draws; ++i) names.push_back("draw " + std::to_string(i + 1));
    return names;
}

// Milliseconds of each draw of one run of `work`: the timer query's, and
// the wall clock's from a glFinish before the draw to one after it.
template <typename Work>
std::vector<double> timedDraws(DrawLog& log, Work work, std::vector<double>& wall) {
    log.count = 0;
    drawLog = &log;
    counters::watchDraws(&timeDraw);
    work();
    counters::watchDraws(nullptr);
    drawLog = nullptr;
    std::vector<double> ms;
    for (int i = 0; i < log.count; ++i) {
        GLuint64 ns = 0;
        // Waits until the result is available; 1,500,000 ns becomes 1.5 ms.
        glGetQueryObjectui64v(log.queries[i], GL_QUERY_RESULT, &ns);
        ms.push_back(double(ns) / 1e6);
        wall.push_back(log.wallMs[i]);
    }
    return ms;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper middle value: 1, 2, 3, 9 gives 3.
    return v[v.size() / 2];
}

}  // namespace

double FramePasses::sumWallMs() const {
    double sum = 0.0;
    for (const PassTime& p : passes) sum += p.wallMs;
    return sum;
}

double FramePasses::sumMs() const {
    double sum = 0.0;
    for (const PassTime& p : passes) sum += p.ms;
    return sum;
}

FramePasses measurePassTimes(BenchHost& host, const CopyPass& copy, SizedTarget& target, int frames) {
    FramePasses out;
    if (!GLEW_ARB_timer_query && !GLEW_VERSION_3_3) return out;
    DrawLog log;
    glGenQueries(kMaxDraws, log.queries);
    std::vector<std::vector<double>> byPass, wallByPass;
    std::vector<double> copies, copyWalls;
    for (int f = 0; f < frames; ++f) {
        std::vector<double> wall;
        const std::vector<double> ms = timedDraws(
            log,
            [&] {
                host.bind(target);
                host.processFrame(target);
            },
            wall);
        // The first frame that logs a draw fixes the pass list. Viewports must be taken here,
        // before the copy pass's run overwrites the log.
        if (byPass.empty()) {
            byPass.resize(ms.size());
            wallByPass.resize(ms.size());
            const std::vector<std::string> names = passNames(static_cast<int>(ms.size()));
            for (size_t i = 0; i < ms.size(); ++i)
                out.passes.push_back({names[i], log.viewports[i][2], log.viewports[i][3], 0.0});
        }
        // If a later frame has more draws, the extra ones are dropped; if fewer, the last passes
        // just get fewer samples.
        for (size_t i = 0; i < ms.size() && i < byPass.size(); ++i) {
            byPass[i].push_back(ms[i]);
            wallByPass[i].push_back(wall[i]);
        }
        std::vector<double> copyWall;
        const std::vector<double> c = timedDraws(
            log, [&] { copy.draw(target.input.Handle, target.framebuffer.fbo, target.width, target.height); },
            copyWall);
        if (!c.empty()) {
            copies.push_back(c[0]);
            copyWalls.push_back(copyWall[0]);
        }
    }
    glDeleteQueries(kMaxDraws, log.queries);
    for (size_t i = 0; i < out.passes.size(); ++i) {
        out.passes[i].ms = median(byPass[i]);
        out.passes[i].wallMs = median(wallByPass[i]);
    }
    out.copyMs = median(copies);
    out.copyWallMs = median(copyWalls);
    return out;
}

}  // namespace bench

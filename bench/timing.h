// Wall-clock timing of GL work: glFinish before and after, so the figure
// holds everything the driver did for the frames measured.
#pragma once

#include <GL/glew.h>

#include <chrono>

namespace bench {

inline double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds that `work` takes, all of its GPU work done.
template <typename Work>
double timeFinished(Work work) {
    glFinish();
    const double start = seconds();
    work();
    glFinish();
    return seconds() - start;
}

// Milliseconds per frame of `drawFrame` run back to back for about
// `minSeconds`, with glFinish around the run only and a non-waiting glFlush
// after each frame, as a presenting host submits it: without it a software
// driver may drop a full-screen draw that the next one covers.
template <typename DrawFrame>
double msPerFrame(DrawFrame drawFrame, double minSeconds) {
    // Three frames tell how many make up the run.
    const double probe = timeFinished([&] {
        for (int i = 0; i < 3; ++i) {
            drawFrame();
            glFlush();
        }
    });
    int frames = static_cast<int>(minSeconds / (probe / 3.0 + 1e-6));
    if (frames < 3) frames = 3;
    const double elapsed = timeFinished([&] {
        for (int i = 0; i < frames; ++i) {
            drawFrame();
            glFlush();
        }
    });
    return 1000.0 * elapsed / frames;
}

}  // namespace bench

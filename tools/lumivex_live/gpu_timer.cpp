/*
 * Timestamps go round a ring of slots: begin() stamps the next slot, end() stamps it again and
 * marks it pending, and take() frees slots in the same order.
 */
#include "lumivex_live/gpu_timer.h"

#include <GL/glew.h>

namespace live {

GpuTimer::~GpuTimer() {
    if (made) glDeleteQueries(kSlots * 2, &queries[0][0]);
}

void GpuTimer::begin() {
    if (!made) {
        glGenQueries(kSlots * 2, &queries[0][0]);
        made = true;
    }
    // Left at -1 when the slot is still pending, so the matching end() does nothing.
    open = -1;
    if (pending[next]) return;
    glQueryCounter(queries[next][0], GL_TIMESTAMP);
    open = next;
}

void GpuTimer::end() {
    if (open < 0) return;
    glQueryCounter(queries[open][1], GL_TIMESTAMP);
    pending[open] = true;
    next = (open + 1) % kSlots;
    open = -1;
}

std::optional<double> GpuTimer::take() {
    if (!pending[oldest]) return std::nullopt;
    GLint ready = 0;
    // The end stamp was issued last, so once it is ready the start stamp is too.
    glGetQueryObjectiv(queries[oldest][1], GL_QUERY_RESULT_AVAILABLE, &ready);
    if (!ready) return std::nullopt;
    GLuint64 start = 0, stop = 0;
    glGetQueryObjectui64v(queries[oldest][0], GL_QUERY_RESULT, &start);
    glGetQueryObjectui64v(queries[oldest][1], GL_QUERY_RESULT, &stop);
    pending[oldest] = false;
    oldest = (oldest + 1) % kSlots;
    return stop > start ? double(stop - start) / 1.0e6 : 0.0;
}

}  // namespace live

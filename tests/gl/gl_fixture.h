// Shared fixture for tests that need a real GL context: one EGL surfaceless
// 4.1 core context per test process, made current before every test, and the
// module's log lines captured through its log channel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ffgl_host/gl_context.h"
#include "fx/gl.h"
#include "host/log_channel.h"

namespace fxtest {

inline std::vector<std::string>& capturedLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void FF_CALL captureLogLine(char* text) { capturedLogLines().emplace_back(text ? text : ""); }

// Drains the GL error queue; returns the first error that was pending.
inline GLenum takeGlError() {
    const GLenum first = glGetError();
    if (first != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    return first;
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ffglhost::GlContext* context = ffglhost::processGlContext(&error);
        ASSERT_NE(context, nullptr) << "no GL context: " << error;
        ASSERT_TRUE(context->makeCurrent());
        takeGlError();
        capturedLogLines().clear();
        fx::setLogCallback(&captureLogLine);
    }

    // A test that leaves a GL error behind has made a GL call that GL
    // rejected; that is a fault of its own, reported here.
    void TearDown() override {
        fx::setLogCallback(nullptr);
        EXPECT_EQ(takeGlError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL error left pending by the test";
    }

    const std::vector<std::string>& logLines() const { return capturedLogLines(); }
};

}  // namespace fxtest

// Which unit a host's frame time is in, from the library that calls, and
// that time as stream nanoseconds.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>

#include "hosting/frei0r/host_time.h"

using namespace hosting::frei0r;

TEST(Frei0rHostTime, TheCallingLibraryTellsTheUnit) {
    std::string caller;
    void* avfilter = dlopen("libavfilter.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(avfilter, nullptr) << dlerror();
    const void* inAvfilter = dlsym(avfilter, "avfilter_graph_alloc");
    ASSERT_NE(inAvfilter, nullptr);
    EXPECT_EQ(timeUnitOfCaller(inAvfilter, caller), TimeUnit::Milliseconds);
    EXPECT_NE(caller.find("libavfilter"), std::string::npos) << caller;
    // This program links libavfilter (the media library does), but it is
    // not libavfilter calling: its own code and libc are seconds.
    EXPECT_EQ(timeUnitOfCaller(reinterpret_cast<const void*>(&streamNanoseconds), caller), TimeUnit::Seconds);
    EXPECT_EQ(timeUnitOfCaller(reinterpret_cast<const void*>(&::free), caller), TimeUnit::Seconds);
    EXPECT_EQ(timeUnitOfCaller(nullptr, caller), TimeUnit::Seconds);
}

TEST(Frei0rHostTime, TimesBecomeNanosecondsOfStream) {
    struct Case {
        double time;
        TimeUnit unit;
        int64_t ns;
    };
    const Case table[] = {
        {0.0, TimeUnit::Milliseconds, 0},
        // ffmpeg's 25 fps times: pts x (1/25) x 1000, not exact in binary.
        {1 * (1.0 / 25) * 1000, TimeUnit::Milliseconds, 40000000},
        {3 * (1.0 / 25) * 1000, TimeUnit::Milliseconds, 120000000},
        {3.0 / 25, TimeUnit::Seconds, 120000000},
        {1001.0 / 30000, TimeUnit::Seconds, 33366667},
        {-0.04, TimeUnit::Seconds, 0},
        {std::nan(""), TimeUnit::Seconds, 0},
        {INFINITY, TimeUnit::Milliseconds, 0},
    };
    for (const Case& c : table) EXPECT_EQ(streamNanoseconds(c.time, c.unit), c.ns) << c.time;
}

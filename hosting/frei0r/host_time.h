// The time a frei0r host passes to f0r_update, in the host's own unit.
// frei0r says seconds, and MLT (melt, Kdenlive, Shotcut) and GStreamer's
// wrapper pass seconds; FFmpeg's frei0r filter (libavfilter's vf_frei0r)
// passes milliseconds. Which host calls is read from where the call came
// from -- the library holding the calling code -- never guessed from the
// value, which is small at the start of every clip.
#pragma once

#include <cstdint>
#include <string>

namespace hosting {
namespace frei0r {

enum class TimeUnit { Seconds, Milliseconds };

// The unit of the code at `returnAddress` (the caller's next instruction):
// milliseconds when the library holding it is FFmpeg's libavfilter (it
// exports avfilter_version), seconds for any other host. `caller` gets the
// library's file name for messages ("" when unknown).
TimeUnit timeUnitOfCaller(const void* returnAddress, std::string& caller);

// The unit a library of that file name and exports stands for; the plain
// rule under timeUnitOfCaller.
TimeUnit timeUnitOfLibrary(bool exportsAvfilterVersion);

// A host's time value in nanoseconds of stream time: rounded to the
// nearest nanosecond (ffmpeg's 40 ms arrive as 40.000000000000001), and
// negative or non-finite times held at 0.
int64_t streamNanoseconds(double time, TimeUnit unit);

}  // namespace frei0r
}  // namespace hosting

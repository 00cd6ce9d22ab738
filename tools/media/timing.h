// Time for the tools: the clock they read and wait on, and frame rates as
// people type them (25, 29.97, 30000/1001) and as ffmpeg takes them.
// ffmpeg turns a decimal into the nearest small fraction, so 29.97 would
// become 2997/100, a rate no camera or player uses: the NTSC family is
// written as its exact n*1000/1001 instead.
#pragma once

#include <string>

namespace media {

// Seconds on a monotonic clock (the tool's own reading, never the plugin's).
double hostSeconds();
// Sleeps until hostSeconds() >= `when`.
void sleepUntil(double when);

// The rate of a picture made into a clip and of an image sequence, when
// nobody gives one.
constexpr double kDefaultFps = 25.0;

// "30000/1001" or "25" to frames per second; 0 when unreadable. Lenient:
// reads ffprobe's answers, which may say "0/0".
double parseRate(const std::string& text);

// A rate typed on the command line: a positive number or "N/D" with
// positive whole N and D, nothing else. Gives the rate in frames per
// second and the exact text for ffmpeg.
bool parseFrameRate(const std::string& text, double& fps, std::string& rate);

// The exact text for ffmpeg of a rate known as a number: "25", "12.5",
// and "30000/1001" for 29.97 (likewise 23.976, 59.94 ...).
std::string rateText(double fps);

// The rate as an exact fraction num/den ("12.5" is 125/10); false when
// the text is no positive rate.
bool rateFraction(const std::string& text, long long& num, long long& den);

// A rate for people: "25 fps", "29.97 fps (30000/1001)".
std::string rateLabel(const std::string& rate);

// A plain number for ffmpeg's options and messages: "2.5", "0.04".
std::string numberText(double value);

}  // namespace media

/*
 * Reads and waits on a steady clock, and turns frame rates between typed text, numbers, fractions
 * and labels. parseFrameRate sends a typed decimal through rateText and reads the result back with
 * parseRate, so the number and the text it hands out agree. rateFraction and rateLabel work from
 * rate text of the same two forms, decimal or N/D. No state is kept between calls.
 */
#include "media/timing.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace media {
namespace {

// Takes digits alone, so a sign, space or point fails. At most twelve digits fit a long long with
// room to spare, so atoll cannot overflow.
bool wholeNumber(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = std::atoll(text.c_str());
    return true;
}

}  // namespace

double hostSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleepUntil(double when) {
    // The clock is read again after each sleep, so an early wake leads to another, shorter sleep.
    // A time already past returns at once.
    for (double now = hostSeconds(); now < when; now = hostSeconds())
        std::this_thread::sleep_for(std::chrono::duration<double>(when - now));
}

double parseRate(const std::string& text) {
    const size_t slash = text.find('/');
    char* end = nullptr;
    if (slash == std::string::npos) {
        const double v = std::strtod(text.c_str(), &end);
        return (end && *end == '\0' && v > 0) ? v : 0.0;
    }
    const double num = std::strtod(text.substr(0, slash).c_str(), nullptr);
    const double den = std::strtod(text.substr(slash + 1).c_str(), nullptr);
    // A zero or unreadable side gives 0, and the test comes before the division, so "0/0" is never
    // divided.
    return (num > 0 && den > 0) ? num / den : 0.0;
}

bool parseFrameRate(const std::string& text, double& fps, std::string& rate) {
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        long long num = 0, den = 0;
        if (!wholeNumber(text.substr(0, slash), num) || !wholeNumber(text.substr(slash + 1), den) || num <= 0 ||
            den <= 0)
            return false;
        fps = double(num) / double(den);
        rate = std::to_string(num) + "/" + std::to_string(den);
        return true;
    }
    // strtod by itself would skip leading spaces and accept a sign, "inf" or "nan"; the first
    // character rules these out.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0) return false;
    // Frames are paced at the rate ffmpeg writes, not the one typed.
    rate = rateText(v);
    fps = parseRate(rate);
    return true;
}

std::string rateText(double fps) {
    // Whole rates skip the family test: 1000 would otherwise match n = 1001 and come out as
    // 1001000/1001.
    if (fps > 0 && fps != std::floor(fps)) {
        // 29.97 means 30000/1001: a typed decimal is that rate to within
        // its last digit, far closer than any neighbour of the family.
        const double n = std::round(fps * 1.001);
        // 29.97 gives n = 30, and 30000/1001 is 29.97003, well inside the limit. 12.5 gives n = 13
        // and 12.987, so it stays a decimal.
        if (n >= 1 && std::fabs(fps - n * 1000.0 / 1001.0) < 0.001) return std::to_string(long(n) * 1000) + "/1001";
    }
    return numberText(fps);
}

bool rateFraction(const std::string& text, long long& num, long long& den) {
    const size_t slash = text.find('/');
    if (slash != std::string::npos)
        return wholeNumber(text.substr(0, slash), num) && wholeNumber(text.substr(slash + 1), den) && num > 0 &&
               den > 0;
    const size_t dot = text.find('.');
    // "12.5" becomes 125, and the loop below multiplies den by ten once for the one digit after
    // the point. The fraction is not reduced. A second point stays in the digits and makes
    // wholeNumber fail.
    const std::string digits = dot == std::string::npos ? text : text.substr(0, dot) + text.substr(dot + 1);
    if (!wholeNumber(digits, num) || num <= 0) return false;
    den = 1;
    for (size_t i = dot == std::string::npos ? text.size() : dot + 1; i < text.size(); ++i) den *= 10;
    return true;
}

std::string rateLabel(const std::string& rate) {
    if (rate.find('/') == std::string::npos) return rate + " fps";
    const double fps = parseRate(rate);
    const std::string denominator = rate.substr(rate.find('/') + 1);
    if (denominator == "1") return rate.substr(0, rate.find('/')) + " fps";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", fps);
    // Two decimals always leave a point, which stops the loop before it eats whole digits: 50/2
    // goes from "25.00" to "25." to "25".
    std::string shown = text;
    while (shown.back() == '0') shown.pop_back();
    if (shown.back() == '.') shown.pop_back();
    return shown + " fps (" + rate + ")";
}

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

}  // namespace media

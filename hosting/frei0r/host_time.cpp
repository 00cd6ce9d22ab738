#include "hosting/frei0r/host_time.h"

#include <dlfcn.h>

#include <cmath>

namespace hosting {
namespace frei0r {

TimeUnit timeUnitOfLibrary(bool exportsAvfilterVersion) {
    // Every FFmpeg release's vf_frei0r multiplies the frame's time in
    // seconds by 1000 before calling f0r_update.
    return exportsAvfilterVersion ? TimeUnit::Milliseconds : TimeUnit::Seconds;
}

TimeUnit timeUnitOfCaller(const void* returnAddress, std::string& caller) {
    caller.clear();
    Dl_info info{};
    if (!returnAddress || !dladdr(returnAddress, &info) || !info.dli_fname) return TimeUnit::Seconds;
    caller = info.dli_fname;
    // The calling library is loaded already: RTLD_NOLOAD only hands back a
    // reference to it. dlsym on that handle also searches the libraries it
    // depends on, so the symbol found must be the caller's own.
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return TimeUnit::Seconds;
    const void* symbol = dlsym(library, "avfilter_version");
    Dl_info where{};
    const bool avfilter = symbol && dladdr(symbol, &where) && where.dli_fbase == info.dli_fbase;
    dlclose(library);
    return timeUnitOfLibrary(avfilter);
}

int64_t streamNanoseconds(double time, TimeUnit unit) {
    if (!std::isfinite(time) || time <= 0.0) return 0;
    const double ns = time * (unit == TimeUnit::Milliseconds ? 1e6 : 1e9);
    return ns >= 9.2e18 ? INT64_MAX : int64_t(std::llround(ns));
}

}  // namespace frei0r
}  // namespace hosting

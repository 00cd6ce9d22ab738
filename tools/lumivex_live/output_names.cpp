#include "lumivex_live/output_names.h"

namespace live {

std::string timestampedName(const std::string& folder, const std::string& extension, std::time_t now,
                            const std::function<bool(const std::string&)>& exists) {
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    const std::string base =
        (folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/")) + "lumivex-live-" + stamp;
    std::string name = base + "." + extension;
    for (int n = 2; exists(name); ++n) name = base + "-" + std::to_string(n) + "." + extension;
    return name;
}

}  // namespace live

// ffgl-kdenlive-effect NAME MODULE: Kdenlive's effect description of the
// frei0r module NAME.so made for the FFGL module MODULE, on standard
// output. Loads the module's description only (no GL).
#include <cstdio>
#include <string>

#include "hosting/core/hosted_module.h"
#include "hosting/frei0r/kdenlive_effect.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ffgl-kdenlive-effect NAME MODULE.so  (NAME: the frei0r module's name)\n");
        return 2;
    }
    hosting::HostedModule module;
    std::string error;
    if (!module.load(argv[2], error)) {
        std::fprintf(stderr, "ffgl-kdenlive-effect: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const hosting::ModuleDescription& d = module.description();
    const hosting::frei0r::EffectText text{argv[1], d.name, d.description, d.about};
    const std::string xml = hosting::frei0r::kdenliveEffectXml(text, hosting::frei0r::frei0rParams(d.params));
    std::fwrite(xml.data(), 1, xml.size(), stdout);
    return 0;
}

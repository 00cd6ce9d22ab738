// An FFGL module that crashes as soon as a host asks it anything: hosts
// that scan folders of modules must survive it.
#include <csignal>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void* plugMain(uint32_t, void*, void*) {
    std::raise(SIGSEGV);
    return nullptr;
}

/*
 * Makes a loaded module read a clock the host sets, by overwriting the import slots through which
 * it calls the clock functions. drive() finds the loaded object around the module's entry
 * function, reads the symbol, string and relocation tables from its dynamic section, and records
 * each slot it changes in patched. release() writes the old values back, so it has to run while
 * the module is still loaded. The replacements take their time from one thread-local reading,
 * which set() changes. On other platforms drive() refuses.
 */
#include "hosting/core/module_clock.h"

#include <vector>

#include "hosting/core/clock_imports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#define LUMIVEX_ELF_CLOCK 1
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#endif

namespace hosting {
namespace {

// A thread that has not called set() reads the fixed start value, whatever other threads have set.
thread_local int64_t drivenReading = kDrivenClockStart;

}  // namespace

void ModuleClock::set(int64_t nanoseconds) { drivenReading = nanoseconds; }
int64_t ModuleClock::now() { return drivenReading; }

#if LUMIVEX_ELF_CLOCK
namespace {

// Has the signature of std::chrono::steady_clock::now, because the module calls it through that
// function's slot.
std::chrono::steady_clock::time_point drivenSteadyNow() noexcept {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ModuleClock::now()));
}

// Keeps the contract of clock_gettime: 0 on success, -1 with errno set on failure. The call passed
// on for other clock ids goes through the host's own import, which is not patched, so it reaches
// the system.
int drivenClockGettime(clockid_t id, timespec* ts) {
    if (!isMonotonicClockId(long(id))) return clock_gettime(id, ts);
    if (!ts) {
        errno = EFAULT;
        return -1;
    }
    const int64_t ns = ModuleClock::now();
    // A reading of 1000000000500 ns splits into 1000 s and 500 ns.
    ts->tv_sec = time_t(ns / 1000000000);
    ts->tv_nsec = long(ns % 1000000000);
    return 0;
}

struct ObjectSearch {
    uintptr_t inside = 0;
    dl_phdr_info found{};
    bool ok = false;
};

// The loaded object one of whose segments holds `inside`.
int findObject(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ObjectSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && search->inside >= start && search->inside < start + ph.p_memsz) {
            // The record is copied because the pointer is good only during the callback; the
            // program headers it refers to stay in the loaded object. Returning 1 ends the
            // iteration.
            search->found = *info;
            search->ok = true;
            return 1;
        }
    }
    return 0;
}

// Stores one pointer in an import slot. False means the page could not be made writable and the
// slot is unchanged.
bool writeSlot(void** address, void* value, bool readOnly) {
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // mprotect needs a page-aligned start. With 4096-byte pages, a slot at 0x5018 gives start
    // 0x5000 and length 0x20.
    void* start = reinterpret_cast<void*>(uintptr_t(address) & ~(page - 1));
    const size_t length = uintptr_t(address) + sizeof(void*) - uintptr_t(start);
    if (readOnly && mprotect(start, length, PROT_READ | PROT_WRITE) != 0) return false;
    *address = value;
    if (readOnly) mprotect(start, length, PROT_READ);
    return true;
}

// These two relocation types fill a slot with a plain function address, which can be swapped as a
// whole. Other types may add an offset or belong to data.
bool isSlotRelocation(uint32_t type) {
#if defined(__x86_64__)
    return type == R_X86_64_JUMP_SLOT || type == R_X86_64_GLOB_DAT;
#else
    return type == R_AARCH64_JUMP_SLOT || type == R_AARCH64_GLOB_DAT;
#endif
}

}  // namespace

bool ModuleClock::drive(const PluginModule& module, std::string& why) {
    // Undoing an earlier drive first means patched holds slots of one module at a time, and a
    // failure below leaves nothing driven.
    release();
    if (!module.loaded()) {
        why = "no module is loaded";
        return false;
    }
    ObjectSearch search;
    // An address inside the module identifies its loaded object without comparing paths, which may
    // be spelled differently.
    search.inside = reinterpret_cast<uintptr_t>(module.plugMainFunc);
    dl_iterate_phdr(&findObject, &search);
    if (!search.ok) {
        why = "the module is not among the loaded objects";
        return false;
    }
    const uintptr_t base = search.found.dlpi_addr;
    const ElfW(Dyn)* dynamic = nullptr;
    uintptr_t relroStart = 0, relroEnd = 0;
    for (int i = 0; i < search.found.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = search.found.dlpi_phdr[i];
        if (ph.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(base + ph.p_vaddr);
        if (ph.p_type == PT_GNU_RELRO) {
            relroStart = base + ph.p_vaddr;
            relroEnd = relroStart + ph.p_memsz;
        }
    }
    if (!dynamic) {
        why = "the module has no dynamic section";
        return false;
    }
    // The loader turns most addresses of the dynamic section into absolute
    // ones where the section is writable, and leaves them relative where not.
    auto address = [&](ElfW(Addr) value) { return value < base ? base + value : uintptr_t(value); };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    size_t namesSize = 0;
    const ElfW(Rela)* tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    // Stays true for a module without a PLT table, which has no DT_PLTREL entry to say otherwise.
    bool relaPlt = true;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(address(d->d_un.d_ptr)); break;
            case DT_STRTAB: names = reinterpret_cast<const char*>(address(d->d_un.d_ptr)); break;
            case DT_STRSZ: namesSize = d->d_un.d_val; break;
            case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
            case DT_PLTREL: relaPlt = d->d_un.d_val == DT_RELA; break;
            case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
            case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
            default: break;
        }
    }
    // Entries of the Rel kind have no addend and so a different size; walking them as Rela would
    // misread the table.
    if (!symbols || !names || !relaPlt) {
        why = "the module's import table is not one this host reads";
        return false;
    }
    // Calls through the PLT have their slots in the first table, addresses loaded from the GOT in
    // the second, so both are walked.
    for (int t = 0; t < 2; ++t) {
        if (!tables[t]) continue;
        for (size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& r = tables[t][i];
            if (!isSlotRelocation(uint32_t(ELF64_R_TYPE(r.r_info)))) continue;
            const ElfW(Sym)& sym = symbols[ELF64_R_SYM(r.r_info)];
            // Offset 0 is the empty name of an unnamed symbol, and an offset past the string table
            // must not be read.
            if (sym.st_name == 0 || sym.st_name >= namesSize) continue;
            void* replacement = nullptr;
            switch (classifyClockImport(names + sym.st_name)) {
                case ClockImport::SteadyNow: replacement = reinterpret_cast<void*>(&drivenSteadyNow); break;
                case ClockImport::ClockGettime: replacement = reinterpret_cast<void*>(&drivenClockGettime); break;
                case ClockImport::None: continue;
            }
            void** slot = reinterpret_cast<void**>(base + r.r_offset);
            // The loader makes the RELRO range read-only after relocation, so a write there
            // without mprotect would crash.
            const bool readOnly = uintptr_t(slot) >= relroStart && uintptr_t(slot) < relroEnd;
            void* original = *slot;
            // A slot listed in both tables already holds the replacement the second time and is
            // skipped, so its true original stays the one recorded. A slot that could not be
            // written is not recorded either.
            if (original == replacement || !writeSlot(slot, replacement, readOnly)) continue;
            patched.push_back({slot, original, readOnly});
        }
    }
    if (patched.empty()) {
        why = "the module reads no monotonic clock through its imports";
        return false;
    }
    return true;
}

void ModuleClock::release() {
    // Goes from the last change to the first. Clearing the list afterwards makes a second
    // release(), such as the destructor's, do nothing.
    for (auto it = patched.rbegin(); it != patched.rend(); ++it) writeSlot(it->address, it->original, it->readOnly);
    patched.clear();
}

#else

// Nothing is ever added to patched in this variant, so driving() stays false.
bool ModuleClock::drive(const PluginModule&, std::string& why) {
    why = "a driven clock needs an ELF module on Linux";
    return false;
}

void ModuleClock::release() { patched.clear(); }

#endif

}  // namespace hosting

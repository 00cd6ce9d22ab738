// lumivex-bench: what the effect costs through an FFGL host on the machine's
// GL driver:
// - one frame at 1280x720, 1920x1080 and 3840x2160 next to a plain textured
//   copy of the same size (the floor any effect pays);
// - every look's frame over the copy at 1920x1080 and 3840x2160, and the
//   worst look;
// - the wait when a host adds the effect (instantiate + first frame at
//   1280x720, the process's first instance, with the driver's shader cache
//   off unless --shader-cache), re-creates it, or switches to a look not
//   shown before or shown before;
// - the GL calls and heap allocations of one steady-state frame.
//
// Timing: glFinish before and after each measured loop of frames, nowhere
// inside it, so the figure is throughput of back-to-back frames as a host
// renders them, with all GPU work done. Run it from the build folder:
//   ./bench/lumivex-bench                       all of it
//   ./bench/lumivex-bench --benchmark_filter=1080 --no-looks   one size, no sweep
//   ./bench/lumivex-bench --only-steady         only the steady-frame check
// Options: see printUsage (--help).
// The exit code is non-zero when the plugin allocates in a steady frame,
// waits for the GPU in it, or imports a GL entry point the counter cannot see.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_host.h"
#include "common/program_version.h"
#include "copy_pass.h"
#include "ffgl_host/gl_context.h"
#include "gl_call_counter.h"
#include "look_costs.h"
#include "module_imports.h"
#include "pass_times.h"
#include "start_costs.h"
#include "timing.h"

namespace {

struct FrameSize {
    int width, height;
};
const FrameSize kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
constexpr int kWarmFrames = 3;

bench::BenchHost* host = nullptr;
bench::CopyPass copyPass;
// Milliseconds per frame, by width: the best run of each benchmark. On a
// machine shared with other work the fastest run is the one least
// disturbed; --benchmark_repetitions=N gives it more chances.
std::map<int, double> effectMs, copyMs;

std::string sizeName(const FrameSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Runs frames back to back with glFinish around the loop only (and a
// non-waiting glFlush after each frame); the per-frame figure includes
// draining the last frames.
template <typename DrawFrame>
void measure(benchmark::State& state, DrawFrame drawFrame, std::map<int, double>& best, int width) {
    for (int i = 0; i < kWarmFrames; ++i) drawFrame();
    glFinish();
    const double start = bench::seconds();
    for (auto _ : state) {
        drawFrame();
        // What presenting does in a host: the frame is submitted, not
        // waited for. Without it a software driver may drop a full-screen
        // draw that the next one covers, and the copy would cost nothing.
        glFlush();
    }
    glFinish();
    const double elapsed = bench::seconds() - start;
    const double msPerFrame = 1000.0 * elapsed / double(state.iterations());
    if (!best.count(width) || msPerFrame < best[width]) best[width] = msPerFrame;
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["fps"] = 1000.0 / msPerFrame;
}

// One benchmark of frames at one size: the effect's through plugMain, or
// the copy pass's.
void frames(benchmark::State& state, FrameSize size, bool effect) {
    std::string error;
    bench::SizedTarget* t = host->target(size.width, size.height, error);
    if (!t) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool ok = true;
    auto drawFrame = [&] {
        if (effect) {
            host->bind(*t);
            ok = host->processFrame(*t) && ok;
        } else {
            copyPass.draw(t->input.Handle, t->framebuffer.fbo, t->width, t->height);
        }
    };
    measure(state, drawFrame, effect ? effectMs : copyMs, size.width);
    if (!ok) state.SkipWithError("the plugin failed a frame");
}

void printCostTable() {
    if (effectMs.empty() && copyMs.empty()) return;
    std::printf("\nPer-frame cost, best run, on %s (%s)\n", ffglhost::GlContext::renderer().c_str(),
                ffglhost::GlContext::version().c_str());
    std::printf("  %-10s %12s %12s %12s %10s\n", "size", "effect ms", "copy ms", "effect/copy", "effect fps");
    for (const FrameSize& s : kSizes) {
        if (!effectMs.count(s.width)) continue;
        const double e = effectMs[s.width];
        const double c = copyMs.count(s.width) ? copyMs[s.width] : 0.0;
        std::printf("  %-10s %12.2f %12.2f %11.1fx %10.1f\n", sizeName(s).c_str(), e, c, c > 0 ? e / c : 0.0,
                    1000.0 / e);
    }
}

// GL calls a steady frame may make: as many as before the final pass's
// work was cut, so that no cut trades the pixels' work for calls.
constexpr int kSteadyGlCallTarget = 103;

// One frame after warm-up, counted: GL calls by function and heap
// allocations on the host thread during the plugMain call. Returns false
// when the plugin allocated or the counter cannot see all its GL imports.
bool countSteadyFrame(const FrameSize& size) {
    std::string error;
    bench::SizedTarget* t = host->target(size.width, size.height, error);
    if (!t) {
        std::fprintf(stderr, "lumivex-bench: %s\n", error.c_str());
        return false;
    }
    for (int i = 0; i < kWarmFrames; ++i) {
        host->bind(*t);
        host->processFrame(*t);
    }
    bench::installGlewHooks();
    bench::resetGlCallCounts();
    host->bind(*t);
    bench::startCountingAllocations();
    bench::startCountingGlCalls();
    const bool drawn = host->processFrame(*t);
    bench::stopCountingGlCalls();
    const uint64_t allocations = bench::stopCountingAllocations();
    bench::removeGlewHooks();
    glFinish();

    const std::vector<bench::GlCallCount> calls = bench::glCallCounts();
    uint64_t total = 0;
    for (const auto& c : calls) total += c.calls;
    std::printf("\nOne steady-state frame at %s (after %d warm-up frames)%s\n", sizeName(size).c_str(), kWarmFrames,
                drawn ? "" : " - the plugin FAILED the frame");
    std::printf("  GL calls: %llu  (target at most %d: %s)\n",
                static_cast<unsigned long long>(total), kSteadyGlCallTarget,
                total <= static_cast<uint64_t>(kSteadyGlCallTarget) ? "met" : "NOT met");
    for (const auto& c : calls) std::printf("    %6llu  %s\n", static_cast<unsigned long long>(c.calls), c.name.c_str());
    bool finishes = false;
    for (const auto& c : calls) finishes = finishes || c.name == "glFinish" || c.name == "glFlush";
    std::printf("  glFinish/glFlush in the frame: %s\n", finishes ? "YES (the plugin must not wait for the GPU)" : "none");
    // A query makes the driver answer before the frame goes on; a steady
    // frame knows everything it needs already.
    uint64_t queries = 0;
    for (const auto& c : calls)
        if (c.name.rfind("glGet", 0) == 0 || c.name.rfind("glIs", 0) == 0) queries += c.calls;
    std::printf("  queries (glGet*, glIs*) in the frame: %llu  (target none: %s)\n",
                static_cast<unsigned long long>(queries), queries == 0 ? "met" : "NOT met");
    // Allocations are blamed on the module that called malloc or operator
    // new. The plugin's share is what its own code asked for, directly or
    // through the C and C++ runtimes; the rest is the GL driver's business.
    const std::string pluginFile = host->pluginPath().substr(host->pluginPath().find_last_of('/') + 1);
    uint64_t pluginAllocations = 0;
    std::printf("  heap allocations on the calling thread: %llu\n", static_cast<unsigned long long>(allocations));
    for (const auto& caller : bench::allocationCallers()) {
        const bool ours = caller.first == pluginFile || caller.first.rfind("libstdc++", 0) == 0 ||
                          caller.first.rfind("libc.so", 0) == 0 || caller.first.rfind("libgcc", 0) == 0 ||
                          caller.first.rfind("libm.so", 0) == 0;
        if (ours) pluginAllocations += caller.second;
        std::printf("    %6llu  by %s%s\n", static_cast<unsigned long long>(caller.second), caller.first.c_str(),
                    ours ? "" : " (GL driver)");
    }
    if (allocations > 256) pluginAllocations = allocations;  // not all traced: blame the plugin
    std::printf("  heap allocations by the plugin: %llu  (target none: %s)\n",
                static_cast<unsigned long long>(pluginAllocations),
                pluginAllocations ? "NOT met, a steady frame must not allocate" : "met");

    // Completeness of the count: every GL entry point the plugin imports
    // must be one the counter wraps.
    std::vector<std::string> imports;
    std::vector<std::string> unseen;
    size_t glImports = 0;
    if (!bench::importedSymbols(host->pluginPath(), imports, error)) {
        std::printf("  (cannot check the plugin's GL imports: %s)\n", error.c_str());
    } else {
        for (const std::string& name : imports) {
            if (!bench::isGlSymbol(name)) continue;
            ++glImports;
            if (!bench::isCountedGlSymbol(name)) unseen.push_back(name);
        }
        std::printf("  the plugin imports %zu GL entry points; the counter sees %s\n", glImports,
                    unseen.empty() ? "all of them" : "not these:");
        for (const std::string& name : unseen) std::printf("    %s\n", name.c_str());
    }
    return drawn && pluginAllocations == 0 && unseen.empty() && !finishes;
}

struct Options {
    bool help = false;
    bool onlySteady = false;
    bool sweep = true;
    bool start = true;
    bool shaderCache = false;
    bool version = false;
    int rounds = 3;
    bool passes = true;
    std::vector<int> looks;  // empty: every look
    std::string plugin = LUMIVEX_PLUGIN_PATH;
};

// "0,13,20" → {0, 13, 20}.
std::vector<int> lookList(const char* text) {
    std::vector<int> looks;
    for (const char* c = text; *c;) {
        char* end = nullptr;
        const long look = std::strtol(c, &end, 10);
        if (end == c) break;
        looks.push_back(static_cast<int>(look));
        c = *end == ',' ? end + 1 : end;
    }
    return looks;
}

// Takes our own options out of argv before the benchmark library sees it.
Options takeOptions(int& argc, char** argv) {
    Options o;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            o.help = true;
        } else if (std::strcmp(a, "--only-steady") == 0) {
            o.onlySteady = true;
        } else if (std::strcmp(a, "--version") == 0) {
            o.version = true;
        } else if (std::strcmp(a, "--no-looks") == 0) {
            o.sweep = false;
        } else if (std::strcmp(a, "--no-start") == 0) {
            o.start = false;
        } else if (std::strcmp(a, "--no-passes") == 0) {
            o.passes = false;
        } else if (std::strcmp(a, "--shader-cache") == 0) {
            o.shaderCache = true;
        } else if (std::strncmp(a, "--plugin=", 9) == 0) {
            o.plugin = a + 9;
        } else if (std::strncmp(a, "--looks=", 8) == 0) {
            o.looks = lookList(a + 8);
        } else if (std::strncmp(a, "--rounds=", 9) == 0) {
            o.rounds = std::max(1, std::atoi(a + 9));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}

void printUsage() {
    std::printf(
        "usage: lumivex-bench [options] [--benchmark_...]\n"
        "What the effect costs through an FFGL host on this machine's GL driver: frames at\n"
        "1280x720, 1920x1080 and 3840x2160 against a plain copy, every look, starting and\n"
        "switching, and the GL calls and heap allocations of one steady frame.\n"
        "\n"
        "  --plugin=PATH    the module to measure (default: the one built with the benchmark)\n"
        "  --no-looks       leave out the per-look sweep\n"
        "  --looks=0,13     sweep only these looks (by index)\n"
        "  --rounds=N       interleaved rounds of the per-look sweep; the median counts (default 3)\n"
        "  --no-passes      leave out the GPU time per pass (timer queries)\n"
        "  --no-start       leave out starting and switching\n"
        "  --shader-cache   keep the driver's shader cache on (off by default: a first start)\n"
        "  --only-steady    only the steady-frame check, no timing\n"
        "  --version        the benchmark's version\n"
        "  -h, --help       this text\n"
        "\n"
        "Options starting with --benchmark_ go to the Google Benchmark library, e.g.\n"
        "--benchmark_filter=1080 (only the frame sizes that match) or --benchmark_repetitions=N.\n"
        "Exit code 1 when the plugin allocates in a steady frame, waits for the GPU in it, or\n"
        "imports a GL entry point the counter cannot see; 2 for an option nobody knows.\n");
}

void printStartCosts(const bench::StartCosts& s, bool shaderCache, const std::vector<std::string>& names) {
    std::printf("\nStarting and switching at 1280x720%s\n",
                shaderCache ? " (driver's shader cache on)" : " (driver's shader cache off)");
    std::printf("  first instance: instantiate + first frame   %7.3f s  (target 0.35 s: %s)\n", s.coldSeconds,
                s.coldSeconds <= 0.35 ? "met" : "NOT met");
    std::printf("  second instance in the same context: same   %7.3f s  (target 0.1 s: %s)\n", s.secondSeconds,
                s.secondSeconds <= 0.1 ? "met" : "NOT met");
    std::printf("  re-created instance: the same               %7.3f s\n", s.recreatedSeconds);
    std::printf("  look not shown before: first frame over its steady frame, every look, s:\n   ");
    for (size_t look = 0; look < s.newLookExtra.size(); ++look)
        std::printf(" %s%s +%.3f", look % 6 == 0 && look ? "\n    " : "", names[look].c_str(), s.newLookExtra[look]);
    std::printf("\n    worst +%.3f s (%s), median +%.3f s (target +0.060 s: %s)\n", s.newLookExtraSeconds,
                names[s.newLookWorst].c_str(), bench::medianOf(s.newLookExtra),
                s.newLookExtraSeconds <= 0.060 ? "met" : "NOT met");
    std::printf("  look shown before: first frame / its steady frame, worst          %.2f (%s), median %.2f\n",
                s.shownLookRatio, names[s.shownLookWorst].c_str(), s.shownLookMedian);
}

// Targets: every look at most this many copies.
constexpr double kHdTarget = 2.0, kUhdTarget = 1.5;

void printLookCosts(const std::vector<int>& looks, const std::vector<bench::LookCost>& hd,
                    const std::vector<bench::LookCost>& uhd, const std::vector<std::string>& names, int rounds) {
    std::printf("\nEvery look over the copy pass: median of %d interleaved rounds (lowest .. highest)\n", rounds);
    std::printf("  %-3s %-17s %9s %7s %15s %9s %7s %15s\n", "#", "look", "1080p ms", "ratio", "spread", "2160p ms",
                "ratio", "spread");
    double worstHd = 0.0, worstUhd = 0.0;
    int worstHdLook = 0, worstUhdLook = 0;
    for (int look : looks) {
        if (look < 0 || look >= static_cast<int>(names.size())) continue;
        const bench::LookCost& a = hd[look];
        const bench::LookCost& b = uhd[look];
        std::printf("  %-3d %-17s %9.2f %6.2fx %6.2f .. %5.2f %9.2f %6.2fx %6.2f .. %5.2f\n", look,
                    names[look].c_str(), a.medianEffectMs(), a.medianRatio(), a.lowestRatio(), a.highestRatio(),
                    b.medianEffectMs(), b.medianRatio(), b.lowestRatio(), b.highestRatio());
        if (a.medianRatio() > worstHd) worstHd = a.medianRatio(), worstHdLook = look;
        if (b.medianRatio() > worstUhd) worstUhd = b.medianRatio(), worstUhdLook = look;
    }
    std::printf("  worst: 1920x1080 %.2fx (%s; target %.1fx: %s), 3840x2160 %.2fx (%s; target %.1fx: %s)\n", worstHd,
                names[worstHdLook].c_str(), kHdTarget, worstHd <= kHdTarget ? "met" : "NOT met", worstUhd,
                names[worstUhdLook].c_str(), kUhdTarget, worstUhd <= kUhdTarget ? "met" : "NOT met");
}

// Where a frame's time goes: each pass of a few looks at each size, from
// timer queries around the plugin's draws, next to the copy's draw.
void printPassTimes(bench::BenchHost& host, const std::vector<int>& looks) {
    std::printf("\nTime per pass, median of 9 frames, ms: wall clock from a glFinish before the draw to one after\n"
                "it, then [the timer query's GPU time]\n");
    for (const FrameSize& s : kSizes) {
        std::string error;
        bench::SizedTarget* t = host.target(s.width, s.height, error);
        if (!t) continue;
        for (int look : looks) {
            host.setParameter(*t, 0, static_cast<float>(look));
            for (int i = 0; i < kWarmFrames; ++i) {
                host.bind(*t);
                host.processFrame(*t);
            }
            const bench::FramePasses p = bench::measurePassTimes(host, copyPass, *t, 9);
            if (p.passes.empty()) {
                std::printf("  (the driver has no timer queries)\n");
                return;
            }
            std::printf("  %-10s %-15s copy %.2f [%.2f] | passes %.2f (%.2fx) [%.2f]:", sizeName(s).c_str(),
                        host.lookNames()[look].c_str(), p.copyWallMs, p.copyMs, p.sumWallMs(),
                        p.copyWallMs > 0 ? p.sumWallMs() / p.copyWallMs : 0.0, p.sumMs());
            for (const bench::PassTime& pass : p.passes)
                std::printf("  %s %dx%d %.2f [%.2f]", pass.name.c_str(), pass.width, pass.height, pass.wallMs,
                            pass.ms);
            std::printf("\n");
        }
        host.setParameter(*t, 0, 0.0f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = takeOptions(argc, argv);
    if (options.help) {
        printUsage();
        return 0;
    }
    if (options.version) {
        std::printf("lumivex-bench %s\n", tools::programVersion());
        return 0;
    }
    // A host's first start on a machine finds no compiled shaders in the
    // driver's cache; measure that case unless asked otherwise.
    if (!options.shaderCache) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    bench::BenchHost benchHost;
    std::string error;
    if (!benchHost.open(options.plugin, LUMIVEX_SAMPLE_PICTURE, error)) {
        std::fprintf(stderr, "lumivex-bench: %s\n", error.c_str());
        return 1;
    }
    host = &benchHost;
    if (!copyPass.create()) {
        std::fprintf(stderr, "lumivex-bench: the copy pass does not build\n");
        return 1;
    }

    bool measured = true;
    if (!options.onlySteady) {
        bench::StartCosts start;
        // First of all: the cold start needs the process's first instance.
        if (options.start) {
            measured = bench::measureStartCosts(benchHost, kSizes[0].width, kSizes[0].height, start, error) && measured;
            if (!measured) std::fprintf(stderr, "lumivex-bench: %s\n", error.c_str());
        }
        for (const FrameSize& s : kSizes) {
            for (bool effect : {true, false})
                benchmark::RegisterBenchmark(((effect ? "effect/" : "copy/") + sizeName(s)).c_str(), frames, s, effect)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(1.0);
        }
        benchmark::RunSpecifiedBenchmarks();
        printCostTable();
        if (options.passes) {
            // A one-light look, a pattern look, the laser grid and the one with the caustic grid.
            printPassTimes(benchHost, {0, 9, 20, 13});
        }
        if (options.sweep) {
            std::vector<int> looks = options.looks;
            if (looks.empty())
                for (int i = 0; i < static_cast<int>(benchHost.lookNames().size()); ++i) looks.push_back(i);
            const auto hd = bench::measureLookCosts(benchHost, copyPass, looks, 1920, 1080, options.rounds, 0.4, error);
            const auto uhd = hd.empty()
                                 ? hd
                                 : bench::measureLookCosts(benchHost, copyPass, looks, 3840, 2160, options.rounds, 0.6, error);
            if (uhd.empty()) {
                std::fprintf(stderr, "lumivex-bench: %s\n", error.c_str());
                measured = false;
            } else {
                printLookCosts(looks, hd, uhd, benchHost.lookNames(), options.rounds);
            }
        }
        if (options.start && measured) printStartCosts(start, options.shaderCache, benchHost.lookNames());
    }
    const bool clean = countSteadyFrame(kSizes[0]);
    copyPass.destroy();
    benchmark::Shutdown();
    host = nullptr;
    return clean && measured ? 0 : 1;
}

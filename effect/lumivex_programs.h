// The effect's programs, one set per GL context: every instance drawing in
// that context uses the same set (fx::acquireContextObjects), so a second
// instance starts without building anything, and a look one instance showed
// switches without a pause in all of them.
#pragma once

#include "effect/looks.h"
#include "effect/stage_texts.h"
#include "fx/context_objects.h"
#include "fx/gl_program.h"

namespace lumivex {

// Texture units: the input on 0 (the active unit throughout), a map on 1,
// the caustic waves' grid on 2.
inline constexpr unsigned kInputUnit = 0;
inline constexpr unsigned kMapUnit = 1;
inline constexpr unsigned kCausticsUnit = 2;

class Programs : public fx::ContextObjects {
public:
    // The set for the current context, counted; built when it is new.
    // Hand it back with fx::releaseContextObjects.
    static Programs* acquire(const fx::GlContextKey& context);

    // Builds the map passes' programs; all of them, so that every failing
    // stage is logged. Once per set.
    bool buildMapPasses();
    bool mapPassesBuilt() const { return mapPassesOk; }

    // The program of a look, built on its first use and kept. Null when it
    // does not build; a look that failed is not tried again every frame.
    fx::GlProgram* look(int look, InputFit fit);

    // The caustic grid's program, built on its first use and kept; null when
    // it does not build.
    fx::GlProgram* causticsProgram();

    // Whether the caustic grid's program has drawn once in this context. Its
    // first draw is when a driver that shades on the CPU turns it into
    // machine code, so the first frame of the set draws it once anyway
    // (into a one-texel grid): the first frame of "Underwater" then pays
    // only for its own look.
    bool causticsDrawn = false;

    void releaseGL() override;
    void abandonGL() override;

    fx::GlProgram analysis;
    fx::GlProgram blurX;
    fx::GlProgram blurY;
    fx::GlProgram surface;
    fx::GlProgram caustics;  // built with the first look that needs it

private:
    fx::GlProgram looks[kInputFitCount][kLookCount];  // by input fit, then look
    bool lookFailed[kInputFitCount][kLookCount] = {};
    bool causticsFailed = false;
    bool mapPassesOk = false;
};

}  // namespace lumivex

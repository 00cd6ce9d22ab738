// Lumivex's identity and controls.

#include "effect/lumivex.h"

#include <string>
#include <vector>

#include "effect/controls.h"
#include "effect/looks.h"

const fx::EffectDescriptor Lumivex::descriptor = {
    "QZT7",
    "Vando Lumivex",
    0,
    "24 real-time lighting looks for camera and video: neon, golden hour, spotlight, blinds, disco...",
};

Lumivex::Lumivex() : fx::FxPlugin(descriptor) {
    // The host numbers parameters in declaration order, from 0: the table's
    // order, a colour taking three (lumivex::parameterIndex).
    for (const lumivex::Control& c : lumivex::kControls) {
        switch (c.kind) {
        case lumivex::ControlKind::slider:
            addFloatParam(c.name, c.value[0], c.min, c.max, c.group);
            break;
        case lumivex::ControlKind::toggle:
            addBoolParam(c.name, c.value[0] > 0.5f, c.group);
            break;
        case lumivex::ControlKind::colour:
            addColorParam(c.name, c.value[0], c.value[1], c.value[2], c.group);
            break;
        case lumivex::ControlKind::option: {
            std::vector<std::string> options;
            if (c.use == lumivex::ControlUse::look) {
                for (const lumivex::Look& look : lumivex::kLooks) options.push_back(look.name);
            } else {
                options.assign(c.options, c.options + c.optionCount);
            }
            addOptionParam(c.name, options, static_cast<int>(c.value[0]), c.group);
            break;
        }
        }
    }
}

// Frees names and caches only; GL objects went with releaseGL.
// A host that never deinstantiated GL still gets the instance's hold on its
// context's programs back, without a GL call: the last holder forgets them.
Lumivex::~Lumivex() { fx::dropContextObjects(programs); }

void Lumivex::readParameters(float (&values)[lumivex::kParameterCount]) const {
    for (int i = 0; i < lumivex::kParameterCount; ++i) values[i] = paramValue(i);
    lumivex::holdParameters(values);
}

// Lumivex's identity and controls.

#include "effect/lumivex.h"

#include <string>
#include <vector>

#include "effect/looks.h"

const fx::EffectDescriptor Lumivex::descriptor = {
    "QZT7",
    "Vando Lumivex",
    0,
    "24 real-time lighting looks for camera and video: neon, golden hour, spotlight, blinds, disco...",
};

Lumivex::Lumivex() : fx::FxPlugin(descriptor) {
    const std::vector<std::string> looks(lumivex::kLookNames, lumivex::kLookNames + lumivex::kLookCount);

    lookParam = addOptionParam("Look", looks, 0, "Light");
    amountParam = addFloatParam("Amount", 1.0f, 0.0f, 1.0f, "Light");
    intensityParam = addFloatParam("Intensity", 1.0f, 0.0f, 3.0f, "Light");
    angleParam = addFloatParam("Light Angle", 0.0f, -180.0f, 180.0f, "Light");
    heightParam = addFloatParam("Light Height", 0.0f, -1.0f, 1.0f, "Light");
    softnessParam = addFloatParam("Softness", 0.4f, 0.0f, 1.0f, "Light");
    ambientParam = addFloatParam("Ambient", 1.0f, 0.0f, 3.0f, "Light");
    speedParam = addFloatParam("Speed", 1.0f, 0.0f, 4.0f, "Light");
    flashParam = addBoolParam("Flash On Beat", false, "Light");

    colorsParam = addOptionParam("Colors", {"Look", "Custom"}, 0, "Color");
    keyColorParam = addColorParam("Key Color", 1.0f, 0.6f, 0.3f, "Color");
    fillColorParam = addColorParam("Fill Color", 0.1f, 0.3f, 0.6f, "Color");
    saturationParam = addFloatParam("Saturation", 1.0f, 0.0f, 2.0f, "Color");
    contrastParam = addFloatParam("Contrast", 1.0f, 0.5f, 2.0f, "Color");
    vignetteParam = addFloatParam("Vignette", 1.0f, 0.0f, 2.0f, "Color");
    glowParam = addFloatParam("Glow", 1.0f, 0.0f, 3.0f, "Color");

    depthParam = addFloatParam("Depth", 1.0f, 0.0f, 3.0f, "Shape");
    smoothParam = addFloatParam("Smooth", 0.5f, 0.0f, 1.0f, "Shape");
    patternParam = addFloatParam("Pattern Size", 1.0f, 0.3f, 3.0f, "Shape");
    spotXParam = addFloatParam("Spot X", 0.5f, 0.0f, 1.0f, "Shape");
    spotYParam = addFloatParam("Spot Y", 0.45f, 0.0f, 1.0f, "Shape");
}

// Frees names and caches only; GL objects went with releaseGL.
Lumivex::~Lumivex() = default;

lumivex::LookControls Lumivex::readControls() const {
    lumivex::LookControls c;
    c.look = paramValue(lookParam);
    c.amount = paramValue(amountParam);
    c.intensity = paramValue(intensityParam);
    c.lightAngle = paramValue(angleParam);
    c.lightHeight = paramValue(heightParam);
    c.softness = paramValue(softnessParam);
    c.ambient = paramValue(ambientParam);
    c.speed = paramValue(speedParam);
    c.flashOnBeat = paramValue(flashParam);
    c.colors = paramValue(colorsParam);
    for (int i = 0; i < 3; ++i) {
        c.keyColor[i] = paramValue(keyColorParam + i);
        c.fillColor[i] = paramValue(fillColorParam + i);
    }
    c.saturation = paramValue(saturationParam);
    c.contrast = paramValue(contrastParam);
    c.vignette = paramValue(vignetteParam);
    c.glow = paramValue(glowParam);
    c.depth = paramValue(depthParam);
    c.smooth = paramValue(smoothParam);
    c.patternSize = paramValue(patternParam);
    c.spotX = paramValue(spotXParam);
    c.spotY = paramValue(spotYParam);
    // Every pass gets values its arithmetic can take, whatever the host stored.
    return lumivex::heldControls(c);
}

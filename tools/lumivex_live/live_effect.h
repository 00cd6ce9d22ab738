// The module in the window, as a host holds it: the loaded module and its
// instance (through the shared FFGL session), the values the host has sent,
// what the instance says about its parameters (visibility, display names,
// option elements, kept up to date from its parameter events) and the
// panel built from all that. Every value goes to the module through
// plugMain; nothing here draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumivex_live/control_values.h"
#include "lumivex_live/panel_model.h"
#include "session/effect_session.h"

namespace live {

class LiveEffect {
public:
    // Loads and initialises the module; its log lines go to `log`. False
    // with a message when it cannot be loaded or refuses to initialise.
    bool load(const std::string& path, FFLogCallback log, std::string& error);

    const std::string& path() const { return modulePath; }
    // The name the module gives itself, else its file name.
    const std::string& name() const { return moduleName; }
    const hosting::ParamCatalog& catalog() const { return params; }
    const ParamValues& values() const { return current; }
    const std::vector<PanelSection>& panel() const { return sections; }
    bool hasInstance() const { return session.instanceId() != nullptr; }
    session::EffectSession& effectSession() { return session; }

    // An instance drawing width x height in the current GL context: made on
    // the first call, resized (or made anew, as the module allows) on a new
    // size. False with a message when the module refuses.
    bool ensureSize(int width, int height, std::string& error);

    // Sends values as a host does and keeps them (before there is an
    // instance they wait for it).
    void set(const hosting::ParamSetting& setting);
    void set(const std::vector<hosting::ParamSetting>& settings);
    // The value as the module shows it ("45", "Neon Pink"); "" when it says nothing.
    std::string displayText(unsigned index) const;
    // Follows what the module changed by itself: values, visibility,
    // display names, option elements.
    void followEvents();

private:
    void readInstance();
    void readFace(unsigned index);
    void rebuildPanel();

    session::EffectSession session;
    bool started = false;  // the session has its output framebuffer
    std::string modulePath, moduleName;
    hosting::ParamCatalog params;  // the catalogue, with the instance's own option elements
    ParamValues current;
    std::vector<ParamFace> faces;
    std::vector<PanelSection> sections;
};

}  // namespace live

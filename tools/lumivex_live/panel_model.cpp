/*
 * Builds the panel's layout from the parameter catalogue in one pass. At each position isTriple
 * first looks for a full colour triple, and kindOf gives the control for a parameter that does not
 * start one. The result is put into the section of its group, which is made when the first visible
 * parameter needs it, so a group whose parameters are all hidden gets no section.
 */
#include "lumivex_live/panel_model.h"

#include "host/ffgl_types.h"

namespace live {
namespace {

// Whether parameters index, index+1, index+2 have the three given types.
bool isTriple(const hosting::ParamCatalog& catalog, size_t index, unsigned first, unsigned second, unsigned third) {
    // The length test comes first, so nothing past the end is read: with 5 entries, index 2 still
    // passes and index 3 does not.
    return index + 2 < catalog.size() && catalog[index].type == first && catalog[index + 1].type == second &&
           catalog[index + 2].type == third;
}

ControlKind kindOf(unsigned type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: return ControlKind::Toggle;
        case FF_TYPE_EVENT: return ControlKind::Event;
        case FF_TYPE_OPTION: return ControlKind::Option;
        case FF_TYPE_INTEGER: return ControlKind::IntegerSlider;
        case FF_TYPE_TEXT: return ControlKind::Text;
        case FF_TYPE_FILE: return ControlKind::File;
        // Colour channels come here only when they do not start a full triple; each then gets a
        // slider of its own.
        case FF_TYPE_RED:
        case FF_TYPE_GREEN:
        case FF_TYPE_BLUE:
        case FF_TYPE_XPOS:
        case FF_TYPE_YPOS:
        case FF_TYPE_STANDARD:
        case FF_TYPE_HUE:
        case FF_TYPE_SATURATION:
        case FF_TYPE_BRIGHTNESS:
        case FF_TYPE_ALPHA: return ControlKind::Slider;
        default: return ControlKind::Unsupported;
    }
}

}  // namespace

std::vector<PanelSection> buildPanel(const hosting::ParamCatalog& catalog, const std::vector<ParamFace>& faces) {
    std::vector<PanelSection> sections;
    // The reference holds only until the next section is added, as the vector may move its
    // elements.
    auto sectionFor = [&](const std::string& title) -> PanelSection& {
        for (PanelSection& s : sections)
            if (s.title == title) return s;
        // Parameters without a group come before every group.
        if (title.empty()) return *sections.insert(sections.begin(), PanelSection{});
        sections.push_back(PanelSection{title, {}});
        return sections.back();
    };
    for (size_t i = 0; i < catalog.size(); ++i) {
        const hosting::ParamInfo& p = catalog[i];
        const ParamFace face = i < faces.size() ? faces[i] : ParamFace();
        PanelControl c;
        c.index = p.index;
        c.label = face.displayName.empty() ? p.name : face.displayName;
        size_t used = 1;
        if (isTriple(catalog, i, FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE)) {
            c.kind = ControlKind::Color;
            used = 3;
        } else if (isTriple(catalog, i, FF_TYPE_HUE, FF_TYPE_SATURATION, FF_TYPE_BRIGHTNESS)) {
            c.kind = ControlKind::Color;
            c.hsv = true;
            used = 3;
        } else {
            c.kind = kindOf(p.type);
        }
        // A colour is shown or hidden with its first channel.
        if (face.visible) sectionFor(p.group).controls.push_back(c);
        // The loop adds the last step itself: a triple at 4 sets i to 6, and the next parameter is
        // 7. This runs for hidden triples too, so their other channels never show up as sliders.
        i += used - 1;
    }
    return sections;
}

}  // namespace live

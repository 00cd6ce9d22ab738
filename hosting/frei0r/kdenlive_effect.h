// Kdenlive's description of a frei0r module (an effect XML), written from
// the same frei0r parameters the module shows: Kdenlive lists a frei0r
// effect only when it has one. Numbers appear in their own units (Kdenlive
// shows an MLT value v as v x factor + offset: factor = the range's span,
// offset = its start), option lists as lists of their element names,
// colours as colours. Plain text, no module needed.
#pragma once

#include <string>
#include <vector>

#include "hosting/frei0r/frei0r_params.h"

namespace hosting {
namespace frei0r {

struct EffectText {
    std::string frei0rName;  // frei0r.NAME is the MLT service
    std::string title, description, author;
};

std::string kdenliveEffectXml(const EffectText& effect, const std::vector<Frei0rParam>& params);

// Text with &, <, > and quotes as XML entities.
std::string xmlEscaped(const std::string& text);

}  // namespace frei0r
}  // namespace hosting

// The values of per-parameter resolution.
#include "tools/CAMStyleResolution.h"

#include <cmath>

#include "platform/CAMError.h"
#include "document/NumberText.h"

namespace qv {

// Converts parameter states to and from their attribute text, and reads a finished resolution as
// text, as a number or as an element to store. number() and explicitCopy() refuse a state other
// than value, so a pending Auto cannot pass for a result.
std::string_view rawValue(CAMStyleValueState state) {
    switch (state) {
        case CAMStyleValueState::value: return "Value";
        case CAMStyleValueState::inherited: return "Default";
        case CAMStyleValueState::automatic: return "Auto";
    }
    QV_ASSERT(false);
    return {};
}

std::optional<CAMStyleValueState> camStyleValueState(std::string_view raw) {
    if (raw == "Value") return CAMStyleValueState::value;
    if (raw == "Default") return CAMStyleValueState::inherited;
    if (raw == "Auto") return CAMStyleValueState::automatic;
    return std::nullopt;
}

CAMStyleSource CAMStyleSource::library(std::string name, std::string style) {
    return {Kind::library, std::move(name), std::move(style)};
}

std::string CAMStyleResolution::text() const { return stringValue(element.node()); }

double CAMStyleResolution::number() const {
    if (state != CAMStyleValueState::value)
        throw CAMError("Parametr " + key + " wymaga obliczenia Auto; cache nie jest wynikiem obliczenia.");
    std::string raw = text();
    auto value = parseDouble(trimWhitespace(raw));
    // The finite test also refuses text that parses to infinity. The message quotes the text
    // untrimmed.
    if (!value || !std::isfinite(*value)) throw CAMError("Parametr " + key + " nie zawiera prawidłowej liczby: " + raw);
    return *value;
}

XmlElement CAMStyleResolution::explicitCopy() const {
    if (state != CAMStyleValueState::value) throw CAMError("Nie można zamrozić nierozwiązanego Auto: " + key + ".");
    XmlElement copy = element;
    // The element may still say "Default", because a cached value is returned as it was found.
    // Only the copy is marked.
    setAttr(copy.node(), "state", "Value");
    return copy;
}

}  // namespace qv

// Converting a drawing in another CamBam unit to millimetres: object matrices, operation lengths and
// feeds, and the distances stored in dimension markers, all scaled in one step.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "document/DimensionMarker.h"
#include "platform/CAMError.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"

namespace qv {

namespace {

// Direct children of an operation that hold a length (mm) or a feed (mm/min).
constexpr std::string_view kScaledParameters[] = {
    "TargetDepth",     "DepthIncrement",  "FinalDepthIncrement", "ToolDiameter",         "CutFeedrate",
    "PlungeFeedrate",  "ClearancePlane",  "StockSurface",        "RoughingClearance",    "CutWidth",
    "MaxCrossoverDistance", "PeckDistance", "RetractHeight",     "LeadOutLength",        "FinishStepover",
    "StepoverFeedrate",
};
// Lengths inside HoldingTabs, and the length and feed inside each lead move.
constexpr std::string_view kTabParameters[] = {"Width", "Height", "TabDistance", "SizeThreshold"};
constexpr std::string_view kLeadParameters[] = {"TangentRadius", "LeadInFeedrate"};
constexpr std::string_view kLeadMoves[] = {"LeadInMove", "LeadOutMove"};
// Matrix elements of the linear part and the translation.
constexpr size_t kScaledMatrixElements[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
// Entries named in the refusal before the rest is only counted.
constexpr size_t kNamedEntries = 10;

bool hasDigit(std::string_view text) {
    for (char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

// An operation's value as the refusal lists it, a line of its own ("• operacja „Profil 1”: TargetDepth").
std::string operationEntry(const std::string& operation, const std::string& key) {
    return "• operacja „" + operation + "”: " + key;
}

// Every change, planned before the first is made, and the values that could not be read.
struct Plan {
    double factor;
    std::vector<std::pair<xmlNode*, Matrix>> matrices;
    std::vector<std::pair<xmlNode*, std::string>> texts;
    std::vector<std::pair<xmlNode*, std::string>> comments;
    std::vector<std::string> unreadable;

    // A stored number scaled. Empty text and named values without digits ("Plunge Feedrate") have
    // nothing to scale; a text with digits that is not a plain finite number cannot be read.
    void scaleValue(xmlNode* element, const std::string& entry) {
        const std::string content = stringValue(element);
        const std::string_view value = trimWhitespace(content);
        auto read = parseDouble(value);
        if (!read && !hasDigit(value)) return;
        if (!read || !std::isfinite(*read) || !std::isfinite(*read * factor)) {
            unreadable.push_back(entry);
            return;
        }
        texts.emplace_back(element, number(*read * factor));
    }

    // `operation`: the operation's name as the refusal names it.
    void scaleChildren(xmlNode* parent, std::span<const std::string_view> names, const std::string& operation,
                       const std::string& path) {
        for (xmlNode* c : elements(parent))
            for (std::string_view name : names)
                if (isElement(c, name)) scaleValue(c, operationEntry(operation, path + std::string(name)));
    }

    void scaleStartPoint(xmlNode* element, const std::string& entry) {
        const std::string content = stringValue(element);
        const std::string_view value = trimWhitespace(content);
        if (value.empty()) return;
        auto point = V::parse(value);
        if (!point) {
            unreadable.push_back(entry);
            return;
        }
        const V scaled = *point * factor;
        if (!std::isfinite(scaled.x) || !std::isfinite(scaled.y) || !std::isfinite(scaled.z)) {
            unreadable.push_back(entry);
            return;
        }
        texts.emplace_back(element, scaled.string());
    }

    // A dimension marker's placement offset and driven distance are lengths of the drawing too; fields
    // that do not read are ignored by every reader and stay as they are.
    void scaleMarker(xmlNode* comment) {
        const std::string_view text(reinterpret_cast<const char*>(comment->content));
        if (!DimensionMarker::fromComment(text)) return;
        std::vector<std::string> pieces;
        bool changed = false;
        for (std::string_view piece : splitKeepingEmpty(text, ';')) {
            const bool offset = piece.starts_with("off=");
            if (offset || piece.starts_with("val=")) {
                auto value = parseDouble(piece.substr(4));
                if (value && std::isfinite(*value) && std::fabs(*value) < 1e7 && std::isfinite(*value * factor)) {
                    pieces.push_back(std::string(piece.substr(0, 4)) + formatGeneral(*value * factor, offset ? 9 : 17));
                    changed = true;
                    continue;
                }
            }
            pieces.emplace_back(piece);
        }
        if (changed) comments.emplace_back(comment, joined(pieces, ";"));
    }
};

// The name an operation's unreadable values are listed under: its own, else its kind as stored.
std::string operationName(const Operation& operation) {
    const std::string name = operation.name();
    return trimWhitespace(name).empty() ? operation.kind() : name;
}

}  // namespace

const std::map<std::string, double, std::less<>>& Project::unitFactors() {
    static const std::map<std::string, double, std::less<>> factors = {
        {"Millimeters", 1}, {"Centimeters", 10}, {"Meters", 1000}, {"Inches", 25.4},
        {"Thousandths", 0.0254}, {"Unknown", 1}, {"", 1},
    };
    return factors;
}

std::optional<double> Project::unitFactor() const {
    const std::string stored = attr(root(), "units").value_or("");
    const auto found = unitFactors().find(trimSpacesAndTabs(stored));
    if (found == unitFactors().end()) return std::nullopt;
    return found->second;
}

double Project::convertToMillimeters() {
    const std::optional<double> known = unitFactor();
    if (!known) {
        const std::string stored = attr(root(), "units").value_or("");
        throw CAMError("Nieznane jednostki rysunku: " + std::string(trimSpacesAndTabs(stored)) + ".");
    }
    const double factor = *known;

    if (factor != 1) {
        Plan plan{factor, {}, {}, {}, {}};
        for (const Shape& shape : shapes_) {
            auto m = matrix(shape.node());
            bool finite = m.has_value();
            if (m)
                for (size_t i : kScaledMatrixElements) {
                    (*m)[i] *= factor;
                    finite = finite && std::isfinite((*m)[i]);
                }
            if (!finite) {
                plan.unreadable.push_back("• obiekt #" + shape.id() + " (macierz)");
                continue;
            }
            plan.matrices.emplace_back(shape.node(), *m);
            for (xmlNode* c = shape.node()->children; c; c = c->next)
                if (c->type == XML_COMMENT_NODE && c->content) plan.scaleMarker(c);
        }
        for (const Operation& operation : operations_) {
            const std::string name = operationName(operation);
            xmlNode* node = operation.node();
            plan.scaleChildren(node, kScaledParameters, name, "");
            if (xmlNode* tabs = child(node, "HoldingTabs")) plan.scaleChildren(tabs, kTabParameters, name, "HoldingTabs/");
            for (std::string_view move : kLeadMoves)
                if (xmlNode* lead = child(node, move))
                    plan.scaleChildren(lead, kLeadParameters, name, std::string(move) + "/");
            if (xmlNode* start = child(node, "StartPoint")) plan.scaleStartPoint(start, operationEntry(name, "StartPoint"));
        }
        if (!plan.unreadable.empty()) {
            // One entry a line, so that each translates on its own and the operation's name stays as stored.
            std::string text = "Nie można przeliczyć rysunku na milimetry, bo nie da się odczytać tych wartości:";
            for (size_t k = 0; k < std::min(plan.unreadable.size(), kNamedEntries); ++k) text += "\n" + plan.unreadable[k];
            if (plan.unreadable.size() > kNamedEntries)
                text += "\n• i jeszcze " + std::to_string(plan.unreadable.size() - kNamedEntries);
            text += "\nRysunek nie został zmieniony.";
            throw CAMError(text);
        }
        for (const auto& [object, m] : plan.matrices) setMatrix(object, m);
        for (const auto& [element, value] : plan.texts) setText(element, value);
        for (const auto& [comment, value] : plan.comments) setContent(comment, value);
    }

    setAttr(root(), "units", "Millimeters");
    setChanged(true);
    reload();
    return factor;
}

}  // namespace qv

// The checked parameters, depth levels and header of one generator run, and the strict parameter reader
// the operation kinds share.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "cam/PathJob.h"
#include "tools/CAMRunContext.h"
#include "tools/CAMStyleResolution.h"
#include "document/Operation.h"
#include "document/Shape.h"
#include "document/XmlElement.h"

namespace qv {

class CAMCancellation;
class CAMStyleEnvironment;
class Project;

namespace AdvancedCAM {

// Reads parameters from a resolved operation element. Every refusal is a CAMError naming the parameter
// and, where it helps, the operation.
class ParameterReader {
public:
    ParameterReader(const xmlNode* element, std::string operationName)
        : element_(element), operationName_(std::move(operationName)) {}

    // The child's string value; a child whose "state" is not exactly "Value" is refused. A missing child
    // gives the default, or is refused without one.
    std::string text(std::string_view name, std::optional<std::string_view> fallback = std::nullopt) const;
    // The text read whole as a plain decimal number, finite and below 10,000,000 in magnitude. A missing
    // child with a default gives the default unchecked.
    double num(std::string_view name, std::optional<double> fallback = std::nullopt) const;
    // Refuses a text (see text()) that is not exactly one of the accepted ones.
    void requireValue(std::string_view name, const std::vector<std::string_view>& accepted,
                      std::optional<std::string_view> fallback = std::nullopt) const;
    // The child exists.
    bool has(std::string_view name) const;
    // A rule's refusal naming this parameter at its cause as stored (text(name, fallback)): parameterCause.
    std::string cause(std::string_view message, std::string_view name,
                      std::optional<std::string_view> fallback = std::nullopt) const;

private:
    const xmlNode* element_;
    std::string operationName_;
};

// Everything a run reads and checks before any geometry is built. Lengths mm (Z negative below the
// stock surface), feeds mm/min, speed rpm.
struct GenerateSetup {
    GenerateSetup(XmlElement resolvedElement, xmlNode* part)
        : resolved(std::move(resolvedElement)), operation(resolved.node(), part), name(operation.name()),
          kind(operation.kind()) {}
    // The operation view points into resolved, so a setup moves but never copies.
    GenerateSetup(GenerateSetup&&) = default;
    GenerateSetup(const GenerateSetup&) = delete;
    GenerateSetup& operator=(const GenerateSetup&) = delete;

    XmlElement resolved;        // detached, fully resolved copy of the operation element
    Operation operation;        // view of resolved with the original part element
    std::string name;           // the resolved operation's name
    std::string kind;           // "profile", "pocket", "drill" or "engrave"
    std::vector<Shape> shapes;  // the source objects, in reference order
    std::optional<double> vAngle;  // effective V angle of the operation passed in, degrees

    double stock = 0, target = 0, increment = 0, diameter = 0, feed = 0, plunge = 0, clearance = 0, spindle = 0;
    int toolNumber = 0;
    double roughingClearance = 0, finalIncrement = 0;
    bool clockwise = true;  // spindle direction CW
    bool climb = false;     // paths cut in climb direction
    bool levelFirst = false;  // every job at one level before the next level
    std::string toolProfile;
    LeadSetting leadIn, leadOut;
    std::optional<V> startPoint;  // StartPoint: jobs keep their order, profile rings start nearest to it
    bool ramps = true;      // pocket passes ramp in
    double rampAngle = 5;   // degrees
    double finishStepover = 0;
    bool finishEveryLevel = false;  // finishing passes at every level instead of only at the target

    std::vector<double> levels;       // Z of each depth pass, first first
    std::vector<std::string> header;  // lines before the body

    ParameterReader reader() const { return ParameterReader(resolved.node(), name); }
    // Inserts a note line at a 0-based header position (clamped to the end).
    void insertNote(size_t position, std::string line);
};

// The depth pass levels from stock down to target with the increment and the final increment.
std::vector<double> depthLevels(double stock, double target, double increment, double finalIncrement);

// Resolves and checks the operation, reads every shared parameter, plans the depth levels and builds the
// header. The kind-specific parameters are read by the kind branches.
GenerateSetup prepare(const Project& project, const Operation& operation, const CAMStyleEnvironment& environment,
                      CAMDefaultPolicy policy, const CAMRunContext& context);

// The header as it starts, before any note: banner, name, accuracy line, modes, clearance, tool change
// and spindle line.
std::vector<std::string> baseHeader(const GenerateSetup& setup, bool constantVelocity);

// The program from the finished toolpath (the tool already lifted): the closing notes (dogbones when
// any job carried corner reliefs, fitted arcs, leads, corner slow-down), the corner slow-down itself, the
// body and the footer, ending in "M30\n", written with the run's output options. Polls the token before
// the corner slow-down; refuses a program of more than PathBuilder::moveLimit moves after it (MoveLimitError),
// whatever kind made them.
NCProgram finishProgram(GenerateSetup& setup, std::vector<Move> moves, bool dogbones, const CAMRunContext& context);

}  // namespace AdvancedCAM

}  // namespace qv

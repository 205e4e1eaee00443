// Resolution, reading and range checks of a generator run's shared parameters, in their fixed order.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CAMCancellation.h"
#include "cam/CAMValidation.h"
#include "cam/GenerateSetup.h"
#include "cam/ToolProfiles.h"
#include "document/NcNumber.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Utf8.h"
#include "document/V.h"
#include "document/Xml.h"

namespace qv::AdvancedCAM {

namespace {

// The Polish locative of a drawing unit for the refusal of drawings not in millimetres.
std::string unitWords(std::string_view units) {
    // The comparison is exact and case-sensitive, so the caller trims the attribute first; an
    // unknown or missing unit falls through to the general wording.
    if (units == "Inches") return "calach";
    if (units == "Centimeters") return "centymetrach";
    if (units == "Meters") return "metrach";
    if (units == "Thousandths") return "tysięcznych cala";
    return "jednostkach innych niż mm";
}

// Cuts off the fraction. The cast fits because num() keeps stored numbers below 10,000,000 in
// magnitude.
std::string wholeNumber(double value) { return std::to_string(static_cast<long long>(value)); }

bool blank(std::string_view text) { return trimWhitespace(text).empty(); }

// Names of the element's children that have a "state" attribute, in document order.
std::vector<std::string> childNamesWithState(const xmlNode* element) {
    std::vector<std::string> names;
    for (const xmlNode* c : elements(element)) {
        // Children without a state are left out, so the list handed to materializedCopy holds just
        // the parameters that carry one.
        if (!attr(c, "state")) continue;
        std::string name = nodeName(c);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The problems of the core numbers, all together, in their fixed order. Heights and steps are judged as
// G-code writes them: a clearance, depth or increment that would print as no height or no step counts as
// none. A refused value is shown with every digit it takes to see why (exactNumber).
void checkCoreNumbers(const GenerateSetup& s, double toolNumber) {
    // Problems are collected instead of thrown one by one, so the user sees every faulty number in
    // a single refusal.
    std::vector<std::string> problems;
    // The limits here are written as !(value >= limit), not value < limit, so that a NaN would
    // fail them too.
    if (!(s.diameter >= ncSmallest))
        problems.push_back("brak frezu (średnica narzędzia ToolDiameter = " + exactNumber(s.diameter) + ", numer " +
                           wholeNumber(toolNumber) +
                           ") — wybierz frez w polu „Narzędzie z biblioteki” we właściwościach operacji albo "
                           "wpisz średnicę");
    if (!writtenAbove(s.increment))
        problems.push_back("zagłębienie na przejście (DepthIncrement) = " + exactNumber(s.increment) +
                           " — musi być większe od 0");
    if (!writtenAbove(s.stock, s.target))
        problems.push_back("głębokość docelowa (TargetDepth) " + exactNumber(s.target) +
                           " nie jest poniżej powierzchni materiału (StockSurface) " + exactNumber(s.stock));
    if (!writtenAbove(s.clearance, s.stock))
        problems.push_back("bezpieczne Z (ClearancePlane) " + exactNumber(s.clearance) +
                           " nie jest nad powierzchnią materiału (StockSurface) " + exactNumber(s.stock));
    if (!(s.feed >= smallestFeed)) problems.push_back("posuw roboczy (CutFeedrate) = " + exactNumber(s.feed));
    if (!(s.plunge >= smallestFeed)) problems.push_back("posuw wgłębny (PlungeFeedrate) = " + exactNumber(s.plunge));
    if (!(s.spindle >= smallestSpindle && s.spindle <= 100000))
        problems.push_back("obroty wrzeciona (SpindleSpeed) = " + exactNumber(s.spindle));
    // The number must be whole and from 0 to 9999; prepare() relies on this when it casts it to
    // int afterwards.
    if (!(toolNumber >= 0 && toolNumber <= 9999 && std::floor(toolNumber) == toolNumber))
        problems.push_back("numer narzędzia (ToolNumber) = " + exactNumber(toolNumber));
    // Bounds the number of levels before depthLevels builds them: 20 mm of depth in steps of 0.001
    // mm would be 20,000 passes and is refused. The test for a positive increment avoids a
    // division by zero, since a bad increment has only been noted so far.
    if (s.increment > 0 && (s.stock - s.target) / s.increment > 10000) problems.push_back("ponad 10 000 przejść w głąb");
    // Zero means no separate last pass. Otherwise the value must print as a real step and be no
    // larger than the normal increment.
    if (s.finalIncrement < 0 || (s.finalIncrement > 0 && !writtenAbove(s.finalIncrement)) ||
        (s.increment > 0 && s.increment < s.finalIncrement))
        problems.push_back("ostatnie zagłębienie (FinalDepthIncrement) = " + exactNumber(s.finalIncrement));
    if (!problems.empty()) throw CAMError(s.name + ": " + joined(problems, "; ") + ".", {s.name});
}

// The part must not ask for nesting: no Nesting child, or method "None" with a missing or blank base point
// or one at 0, 0, 0 (CamBam writes method "None" without a base point into every part).
void checkNesting(const xmlNode* part) {
    // An operation without a part has no nesting to check, so a null part passes.
    const xmlNode* nesting = part ? child(part, "Nesting") : nullptr;
    if (!nesting) return;
    const std::string basePoint = text(nesting, "BasePoint");
    const std::optional<V> base = V::parse(basePoint);
    // A blank base point counts as the origin, but text that is not blank and does not parse does
    // not, and is refused below even with method "None".
    const bool origin = blank(basePoint) || (base && base->x == 0 && base->y == 0 && base->z == 0);
    if (text(nesting, "NestMethod") != "None" || !origin)
        throw CAMError("Zagnieżdżanie części wymaga osobnej obsługi.");
}

}  // namespace

// A child that is present wins over the fallback, so an unresolved state is refused even where a
// default exists. A child without a state attribute is accepted as it is.
std::string ParameterReader::text(std::string_view name, std::optional<std::string_view> fallback) const {
    if (const xmlNode* element = child(element_, name)) {
        if (auto state = attr(element, "state"); state && *state != "Value")
            throw CAMError("Nierozwiązany parametr " + std::string(name) + ": " + *state + ".");
        return stringValue(element);
    }
    if (fallback) return std::string(*fallback);
    throw CAMError("Brak parametru " + std::string(name) + " w operacji " + operationName_ + ".", {operationName_});
}

double ParameterReader::num(std::string_view name, std::optional<double> fallback) const {
    // The fallback covers a missing child only; one that is present must parse as a number, or the
    // run is refused.
    if (fallback && !has(name)) return *fallback;
    const std::string raw = text(name);
    const std::optional<double> value = storedNumber(raw);
    if (!value) throw CAMError(badNumberMessage(name, raw));
    return *value;
}

void ParameterReader::requireValue(std::string_view name, const std::vector<std::string_view>& accepted,
                                   std::optional<std::string_view> fallback) const {
    // The fallback is compared with the accepted list as well, so a default must itself be one of
    // the accepted texts.
    const std::string value = text(name, fallback);
    for (std::string_view a : accepted)
        if (value == a) return;
    throw CAMError("Nieobsługiwane " + std::string(name) + "=" + value + " w " + operationName_ + ".", {operationName_});
}

bool ParameterReader::has(std::string_view name) const { return child(element_, name) != nullptr; }

std::string ParameterReader::cause(std::string_view message, std::string_view name,
                                   std::optional<std::string_view> fallback) const {
    return parameterCause(message, name, text(name, fallback));
}

// The note goes before the line now at that position. Clamping to the header size keeps the
// iterator in range, so a position past the end appends.
void GenerateSetup::insertNote(size_t position, std::string line) {
    header.insert(header.begin() + static_cast<std::ptrdiff_t>(std::min(position, header.size())), std::move(line));
}

// Steps down from stock to the level above the final pass, then adds the target. Stock 0, target
// -10, increment 3 and final increment 1 give -3, -6, -9, -10; without a final increment the last
// regular step is shortened to end on -10. The increment must be positive or the loop would not
// end; checkCoreNumbers refuses any other before prepare() gets here.
std::vector<double> depthLevels(double stock, double target, double increment, double finalIncrement) {
    // The minimum with stock matters when the final increment exceeds the whole depth: stock 0,
    // target -1 and final increment 2 give 0 instead of 1, the loop makes no pass, and the target
    // becomes the only level.
    const double last = finalIncrement == 0 ? target : std::min(target + finalIncrement, stock);
    std::vector<double> levels;
    // The tolerance of 1e-9 keeps rounding left over from repeated subtraction from adding another
    // pass at practically the same depth.
    for (double z = stock; last + 1e-9 < z;) {
        z = std::max(z - increment, last);
        levels.push_back(z);
    }
    // An empty list means the tool is still at stock height, so stock is what the target is
    // compared with.
    if (finalIncrement > 0 && (levels.empty() ? stock : levels.back()) > target + 1e-9) levels.push_back(target);
    return levels;
}

std::optional<std::string> unitsRefusal(const Project& project) {
    if (project.isMillimeters()) return std::nullopt;
    const std::string units = attr(project.root(), "units").value_or("");
    return "Rysunek jest w " + unitWords(trimSpacesAndTabs(units)) + " (" + units +
           "). Przelicz go na mm: pole jednostek na pasku (mm) albo przy otwieraniu pliku.";
}

// The first failing step decides which refusal the user gets, so moving a check changes the
// message. Later steps also build on earlier ones: the levels need checked numbers, and the header
// needs the tool number, spindle direction and clearance already in the setup.
GenerateSetup prepare(const Project& project, const Operation& operation, const CAMStyleEnvironment& environment,
                      CAMDefaultPolicy policy, const CAMRunContext& context) {
    context.control.check();
    if (std::optional<std::string> refusal = unitsRefusal(project)) throw CAMError(std::move(*refusal));
    // Refused before anything is read, because a lookup by name could not tell which of two equal
    // parameters is meant.
    if (const std::vector<std::string> repeated = operation.repeatedParameters(); !repeated.empty())
        throw CAMError(repeatedParameterMessage(repeated.front()));
    if (!operation.isEnabled() || (operation.part() && !enabledXML(operation.part())))
        throw CAMError("Operacja lub jej część jest wyłączona.");
    const std::string kind = operation.kind();
    if ((kind != "profile" && kind != "pocket" && kind != "drill" && kind != "engrave") || operation.refs().empty())
        throw CAMError("Operacja " + operation.name() + " ma nieobsługiwany typ albo nie ma geometrii.", {operation.name()});

    XmlElement resolved =
        environment.materializedCopy(operation, project, childNamesWithState(operation.node()), context.tools, policy);
    // The setup takes over the resolved element, and its operation view and readers point into
    // that element. The reader below is therefore made from the setup and must not outlive it.
    GenerateSetup s(std::move(resolved), operation.part());
    // Taken from the operation passed in, not from the resolved copy in the setup.
    s.vAngle = effectiveVAngle(operation, context.tools);
    const ParameterReader r = s.reader();

    s.stock = r.num("StockSurface");
    s.target = r.num("TargetDepth");
    s.increment = r.num("DepthIncrement");
    s.diameter = r.num("ToolDiameter");
    s.feed = r.num("CutFeedrate");
    s.plunge = r.num("PlungeFeedrate");
    s.clearance = r.num("ClearancePlane");
    s.spindle = r.num("SpindleSpeed");
    // Kept as a double until checkCoreNumbers has seen it; an earlier cast would turn 2.5 into 2
    // and hide the fraction.
    const double toolNumber = r.num("ToolNumber");
    s.roughingClearance = r.num("RoughingClearance", 0.0);
    s.finalIncrement = r.num("FinalDepthIncrement", 0.0);

    CAMValidation::validate(s.operation, project, s.stock, s.target);
    checkCoreNumbers(s, toolNumber);
    s.toolNumber = static_cast<int>(toolNumber);

    r.requireValue("WorkPlane", {"XY"});
    r.requireValue("SpindleDirection", {"CW", "CCW"});
    s.clockwise = r.text("SpindleDirection") == "CW";
    // A drill operation's cutter depends on its method, so the method is checked first: a spiral hole
    // (also the one of an operation that names no method) is milled, never drilled.
    const std::string method = s.kind == "drill" ? r.text("DrillingMethod", "SpiralMill_CW") : std::string();
    if (s.kind == "drill") r.requireValue("DrillingMethod", {"CannedCycle", "SpiralMill_CW"}, "SpiralMill_CW");
    s.toolProfile = r.text("ToolProfile");
    // The refusal blames what the user can change: the tool profile when the operation names a
    // drilling method, the missing method when the spiral default was used.
    if (s.kind == "drill" && spiralMethod(method) && s.toolProfile == "Drill")
        throw CAMError(r.has("DrillingMethod") ? parameterCause(spiralDrillMessage, "ToolProfile", s.toolProfile)
                                               : missingParameterCause(spiralDrillMessage, "DrillingMethod", method),
                       {s.name});
    r.requireValue("ToolProfile", acceptedToolProfiles(s.kind, method));
    if (r.num("SpindleRange", 0.0) != 0) throw CAMError("SpindleRange wymaga obsługi zakresów wrzeciona.");
    checkNesting(operation.part());
    // Custom code parameters may be missing or blank; other text stops the run, so custom code is
    // not silently left out of the program.
    for (std::string_view name : {"CustomMOPHeader", "CustomMOPFooter", "CustomScript"})
        if (!blank(r.text(name, "")))
            throw CAMError("Nie wykonujemy kodu użytkownika z parametru " + std::string(name) + ".");

    CAMValidation::parameters(s.resolved.node());

    s.leadIn = lead(s.resolved.node(), "LeadInMove", s.diameter);
    s.leadOut = lead(s.resolved.node(), "LeadOutMove", s.diameter);
    s.startPoint = V::parse(r.text("StartPoint", ""));

    // Pocket passes ramp in at the spiral lead-in's angle, plunge straight when another lead-in is set,
    // and ramp at 5 degrees when the operation sets none.
    if (s.leadIn.type == "Spiral") {
        s.ramps = true;
        s.rampAngle = s.leadIn.angle;
    } else {
        s.ramps = !r.has("LeadInMove");
        s.rampAngle = s.ramps ? 5 : 0;
    }

    if (r.has("SideProfile") && !blank(r.text("SideProfile")))
        throw CAMError(r.cause("Profil boczny 3D nie jest obsługiwany.", "SideProfile"));
    // The cut order does not depend on the mode; "Standard" is what older CamBam versions write by default.
    r.requireValue("OptimisationMode", {"Experimental", "New", "Legacy", "None", "Standard"}, "None");
    r.requireValue("VelocityMode", {"Undefined", "ExactStop", "ConstantVelocity"}, "Undefined");
    r.requireValue("RoughingFinishing", {"Roughing", "Finishing"}, "Roughing");
    const std::string ordering = r.text("CutOrdering", "DepthFirst");
    if (ordering != "DepthFirst" && ordering != "LevelFirst")
        throw CAMError("Nieobsługiwana kolejność przejść (CutOrdering): " + ordering + ".");
    s.levelFirst = ordering == "LevelFirst";
    const std::string direction = r.text("MillingDirection", "Conventional");
    if (direction != "Conventional" && direction != "Climb" && direction != "Mixed")
        throw CAMError("Nieobsługiwany kierunek frezowania (MillingDirection): " + direction + ".");
    // Only "Climb" sets the flag; "Conventional" and "Mixed" both leave it false.
    s.climb = direction == "Climb";

    // Shapes are copied in reference order, which the jobs built from them follow. One missing
    // object refuses the whole operation instead of cutting the rest.
    for (const std::string& id : s.operation.refs()) {
        const Shape* found = project.shape(id);
        if (!found) throw CAMError("Brakuje obiektu #" + id + ".");
        s.shapes.push_back(*found);
    }

    s.levels = depthLevels(s.stock, s.target, s.increment, s.finalIncrement);
    if (s.levels.empty()) throw CAMError("Brak przejść obróbki.");

    s.header = baseHeader(s, r.text("VelocityMode", "Undefined") == "ConstantVelocity");
    // Position 2 lies between the operation name and the accuracy line. The angle is optional, so
    // the note leaves it out when none is known.
    if (s.toolProfile == "VCutter")
        s.insertNote(2, "(Frez V" + (s.vAngle ? " " + ncNumber(*s.vAngle) + " st." : std::string()) +
                            ": nominalna srednica koncowki; bez analizy stozka narzedzia)");

    s.finishStepover = r.num("FinishStepover", 0.0);
    // The allowance must stay below the tool diameter; zero means no finishing allowance. The
    // negated form would refuse a NaN too.
    if (!(s.finishStepover >= 0 && s.finishStepover < std::max(s.diameter, 1e-9)))
        throw CAMError("Naddatek na wykańczanie (FinishStepover) musi wynosić od 0 do mniej niż średnica narzędzia.");
    // Only the word "false", in any letter case, asks for finishing at every level; any other text
    // keeps finishing at the target depth.
    s.finishEveryLevel = asciiLowercase(r.text("FinishStepoverAtTargetDepth", "True")) == "false";
    return s;
}

}  // namespace qv::AdvancedCAM

// The self-test driver's own checks and the demonstration files.
#include "cam/CreateOperation.h"
#include "cli/selftest/SelfTestBuiltIn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "cam/NCProgram.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Files.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// An index past the last operation gives an empty string, so a comparison with an expected value
// fails as a named check instead of reading out of range.
std::string operationChildText(const Project& project, size_t index, std::string_view name) {
    if (index >= project.operations().size()) return "";
    return text(project.operations()[index].node(), name);
}

}  // namespace

SelfTestBuiltIn::SelfTestBuiltIn(SuiteChecks& checks) : checks_(checks) {}

// Defined here, where Project is a complete type, as destroying project_ requires.
SelfTestBuiltIn::~SelfTestBuiltIn() = default;

// Builds project_ step by step and leaves it for runSecondBlock. The order of the createOperation
// calls matters, because later checks address operations by index: 0 is the rectangle's profile, 1
// the pocket, 2 the small drill and 3 the large one.
void SelfTestBuiltIn::runFirstBlock() {
    const CAMSettings settings;
    project_ = std::make_unique<Project>(Project::blank());
    Project& p = *project_;
    const std::string rect = p.addRect(V(10, 20), 60, 40);
    const std::string circle = p.addCircle(V(100, 100), 20);

    const std::string bytes = p.data();
    const Project reread(bytes);
    checks_.check(reread.shapes().size() == 2, "CAD roundtrip");
    checks_.check(reread.shapes().size() == 2 && reread.shapes()[0].id() == rect && reread.shapes()[1].id() == circle,
                  "stable IDs");
    // Writing a project that was read and not edited must give back the same bytes, not just
    // equivalent XML.
    checks_.check(reread.data() == bytes, "unchanged bytes");

    // Moves the rectangle's corner from y 20 to 5, which the next check expects; the cutter radius
    // check further down also counts on the new position.
    p.move({rect}, 0, -15);
    {
        const std::vector<V> outline = p.shapes().empty() ? std::vector<V>() : p.shapes()[0].sampled();
        checks_.check(!outline.empty() && std::fabs(outline.front().y - 5) <= 1e-9, "row-vector translation");
    }
    {
        // A bulge of 1 makes a half circle: from (0, 0) to (10, 0) the radius is 5, and a positive
        // bulge runs counterclockwise, so the middle lies near y = -5. The tolerance of 0.03
        // leaves room for a middle sample that is not exactly at the lowest point.
        const std::vector<V> arc = arcPoints(V(0, 0, 0, 1), V(10, 0));
        checks_.check(!arc.empty() && std::fabs(arc[arc.size() / 2].y + 5) <= 0.03, "positive bulge semicircle");
    }
    {
        const Shape* shape = p.shape(rect);
        if (!shape) throw CAMError("Brak prostokąta " + rect + " w projekcie testowym.");
        // The moved corner is at (10, 5), so an outside offset of 1.5 must start at (8.5, 3.5).
        const std::vector<V> outside = Mach3::offsetConvex(*shape, 1.5, false);
        checks_.check(!outside.empty() && std::fabs(outside.front().x - 8.5) <= 1e-8 &&
                          std::fabs(outside.front().y - 3.5) <= 1e-8,
                      "outside cutter radius");
        // The result is dropped because this call only has to succeed. The rectangle is 40 high,
        // so an inset of 1.5 fits, while one of 30 exceeds half the height, 20, and must be
        // refused.
        Mach3::offsetConvex(*shape, 1.5, true);
        checks_.rejects("collapsed inner profile", [&] { Mach3::offsetConvex(*shape, 30, true); });
    }

    createOperation(p, "profile", {rect}, settings, false, sampleTools());
    const NCProgram g1 = Mach3::generate(p, p.operations().at(0), sampleRun());
    checks_.check(g1.text.find("G21 G90 G17 G94 G40 G49 G80") != std::string::npos &&
                      g1.text.find("G91.1") != std::string::npos,
                  "Mach3 modes");
    {
        // Starts at infinity so that the first move always lowers it. The comparison with -3 is
        // exact, so it ties this check to the depth in the default CAMSettings.
        double lowest = std::numeric_limits<double>::infinity();
        for (const Move& move : g1.moves) lowest = std::min(lowest, move.p.z);
        checks_.check(!g1.moves.empty() && lowest == -3, "target depth");
    }
    checks_.check(!g1.moves.empty() && g1.moves.front().rapid && g1.moves.front().p.z == 5, "first XY move above stock");
    {
        // Generates from a project reread from its own XML; equal text shows that the program
        // depends on nothing that saving loses.
        const Project copy(p.data());
        const NCProgram g2 = Mach3::generate(copy, copy.operations().at(0), sampleRun());
        checks_.check(g1.text == g2.text, "deterministic NC after XML roundtrip");
    }

    createOperation(p, "pocket", {circle}, settings, false, sampleTools());
    {
        const NCProgram g3 = Mach3::generate(p, p.operations().at(1), sampleRun());
        // The circle's diameter is 20, so its radius of 10 less the cutter radius of 1.5 leaves
        // 8.5 for the tool centre; the extra 0.00001 absorbs rounding. Rapids are exempt, since
        // they may travel outside the pocket.
        const bool contained = std::all_of(g3.moves.begin(), g3.moves.end(), [](const Move& move) {
            return move.rapid || std::hypot(move.p.x - 100, move.p.y - 100) <= 8.50001;
        });
        checks_.check(contained, "pocket tool center containment");
    }

    const std::string smallCircle = p.addCircle(V(150, 100), 5);
    createOperation(p, "drill", {smallCircle}, settings, false, sampleTools());
    {
        const NCProgram g4 = Mach3::generate(p, p.operations().at(2), sampleRun());
        // Looks for a cutting move that ends strictly between Z 0 and -1. A straight plunge to -1
        // or deeper would have no such end point, while a helix passes through those heights.
        const bool helical = std::any_of(g4.moves.begin(), g4.moves.end(), [](const Move& move) {
            return !move.rapid && move.p.z > -1 && move.p.z < 0;
        });
        checks_.check(helical, "helical descent");
    }

    // The same circle as the pocket, now drilled: at 20 mm it is far wider than the 3 mm cutter,
    // so the program must contain the text of the large-hole case.
    createOperation(p, "drill", {circle}, settings, false, sampleTools());
    {
        const NCProgram g5 = Mach3::generate(p, p.operations().at(3), sampleRun());
        checks_.check(g5.text.find("Duzy otwor") != std::string::npos,
                      "large spiral hole cleared from the centre (no core left)");
    }

    checks_.rejects("zero depth increment", [&] {
        // Changes a copy, because settings is used for the operations of this whole block.
        CAMSettings noIncrement = settings;
        noIncrement.increment = 0;
        Mach3::validateSettings(noIncrement);
    });

    {
        // Edits through profile.node() reach the project's own XML, so the state attribute is set
        // back to "Value" after the comparison.
        const Operation profile = p.operations().at(0);
        const std::string before = Mach3::generate(p, profile, sampleRun()).text;
        xmlNode* targetDepth = child(profile.node(), "TargetDepth");
        if (targetDepth) setAttr(targetDepth, "state", "Default");
        const std::string after = Mach3::generate(p, profile, sampleRun()).text;
        checks_.check(targetDepth && before == after,
                      "standalone: a Default parameter uses the value saved in the file (no Windows styles)");

        setAttr(targetDepth, "state", "Value");
        // This header stays in operation 0 of project_, which the generator refuses from here on.
        // That is why runSecondBlock works with operation 1.
        put(profile.node(), "CustomMOPHeader", "M999");
        checks_.rejects("unknown CAM feature", [&] { Mach3::generate(p, profile, sampleRun()); });
    }

    // The entity is declared but never referenced, so the declaration alone must be enough for the
    // constructor to throw.
    checks_.rejects("external XML entities", [] {
        Project("<!DOCTYPE CADFile [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><CADFile/>");
    });
}

// The expected counts describe one particular project file, so any other fixture fails here. The
// byte comparison has to precede the edit, and the later checks read a second project parsed from
// the edited one's output.
void SelfTestBuiltIn::runFixtureChecks(const std::filesystem::path& fixture) {
    const std::string bytes = Project::readFile(fixture);
    Project f(bytes);
    checks_.check(f.shapes().size() == 326 && f.operations().size() == 30, "Vorel inventory");
    checks_.check(f.data() == bytes, "Vorel byte-preserving save");
    checks_.check(countElementsNamed(f.root(), "HoldingTab") == 40, "Vorel holding tabs");

    const std::vector<std::string> ids = f.shapeIDs();
    put(f.operations().at(0).node(), "CutFeedrate", "1234", true);
    // The feedrate was written straight into the XML node, so the project is marked as changed by
    // hand before data() is asked for the new text.
    f.setChanged(true);
    const Project e(f.data());
    checks_.check(e.shapeIDs() == ids && operationChildText(e, 0, "CutFeedrate") == "1234", "Vorel parameter edit");
    checks_.check(countElementsNamed(e.root(), "HoldingTab") == 40, "Vorel tabs retained after edit");

    {
        bool emptyName = false;
        if (const xmlNode* layers = child(e.root(), "layers"))
            for (const xmlNode* layer : elements(layers)) emptyName = emptyName || attr(layer, "name") == "";
        checks_.check(emptyName, "empty layer retained");
    }
    {
        // Counts vertices with a nonzero bulge over all shapes of the reread project, so an arc
        // flattened to a line by the edit and save would lower the total.
        std::int64_t bulges = 0;
        for (const Shape& shape : e.shapes())
            for (const V& vertex : shape.vertices()) bulges += vertex.bulge != 0 ? 1 : 0;
        checks_.check(bulges == 265, "Vorel arc bulges retained");
    }
    checks_.check(operationChildText(e, 0, "DrillingMethod") == "SpiralMill_CW", "Vorel unknown/default fields retained");
    {
        // A project without an enabled operation has nothing to generate: the check fails.
        const auto& operations = e.operations();
        auto enabled = std::find_if(operations.begin(), operations.end(), [](const Operation& op) { return op.enabled(); });
        // The limit of 11 is a minimum, not an exact count, so the generator may add moves without
        // breaking this check.
        const size_t moves = enabled == operations.end() ? 0 : Mach3::generate(e, *enabled, sampleRun()).moves.size();
        checks_.check(moves >= 11, "standalone: Vorel operation generates from values saved in the file");
    }
}

// Needs runFirstBlock to have run, since it dereferences project_ and uses its pocket, operation
// 1.
void SelfTestBuiltIn::runSecondBlock() {
    const CAMSettings settings;
    {
        Project q = Project::blank();
        const std::string id = q.addRect(V(0, 0), 10, 10);
        const Shape* shape = q.shape(id);
        if (!shape) throw CAMError("Brak prostokąta " + id + " w projekcie testowym.");
        // Puts a value that is not a finite number into the first vertex's bulge; sampled() must
        // then answer with an empty outline rather than throw or return unusable points.
        const std::vector<xmlNode*> points = elements(child(shape->node(), "pts"));
        if (!points.empty()) setAttr(points.front(), "b", "NaN");
        checks_.check(!points.empty() && shape->sampled().empty(), "invalid bulge cannot crash drawing");
    }

    Project& p = *project_;
    {
        // The inch drawing is blank and the operation is borrowed from project_.
        Project inches = Project::blank();
        setAttr(inches.root(), "units", "Inches");
        checks_.rejects("inch drawing refuses mm generator",
                        [&] { Mach3::generate(inches, p.operations().at(1), sampleRun()); });
    }
    {
        // Works on a reparsed copy, so removing the attribute leaves project_ unchanged for the
        // comparison with its own program.
        Project withoutUnits(p.data());
        removeAttr(withoutUnits.root(), "units");
        const bool same = withoutUnits.isMillimeters() &&
                          Mach3::generate(withoutUnits, withoutUnits.operations().at(1), sampleRun()).text ==
                              Mach3::generate(p, p.operations().at(1), sampleRun()).text;
        checks_.check(same, "file without units = mm (the user always works in mm)");
    }
    // Here the refusal must already come from createOperation: a hole of diameter 2 cannot take
    // the 3 mm cutter, and no program is generated.
    checks_.rejects("cutter larger than hole", [&] {
        Project q = Project::blank();
        const std::string id = q.addCircle(V(0, 0), 2);
        createOperation(q, "drill", {id}, settings, false, sampleTools());
    });
}

// Uses magnitudes where default stream formatting switches to an exponent: 0.00001 would become
// 1e-05 and 1234567.123456 would become 1.23457e+06. The third number is checked only for the
// absence of "e", not for its digits.
void checkNCNumberText(SuiteChecks& checks) {
    checks.check(ncNumber(0.00001) == "0.00001" && ncNumber(-0.000001) == "-0.000001" &&
                     ncNumber(1234567.123456).find('e') == std::string::npos,
                 "Mach3 decimal output never uses exponent notation");
}

void writeDemonstrationFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error_code form reports failure without a filesystem exception, so the caller gets a
    // CAMError. A folder that already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) throw CAMError(folderFailureMessage(folder, ec.value()));
    Project demo = Project::blank();
    setAttr(demo.root(), "Name", "Przykład — profil prostokąta");
    const std::string rect = demo.addRect(V(10, 10), 60, 40);
    const Operation profile = createOperation(demo, "profile", {rect}, CAMSettings(), false, sampleTools());
    // Generated before either file is written, so a failing generation leaves no demonstration
    // file behind.
    const NCProgram program = Mach3::generate(demo, profile, sampleRun());
    demo.save(folder / "Prosty-profil.cb");
    writeFileAtomically(folder / "Prosty-profil-Mach3.nc", program.text);
}

}  // namespace qv

// Self-test suite of the CamBam round-trip kit and its project and G-code comparisons.
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/RoundTrip.h"
#include "interchange/selftest/InterchangeSelfTests.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/TextList.h"
#include "sketch/VertexEditing.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// The kit folder, removed with its files however the suite ends.
class KitFolder {
public:
    KitFolder() : path_(createTemporaryFolder("quorvane-kit-")) {}
    ~KitFolder() {
        // The overload with an error code doesn't throw when removal fails; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder when destroyed, while the other object still uses it.
    KitFolder(const KitFolder&) = delete;
    KitFolder& operator=(const KitFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every line that starts with "G" and holds an "X" gets 0.3 mm added to its first X value.
std::string shifted(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty lines are dropped, and the result ends without a line feed.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const size_t x = line.find('X');
        if (!line.empty() && line[0] == 'G' && x != std::string::npos) {
            // The number ends at a blank or a carriage return, so a CR at the end of the line
            // stays in place.
            size_t end = x + 1;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
            const auto value = parseDouble(line.substr(x + 1, end - x - 1));
            // "G1 X10.5 Y2" gets X 10.8 and keeps its Y. Text that doesn't parse counts as 0.
            line.replace(x + 1, end - x - 1, formatFixed(value.value_or(0) + 0.3, 4));
        }
        out += (i ? "\n" : "") + line;
    }
    return out;
}

bool onCircle(double x, double y, double radius) { return std::fabs(std::hypot(x, y) - radius) <= 1e-6; }

// Every piece of a program's lowest level lies on the circle round the origin with the radius, or is the
// point where X is 10 when plunge is true.
bool levelOnCircle(const RoundTrip::NCPath& path, double radius, bool plunge) {
    const std::vector<RoundTrip::LevelPiece> level = RoundTrip::levelPieces(path, path.minZ + RoundTrip::ncZTolerance);
    // A program without pieces at its lowest level must fail, not pass for want of a
    // counterexample.
    bool on = !level.empty();
    for (const RoundTrip::LevelPiece& piece : level) {
        // A vertical plunge starts and ends at the same XY, here (10, 0).
        const bool point = plunge && piece.x0 == 10 && piece.x1 == 10 && piece.y0 == 0 && piece.y1 == 0;
        // Radius 0 accepts only a centre within 1e-6 of the origin; without this test an arc with
        // the right ends but a wrongly read centre would pass.
        on = on && (point || (onCircle(piece.x0, piece.y0, radius) && onCircle(piece.x1, piece.y1, radius) &&
                              (!piece.arc || onCircle(piece.cx, piece.cy, 0))));
    }
    return on;
}

}  // namespace

std::int64_t runRoundTripTests() {
    SuiteChecks checks("RoundTrip", "RoundTrip: ");
    // Declared ahead of the checks so that its destructor also runs when one of them throws.
    const KitFolder kit;
    const std::vector<std::string> names = RoundTrip::buildKit(kit.path(), sampleTools());

    auto has = [&](std::string_view name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    };
    int references = 0;
    for (const std::string& n : names) references += n.ends_with("-Quorvane.nc") ? 1 : 0;
    checks.check(has("01-szkic.cb") && has("02-obrobka.cb") && references == 5 && has("INSTRUKCJA-CamBam-Windows.txt"),
                 "kit: sketch, machining, 5 reference NC files, instructions");

    const Project machining(Project::readFile(kit.path() / "02-obrobka.cb"));
    bool generated = machining.operations().size() == 5;
    const CAMRunContext context = sampleRun();
    for (const Operation& operation : machining.operations()) {
        try {
            AdvancedCAM::generate(machining, operation, context);
        } catch (const CAMError&) {
            // The error is caught and recorded, so the failure surfaces as this suite's own check.
            generated = false;
        }
    }
    checks.check(generated, "kit machining file regenerates in Quorvane");

    const Project copy(machining.data());
    checks.check(RoundTrip::compareProjects(machining, copy).problems == 0, "identical file: no remarks");

    const Project sketch(Project::readFile(kit.path() / "01-szkic.cb"));
    Project edited(sketch.data());
    for (const Shape& shape : edited.shapes())
        for (xmlNode* comment : commentChildren(shape.node(), "")) edited.detach(comment);
    edited.reload();
    for (const Shape& shape : edited.shapes()) {
        // One vertex of the first open polyline is moved, which the expected "Geometria: 1"
        // counts. Leaving the loop at once also avoids walking on through shapes the edit may have
        // changed.
        if (shape.kind() == "pline" && !shape.closed()) {
            setVertexWorld(edited, shape.id(), 1, V(31, 70));
            break;
        }
    }
    edited.setChanged(true);
    const std::string damaged = RoundTrip::compareProjects(sketch, edited).text();
    checks.check(contains(damaged, "Wymiary i więzy Quorvane") && contains(damaged, "UWAGA") &&
                     contains(damaged, "Geometria: 1"),
                 "lost markers and moved vertex reported");

    Project deeper(machining.data());
    // The expected text "-6→-5" relies on the kit giving its first operation a depth of -6; a
    // change there must be followed here.
    put(deeper.operations().front().node(), "TargetDepth", "-5", true);
    deeper.setChanged(true);
    checks.check(contains(RoundTrip::compareProjects(machining, deeper).text(), "TargetDepth: -6→-5"),
                 "changed operation parameter reported");

    const std::string program = readFileLimited(kit.path() / "02-op1-Quorvane.nc", RoundTrip::maxNCBytes,
                                                RoundTrip::tooLargeNCMessage);
    checks.check(RoundTrip::compareNC(program, program).problems == 0, "same NC: no remarks");

    const RoundTripReport shift = RoundTrip::compareNC(program, shifted(program));
    // The report is searched for a decimal comma, though the program itself uses points.
    checks.check(shift.problems >= 1 && contains(shift.text(), "0,3"), "0,3 mm shift of the toolpath is reported");

    // From (10, 0), I-10 puts the centre at the origin; from (-10, 0), I10 does so again, and the
    // two half circles make a full one. Taken as absolute, the centres would be (-10, 0) and (10,
    // 0), and levelOnCircle would fail.
    const RoundTrip::NCPath incremental =
        RoundTrip::parseNC("G0 X10 Y0 Z1\nG1 Z-1 F100\nG3 X-10 Y0 I-10 J0 F300\nG3 X10 Y0 I10 J0\nM2\n");
    checks.check(incremental.arcs == 2 && incremental.minZ == -1 && levelOnCircle(incremental, 10, true),
                 "G2/G3 with incremental I/J parsed");

    // After G90.1 the pair I0 J0 names the origin itself. Taken as an offset, it would put the
    // centre on the start point (10, 0), with no radius.
    const RoundTrip::NCPath absolute = RoundTrip::parseNC("G90.1\nG0 X10 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y-10 I0 J0\nM2\n");
    checks.check(absolute.arcs == 1 && levelOnCircle(absolute, 10, true), "absolute I/J (G90.1) parsed");
    return checks.passed();
}

}  // namespace qv

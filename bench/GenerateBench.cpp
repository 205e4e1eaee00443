// Speed of the 2D generator on a large pocket with islands and on a profile with tabs of many contours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

#include "BenchShapes.h"
#include "cam/AdvancedCAM.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "tools/selftest/SampleTools.h"

namespace {

using qv::formatGeneral;

// Writes one closed polyline as XML, every vertex at z 0. Closed="true" supplies the last edge
// back to the first vertex, so a rectangle needs only its four corners.
std::string pline(int id, const std::vector<qv::V>& points) {
    std::string out = "<pline id=\"" + std::to_string(id) + "\" Closed=\"true\"><pts>";
    for (const qv::V& p : points) out += "<p>" + formatGeneral(p.x, 12) + "," + formatGeneral(p.y, 12) + ",0</p>";
    return out + "</pts></pline>";
}

// Shared by both benchmarks, so their operations differ only in kind, contours and the extra
// elements. The depths, from 0 to -1 in increments of 1, make a single level.
const std::string kParameters =
    "<StockSurface>0</StockSurface><TargetDepth>-1</TargetDepth><DepthIncrement>1</DepthIncrement>"
    "<ToolDiameter>3</ToolDiameter><CutFeedrate>1000</CutFeedrate><PlungeFeedrate>300</PlungeFeedrate>"
    "<ClearancePlane>5</ClearancePlane><SpindleSpeed>18000</SpindleSpeed><ToolNumber>1</ToolNumber>"
    "<WorkPlane>XY</WorkPlane><SpindleDirection>CW</SpindleDirection><ToolProfile>EndMill</ToolProfile>";

// Wraps the objects and one operation in a complete drawing. The operation refers to ids 1 to
// refs, so callers must number their contours from 1 without gaps and pass their exact count. Text
// is inserted unescaped and must already be valid XML.
qv::Project project(const std::string& objects, const std::string& kind, const std::string& extra, int refs) {
    std::string op = "<" + kind + "><Name>B</Name><primitive>";
    for (int i = 1; i <= refs; ++i) op += "<prim>" + std::to_string(i) + "</prim>";
    op += "</primitive>" + kParameters + extra + "</" + kind + ">";
    return qv::Project("<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects>" + objects +
                       "</objects></layer></layers><parts><part Name=\"P\"><Enabled>true</Enabled><machineops>" + op +
                       "</machineops></part></parts></CADFile>");
}

// A wavy closed contour of 5,000 vertices (radius 100 ± 3 mm) with 20 islands of diameter 8 mm.
qv::Project largePocket() {
    std::string objects = pline(1, qv::bench::wavy(0, 0, 100, 3, 12, 5000));
    for (int k = 0; k < 20; ++k) {
        const double a = 2 * std::numbers::pi * k / 20;
        // Odd islands sit 40 mm from the centre and even ones 70 mm, ten on each ring. Neighbours
        // on the inner ring are about 24.7 mm apart, so the 8 mm islands stay separate.
        const double cx = (k % 2 ? 40 : 70) * std::cos(a), cy = (k % 2 ? 40 : 70) * std::sin(a);
        // Id 1 is the outline, so the islands take 2 to 21, matching the 21 references below.
        objects += pline(k + 2, qv::bench::circle(cx, cy, 4, 48));
    }
    return project(objects, "pocket", "<StepOver>0.4</StepOver>", 21);
}

// 200 rectangles 20 x 10 mm in a grid, cut outside with automatic triangular tabs.
qv::Project tabbedProfile() {
    std::string objects;
    for (int i = 0; i < 200; ++i) {
        // Integer division gives the row: i = 25 lands in column 5 of row 1, at (150, 20). The 10
        // mm gaps leave room for a 3 mm cutter outside both neighbours.
        const double x = (i % 20) * 30, y = (i / 20) * 20;
        objects += pline(i + 1, {{x, y}, {x + 20, y}, {x + 20, y + 10}, {x, y + 10}});
    }
    const std::string tabs =
        "<InsideOutside>Outside</InsideOutside><HoldingTabs state=\"Value\"><TabMethod>Automatic</TabMethod><TabStyle>Triangle"
        "</TabStyle><Width>3</Width><Height>0.5</Height><MinimumTabs>2</MinimumTabs><MaximumTabs>6</MaximumTabs>"
        "<TabDistance>20</TabDistance><SizeThreshold>2</SizeThreshold><UseLeadIns>False</UseLeadIns></HoldingTabs>";
    return project(objects, "profile", tabs, 200);
}

// The project and the run context exist before the loop, so only generation is timed. The move
// count comes from the last iteration.
void generateEach(benchmark::State& state, const qv::Project& p) {
    size_t moves = 0;
    const qv::CAMRunContext context = qv::sampleRun();
    for (auto _ : state) moves = qv::AdvancedCAM::generate(p, p.operations().at(0), context).moves.size();
    state.counters["moves"] = static_cast<double>(moves);
}

void BM_GeneratePocketWithIslands(benchmark::State& state) { generateEach(state, largePocket()); }
BENCHMARK(BM_GeneratePocketWithIslands)->Unit(benchmark::kMillisecond);

void BM_GenerateProfileWithTabs(benchmark::State& state) { generateEach(state, tabbedProfile()); }
BENCHMARK(BM_GenerateProfileWithTabs)->Unit(benchmark::kMillisecond);

}  // namespace

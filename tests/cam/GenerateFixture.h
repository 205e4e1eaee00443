// Small projects with one machining operation for the generator tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "cam/GenerateSetup.h"
#include "document/Project.h"
#include "platform/CAMCancellation.h"
#include "tools/CAMStyleEnvironment.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

// Parameter elements of an operation, in order: name and raw XML content.
using Parameters = std::vector<std::pair<std::string, std::string>>;

// The parameters every kind needs: stock 0, target -3 in 1 mm steps, a 3 mm tool number 3, feeds 300 and
// 100, clearance 5, 24000 rpm clockwise; InsideOutside for profiles, StepOver 0.4 for pockets.
inline Parameters baseParameters(const std::string& kind) {
    Parameters p = {{"StockSurface", "0"},   {"TargetDepth", "-3"},       {"DepthIncrement", "1"},
                    {"ToolDiameter", "3"},   {"CutFeedrate", "300"},      {"PlungeFeedrate", "100"},
                    {"ClearancePlane", "5"}, {"SpindleSpeed", "24000"},   {"ToolNumber", "3"},
                    {"WorkPlane", "XY"},     {"SpindleDirection", "CW"}, {"ToolProfile", "EndMill"}};
    if (kind == "profile") p.push_back({"InsideOutside", "Outside"});
    if (kind == "pocket") p.push_back({"StepOver", "0.4"});
    return p;
}

// The parameters with each change applied: replaces the value of an existing name, appends a new one,
// and removes the name when the value is "-".
inline Parameters with(Parameters p, const Parameters& changes) {
    for (const auto& [name, value] : changes) {
        auto it = p.begin();
        while (it != p.end() && it->first != name) ++it;
        if (value == "-") {
            if (it != p.end()) p.erase(it);
        } else if (it != p.end()) {
            it->second = value;
        } else {
            p.push_back({name, value});
        }
    }
    return p;
}

// A closed polyline element.
inline std::string pline(const std::string& id, const std::vector<std::pair<double, double>>& points,
                         bool closed = true) {
    std::string out = "<pline id=\"" + id + "\" Closed=\"" + (closed ? "true" : "false") + "\"><pts>";
    for (const auto& [x, y] : points) out += "<p>" + std::to_string(x) + "," + std::to_string(y) + ",0</p>";
    return out + "</pts></pline>";
}

inline std::string rect(const std::string& id, double x0, double y0, double x1, double y1) {
    return pline(id, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

inline std::string circle(const std::string& id, double cx, double cy, double diameter) {
    return "<circle id=\"" + id + "\" c=\"" + std::to_string(cx) + "," + std::to_string(cy) + ",0\" d=\"" +
           std::to_string(diameter) + "\" />";
}

// A drawing with the objects and one operation of the kind over the references.
inline Project operationProject(const std::string& kind, const std::string& objects, const Parameters& parameters,
                                const std::vector<std::string>& refs, const std::string& name = "Op",
                                const std::string& partChildren = "", const std::string& rootAttributes =
                                                                          " units=\"Millimeters\"") {
    std::string op = "<" + kind + "><Name>" + name + "</Name><primitive>";
    for (const std::string& id : refs) op += "<prim>" + id + "</prim>";
    op += "</primitive>";
    for (const auto& [n, v] : parameters) op += "<" + n + ">" + v + "</" + n + ">";
    op += "</" + kind + ">";
    return Project("<CADFile" + rootAttributes + "><layers><layer name=\"L\"><objects>" + objects +
                   "</objects></layer></layers><parts><part Name=\"P\"><Enabled>true</Enabled>" + partChildren +
                   "<machineops>" + op + "</machineops></part></parts></CADFile>");
}

// Planar distance from p to the segment a-b.
inline double segmentDistance(const V& p, const V& a, const V& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-20), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Smallest planar distance from p to the edges of the closed polygon.
inline double edgeDistance(const V& p, const std::vector<V>& polygon) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < polygon.size(); ++i)
        best = std::min(best, segmentDistance(p, polygon[i], polygon[(i + 1) % polygon.size()]));
    return best;
}

// The program of the project's first operation, run with the sample tools unless another run is given.
inline NCProgram generated(const Project& p, CAMOverlapPolicy overlap = CAMOverlapPolicy::reject,
                           const CAMRunContext& context = sampleRun()) {
    return AdvancedCAM::generate(p, p.operations().at(0), context, CAMStyleEnvironment(),
                                 CAMDefaultPolicy::useDrawingCache, overlap);
}

// The prepared setup of the project's first operation with the sample tools.
inline AdvancedCAM::GenerateSetup prepared(const Project& p, const CAMCancellation* cancellation = nullptr) {
    return AdvancedCAM::prepare(p, p.operations().at(0), CAMStyleEnvironment(), CAMDefaultPolicy::useDrawingCache,
                                sampleRun(cancellation));
}

}  // namespace qv::test

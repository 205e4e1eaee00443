// Profiles: the tool-centre rings outside or inside each outline, with widening, roughing and final
// rings, oriented for the milling direction and started near the start point.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/CAMCancellation.h"
#include "cam/CutPlan.h"
#include "cam/CutterFitError.h"
#include "cam/GenerateSetup.h"
#include "document/NcNumber.h"
#include "cam/PathBuilder.h"
#include "cam/RingTools.h"
#include "platform/CAMError.h"
#include "tools/CutterShape.h"

namespace qv::AdvancedCAM {

std::vector<V> orientedRing(const GeometryRing& ring, bool flip) {
    const bool keep = (flip != (ring.depth % 2 != 0)) != (Geometry::area(ring.points) > 0);
    std::vector<V> points = ring.points;
    if (!keep) std::reverse(points.begin(), points.end());
    return points;
}

namespace {

// The widening distances beyond one tool width, farthest first: e = width − D split into steps of s.
std::vector<double> wideningDistances(double width, double diameter, double step) {
    const double extra = std::max(width - diameter, 0.0);
    std::vector<double> distances;
    if (extra <= 1e-9) return distances;
    // Every widening pass is at least one move of the path.
    const double count = std::ceil(extra / step - 1e-9);
    if (!(count <= static_cast<double>(PathBuilder::moveLimit))) throw MoveLimitError();
    const int n = static_cast<int>(count);
    for (int k = n; k >= 1; --k) distances.push_back(std::min(k * step, extra));
    return distances;
}

}  // namespace

CutPlan profilePlan(GenerateSetup& s, const CAMCancellation* cancellation) {
    const ParameterReader r = s.reader();
    r.requireValue("InsideOutside", {"Inside", "Outside"});
    const bool outside = r.text("InsideOutside") == "Outside";
    const double sigma = outside ? 1 : -1;
    const double width = r.num("CutWidth", 0.0);
    const double step = s.diameter * r.num("StepOver", 0.4);
    double radius = s.diameter / 2;
    if (width != 0 && width < s.diameter - 1e-9)
        throw CAMError("Szerokość cięcia (CutWidth) musi być 0 albo co najmniej średnica narzędzia.");
    if (width > s.diameter + 1e-9 && !(writtenAbove(step) && step <= radius + 1e-12))
        throw CAMError("Krok poszerzenia (StepOver) musi wynosić (0; 0,5] średnicy narzędzia.");
    const std::vector<double> widening = wideningDistances(width, s.diameter, step);
    r.requireValue("CornerOvercut", {"False", "false", "True", "true"}, "False");
    const std::string overcut = r.text("CornerOvercut", "False");
    const bool dogbonesOn = overcut == "True" || overcut == "true";

    // A V cutter cuts no wider at full depth than its cone there.
    if (s.toolProfile == "VCutter" && s.vAngle && *s.vAngle > 0 && *s.vAngle < 180) {
        const double cone = CutterShape::vee(s.diameter, *s.vAngle).radiusAt(s.stock - s.target);
        if (cone < radius - 1e-9) {
            s.insertNote(2, "(Frez V w profilu: promien stozka na glebokosci " + ncNumber(s.stock - s.target) +
                                " mm = " + ncNumber(cone) + " mm)");
            radius = cone;
        }
    }
    const double offset = radius + s.roughingClearance;
    if (!(offset > 0)) throw CAMError("Naddatek powoduje ujemny promień odsunięcia.");

    const bool flip = (outside != s.climb) != s.clockwise;
    const double widen = 3 * Geometry::tolerance;
    // The rings of every outline at each allowance (the finishing one, then none), found before any is cut:
    // every contour the cutter does not fit in is named at once. The finishing allowance is at fault when
    // the cutter alone has a ring to run on in each of them.
    const bool finishing = s.finishStepover > 0;
    const std::vector<double> allowances = finishing ? std::vector<double>{s.finishStepover, 0} : std::vector<double>{0};
    std::vector<std::vector<V>> outlines;
    std::vector<std::vector<std::vector<GeometryRing>>> allowanceRings;
    std::vector<std::string> misfits;
    bool allowanceAtFault = true;
    for (const Shape& shape : s.shapes) {
        if (cancellation) cancellation->check();
        outlines.push_back(shapeContour(shape));
        std::vector<std::vector<GeometryRing>>& rings = allowanceRings.emplace_back();
        for (const double allowance : allowances)
            rings.push_back(Geometry::offset({outlines.back()}, sigma * (offset + allowance + widen)));
        if (rings.back().empty()) {
            misfits.push_back(shape.id());
            allowanceAtFault = false;
        } else if (rings.front().empty()) {
            misfits.push_back(shape.id());
        }
    }
    if (misfits.size() == 1)
        throw CutterFitError("Narzędzie nie mieści się w konturze #" + misfits.front() + ".", misfits, s.diameter,
                             allowanceAtFault);
    if (!misfits.empty()) {
        std::string message = "Narzędzie nie mieści się w kilku konturach.";
        message += " " + contoursText(misfits);
        throw CutterFitError(std::move(message), std::move(misfits), s.diameter, allowanceAtFault);
    }

    CutPlan plan;
    for (size_t index = 0; index < s.shapes.size(); ++index) {
        if (cancellation) cancellation->check();
        const Shape& shape = s.shapes[index];
        const std::vector<V>& outline = outlines[index];
        // Every ring starts at its boundary point nearest the start point when one is set.
        auto started = [&](std::vector<V> ring) { return s.startPoint ? starting(ring, *s.startPoint) : ring; };

        for (double w : widening) {
            const std::vector<GeometryRing> rings = Geometry::offset({outline}, sigma * (offset + w + widen));
            if (rings.empty()) throw CAMError("Szerokość cięcia nie mieści się w konturze #" + shape.id() + ".");
            for (const GeometryRing& ring : rings) {
                if (ring.depth != 0) continue;
                PathJob job;
                job.points = started(orientedRing(ring, flip));
                job.source = shape;
                job.leadAway = sigma;
                job.tabToolDiameter = s.diameter + 2 * w;
                plan.mainJobs.push_back(std::move(job));
            }
        }

        for (size_t k = 0; k < allowances.size(); ++k) {
            const double allowance = allowances[k];
            const bool isFinal = allowance == 0;
            const std::vector<GeometryRing>& rings = allowanceRings[index][k];
            const bool split = rings.size() > 1 || rings.front().depth != 0;
            if (split && isFinal)
                s.insertNote(2, "(Kontur #" + shape.id() + " przecina sam siebie: rozdzielony na " +
                                    std::to_string(rings.size()) + " kontury, bez mostkow)");
            for (const GeometryRing& ring : rings) {
                const bool hole = ring.depth % 2 != 0;
                PathJob job;
                job.points = started(orientedRing(ring, flip));
                if (!split) job.source = shape;
                job.hole = hole;
                job.leadAway = hole ? -sigma : sigma;
                if (isFinal && dogbonesOn && !split) job.dogbones = dogbones(job.points, outline, offset);
                job.tabToolDiameter = s.diameter + 2 * allowance;
                (isFinal && finishing ? plan.finishingJobs : plan.mainJobs).push_back(std::move(job));
            }
        }
    }
    return plan;
}

}  // namespace qv::AdvancedCAM

// Engraving: the tool centre runs along the drawn line of each object, without offset.
#include "platform/CAMCancellation.h"
#include "cam/CutPlan.h"
#include "cam/GenerateSetup.h"
#include "platform/CAMError.h"

namespace qv::AdvancedCAM {

// Turns each selected shape into one open path job along its centreline, in the order of the
// shapes; the finished plan goes back to generate(), which passes it to schedule().
CutPlan engravePlan(GenerateSetup& s, const CAMCancellation* cancellation) {
    if (s.roughingClearance != 0) throw CAMError("Grawerowanie nie używa naddatku RoughingClearance.");
    CutPlan plan;
    for (const Shape& shape : s.shapes) {
        if (cancellation) cancellation->check();
        Centreline line = shapeCentreline(shape);
        // A job marked open has no closing edge of its own, so a closed line must end on its first
        // point.
        if (line.closed && !line.points.empty()) line.points.push_back(line.points.front());
        if (line.points.size() < 2) throw CAMError("Linia #" + shape.id() + " jest za krótka do grawerowania.");
        PathJob job;
        job.points = std::move(line.points);
        job.open = true;
        plan.mainJobs.push_back(std::move(job));
    }
    s.insertNote(2, "(Grawerowanie: srodek narzedzia na linii rysunku)");
    return plan;
}

}  // namespace qv::AdvancedCAM

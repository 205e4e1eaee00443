// Offsetting closed drawing objects into new contours through the geometry kernel.
#include "sketch/ContourOffset.h"

#include <cmath>

#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"

namespace qv {

std::vector<std::string> offsetShapes(Project& project, const std::set<std::string>& ids, double distance) {
    // The magnitude must lie strictly between 1e-6 and 100 000 mm while the sign passes through,
    // so -2 is accepted and 0.0000005, NaN and infinity are refused.
    if (!std::isfinite(distance) || !(std::fabs(distance) > 1e-6)) throw CAMError("Odsunięcie musi być różne od zera.");
    if (!(std::fabs(distance) < 100000))
        throw CAMError("Odsunięcie " + drawingNumber(distance) + " mm przekracza granicę ±100 000 mm; podaj mniejsze odsunięcie.");

    std::vector<std::vector<V>> contours;
    for (const Shape& shape : project.shapes()) {
        const std::string id = shape.id();
        if (!ids.contains(id)) continue;
        if (!shape.closed())
            throw CAMError("Odsunięcie działa na zamkniętych konturach i okręgach (#" + id + " jest otwarty).");
        // Each shape goes to the kernel alone, so selected contours that overlap are not merged.
        // One shape may give several rings, and each becomes its own polyline.
        const std::vector<GeometryRing> rings = Geometry::offset({Geometry::source(shape)}, distance);
        if (rings.empty())
            throw CAMError("Odsunięcie #" + id + " o " + drawingNumber(distance) + " mm likwiduje kontur.");
        for (const GeometryRing& ring : rings) {
            std::vector<V> points;
            points.reserve(ring.points.size());
            for (const V& p : ring.points) points.emplace_back(p.x, p.y);
            contours.push_back(std::move(points));
        }
    }
    // Ids that match no shape were skipped above without an error, so an empty or wholly unknown
    // selection ends here rather than returning an empty list.
    if (contours.empty()) throw CAMError("Zaznacz zamknięte kontury.");

    // The polylines are added to a scratch copy first: a ring the document refuses stops the edit
    // before the first contour reaches the document.
    {
        Project scratch(project.data());
        // The target layer is carried over separately, so the trial additions run with the same
        // setting as the real ones.
        scratch.targetLayer = project.targetLayer;
        for (const std::vector<V>& points : contours) scratch.addPolyline(points, true);
    }
    std::vector<std::string> made;
    for (const std::vector<V>& points : contours) made.push_back(project.addPolyline(points, true));
    return made;
}

}  // namespace qv

// One DXF entity (not an INSERT) turned into the objects it draws, in the drawing's unit.
#pragma once

#include <cstdint>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/DXF.h"
#include "interchange/DXFImport.h"
#include "interchange/DXFImportLabels.h"
#include "interchange/DXFImportObjects.h"

namespace qv::dxfimport {

// Degrees to radians.
inline constexpr double degree = std::numbers::pi / 180;

// The integer part of a finite number, toward zero, saturated to the 64-bit range.
long long integerPart(double value);

// One entity as the walk sees it: its type, its pairs and, for a POLYLINE, the pairs of its vertices.
struct EntityView {
    std::string_view type;
    const std::vector<DXF::Field>& codes;
    std::span<const std::vector<DXF::Field>> vertices;

    double num(std::int64_t code, double fallback = 0) const { return DXF::firstNumber(codes, code, fallback); }
    std::vector<double> nums(std::int64_t code) const { return DXF::numbers(codes, code); }
    const std::string_view* first(std::int64_t code) const {
        for (const auto& field : codes)
            if (field.first == code) return &field.second;
        return nullptr;
    }
    // Every number the import reads from the entity is a finite number where the file gives it: a value
    // that is not is never replaced by a default.
    bool numbersRead() const {
        if (!DXF::numbersRead(codes, DXF::numberCodes(type))) return false;
        for (const auto& vertex : vertices)
            if (!DXF::numbersRead(vertex, DXF::vertexNumberCodes)) return false;
        return true;
    }
    // Whether each point the entity holds once is given whole or not at all (see DXF::pointsWhole).
    bool pointsWhole() const { return DXF::pointsWhole(type, codes); }
};

// Whether the entity's points are world coordinates, whatever its extrusion: a LINE, POINT, SPLINE or
// ELLIPSE, and a 3D POLYLINE (flag 8). The other kinds lie in their own plane (CIRCLE, ARC, LWPOLYLINE,
// a 2D POLYLINE, INSERT, TEXT ...), which only a ±Z extrusion makes the drawing's.
bool worldCoordinates(const EntityView& entity);

// Turns entities into objects: coordinates in their own plane mirrored by a negative extrusion (world
// coordinates as they are, their height dropped), scaled by the file's factor, then mapped through the
// walk's T. An entity that draws nothing is passed to `skip` with its label;
// NoSize is thrown for geometry without size (a radius or axis that is not positive, a flat ellipse, a
// line, polyline or spline whose points are all one point in the entity's own frame: decided before the
// map, so it holds for every copy of the entity),
// OutOfRange for a bulge too large to sample, Damaged for a record that contradicts itself and OffPlane for
// an object in world coordinates that does not lie level (a LINE rising from one end to the other, an
// ELLIPSE whose plane is not the drawing's).
class EntityConverter {
public:
    EntityConverter(double scale, std::function<void(std::string_view)> skip) : s_(scale), skip_(std::move(skip)) {}

    void convert(const EntityView& entity, const Affine2& T, std::vector<Emission>& out);

private:
    double s_;
    std::function<void(std::string_view)> skip_;

    V P(const Affine2& T, bool mirror, double x, double y, double bulge = 0) const;
    V local(bool mirror, double x, double y, double bulge = 0) const;
    static Emission pline(std::vector<V> points, bool closed);
    static std::vector<V> lightVertices(const EntityView& entity);
    void polyline(std::vector<V> vertices, bool closed, const Affine2& T, bool mirror, std::vector<Emission>& out) const;
    void arc(const EntityView& entity, const Affine2& T, bool mirror, std::vector<Emission>& out) const;
    void ellipse(const EntityView& entity, const Affine2& T, std::vector<Emission>& out) const;
    void spline(const EntityView& entity, const Affine2& T, std::vector<Emission>& out);
};

}  // namespace qv::dxfimport

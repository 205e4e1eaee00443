// The contours the 2D generator reads from its objects, with refusals that name the object.
#include "cam/CutPlan.h"
#include "platform/CAMError.h"

namespace qv::AdvancedCAM {

namespace {

template <typename Read>
auto namingObject(const Shape& shape, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const CAMError& error) {
        throw CAMError(objectMessage(error.message(), shape.id()));
    }
}

}  // namespace

std::vector<V> shapeContour(const Shape& shape) {
    return namingObject(shape, [&] { return Geometry::source(shape); });
}

Centreline shapeCentreline(const Shape& shape) {
    return namingObject(shape, [&] { return Geometry::centreline(shape); });
}

}  // namespace qv::AdvancedCAM

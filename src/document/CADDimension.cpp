// The text drawn on a CAD dimension.
#include "document/CADDimension.h"

#include "document/DisplayUnit.h"
#include "document/DrawingNumber.h"

namespace qv {

std::string CADDimension::label() const {
    switch (kind) {
        case DimensionKind::angle: return drawingNumber(value, 2) + "°";
        case DimensionKind::radius: return "R" + lengthText(value);
        case DimensionKind::diameter: return "Ø" + lengthText(value);
        default: return lengthText(value);
    }
}

}  // namespace qv

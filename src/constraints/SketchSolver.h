// The sketch solver: new vertex positions and arc bulges of one contour so that its constraints, its
// shown dimensions, a driven value and a dragged vertex all hold, with the smallest weighted change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/V.h"
#include "sketch/EditablePolyline.h"
#include "sketch/VertexEditing.h"

namespace qv {

class Project;

inline constexpr std::string_view contradictionMessage =
    "Więzy i wymiary są sprzeczne albo nieosiągalne (np. poziomo i pionowo na tym samym odcinku). "
    "Geometria nie została zmieniona.";
inline constexpr std::string_view tooManyRequirementsMessage =
    "Kontur ma zbyt wiele więzów i wymiarów do rozwiązania.";
// More requirement rows than this are refused before iterating: the dense step costs grow with the cube.
inline constexpr size_t maxRequirementRows = 2000;

// A dimension key and its new value: mm in drawing units, degrees for "angle:" keys.
struct SketchEdit {
    std::string key;
    double value = 0;
};

// A vertex that must end at a drawing point (x and y used).
struct SketchDrag {
    int index = 0;
    V world;
};

// Solves the contour of the shape in this project and writes the vertices back (markers kept). Every
// marker key of the shape and each extra key not among them adds its requirement; joints that are
// already smooth stay smooth. Nothing is written when no requirement arises. Throws CAMError (the
// polyline view's messages, "Brak macierzy.", "Nieprawidłowy wierzchołek.", the too-many and the
// contradiction messages, "Więzy zwinęłyby odcinek do punktu.") before anything changes. The solved
// points are written as `digits` says (every digit unless a typed value asks for the document's form).
void solveSketch(Project& project, const std::string& id, const std::optional<SketchEdit>& edit,
                 const std::optional<SketchDrag>& drag, const std::vector<std::string>& extra = {},
                 PointDigits digits = PointDigits::all);

// The refusal of an edit that a constraint or dimension marker of the shape cannot survive, naming it by
// its kind and its segments or point as the inspector numbers them (from 1): "Więzy „poziomo” odcinka 2
// nie mogą się utrzymać przy tej zmianie. Geometria nie została zmieniona." and the like; the
// contradiction message for a key of no known kind.
std::string unheldMessage(const std::string& key);

// The first sketch-constraint marker of the shape (document order) that the shape in `after` breaks: a
// relation ("ch", "cv", "cpar", "cperp", "ceq", "ctan") that no longer holds or no longer fits its
// segments, or a locked point ("cfix") that is not where `before` has it. Both projects hold the shape
// with the same vertex count; none when every constraint holds (or the vertex counts differ).
std::optional<std::string> brokenConstraint(const Project& before, const Project& after, const std::string& id);

// Drags a vertex of a constrained contour: solved on a trial copy, then the shape's element is copied in.
void dragConstrained(Project& project, const std::string& id, int index, const V& world);

// The contour as it would be after that drag, outside the document; the plain moved-vertex preview when
// the shape has no constraint markers. The project is never changed.
VertexPreview previewDrag(const Project& project, const std::string& id, int index, const V& world);

}  // namespace qv

// The height grid of a 3D model seen from above: one height per square cell, built from a placed mesh,
// from a grey image or directly from values; its shaded preview and its closed mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Image.h"
#include "threed/Tri3.h"

namespace qv {

// Cell (c, r) covers x from minX + c·cell to minX + (c + 1)·cell (y likewise) and its height stands for
// the cell centre. Invariant: z holds nx × ny heights, row-major, row 0 at minY.
struct Relief {
    double minX = 0;        // mm
    double minY = 0;        // mm
    double cell = 1;        // mm
    int nx = 0;             // columns
    int ny = 0;             // rows
    std::vector<float> z;   // mm, at or below 0 by convention (the stock top is Z 0)

    double maxX() const { return minX + nx * cell; }
    double maxY() const { return minY + ny * cell; }
    // The smallest and largest height; 0 for an empty grid.
    double lowest() const;
    double highest() const;
    float at(int column, int row) const { return z[static_cast<size_t>(row) * nx + column]; }

    static constexpr int defaultMaxCells = 1'500'000;

    // The cell that spreads about maxCells cells over the area, never finer than finest; maxCells below
    // 1000 counts as 1000.
    static double gridCell(double width, double height, int maxCells, double finest = 0.02);

    // How a refusal names triangle k of a mesh ("w wierszu 16": where it stands in its file).
    using TriangleName = std::function<std::string(std::size_t k)>;

    // The top of a placed mesh over every cell centre, the mesh's lowest z where nothing lies; faces
    // steeper than 60° give instead their highest point within one cell of the centre, so that a wall's
    // top edge between two centres is never lost. The cell is the requested one (when finite and above
    // 0), at least 0.02 mm and at least gridCell; it grows further until the grid has at most
    // 1.05 × maxCells cells. At least 2 × 2 cells. Throws CAMError
    // for a mesh without extent in X or Y, and "Model nie ma powierzchni." for one whose triangles all
    // have no area seen from above. A mesh that is not closed (MeshSeams) and shows from above, over a
    // cell centre, the back of a face (wound facing down, not against its neighbours) is refused: through
    // a hole the cutter would go down inside the solid. So is one with a hole through its top and its
    // bottom at the same place, where nothing is seen from above: a loop of open edges lying on the top of
    // solid columns beside it, inside which the cells see lower than its rim and no higher than the
    // bottom of those columns. The refusal names a point of that opening and the triangle beside it (by
    // `name`, else "nr k + 1"). Closed meshes, surfaces seen from their front and holes that show nothing
    // from above (in a side or the bottom) are taken.
    static Relief fromMesh(std::span<const Tri3> mesh, std::optional<double> cell, int maxCells = defaultMaxCells,
                           const TriangleName& name = {});

    // A grey picture as heights: the image drawn over black into a grey bitmap of about maxCells cells
    // (transparent parts read as black), white at top and black at top − depth (the reverse with invert),
    // smoothed by `smooth` 3 × 3 mean passes (0 to 10), exactly `width` mm wide from (x, y) with the
    // picture's proportions. Throws CAMError for a width not within 0...10,000 mm, a depth not within
    // 0...1,000 mm (both exclusive) and imageSizeRefusal's (a picture narrower or lower than 2 pixels too).
    static Relief fromImage(const Image& image, double width, double depth, bool invert, int smooth, double x, double y,
                            double top, int maxCells = defaultMaxCells);

    // The longest side of a picture's relief (mm), exclusive: the width a picture may be given and the
    // length its proportions may make of it.
    static constexpr double maxImageSide = 10'000;
    static constexpr std::string_view imageTooLongMessage = "Płaskorzeźba z tego obrazu byłaby dłuższa niż 10 000 mm.";
    // imagePixelsRefusal's message, else imageTooLongMessage when a picture of columns × rows pixels,
    // `width` mm wide with its proportions, would be maxImageSide long or longer; none when it fits or the
    // width itself is not usable (fromImage refuses that). Read from the picture's header, this refuses
    // before the picture is decoded.
    static std::optional<std::string> imageSizeRefusal(double width, std::uint64_t columns, std::uint64_t rows);

    // The fewest columns and rows of pixels a picture needs to become a relief.
    static constexpr int minImagePixels = 2;
    // "Obraz ma C × R pikseli, a płaskorzeźba potrzebuje co najmniej 2 × 2 — wybierz obraz szerszy i
    // wyższy niż 1 piksel." for a picture narrower or lower than minImagePixels; none otherwise.
    static std::optional<std::string> imagePixelsRefusal(std::uint64_t columns, std::uint64_t rows);

    // The shaded preview (lit from the left, the picture's top and above; high parts lighter and
    // warmer), at most about 1600 pixels on its longer side, opaque; none when it would be narrower or
    // lower than 2 pixels.
    std::optional<Image> shadedImage() const;

    // The closed solid of the cell centres: the height surface facing up, a flat bottom at Z base facing
    // down and four walls facing outwards; 4·(nx − 1)(ny − 1) + 4·(nx − 1) + 4·(ny − 1) triangles.
    std::vector<Tri3> triangles(double base) const;
};

}  // namespace qv

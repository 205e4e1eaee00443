// The drafting tools of the canvas: their state machine, ghost outlines and live sizes.
#include "canvas/DraftEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/DisplayUnit.h"
#include "document/EditLimits.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/RegularPolygon.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "sketch/ArcThroughPoints.h"

namespace qv {

namespace {

// The order of typedLabels is the order of the sizes everywhere in the engine: entry 0 names
// typedSizes[0], the first value of typedLive and the first value given to commitTyped.
struct ModeInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view instruction;
    std::vector<std::string> typedLabels;
};

// The row number is the numeric value of the mode, so rows must stay in the order of DraftMode's
// values. A row moved or inserted elsewhere would give other modes the wrong name, instruction and
// input labels without an error.
const std::array<ModeInfo, 18>& modeTable() {
    static const std::array<ModeInfo, 18> table = {{
        {"select", "Zaznacz", "Kliknij kontur lub zaznacz prostokątem.", {}},
        {"rectangle", "Prostokąt",
         "Wskaż narożnik, potem drugi narożnik albo wpisz szerokość i wysokość, Enter. Esc: anuluj.",
         {"Szerokość", "Wysokość"}},
        {"circle", "Okrąg (od środka)",
         "Wskaż środek, potem punkt na okręgu albo wpisz średnicę i Enter. Esc: anuluj.", {"Średnica"}},
        {"circle2", "Okrąg przez 2 punkty",
         "Wskaż dwa końce średnicy (albo pierwszy punkt i wpisz średnicę, Enter). Esc: anuluj.", {"Średnica"}},
        {"circleTangent", "Okrąg styczny do 2 linii",
         "Kliknij dwie proste krawędzie, okrąg o wpisanym promieniu będzie styczny do obu (po stronie kliknięć). "
         "Esc: koniec.",
         {"Promień"}},
        {"polyline", "Polilinia", "Klikaj punkty. Klik w pierwszy: zamknij. Enter: zakończ otwartą. Esc: anuluj.", {}},
        {"measure", "Pomiar", "Pomiar XY: wskaż dwa punkty. Esc: zakończ.", {}},
        {"move", "Przesuń po punktach", "Wskaż punkt odniesienia, następnie punkt docelowy. Esc: anuluj.", {}},
        {"dimension", "Wymiar",
         "Wymiar: kliknij odcinek lub okrąg, potem drugi obiekt = odległość środków (drugi się przesuwa); sąsiedni "
         "odcinek = kąt. Kliknij, wpisz wartość. Tab: rodzaj. Esc.",
         {}},
        {"arc3", "Łuk przez 3 punkty", "Łuk: wskaż początek, koniec, potem punkt na łuku. Esc: anuluj.", {}},
        {"centreRectangle", "Prostokąt od środka",
         "Prostokąt od środka: wskaż środek, potem narożnik albo wpisz szerokość i wysokość, Enter. Esc: anuluj.",
         {"Szerokość", "Wysokość"}},
        {"polygon", "Wielokąt", "Wielokąt: wskaż środek, potem wierzchołek albo wpisz promień i Enter. Esc: anuluj.",
         {"Promień"}},
        {"fillet", "Zaokrąglenie",
         "Zaokrąglenie: kliknij narożnik, wpisz promień R i Enter. Kolejne narożniki tym samym narzędziem. Esc: "
         "koniec.",
         {}},
        {"trim", "Utnij",
         "Utnij: najedź na fragment (czerwony = do usunięcia) i kliknij. Bez przecięć usuwa cały obiekt. Esc: koniec.",
         {}},
        {"extend", "Wydłuż",
         "Wydłuż: kliknij przy końcu linii lub łuku — wydłuży się do najbliższego obiektu. Esc: koniec.", {}},
        {"mirror", "Odbicie lustrzane",
         "Odbicie: wskaż dwa punkty osi. Powstaną odbite kopie zaznaczonych obiektów. Esc: anuluj.", {}},
        {"constrain", "Więzy",
         "Więzy: kliknij odcinek (∥ ⟂ = : dwa odcinki jednego konturu), łuk dla styczności, wierzchołek dla blokady. "
         "Esc: koniec.",
         {}},
        {"link", "Więzy między obiektami",
         "Między obiektami: kliknij punkt obiektu odniesienia (wierzchołek, środek), potem punkt obiektu, który ma się "
         "dopasować. „Na prostej”: najpierw prosty odcinek. Esc.",
         {}},
    }};
    return table;
}

const ModeInfo& info(DraftMode mode) { return modeTable()[static_cast<size_t>(mode.value)]; }

// Finite, inside the coordinate limit and on the XY plane.
bool drawable(const V& p) {
    // A z below minimumLength still counts as lying on the plane; click and updateCursor then drop
    // it by rebuilding the point from x and y.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) < coordinateLimit &&
           std::fabs(p.y) < coordinateLimit && std::fabs(p.z) < coordinateLimit &&
           std::fabs(p.z) < DraftEngine::minimumLength;
}

double distance(const V& a, const V& b) { return (a - b).length(); }

DraftCommand rectangleCommand(V origin, double width, double height) {
    return DraftCommand{DraftCommand::Rectangle{origin, width, height}};
}

// The unit vector from a towards d, or the fallback when d is within 1e-9 of a.
V direction(const V& a, const V& d, V fallback) {
    const V u = d - a;
    const double length = u.length();
    // The fallback avoids dividing by a length near zero when the cursor sits on the first point.
    // From (0,0) towards (3,4) the result is (0.6,0.8).
    return length > 1e-9 ? V(u.x / length, u.y / length) : fallback;
}

// The coordinate `size` away from `from` on the side of `to` (the positive side when they coincide).
double towards(double from, double to, double size) { return to - from < -1e-12 ? from - size : from + size; }

// A typed size that takes part in the figure: finite and positive.
std::optional<double> usable(const std::optional<double>& size) {
    // Zero, negative and non-finite entries count as not typed, so a half-finished entry leaves
    // the ghost following the pointer instead of collapsing it.
    return size && std::isfinite(*size) && *size > 0 ? size : std::nullopt;
}

// The pointer point c moved so that the figure from the first point a0 to it has the engine's typed sizes,
// measured from a0 towards c; c itself where nothing is typed.
V sizedCursor(const DraftEngine& engine, const V& a0, const V& c) {
    const std::optional<double> first = usable(engine.typedSizes[0]);
    const std::optional<double> second = usable(engine.typedSizes[1]);
    switch (engine.mode.value) {
        case DraftMode::rectangle:
            // Each side is fixed on its own. With the first corner at (10,10), the pointer at
            // (4,25) and only a width of 20 typed, x becomes 10 - 20 = -10, since the pointer is
            // to the left, and y stays 25.
            return V(first ? towards(a0.x, c.x, *first) : c.x, second ? towards(a0.y, c.y, *second) : c.y);
        case DraftMode::centreRectangle:
            // The first point is the centre here, so half of each typed size lies on either side
            // of it.
            return V(first ? towards(a0.x, c.x, *first / 2) : c.x, second ? towards(a0.y, c.y, *second / 2) : c.y);
        case DraftMode::circle:
            // The typed value is a diameter and the pointer lies on the rim, so it moves half that
            // far from the centre. In circle2 the pointer is the opposite end of the diameter and
            // moves the full length.
            return first ? a0 + direction(a0, c, V(1, 0)) * (*first / 2) : c;
        case DraftMode::circle2:
            return first ? a0 + direction(a0, c, V(1, 0)) * *first : c;
        case DraftMode::polygon:
            // A polygon's typed value is the distance from centre to vertex; with no direction
            // from the pointer the vertex points along +Y.
            return first ? a0 + direction(a0, c, V(0, 1)) * *first : c;
        default:
            return c;
    }
}

std::vector<V> circlePoints(const V& centre, double r) {
    std::vector<V> points;
    points.reserve(97);
    // 96 steps of 3.75° need 97 points: the last repeats the first angle and closes the outline.
    for (int j = 0; j <= 96; ++j) {
        const double theta = 2 * std::numbers::pi * j / 96;
        points.emplace_back(centre.x + r * std::cos(theta), centre.y + r * std::sin(theta));
    }
    return points;
}

constexpr std::string_view separator = "  •  ";

}  // namespace

const std::array<DraftMode, 18>& DraftMode::allCases() {
    // Built once from the numbers 0 to 17, which relies on the mode values being consecutive and
    // starting at 0, as the table lookup does.
    static const std::array<DraftMode, 18> all = [] {
        std::array<DraftMode, 18> modes;
        for (size_t i = 0; i < modes.size(); ++i) modes[i] = DraftMode(static_cast<Value>(i));
        return modes;
    }();
    return all;
}

std::optional<DraftMode> DraftMode::fromRawValue(std::string_view raw) {
    for (DraftMode mode : allCases())
        if (mode.rawValue() == raw) return mode;
    return std::nullopt;
}

std::string_view DraftMode::rawValue() const { return info(*this).raw; }
std::string_view DraftMode::title() const { return info(*this).title; }
std::string_view DraftMode::instruction() const { return info(*this).instruction; }

double DraftMeasurement::angleDegrees() const {
    // atan2 keeps the quadrant and accepts a zero x, so the angle runs from -180 to 180: a delta
    // of (0,10) gives 90, one of (0,-10) gives -90.
    const V d = delta();
    return std::atan2(d.y, d.x) * 180 / std::numbers::pi;
}

std::string DraftMeasurement::text() const {
    const V d = delta();
    return "Odległość XY: " + draftNumber(distance()) + "  •  ΔX: " + draftNumber(d.x) + "  •  ΔY: " +
           draftNumber(d.y) + "  •  Kąt: " + number(angleDegrees()) + "°";
}

// Switching modes drops everything collected so far, because anchors mean different things in
// different modes: a corner, a centre or the start of an arc.
void DraftEngine::begin(DraftMode m) {
    mode = m;
    anchors.clear();
    cursor.reset();
    lastMeasurement.reset();
    typedSizes = {};
}

// Leaves the tool altogether instead of only dropping the points: the mode becomes select.
void DraftEngine::cancel() { begin(DraftMode::select); }

// A position that cannot be drawn on clears the cursor instead of keeping the last good one.
// preview then shows only the placed points, and typedLive and dimensions have nothing to report.
void DraftEngine::updateCursor(const V& p) {
    if (drawable(p))
        cursor = V(p.x, p.y);
    else
        cursor.reset();
}

// Collects points in anchors until the figure of the current mode is complete, then returns it as
// a command and forgets the points. An empty result means the click was stored or the mode takes
// no clicks here. Errors are thrown before anchors change, so the user can repeat the failed
// click.
std::optional<DraftCommand> DraftEngine::click(const V& point, double closeTolerance) {
    if (!drawable(point)) throw CAMError("Punkt rysowania musi leżeć na XY i mieć poprawne współrzędne.");
    const V p(point.x, point.y);
    const size_t n = anchors.size();
    switch (mode.value) {
        // These modes keep no points in the engine, so a click passes through without changing any
        // state.
        case DraftMode::select:
        case DraftMode::circleTangent:
        case DraftMode::dimension:
        case DraftMode::fillet:
        case DraftMode::trim:
        case DraftMode::extend:
        case DraftMode::constrain:
        case DraftMode::link:
            return std::nullopt;

        case DraftMode::rectangle:
        case DraftMode::centreRectangle:
        case DraftMode::circle:
        case DraftMode::circle2:
        case DraftMode::polygon:
        case DraftMode::move:
        case DraftMode::mirror: {
            // The first click only records the corner, centre or reference point. Typed sizes are
            // cleared so that values left from an earlier figure do not shape the new one.
            if (n == 0) {
                anchors = {p};
                cursor = p;
                typedSizes = {};
                return std::nullopt;
            }
            const V a0 = anchors.front();
            const double r = distance(p, a0);
            std::optional<DraftCommand> command;
            switch (mode.value) {
                case DraftMode::rectangle:
                case DraftMode::centreRectangle: {
                    const double dx = std::fabs(p.x - a0.x), dy = std::fabs(p.y - a0.y);
                    if (!(dx >= 1e-7 && dy >= 1e-7))
                        throw CAMError("Prostokąt wymaga niezerowej szerokości i wysokości.");
                    // The command wants the lower left corner, whichever way the user dragged.
                    // From (10,5) to (4,9) a corner rectangle starts at (4,5) and measures 6 by 4.
                    // Taken as centre and corner, the same points give the start (4,1) and 12 by
                    // 8.
                    command = mode == DraftMode::rectangle
                                  ? rectangleCommand(V(std::min(p.x, a0.x), std::min(p.y, a0.y)), dx, dy)
                                  : rectangleCommand(V(a0.x - dx, a0.y - dy), 2 * dx, 2 * dy);
                    break;
                }
                case DraftMode::circle:
                    if (!(2 * r >= 2e-7)) throw CAMError("Wskaż punkt oddalony od środka okręgu.");
                    // Circle takes a diameter, hence the doubled distance from the centre.
                    command = DraftCommand{DraftCommand::Circle{a0, 2 * r}};
                    break;
                case DraftMode::circle2:
                    if (!(r >= 1e-7)) throw CAMError("Drugi punkt musi być inny niż pierwszy.");
                    // Both points lie on the circle, so r is already the diameter and the centre
                    // is halfway: (0,0) and (10,0) give centre (5,0) and diameter 10.
                    command = DraftCommand{DraftCommand::Circle{(a0 + p) * 0.5, r}};
                    break;
                case DraftMode::polygon:
                    // Besides a zero radius this refuses side counts outside 3 to 200.
                    if (!(r >= 1e-7) || polygonSides < 3 || polygonSides > 200)
                        throw CAMError("Wskaż wierzchołek oddalony od środka.");
                    command = DraftCommand{DraftCommand::Polyline{polygonPoints(a0, p, polygonSides), true}};
                    break;
                case DraftMode::move:
                    if (!(r >= 1e-7)) throw CAMError("Punkt docelowy jest taki sam jak punkt odniesienia.");
                    command = DraftCommand{DraftCommand::Move{p - a0}};
                    break;
                default:  // mirror
                    if (!(r >= 1e-7)) throw CAMError("Drugi punkt osi musi być inny niż pierwszy.");
                    command = DraftCommand{DraftCommand::Mirror{a0, p}};
                    break;
            }
            // Reached only with a finished command, since each refusal above throws first and
            // keeps the first point for another try. The mode stays, so the next click starts
            // another figure with the same tool.
            anchors.clear();
            cursor = p;
            typedSizes = {};
            return command;
        }

        case DraftMode::measure:
            // A measurement yields no command: the second click stores it in lastMeasurement and
            // empties anchors, which is the state preview and dimensions look for to keep showing
            // it. The next click starts over and removes the old result.
            if (n == 0) {
                anchors = {p};
                lastMeasurement.reset();
            } else {
                lastMeasurement = DraftMeasurement{anchors.front(), p};
                anchors.clear();
            }
            cursor = p;
            return std::nullopt;

        case DraftMode::arc3: {
            // The points come in the order start, end, point on the arc. Coinciding ends are
            // refused at the second click, because they leave no chord to bend.
            if (n == 1 && distance(p, anchors.front()) < 1e-7) throw CAMError("Koniec łuku musi być inny niż początek.");
            if (n >= 2) {
                V start = anchors[0];
                const V end = anchors[1];
                const auto bulge = bulgeThrough(start, p, end);
                // Thrown while both ends are still stored, so only the third point has to be
                // chosen again.
                if (!bulge) throw CAMError("Trzy punkty leżą na prostej — wskaż punkt poza cięciwą.");
                // The bulge belongs to the start vertex and describes the arc to the next one, so
                // the arc is passed on as an open polyline of two points.
                start.bulge = *bulge;
                anchors.clear();
                cursor = p;
                return DraftCommand{DraftCommand::Polyline{{start, end}, false}};
            }
            anchors.push_back(p);
            cursor = p;
            return std::nullopt;
        }

        case DraftMode::polyline: {
            if (n > 0) {
                // A tolerance that is NaN, infinite or below 1e-7 is replaced by 1e-7, so a click
                // exactly on the first point still closes the polyline.
                const double tolerance =
                    std::isfinite(closeTolerance) && closeTolerance >= 1e-7 ? closeTolerance : 1e-7;
                // Closing is tested before the repeated-point and limit checks, so a polyline that
                // has reached its maximum can still be closed by clicking its start. With one or
                // two points such a click is refused and the points stay.
                if (distance(p, anchors.front()) <= tolerance) {
                    if (n >= 3) return finishPolyline(true);
                    throw CAMError("Zamknięta polilinia wymaga co najmniej trzech różnych punktów.");
                }
                if (distance(p, anchors.back()) < 1e-7) throw CAMError("Wskaż punkt inny niż poprzedni.");
            }
            // Tested before the point is added, so anchors never grows beyond maximumPoints
            // through clicks.
            if (n >= static_cast<size_t>(maximumPoints))
                throw CAMError("Polilinia przekracza limit 10 000 punktów. Zakończ ją Enterem.");
            anchors.push_back(p);
            cursor = p;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Serves both a click on the first point and ending the line open. It throws without touching
// anchors when the figure is not acceptable, so drawing can go on from the same points.
std::optional<DraftCommand> DraftEngine::finishPolyline(bool closed) {
    if (mode != DraftMode::polyline) return std::nullopt;
    const size_t n = anchors.size();
    if (!closed) {
        if (n < 2) throw CAMError("Polilinia wymaga co najmniej dwóch punktów.");
    } else {
        if (n < 3) throw CAMError("Zamknięta polilinia wymaga trzech punktów.");
        double sum = 0;
        // Summing the cross products around the loop gives twice the signed area: (0,0), (4,0),
        // (4,3) add up to 12, an area of 6. The absolute value below accepts either direction.
        // Points on one line are refused, and so is a figure of eight whose two halves cancel out.
        for (size_t i = 0; i < n; ++i) sum += cross(anchors[i], anchors[(i + 1) % n]);
        if (std::fabs(0.5 * sum) < minimumLength * minimumLength)
            throw CAMError("Zamknięta polilinia ma zerowe pole. Sprawdź przebieg punktów.");
    }
    // anchors is copied into the command before it is cleared.
    DraftCommand command{DraftCommand::Polyline{anchors, closed}};
    anchors.clear();
    cursor.reset();
    return command;
}

std::vector<std::string> DraftEngine::typedLabels() const { return info(mode).typedLabels; }

// The sizes as the pointer alone gives them, in the order of typedLabels. Typed sizes are not
// applied here, unlike in preview and dimensions. Empty before the first point, without a cursor
// and in modes that take no typed size.
std::optional<std::vector<double>> DraftEngine::typedLive() const {
    if (anchors.empty() || !cursor) return std::nullopt;
    const V a0 = anchors.front(), c = *cursor;
    const double r = distance(c, a0);
    switch (mode.value) {
        case DraftMode::rectangle:
            return std::vector<double>{std::fabs(c.x - a0.x), std::fabs(c.y - a0.y)};
        case DraftMode::centreRectangle:
            return std::vector<double>{2 * std::fabs(c.x - a0.x), 2 * std::fabs(c.y - a0.y)};
        case DraftMode::circle:
            return std::vector<double>{2 * r};
        case DraftMode::circle2:
        case DraftMode::polygon:
            // One distance serves two meanings: the diameter between two points of circle2 and the
            // centre-to-vertex radius of a polygon.
            return std::vector<double>{r};
        default:
            return std::nullopt;
    }
}

// Finishes the figure from typed sizes: they set its extent, and the cursor only tells on which
// side or in which direction of the first point it lies.
std::optional<DraftCommand> DraftEngine::commitTyped(const std::vector<double>& values) {
    if (anchors.empty()) throw CAMError("Najpierw wskaż pierwszy punkt na rysunku, potem wpisz wymiar.");
    if (values.empty()) throw CAMError("Wymiar musi być większy od 0.");
    // Each value is checked, even one the mode does not use: it must be above 0 and below
    // 1,000,000.
    for (double value : values)
        if (!std::isfinite(value) || !(value > 0) || !(value < 1'000'000))
            throw CAMError("Wymiar musi być większy od 0.");
    const V a0 = anchors.front();
    // Without a cursor a point up and to the right stands in, so a rectangle grows towards
    // positive X and Y and a circle2 or polygon points along the diagonal.
    const V d = cursor ? *cursor : V(a0.x + 1, a0.y + 1);
    const double h = values[0];
    std::optional<DraftCommand> command;
    switch (mode.value) {
        case DraftMode::rectangle: {
            if (values.size() < 2) throw CAMError("Wpisz szerokość i wysokość.");
            const double v = values[1];
            // With the first corner at (0,0), the cursor at (-3,8) and sizes 20 and 10, x1 is -20
            // and y1 is 10, so the rectangle starts at (-20,0). A cursor level with the corner
            // counts as the positive side.
            const double x1 = towards(a0.x, d.x, h);
            const double y1 = towards(a0.y, d.y, v);
            command = rectangleCommand(V(std::min(x1, a0.x), std::min(y1, a0.y)), h, v);
            break;
        }
        case DraftMode::centreRectangle: {
            if (values.size() < 2) throw CAMError("Wpisz szerokość i wysokość.");
            const double v = values[1];
            // The figure is symmetric about the first point, so the cursor does not matter here.
            command = rectangleCommand(V(a0.x - h / 2, a0.y - v / 2), h, v);
            break;
        }
        case DraftMode::circle:
            command = DraftCommand{DraftCommand::Circle{a0, h}};
            break;
        case DraftMode::circle2: {
            const V u = direction(a0, d, V(1, 0));
            // The centre lies half a diameter from the first point, which keeps that point on the
            // circle.
            command = DraftCommand{DraftCommand::Circle{a0 + u * (h / 2), h}};
            break;
        }
        case DraftMode::polygon: {
            if (polygonSides < 3) return std::nullopt;
            const V u = direction(a0, d, V(0, 1));
            command = DraftCommand{DraftCommand::Polyline{polygonPoints(a0, a0 + u * h, polygonSides), true}};
            break;
        }
        default:
            // Modes without typed sizes leave their points in place, so the drawing continues by
            // clicks.
            return std::nullopt;
    }
    // Only the points and typed sizes are dropped. The cursor and the mode stay, ready for the
    // next figure.
    anchors.clear();
    typedSizes = {};
    return command;
}

std::vector<V> DraftEngine::preview() const {
    // A finished measurement has no anchors left, so it needs its own branch; it stays visible
    // until the next first click or a change of mode.
    if (mode == DraftMode::measure && anchors.empty() && lastMeasurement)
        return {lastMeasurement->start, lastMeasurement->end};
    // Without a usable cursor only the placed points are returned, and before the first click that
    // list is empty.
    if (anchors.empty() || !cursor) return anchors;
    // Replacing the pointer by the sized one here lets all the shapes below ignore typed sizes. An
    // untyped size keeps following the mouse.
    const V a0 = anchors.front(), c = sizedCursor(*this, a0, *cursor);
    switch (mode.value) {
        case DraftMode::rectangle:
            // The first corner is repeated at the end, because the result is drawn as a path and
            // would otherwise lack its fourth side.
            return {a0, V(c.x, a0.y), c, V(a0.x, c.y), a0};
        case DraftMode::centreRectangle: {
            const double dx = std::fabs(c.x - a0.x), dy = std::fabs(c.y - a0.y);
            return {V(a0.x - dx, a0.y - dy), V(a0.x + dx, a0.y - dy), V(a0.x + dx, a0.y + dy), V(a0.x - dx, a0.y + dy),
                    V(a0.x - dx, a0.y - dy)};
        }
        case DraftMode::circle:
            return circlePoints(a0, distance(c, a0));
        case DraftMode::circle2:
            // The first point and the pointer are the two ends of the diameter, so the radius is
            // half their distance.
            return circlePoints((a0 + c) * 0.5, distance(c, a0) / 2);
        case DraftMode::polyline: {
            std::vector<V> points = anchors;
            points.push_back(c);
            return points;
        }
        case DraftMode::measure:
        case DraftMode::move:
            return {a0, c};
        case DraftMode::arc3: {
            // With one point placed the cursor is the future end, so the chord is shown. With two
            // it is the point the arc must pass through.
            if (anchors.size() == 1) return {a0, c};
            V start = a0;
            const V end = anchors[1];
            const auto bulge = bulgeThrough(start, c, end);
            // Three points on a line have no arc. click throws for them, but the ghost falls back
            // to the straight chord so that passing over the line raises no error.
            if (!bulge) return {a0, end};
            start.bulge = *bulge;
            return arcPoints(start, end);
        }
        case DraftMode::polygon: {
            // A side count below 3 is raised to a triangle so the ghost stays drawable; the first
            // vertex is then added again to close it.
            std::vector<V> points = polygonPoints(a0, c, std::max(3, polygonSides));
            if (!points.empty()) points.push_back(points.front());
            return points;
        }
        case DraftMode::mirror: {
            // The axis is drawn ten of its own lengths past both points, so it reads as a line
            // rather than a segment: (0,0) and (5,0) become (-50,0) and (55,0). The mirror command
            // itself uses only the two clicked points.
            const V d = c - a0;
            return {a0 - d * 10, c + d * 10};
        }
        default:
            return {};
    }
}

// The text beside the ghost. It takes the same branches and the same sized cursor as preview, so
// the numbers match the drawn outline, typed sizes included.
std::string DraftEngine::dimensions() const {
    if (mode == DraftMode::measure && anchors.empty() && lastMeasurement) return lastMeasurement->text();
    if (anchors.empty() || !cursor) return "";
    const V a0 = anchors.front(), c = sizedCursor(*this, a0, *cursor);
    const double r = distance(c, a0);
    const std::string sep(separator);
    switch (mode.value) {
        case DraftMode::rectangle:
            return "Szerokość: " + draftNumber(std::fabs(c.x - a0.x)) + sep + "Wysokość: " +
                   draftNumber(std::fabs(c.y - a0.y));
        case DraftMode::centreRectangle:
            return "Szerokość: " + draftNumber(2 * std::fabs(c.x - a0.x)) + sep + "Wysokość: " +
                   draftNumber(2 * std::fabs(c.y - a0.y));
        case DraftMode::circle:
            return "Średnica: " + draftNumber(2 * r) + sep + "Promień: " + draftNumber(r);
        case DraftMode::circle2:
            // For circle2 the distance between the points is the diameter itself, not the radius.
            return "Średnica: " + draftNumber(r);
        case DraftMode::polyline:
            // The count covers placed points only, while the length is that of the segment still
            // being drawn, from the last point to the cursor.
            return "Punkty: " + std::to_string(anchors.size()) + sep + "Odcinek: " +
                   draftNumber(distance(c, anchors.back()));
        case DraftMode::measure:
            return DraftMeasurement{a0, c}.text();
        case DraftMode::move:
            return "Przesunięcie X: " + draftNumber(c.x - a0.x) + sep + "Y: " + draftNumber(c.y - a0.y);
        case DraftMode::arc3:
            // With one anchor the cursor marks the end of the arc, so r is the chord. Once both
            // ends are fixed that length would no longer describe the chord, so a plain text
            // replaces it.
            return anchors.size() == 1 ? "Cięciwa: " + draftNumber(r) : "Łuk przez wskazany punkt";
        case DraftMode::polygon: {
            // The lower bound of 3 keeps the division and the side formula below meaningful and
            // matches the outline drawn by preview.
            const int sides = std::max(3, polygonSides);
            // The radius and the separator after it are one value: the key holds no two placeholders side by side.
            return Loc::counted("{%@ bok|%@ boki|%@ boków|%@ boku}%@promień: %@bok: %@",
                                {std::to_string(polygonSides), sep, draftNumber(r) + sep,
                                 draftNumber(2 * r * std::sin(std::numbers::pi / sides))});
        }
        case DraftMode::mirror:
            // The angle follows the direction from the first point to the cursor, so swapping the
            // two points changes it by 180° although the axis is the same.
            return "Oś odbicia: kąt " + number(std::atan2(c.y - a0.y, c.x - a0.x) * 180 / std::numbers::pi) + "°";
        default:
            return "";
    }
}

}  // namespace qv

// Whole turns of ELLIPSE parameters and ARC angles as drawings write them (rounded to 6 … 17 significant
// digits, a hair above or below the exact turn) import as closed curves; spans that miss a turn by more
// than the written digits can hide stay open arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "DXFTestSupport.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "interchange/DXFImport.h"

namespace qv {
namespace {

using test::DXFLines;
using test::dxfFile;

// The value rounded to `digits` significant digits as a %g writer prints it (trailing zeros left out),
// computed in long double so that 16 and 17 digits are rounded from the exact sum, not from a double.
std::string written(long double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lg", digits, value);
    return text;
}

// Length of what the import made, bulge arcs measured exactly, whether every object is closed and
// whether the drawing can draw each (its outline samples).
struct Made {
    size_t objects = 0;
    double length = 0;
    bool closed = false;
    bool drawn = false;
};

Made imported(const DXFLines& entity, std::map<std::string, int>* skipped = nullptr) {
    Project project = Project::blank();
    const DXFImportReport report = importDXF(project, dxfFile(entity), false);
    if (skipped) *skipped = report.skipped;
    Made made;
    made.closed = made.drawn = true;
    for (const Shape& shape : project.shapes()) {
        ++made.objects;
        made.closed = made.closed && shape.closed();
        made.drawn = made.drawn && !shape.sampled().empty();
        const std::vector<V> v = shape.vertices();
        for (size_t i = 0; i + 1 < v.size() + (shape.closed() ? 1 : 0); ++i) {
            const V& p = v[i];
            const V& q = v[(i + 1) % v.size()];
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            const double sweep = 4 * std::atan(std::fabs(p.bulge));
            made.length += p.bulge == 0 ? chord : chord * (sweep / 2) / std::sin(sweep / 2);
        }
    }
    return made;
}

// Perimeter of the ellipse x = a·cos t, y = b·sin t over [t0, t0 + span], by Simpson's rule.
double ellipseLength(double a, double b, double t0, double span) {
    const int n = 20000;
    auto speed = [&](double t) { return std::hypot(a * std::sin(t), b * std::cos(t)); };
    double sum = speed(t0) + speed(t0 + span);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * speed(t0 + span * i / n);
    return sum * span / n / 3;
}

DXFLines ellipseEntity(const std::string& start, const std::string& end, double axis) {
    return {"0", "ELLIPSE", "10", "3", "20", "-2", "11", formatGeneral(axis, 17), "21", "0", "40", "0.5",
            "41", start, "42", end};
}

DXFLines arcEntity(const std::string& start, const std::string& end, double radius) {
    return {"0", "ARC", "10", "3", "20", "-2", "40", formatGeneral(radius, 17), "50", start, "51", end};
}

struct Kind {
    const char* name;
    long double turn;
    std::vector<long double> starts;  // where the turn begins, in the kind's unit
    DXFLines (*entity)(const std::string&, const std::string&, double);
    double (*length)(double size, double start, double span);  // drawn length at this size (axis or radius)
};

const long double ellipseTurn = 2 * std::numbers::pi_v<long double>;
const std::vector<Kind> kinds = {
    {"ELLIPSE", ellipseTurn, {0.0L, 0.7L, 2.5L, -1.3L, 5.9L, 3.141592653589793238L, 1.2345678901234567L, 4.8765432109876543L,
      -0.98765432109876543L, 2.7182818284590452L},
     ellipseEntity,
     [](double axis, double start, double span) { return ellipseLength(axis, axis / 2, start, span); }},
    {"ARC", 360.0L, {0.0L, 12.345678901234567L, 200.12345678901234L, 359.87654321098765L, 77.7L, -45.55555555555555L,
      1.2345678901234567L, 123.45678901234567L, 271.82818284590452L, 31.415926535897932L, 57.295779513082321L},
     arcEntity,
     [](double radius, double, double span) { return radius * span * std::numbers::pi / 180; }},
};

// A whole turn written at every precision a drawing uses, from several starts so that each precision
// gives written spans both above and below the exact turn: one closed curve of the whole length.
TEST(DXFFullTurn, WholeTurnsWrittenAt6To17DigitsStayWholeAndClosed) {
    for (const Kind& kind : kinds) {
        for (int digits = 6; digits <= 17; ++digits) {
            bool above = false, below = false;
            for (const long double start : kind.starts) {
                const std::string t0 = written(start, digits), t1 = written(start + kind.turn, digits);
                const long double span = std::strtold(t1.c_str(), nullptr) - std::strtold(t0.c_str(), nullptr);
                above = above || span > kind.turn;
                below = below || span < kind.turn;
                const std::string what = std::string(kind.name) + " " + t0 + " → " + t1;
                const Made made = imported(kind.entity(t0, t1, 4));
                ASSERT_EQ(made.objects, 1u) << what;
                EXPECT_TRUE(made.closed && made.drawn) << what;
                const double whole = kind.length(4, 0, static_cast<double>(kind.turn));
                EXPECT_NEAR(made.length, whole, 1e-4 * whole) << what;
            }
            // The end written as the exact turn rounded, from a start of zero, as CAD programs write it.
            const std::string end = written(kind.turn, digits);
            const Made made = imported(kind.entity("0", end, 4));
            EXPECT_TRUE(made.objects == 1 && made.closed) << kind.name << " 0 → " << end;
            EXPECT_TRUE(above && below) << kind.name << " at " << digits << " digits: the starts give spans only "
                                        << (above ? "above" : "below") << " the turn";
        }
    }
}

// The end written as the nearest number of each precision above and below the exact turn (a writer that
// rounds either way, or cuts the digits off), from a start of zero: 6.28318 and 6.28319, 359.999 and
// 360.001 at six digits. Each is a whole turn of the whole length.
TEST(DXFFullTurn, TheNearestValuesAboveAndBelowAtEachPrecisionAreWholeTurns) {
    for (const Kind& kind : kinds) {
        const int magnitude = static_cast<int>(std::floor(std::log10(kind.turn)));
        for (int digits = 6; digits <= 17; ++digits) {
            // The turn in units of the last digit: the two whole counts around it (around 360, not on it).
            const int decimals = digits - 1 - magnitude;
            const long double units = kind.turn * std::pow(10.0L, decimals);
            const long long nearest = std::llround(units);
            const bool exact = std::fabs(units - static_cast<long double>(nearest)) < 1e-6L;
            const long long below = exact ? nearest - 1 : static_cast<long long>(std::floor(units));
            for (const long long count : {below, exact ? nearest + 1 : below + 1}) {
                std::string text = std::to_string(count);
                text.insert(text.size() - static_cast<size_t>(decimals), ".");
                const std::string what = std::string(kind.name) + " 0 → " + text;
                const Made made = imported(kind.entity("0", text, 4));
                ASSERT_EQ(made.objects, 1u) << what;
                EXPECT_TRUE(made.closed && made.drawn) << what;
                const double whole = kind.length(4, 0, static_cast<double>(kind.turn));
                EXPECT_NEAR(made.length, whole, 1e-4 * whole) << what;
            }
        }
    }
}

// A span a hair past a whole turn by more than its digits can hide is the small arc it writes, and one a
// hair short of it is the open curve it writes: neither becomes a closed whole turn.
TEST(DXFFullTurn, NearMissesStayTheArcsTheyWrite) {
    const double size = 1000;
    for (const Kind& kind : kinds) {
        for (int digits = 6; digits <= 17; ++digits) {
            for (const long double start : kind.starts) {
                // Four units in the last written digit, and never less than 4e-9 of the kind's unit.
                const long double end = start + kind.turn;
                const long double unit = std::pow(10.0L, std::floor(std::log10(std::fabs(end))) - (digits - 1));
                const long double miss = std::max(4 * unit, 4e-9L);
                for (const int side : {+1, -1}) {
                    const std::string t0 = written(start, digits), t1 = written(end + side * miss, digits);
                    const long double span = std::strtold(t1.c_str(), nullptr) - std::strtold(t0.c_str(), nullptr);
                    const double arc = static_cast<double>(side > 0 ? span - kind.turn : span);
                    const std::string what = std::string(kind.name) + " " + t0 + " → " + t1;
                    const Made made = imported(kind.entity(t0, t1, size));
                    ASSERT_EQ(made.objects, 1u) << what;
                    EXPECT_FALSE(made.closed) << what;
                    EXPECT_TRUE(made.drawn) << what;
                    const double expected = kind.length(size, static_cast<double>(end), arc);
                    // The document writes coordinates to 12 significant digits: 1e-9 mm at this size.
                    EXPECT_NEAR(made.length, expected, 1e-3 * expected + 1e-7) << what;
                }
            }
        }
    }
}

// A whole turn in a file whose numbers carry few digits, and small arcs that are no whole turn.
TEST(DXFFullTurn, TheDigitsADrawingShowsDecide) {
    struct Case {
        const char* name;
        DXFLines entity;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"an arc of 359.5° written with few digits", arcEntity("0.5", "360", 10), false},
        {"an arc 0.0002° past a turn, at 7 digits", arcEntity("10", "370.0002", 10), false},
        {"a small arc across zero", arcEntity("359.9999", "0.0001", 10), false},
        {"a whole turn from zero written by a six-digit writer", arcEntity("0", "360.000", 10), true},
        {"equal angles, a whole circle", arcEntity("30", "30", 10), true},
        {"an ellipse from 2π at 6 digits back to zero", ellipseEntity("6.28319", "0", 4), true},
        {"an ellipse from π to 3π at 6 digits", ellipseEntity("3.14159", "9.42478", 4), true},
        {"an ellipse 1e-5 past a turn at 7 digits", ellipseEntity("0", "6.283195", 4), false},
        {"an ellipse with a written fixed-point zero", ellipseEntity("0.000000", "6.283185", 4), true},
        {"a tiny elliptic arc near zero", ellipseEntity("0.5", "0.500001", 1000), false},
        {"an ellipse without parameters", {"0", "ELLIPSE", "10", "0", "20", "0", "11", "4", "21", "0", "40", "0.5"}, true},
    };
    for (const Case& c : cases) {
        const Made made = imported(c.entity);
        ASSERT_EQ(made.objects, 1u) << c.name;
        EXPECT_EQ(made.closed, c.closed) << c.name;
    }
}

}  // namespace
}  // namespace qv

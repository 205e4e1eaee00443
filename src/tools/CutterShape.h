// The cutting end of a cutter: flat, ball nose or V, by its diameter and a V bit's included angle.
#pragma once

#include <optional>

namespace qv {

struct CutterShape {
    enum class Kind { flat, ball, vee };
    Kind kind = Kind::flat;
    double diameter = 0;  // mm
    double vAngle = 90;   // included angle of a V cutter, degrees (1 ... 179)

    static CutterShape flat(double diameter) { return {Kind::flat, diameter, 90}; }
    static CutterShape ball(double diameter) { return {Kind::ball, diameter, 90}; }
    static CutterShape vee(double diameter, double vAngle) { return {Kind::vee, diameter, vAngle}; }

    // tan(vAngle / 2): how far a V flank reaches out from the axis per mm of height above the tip.
    static double flankSpread(double vAngle);

    // Height (mm) of the cutter's surface above its tip at this distance from the axis; none beyond
    // its radius.
    std::optional<double> heightAt(double distance) const;
    // The cutter's radius (mm) at this height above its tip; the full radius above a V's cone or a
    // ball's centre.
    double radiusAt(double height) const;
};

}  // namespace qv

// How an edit runs the check whose work grows with the drawing, or leaves it out once a trial passed it.
#pragma once

namespace qv {

class CAMCancellation;

// The check an edit makes whose work grows with the drawing (the test generation of a new operation, the
// tool rings that holding tabs must leave something to cut on): made in the edit, stopping early once the
// cancellation, when given, is cancelled; or left out when the same edit already passed it on a copy of
// this very document, unchanged since (a window tries such an edit on a worker first).
struct TrialCheck {
    const CAMCancellation* cancellation = nullptr;
    bool passed = false;

    static TrialCheck alreadyPassed() { return {nullptr, true}; }
};

}  // namespace qv

// Sketch constraint kinds and the renumbering of marker keys after vertex edits.
#include "document/ConstraintKeys.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(ConstraintKeys, KindIsTheFirstNonEmptyPiece) {
    for (const std::string key : {"ch:0", "cv:1", "cpar:0:2", "cperp:1:3", "ceq:0:1", "ctan:2", "cfix:0", "cfix",
                                  ":ch:0", "::cv"})
        EXPECT_TRUE(isConstraintKey(key)) << key;
    for (const std::string key : {"", ":", "width", "edge:0", "lcoin:2:v0:v1", "link:4", "CH:0", "chx:0", "c h:0"})
        EXPECT_FALSE(isConstraintKey(key)) << key;
    EXPECT_EQ(constraintNames().size(), 7u);
}

TEST(ConstraintKeys, RemapAfterVertexEdits) {
    struct Case {
        std::string key;
        long long index, shift;
        std::optional<std::string> expected;
    };
    const long long big = std::numeric_limits<long long>::max();
    const std::vector<Case> cases = {
        // A fillet at corner 2: one vertex becomes two.
        {"cpar:1:3", 2, 1, "cpar:1:4"},
        {"ch:2", 2, 1, "ch:3"},
        {"ch:1", 2, 1, "ch:1"},
        {"cfix:2", 2, 1, std::nullopt},
        {"cfix:3", 2, 1, "cfix:4"},
        {"cfix:1", 2, 1, "cfix:1"},
        {"angle:2", 2, 1, std::nullopt},
        {"angle:5", 2, 1, "angle:6"},
        {"edge:4", 2, 1, "edge:5"},
        {"arc:2", 0, 1, "arc:3"},
        // A removed vertex shifts down.
        {"cperp:0:4", 3, -1, "cperp:0:3"},
        {"cfix:5", 3, -1, "cfix:4"},
        // Keys without numbers or with a piece that is not one pass unchanged.
        {"width", 2, 1, "width"},
        {"cfix", 2, 1, "cfix"},
        {"lcoin:12:v2:v0", 2, 1, "lcoin:12:v2:v0"},
        {"edge:x", 0, 1, "edge:x"},
        // Empty pieces are dropped and numbers written plainly.
        {"cpar::1:3", 2, 1, "cpar:1:4"},
        {"ch:+3", 2, 1, "ch:4"},
        {"ch:03", 9, 1, "ch:3"},
        // A number that would overflow leaves the key as it was.
        {"ch:" + std::to_string(big), 2, 1, "ch:" + std::to_string(big)},
        {"cpar:1:" + std::to_string(big), 0, 1, "cpar:1:" + std::to_string(big)},
        {"ch:-9223372036854775808", -9223372036854775807LL - 1, -1, "ch:-9223372036854775808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remapSketchKey(c.key, c.index, c.shift), c.expected) << c.key << " at " << c.index << " by " << c.shift;
}

}  // namespace
}  // namespace qv

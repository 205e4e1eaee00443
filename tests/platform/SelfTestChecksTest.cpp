// Pass counting and failure texts of self-test checks, printed and counted-only.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {
namespace {

using test::thrownMessage;

TEST(SuiteChecks, PrintedAndCountedChecks) {
    // The first text appears in the PASS lines, the second starts the failure messages.
    SuiteChecks printed("ToolLib", "ToolLib: ");
    SuiteChecks counted = SuiteChecks::counted("Style test failed: ", "Style test unexpectedly accepted: ");
    ::testing::internal::CaptureStdout();
    printed.check(true, "a");
    // An int is thrown to show that rejection is not limited to CAMError.
    printed.rejects("b", [] { throw 1; });
    counted.check(true, "c");
    counted.rejects("d", [] { throw CAMError("x"); });
    // Only the printed suite's lines appear, so the counted one stayed silent.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PASS ToolLib a\nPASS ToolLib b\n");
    EXPECT_EQ(printed.passed(), 2);
    EXPECT_EQ(counted.passed(), 2);

    // A failing check throws its message instead of returning a result.
    EXPECT_EQ(thrownMessage([&] { printed.rejects("e", [] {}); }), "ToolLib: e accepted");
    EXPECT_EQ(thrownMessage([&] { counted.check(false, "f"); }), "Style test failed: f");
    EXPECT_EQ(thrownMessage([&] { counted.rejects("g", [] {}); }), "Style test unexpectedly accepted: g");
    // The two failures just above left the count unchanged.
    EXPECT_EQ(counted.passed(), 2);
}

}  // namespace
}  // namespace qv

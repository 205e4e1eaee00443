// The self-test's corpus run: which files take part, what it prints, and how errors end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "TestSupport.h"
#include "cli/selftest/SelfTestCorpus.h"
#include "platform/CAMError.h"

namespace qv {
namespace {

using test::TempFolder;
using test::writeAll;

// Full of details that rewriting the XML could change: single quotes in the declaration, CRLF line
// ends, identifiers out of order and an escaped ampersand.
const std::string kProject =
    "<?xml version='1.0' encoding='utf-8'?>\r\n<CADFile>\r\n  <layers><layer><objects><circle id=\"2\"/>"
    "<pline id=\"1\"/></objects></layer></layers>\r\n  <parts><part><machineops><profile/></machineops></part>"
    "</parts>\r\n  <ActiveLayer>A &amp; B</ActiveLayer>\r\n</CADFile>\r\n";

TEST(SelfTestCorpus, OnlyLowerCaseCbFilesTakePart) {
    TempFolder folder;
    writeAll(folder / "a.cb", kProject);
    // Neither this file nor the next could be loaded, so the run would fail if it took one of
    // them.
    writeAll(folder / "b.CB", "not even XML");
    writeAll(folder / "c.qvx", "not even XML");
    SuiteChecks checks("", "TEST FAIL: ");
    ::testing::internal::CaptureStdout();
    runCorpusResave(folder.path(), checks);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "PASS official sample unchanged: a.cb\nPASS official sample edited: a.cb\n");
    // Each file that takes part passes two checks, one unchanged and one edited.
    EXPECT_EQ(checks.passed(), 2);
}

TEST(SelfTestCorpus, FileWithoutActiveLayerPasses) {
    TempFolder folder;
    // The name begins with a dot, and the file is still expected to take part.
    writeAll(folder / ".hidden.cb", "<CADFile><layers><layer><objects><circle id=\"1\"/></objects></layer></layers></CADFile>");
    writeAll(folder / "x.cb", kProject);
    SuiteChecks checks("", "TEST FAIL: ");
    ::testing::internal::CaptureStdout();
    runCorpusResave(folder.path(), checks);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // The line is searched for, so the order in which the folder lists its files does not matter.
    EXPECT_NE(output.find("PASS official sample edited: .hidden.cb\n"), std::string::npos);
    EXPECT_EQ(checks.passed(), 4);
}

TEST(SelfTestCorpus, EveryFileIsCheckedAndEachFailureNamesItsFile) {
    TempFolder folder;
    SuiteChecks checks("", "TEST FAIL: ");
    try {
        // A missing folder is an error of its own and not an empty corpus that passes.
        runCorpusResave(folder / "brak", checks);
        ADD_FAILURE() << "missing folder accepted";
    } catch (const CAMError& error) {
        EXPECT_EQ(error.message(), "Nie można odczytać folderu: " + (folder / "brak").string());
    }
    writeAll(folder / "zly.cb", "<Other/>");
    writeAll(folder / "a.cb", kProject);
    // The root is right, but two objects share the identifier 1.
    writeAll(folder / "powtorzony.cb",
             "<CADFile><layers><layer><objects><circle id=\"1\"/><pline id=\"1\"/></objects></layer></layers></CADFile>");
    ::testing::internal::CaptureStdout();
    std::string message;
    try {
        runCorpusResave(folder.path(), checks);
        ADD_FAILURE() << "unloadable projects accepted";
    } catch (const CAMError& error) {
        message = error.message();
    }
    const std::string output = ::testing::internal::GetCapturedStdout();
    // The good file between or after the bad ones is still checked.
    EXPECT_NE(output.find("PASS official sample edited: a.cb\n"), std::string::npos) << output;
    // Both come from a.cb; the missing folder and the two bad files add none to the same counter.
    EXPECT_EQ(checks.passed(), 2);
    // A set, because the order of the messages follows the order in which the files are visited.
    std::set<std::string> lines;
    // Splits the message at newlines. When no newline is left, end becomes the size, the last
    // piece is taken and start passes the size, which ends the loop. A trailing newline would add
    // an empty entry and fail the comparison.
    for (size_t start = 0; start <= message.size();) {
        const size_t end = std::min(message.find('\n', start), message.size());
        lines.insert(message.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(lines, (std::set<std::string>{
                         "Plik " + (folder / "zly.cb").string() +
                             ": To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb).",
                         "Plik " + (folder / "powtorzony.cb").string() +
                             ": Obiekty mają brakujące lub powtórzone identyfikatory.",
                     }))
        << message;
}

}  // namespace
}  // namespace qv

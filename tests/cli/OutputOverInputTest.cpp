// Modes that write a file never write it over their own input, in any spelling of its path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

// Runs the program on small inputs whose output path leads back to the input, and expects a
// refusal. Each case pairs a command line with the file at risk and the exact message; one loop
// runs them all in a shared folder, whose entries are counted at the end.
TEST(OutputOverInput, EveryWritingModeRefusesItsInputAsItsOutput) {
    const test::TempFolder dir;
    // Has to exist on disk, so that "sub/../rys.dxf" is a real path to the DXF file.
    std::filesystem::create_directory(dir / "sub");
    // One LINE from (0, 0) to (5, 0) on layer 0.
    const std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n";
    test::writeAll(dir / "rys.dxf", dxf);
    test::writeAll(dir / "s.js", "rect(0, 0, 1, 1);");
    // An STL named like a project: the project --machine-3d writes would take its name.
    const std::string stl = STLFile::binary(test::box(V(0, 0, 0), V(10, 10, 1)));
    test::writeAll(dir / "m.cb", stl);
    struct Case {
        std::string arguments;
        std::filesystem::path input;
        std::string message;
    };
    // A plain text comparison of the paths would catch the first case only: the next two go
    // through "sub/.." and ".", and the last names "m" for the input "m.cb". The import and script
    // messages repeat the output path as it was typed.
    const std::vector<Case> cases = {
        {"--import-dxf " + (dir / "rys.dxf").string() + " " + (dir / "rys.dxf").string(), dir / "rys.dxf",
         "Plik projektu nie może zastąpić pliku DXF: " + (dir / "rys.dxf").string()},
        {"--import-dxf " + (dir / "rys.dxf").string() + " " + (dir / "sub" / ".." / "rys.dxf").string(), dir / "rys.dxf",
         "Plik projektu nie może zastąpić pliku DXF: " + (dir / "sub" / ".." / "rys.dxf").string()},
        {"--run-script " + (dir / "s.js").string() + " " + (dir / "." / "s.js").string(), dir / "s.js",
         "Plik projektu nie może zastąpić skryptu: " + (dir / "." / "s.js").string()},
        {"--machine-3d " + (dir / "m.cb").string() + " " + (dir / "m").string(), dir / "m.cb",
         "Plik wynikowy nie może zastąpić pliku modelu: " + (dir / "m.cb").string()},
    };
    for (const Case& c : cases) {
        // Read before the run, since the input itself is what a failed refusal would overwrite.
        const std::string before = test::readAll(c.input);
        const auto run = test::runQuorvane(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.out, c.message + "\n") << c.arguments;
        EXPECT_EQ(test::readAll(c.input), before) << c.arguments;
    }
    // The four entries are "sub", the DXF, the script and the model; a backup or partial output
    // left beside them by any case would raise the count. The iterator doesn't look inside "sub".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 4);
}

}  // namespace
}  // namespace qv

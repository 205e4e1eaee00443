// The built-in self-test of the V-bit angle carried by an operation.
#include "cam/CreateOperation.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/selftest/VAngleSelfTest.h"

#include <cmath>
#include <optional>
#include <string>

#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "nc/StockSimulation.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

// Follows the V angle of one engraving from the operation through saving, G-code and stock
// simulation, and finally to a tool chosen from the library. The steps build on each other: the
// 60° set first must survive the reload and the refused 200° before the program is generated from
// it.
std::int64_t runVAngleTests() {
    SuiteChecks checks("Kąt V", "Kąt V: ", "Kąt V: ");

    // A 20 mm engraving along the X axis, 1 mm deep, with a V cutter.
    Project project = Project::blank();
    CAMSettings settings;
    settings.toolProfile = "VCutter";
    settings.depth = -1;
    const std::string line = project.addPolyline({V(0, 0), V(20, 0)}, false);
    const Operation created = createOperation(project, "engrave", {line}, settings, false, sampleTools());
    checks.check(!created.vAngle(), "no angle until set");

    created.setVAngle(60);
    project.setChanged(true);
    // A second project is built from the first one's data, so the angle is read from its saved
    // form and not from the object it was set on.
    Project loaded(project.data());
    const Operation operation = loaded.operations().at(0);
    checks.check(operation.vAngle() == 60 && effectiveVAngle(operation, sampleTools()) == 60,
                 "angle kept with the operation in the .cb");

    checks.rejects("angle outside 1–179° refused", [&] { operation.setVAngle(200); });

    const NCProgram program = Mach3::generate(loaded, operation, sampleRun());
    checks.check(program.vAngle == 60 && program.text.find("Frez V 60 st.") != std::string::npos,
                 "G-code header and program carry the angle");

    const StockHeightmap stock = StockSimulation::run({program}, 3, 2, 90, sampleRun(), 200000);
    // At depth 1 a 60° cutter reaches 1 * tan 30° = 0.58 to each side. So 0.8 from the line the
    // surface is untouched, and at 0.4 it lies near -0.31. With 90° the reach would be 1 and the
    // surface at 0.8 about -0.2, which fails the second condition.
    checks.check(std::fabs(stock.surface(10, 0) + 1) <= 0.1 && std::fabs(stock.surface(10, 0.8)) <= 0.05 &&
                     stock.surface(10, 0.4) < -0.1,
                 "simulation uses the operation's 60° (narrower than 90°)");

    const ToolEntry v20{42, "V 20°", "VCutter", 3, 20.0, 1, 300, 100, 24000, 0.5, 0.4, ""};
    // The operation still has 60° at this point, so reading 20 afterwards shows that the tool
    // replaced it.
    applyTool(loaded, v20, operation);
    checks.check(loaded.operations().at(0).vAngle() == 20, "choosing a V tool from the library sets its angle");
    return checks.passed();
}

}  // namespace qv

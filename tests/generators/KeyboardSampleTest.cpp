// The shipped keyboard-plate sample project: the plate the generator makes from its default form, with
// the switch cut-outs and screw holes machined first and the outline last, held by tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "TestSupport.h"
#include "cam/CreateOperation.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/GeneratorRuns.h"
#include "interchange/RoundTrip.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv::test {
namespace {

const std::filesystem::path shippedSample = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Vorel-klawiatura.cb";

constexpr double plateThickness = 1.5;  // mm, a common switch plate
constexpr double throughDepth = -1.7;   // mm, through the plate into the spoil board

double area(const Bounds& b) { return (b.hi.x - b.lo.x) * (b.hi.y - b.lo.y); }

// The sample as the program makes it: the keyboard-plate generator with its default values; inner profiles
// of the switch cut-outs (dogbones in their square corners) and of the screw holes, then the outline cut
// free on the outside, held by tabs.
Project makeSample() {
    Project project = Project::blank();
    setAttr(project.root(), "Name", "Płyta klawiatury");
    const GeneratorForm& form = *generatorForm("plate.keyboard");
    std::vector<std::string> values;
    for (const auto& field : form.fields) values.push_back(field.second);
    const ToolSnapshot tools(std::make_shared<const std::vector<ToolEntry>>(ToolLibrary::defaults()));
    const GeneratorOutput output = buildGenerator(form, values, tools, DisplayUnit::mm);
    const std::vector<std::string> ids = applyGeneratorRun(project, form, values, output, std::nullopt);

    std::set<std::string> cutouts, screws;
    std::string outline;
    double largest = -1;
    for (const std::string& id : ids) {
        const Bounds box = bounds(project, {id});
        if (area(box) > largest) largest = area(box), outline = id;
    }
    for (const std::string& id : ids)
        if (id != outline) (project.shape(id)->kind() == "circle" ? screws : cutouts).insert(id);
    setStock(project, plateThickness, 5);

    CAMSettings cutoutSettings;
    cutoutSettings.depth = throughDepth;
    cutoutSettings.dogbone = true;
    useCutter(cutoutSettings, 3, 1, tools, project);
    put(createOperation(project, "profile", cutouts, cutoutSettings, true, tools).node(), "Name", "Gniazda przełączników");

    CAMSettings screwSettings;
    screwSettings.depth = throughDepth;
    useCutter(screwSettings, 1, 0.3, tools, project);
    put(createOperation(project, "profile", screws, screwSettings, true, tools).node(), "Name", "Otwory montażowe");

    CAMSettings outlineSettings;
    outlineSettings.depth = throughDepth;
    outlineSettings.tabHeight = 0.8;
    outlineSettings.tabWidth = 5;
    useCutter(outlineSettings, 3, 1, tools, project);
    put(createOperation(project, "profile", {outline}, outlineSettings, false, tools).node(), "Name", "Obrys płyty");
    return project;
}

// The resource is exactly what the generator and the operations above make today. To remake it after a
// deliberate change of the generator or of the operations: QUORVANE_WRITE_SAMPLE=1 on this test.
TEST(KeyboardSample, ShippedProjectIsTheGeneratorsPlate) {
    const std::string made = makeSample().data(ProjectFormat::cambam);
    EXPECT_EQ(made, makeSample().data(ProjectFormat::cambam)) << "the sample must be made the same way every time";
    if (std::getenv("QUORVANE_WRITE_SAMPLE")) writeAll(shippedSample, made);
    ASSERT_TRUE(std::filesystem::is_regular_file(shippedSample));
    EXPECT_EQ(readAll(shippedSample), made);
    EXPECT_EQ(RoundTrip::sampleProject(), shippedSample);
}

// A machinist's order: everything inside the plate first, the outline that frees it last, with tabs;
// every cut goes through the plate.
TEST(KeyboardSample, CutsInsideFirstAndFreesThePlateLastOnTabs) {
    const Project sample(readAll(shippedSample));
    EXPECT_EQ(sample.shapes().size(), 6u * 4u + 4u + 1u);  // cut-outs, screw holes, outline
    const std::vector<Operation>& operations = sample.operations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[0].name(), "Gniazda przełączników");
    EXPECT_EQ(operations[0].refs().size(), 24u);
    EXPECT_EQ(operations[1].name(), "Otwory montażowe");
    EXPECT_EQ(operations[1].refs().size(), 4u);
    EXPECT_EQ(operations[2].name(), "Obrys płyty");
    ASSERT_EQ(operations[2].refs().size(), 1u);
    for (const Operation& op : operations) EXPECT_EQ(text(op.node(), "TargetDepth"), "-1.7") << op.name();
    const xmlNode* tabs = child(operations[2].node(), "HoldingTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(text(tabs, "TabMethod"), "Automatic");
    EXPECT_EQ(child(operations[0].node(), "HoldingTabs") ? text(child(operations[0].node(), "HoldingTabs"), "TabMethod")
                                                         : std::string("None"),
              "None");
}

}  // namespace
}  // namespace qv::test

// The built-in self-test of holding tabs.
#include "cam/selftest/HoldingTabsSelfTest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cam/HoldingTabsEngine.h"
#include "platform/selftest/SelfTestChecks.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "document/XmlElement.h"

namespace qv {

namespace {

// The saved-tab checks on the sample project's shapes "540" and "541" (5 checks).
void checkFixtureTabs(const std::filesystem::path& fixtureURL, SuiteChecks& checks) {
    Project project(Project::readFile(fixtureURL));
    const Operation* withTabs = nullptr;
    // The first operation with a Tabs child is taken, in document order; later ones are not looked
    // at.
    for (const Operation& operation : project.operations())
        if (child(operation.node(), "Tabs")) {
            withTabs = &operation;
            break;
        }
    if (!withTabs) throw CAMError("Missing fixture tabs");
    const Operation operation = *withTabs;

    for (const std::string id : {"540", "541"}) {
        const Shape* shape = project.shape(id);
        if (!shape) throw CAMError("Missing fixture source");
        const std::vector<HoldingTabPosition> saved = HoldingTabsEngine::savedPositions(operation, *shape);
        // The size is a check of its own, and it is tested again below before front() and
        // saved[19] are touched, so a short list fails the check instead of reading past its end.
        checks.check(saved.size() == 20, "Vorel " + id + " all saved normals validate exact arc length");
        // Twenty tabs centred in equal shares of the contour sit at (i + 0.5) / 20: the first at
        // 0.025, the last at 19.5 / 20 = 0.975. The comparison is exact, so the saved fractions
        // must come back without rounding.
        checks.check(saved.size() == 20 && saved.front().fraction == 0.025 && saved[19].fraction == 0.975,
                     "Vorel " + id + " fractions preserved");
    }

    // From here the in-memory project is altered: the first tab's normal becomes (0, -1), which
    // must no longer fit its place on the contour. This has to follow the loop above, whose checks
    // need the saved normals as they were read.
    const std::vector<xmlNode*> tabs = elements(child(operation.node(), "Tabs"));
    if (tabs.empty()) throw CAMError("Missing fixture tabs");
    xmlNode* normal = ensure(tabs.front(), "Normal");
    put(normal, "X", "0");
    put(normal, "Y", "-1");
    checks.rejects("mismatched saved normal refuses remap", [&] {
        const Shape* shape = project.shape("540");
        if (!shape) throw CAMError("Missing fixture source");
        HoldingTabsEngine::savedPositions(operation, *shape);
    });
}

}  // namespace

std::int64_t runHoldingTabsTests(const std::optional<std::filesystem::path>& fixtureURL) {
    SuiteChecks checks("HoldingTabs", "TEST FAIL HoldingTabs: ", "TEST FAIL HoldingTabs: ");

    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 60, 40);
    const Shape* found = project.shape(id);
    if (!found) throw CAMError("TEST FAIL HoldingTabs: rectangle");
    const Shape source = *found;

    // The operation is built on elements of its own, outside the project, which supplies only the
    // rectangle. Both elements must stay alive as long as the operation, which works on their
    // nodes.
    XmlElement part = XmlElement::named("part");
    XmlElement profile = XmlElement::named("profile");
    xmlNode* op = profile.node();
    put(op, "InsideOutside", "Outside", true);
    put(op, "RoughingClearance", "0", true);
    xmlNode* tabs = ensure(op, "HoldingTabs");
    setAttr(tabs, "state", "Value");
    // Written in one fixed order so that the element is the same every run.
    const std::pair<const char*, const char*> settingsText[] = {
        {"TabMethod", "Automatic"}, {"TabStyle", "Triangle"}, {"Width", "3"},         {"Height", "3"},
        {"MinimumTabs", "4"},       {"MaximumTabs", "20"},    {"TabDistance", "20"}, {"SizeThreshold", "2"},
        {"UseLeadIns", "True"}};
    for (const auto& [name, value] : settingsText) put(tabs, name, value);
    const Operation operation(op, part.node());
    // Read once, before the edits further down; only the two position calls use this copy, while
    // the passes are given the operation itself.
    const std::optional<HoldingTabSettings> settings = HoldingTabSettings::read(operation);
    if (!settings) throw CAMError("TEST FAIL HoldingTabs: settings");

    // The path of the cutter's centre: the 60 × 40 rectangle moved outwards by the radius, 3 / 2 =
    // 1.5 mm. The first corner is not repeated at the end.
    const std::vector<V> ring = {V(-1.5, -1.5), V(61.5, -1.5), V(61.5, 41.5), V(-1.5, 41.5)};
    // Each call works from the operation as it stands then, so the edits to its nodes between the
    // calls decide what the next pass does.
    const auto pass = [&](double finalDepth, double cuttingDepth) {
        return HoldingTabsEngine::apply(operation, source, ring, finalDepth, cuttingDepth, 3);
    };

    const std::vector<HoldingTabPosition> automatic = HoldingTabsEngine::automaticPositions(source, *settings);
    // The perimeter is 2 × (60 + 40) = 200 mm and TabDistance is 20, which gives 10 tabs, within
    // the limits of 4 and 20.
    checks.check(automatic.size() == 10, "automatic tab count from perimeter");
    // The first of 10 centred tabs lies at 0.5 / 10 = 0.05 of the perimeter.
    checks.check(std::fabs(automatic.front().fraction - 0.05) <= 1e-12, "automatic centered fractions");
    const std::vector<MappedHoldingTab> mapped =
        HoldingTabsEngine::mappedPositions(operation, source, ring, 3, *settings);
    checks.check(mapped.size() == 10, "normal projection to offset contour");
    // The first tab must land on the ring's lower edge, where y is -1.5.
    checks.check(std::fabs(mapped.front().toolPoint.y + 1.5) <= 1e-8, "outside cutter center offset");

    const std::vector<V> a = pass(-10, -10);
    // The ring closed without tabs would have 4 + 1 = 5 points; more than that means points were
    // added where tabs begin and end.
    checks.check(a.size() > ring.size() + 1, "ramp boundaries inserted");
    double peak = -INFINITY;
    for (const V& p : a) peak = std::max(peak, p.z);
    // A tab 3 mm high over a final depth of -10 tops out at -7. An empty path leaves the peak at
    // minus infinity and fails here.
    checks.check(std::fabs(peak + 7) <= 1e-8, "tab peak above final depth");
    checks.check(std::any_of(a.begin(), a.end(), [](const V& p) { return p.z == -10; }),
                 "cut reaches target outside tabs");
    checks.check(!a.empty() && (a.front() - a.back()).length() < 1e-8 && a.front().z == a.back().z,
                 "closed path preserves Z");
    // A pass at -5 runs above the tab tops at -7, so nothing needs lifting.
    const std::vector<V> b = pass(-10, -5);
    checks.check(std::all_of(b.begin(), b.end(), [](const V& p) { return p.z == -5; }), "upper passes remain unchanged");

    put(tabs, "TabStyle", "Square");
    const std::vector<V> c = pass(-10, -10);
    bool step = false;
    // Looks for two neighbouring points at one XY place whose Z differs by more than 1 mm, here
    // -10 against -7. Both conditions can hold together only because the length leaves Z out,
    // which is also why the closing check above compares Z separately.
    for (size_t i = 1; i < c.size(); ++i)
        step = step || ((c[i] - c[i - 1]).length() < 1e-8 && std::fabs(c[i].z - c[i - 1].z) > 1);
    checks.check(step, "square tab vertical transitions");

    put(tabs, "UseLeadIns", "True");
    // The square style alone passed above; the spiral lead-in added here is what turns it into a
    // refusal.
    put(ensure(op, "LeadInMove"), "LeadInType", "Spiral");
    checks.rejects("square lead-in not silently omitted", [&] { pass(-10, -10); });
    put(tabs, "TabStyle", "Triangle");
    // The call itself is the test: a throw would end the suite before the next line counts the
    // check.
    pass(-10, -10);
    checks.check(true, "triangle lead flag is not square entry");
    // Comes last because the operation is refused from here on. The style is already back to
    // Triangle, so the refusal can only come from the state.
    setAttr(tabs, "state", "Default");
    checks.rejects("unresolved composite refuses generation", [&] { pass(-10, -10); });

    if (fixtureURL) checkFixtureTabs(*fixtureURL, checks);
    return checks.passed();
}

}  // namespace qv

// Showing inches never changes a stored value: forms opened and accepted untouched with the display in
// inches leave the document (and the stored profile) as in millimetres, and an edited field is converted
// once from exactly what was typed.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include <nlohmann/json.hpp>

#include "app/CAMRunner.h"
#include "app/EditCommands.h"
#include "app/ExtrudeCommands.h"
#include "app/LayoutCommands.h"
#include "app/MachineProfileModel.h"
#include "app/Machining3DForm.h"
#include "app/Machining3DTestSupport.h"
#include "app/PartController.h"
#include "app/SessionTestSupport.h"
#include "app/SetupCommands.h"
#include "cam/Mach3.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/DisplayUnit.h"
#include "document/Xml.h"
#include "nc/MachineProfile.h"
#include "platform/WorkerPool.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeForm.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {
namespace {

// A plate 60 × 40 (id 1) and a bar 40 × 10 (id 2), 3.1751 mm stock.
const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<pline id=\"2\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>70,0,0</p><p>110,0,0</p><p>110,10,0</p><p>70,10,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

// Every input form of the session is accepted as shown.
struct AnsweredAsShown {
    // Kept in a base of its own so that it can be built before SessionFixture, whose constructor
    // takes it.
    UntouchedForm untouched;
};

// Bases are constructed in the order listed, so AnsweredAsShown has to stay first: the constructor
// passes untouched on to SessionFixture, and after a swap it would pass an object not yet
// constructed. Destruction runs the other way, so untouched also outlives the session.
struct InchSession : AnsweredAsShown, SessionFixture {
    ToolLibrary library{folder / "narzedzia.json"};
    // The members below are built from the ones above them, setup from session, library and
    // runner, so their order of declaration matters.
    CAMRunner runner{session, library};
    SetupCommands setup{session, library, runner};
    LayoutCommands layout{session, [this] { return library.snapshot(); }};
    EditCommands edit{session};

    InchSession() : SessionFixture(untouched) {
        openFile("Plyta.cb", kPlate);
        // The thickness is chosen to expose rounding: 3.1751 mm is about 0.125004 in, so a form
        // that wrote back a displayed 0.125 would store 3.175 and the comparisons of documents
        // would differ.
        session.mutate("Materiał", [](Project& project) { setStock(project, 3.1751, 2.54001); });
    }
    // The destructor body runs before the members are destroyed, so the runner's work has ended
    // while session, library and runner still exist.
    ~InchSession() { runner.waitForWorkers(); }
    // Waits first and drains second. What a worker hands to the main thread on ending would stay
    // in the queue if the two calls were swapped.
    void finish() {
        runner.waitForWorkers();
        platform.mainThread.drain();
    }
    // Queues the answer for one model dialog and has to be called before the command that opens
    // it. With no fields given the dialog is accepted untouched.
    void answer(ModelDialogAnswer fields = {}) { platform.dialogs.answers.emplace_back(std::move(fields)); }
    // A pocket 3.1751 mm deep in the bar.
    void addFeature() {
        // The feature is cut from shape 2, the bar, and its depth of 3.1751 has more decimals than
        // a rounded inch display could return.
        session.mutate("Wyciągnięcie", [](Project& p) { addExtrude(p, "Kieszeń", "cut", 3.1751, {"2"}); });
    }
    // The part window opened on the project, one of its actions run.
    void inPartWindow(void (PartController::*action)()) {
        // The pool is declared before the controller that uses it, so it is destroyed after it.
        WorkerPool pool{1};
        PartController part(session, pool, &library);
        part.reload();
        (part.*action)();
        // The action may leave work on the pool, so both the pool and the main queue are settled
        // while part is still alive.
        EXPECT_TRUE(settleWorkers(pool, platform.mainThread));
    }
    // Only the list of selected ids is filled in; the other parts of the context stay empty or
    // null.
    static LayoutContext selecting(const std::string& id) { return {EditContext{{id}, {}, nullptr, nullptr}, {}, nullptr}; }
    std::string data() const { return session.project()->data(); }
    // Throws std::out_of_range when there is no operation at the index, so a case whose
    // preparation created nothing stops here instead of using a null node.
    xmlNode* operation(size_t index) const { return session.project()->operations().at(index).node(); }
    // A profile of the plate made from library tool 3, its holding tabs with more decimals than shown.
    void profileWithTabs() {
        // The tool is chosen by its label, the text the form offers, and not by its number.
        answer({{"tool", library.tool(3)->label()}});
        setup.createCAM(0, {"1"});
        session.mutate("Mostki", [this](Project&) {
            xmlNode* tabs = ensure(operation(0), "HoldingTabs");
            setAttr(tabs, "state", "Value");
            put(tabs, "TabMethod", "Automatic");
            put(tabs, "Width", "3.1751");
            put(tabs, "Height", "1.27001");
            put(tabs, "MinimumTabs", "4");
            put(tabs, "MaximumTabs", "8");
            // At three decimals 80.00049 becomes 80, so the difference survives only if the form
            // returns the stored number of an untouched field and not the number it displays.
            put(tabs, "TabDistance", "80.00049");
            put(tabs, "TabStyle", "Square");
            put(tabs, "SizeThreshold", "0");
            put(tabs, "UseLeadIns", "False");
        });
    }
};

// One form of the table: what is set up first (in millimetres), then the form opened and accepted
// untouched in the unit under test, and what must hold afterwards in either unit.
struct FormCase {
    std::string name;
    std::function<void(InchSession&)> prepare;
    // Run once with inches and once with millimetres, in separate sessions, so it must not depend
    // on anything an earlier run left behind.
    std::function<void(InchSession&)> accept;
    bool leavesDocumentAsItWas;  // an edit form; otherwise the form creates and only the unit must not matter
    // Optional: an empty function is skipped. It runs while the unit under test is still set, so
    // its expectations have to hold for inches and millimetres alike.
    std::function<void(InchSession&)> check = {};
};

// Settings of a value typed in inches once (1/16 in), offered again by a form.
constexpr double kSixteenth = 1.5875;

// The table is built on the first call and then shared. Its lambdas capture nothing and receive
// the session as an argument, so one case can serve several sessions.
const std::vector<FormCase>& formCases() {
    static const std::vector<FormCase> cases = {
        {"operation setup with library tool T3", [](InchSession&) {},
         [](InchSession& f) {
             f.answer({{"tool", f.library.tool(3)->label()}});
             f.setup.createCAM(0, {"1"});
         },
         false},
        {"operation setup at its defaults", [](InchSession&) {},
         [](InchSession& f) {
             // One field is answered here, the lead; the rest keep their defaults. The answer is
             // the same text in both units, so the two documents still have to match.
             f.answer({{"lead", "Styczne (łuk)"}});
             f.setup.createCAM(0, {"1"});
         },
         false},
        {"holding tabs", [](InchSession& f) { f.profileWithTabs(); },
         [](InchSession& f) {
             f.answer();
             // The node is looked up at the time of the call, after the preparation has created
             // the operation and its tabs.
             f.setup.configureTabs({f.operation(0)});
         },
         true},
        {"feeds calculator written into the operation",
         [](InchSession& f) {
             f.profileWithTabs();
             // The selection made here also serves the second run of the calculator in the accept
             // step, which does not select again.
             f.session.selectTreeItem({f.operation(0), std::nullopt, nullptr});
             // Answer 0 presses the first button of the alert. It is queued before the call
             // because the calculator asks while it runs.
             f.platform.alerts.answers.push_back(0);
             // The first run, in millimetres, writes the calculated feeds into the operation. The
             // second run must then arrive at the same values, which is why this case can demand
             // an unchanged document.
             f.setup.feedsCalculator();
         },
         [](InchSession& f) {
             f.platform.alerts.answers.push_back(0);
             f.setup.feedsCalculator();
         },
         true},
        {"V-carve job",
         [](InchSession& f) {
             // A V bit the library does not have, so its own diameter is taken.
             f.answer({{"toolNumber", "42"}, {"diameter", "6,35001"}, {"step", "0,12345"}, {"maxDepth", "3,00005"},
                       {"clearance", "5,00003"}});
             f.setup.vCarveSelection({"2"});
             // The job is finished on a worker. Without waiting here, the copy of the document
             // taken after the preparation would not yet hold it.
             f.finish();
         },
         [](InchSession& f) {
             // The same contour is carved again with no field changed, so the values typed during
             // the preparation, such as 0.12345 for the step, have to come back unrounded.
             f.answer();
             f.setup.vCarveSelection({"2"});
             f.finish();
         },
         true},
        {"slot-together tree", [](InchSession&) {}, [](InchSession& f) { f.layout.slotTree(nullptr); }, false,
         [](InchSession& f) { EXPECT_EQ(stockSetup(*f.session.project(), 4).thickness, 3.1751); }},
        {"slot-together pair from a contour", [](InchSession&) {},
         [](InchSession& f) { f.layout.slotFromSelection(nullptr, InchSession::selecting("1")); }, false},
        {"slot-together test comb", [](InchSession&) {}, [](InchSession& f) { f.layout.slotComb(nullptr); }, false},
        {"finger box generator", [](InchSession&) {}, [](InchSession& f) { f.layout.fingerBox(nullptr); }, false},
        {"gear generator", [](InchSession&) {}, [](InchSession& f) { f.layout.generateGear(); }, false},
        {"keyboard plate generator", [](InchSession&) {}, [](InchSession& f) { f.layout.generateKeyboardPlate(); }, false},
        {"hole grid generator", [](InchSession&) {}, [](InchSession& f) { f.layout.generateHoleGrid(); }, false},
        {"honeycomb generator", [](InchSession&) {}, [](InchSession& f) { f.layout.generateHoneycomb(); }, false},
        {"replication with remembered sheet values",
         [](InchSession& f) { f.settings.setValue("nest.margin", kSixteenth); },
         [](InchSession& f) { f.layout.replicateSelection(InchSession::selecting("2")); }, false,
         [](InchSession& f) { EXPECT_EQ(f.settings.number("nest.margin"), kSixteenth); }},
        {"flip frame with a remembered margin",
         [](InchSession& f) { f.settings.setValue("flip.margin", kSixteenth); },
         [](InchSession& f) { f.layout.makeFlipFrameUI(InchSession::selecting("1")); }, false,
         [](InchSession& f) { EXPECT_EQ(f.settings.number("flip.margin"), kSixteenth); }},
        {"text as contours", [](InchSession&) {},
         [](InchSession& f) {
             // The check of this case expects a remembered text height of exactly 20. Shown in
             // inches that is about 0.7874, and 0.7874 × 25.4 gives 19.99996, so converting the
             // displayed text back would fail.
             f.answer();
             f.setup.addTextOutline();
         },
         false, [](InchSession& f) { EXPECT_EQ(f.settings.number("text.height"), 20); }},
        {"extrusion with its operation", [](InchSession&) {},
         [](InchSession& f) {
             f.answer();
             extrudeSelection(f.session, f.library, {"1"});
         },
         false},
        {"part window feature", [](InchSession& f) { f.addFeature(); }, [](InchSession& f) { f.inPartWindow(&PartController::apply); },
         true},
        {"part window stock", [](InchSession& f) { f.addFeature(); },
         [](InchSession& f) { f.inPartWindow(&PartController::applyStock); }, false},
        {"new rectangle", [](InchSession&) {}, [](InchSession& f) { f.edit.addRect(); }, false},
        {"new circle", [](InchSession&) {}, [](InchSession& f) { f.edit.addCircle(); }, false},
        {"copy with an offset", [](InchSession&) {},
         [](InchSession& f) { f.edit.duplicateShapes(InchSession::selecting("2").edit); }, false},
        {"move", [](InchSession&) {}, [](InchSession& f) { f.edit.moveSelection(InchSession::selecting("2").edit); },
         false},
        {"rotation, scale and mirror", [](InchSession&) {},
         [](InchSession& f) { f.edit.transformShapes(InchSession::selecting("2").edit); }, false},
        {"scale", [](InchSession&) {}, [](InchSession& f) { f.edit.scaleSelection(InchSession::selecting("2").edit); },
         false},
        {"rotation", [](InchSession&) {}, [](InchSession& f) { f.edit.rotateSelection(InchSession::selecting("2").edit); },
         false},
    };
    return cases;
}

// Runs one case in a new session and returns the resulting document. When before is given, it
// receives the document as it stood between the preparation and the form.
std::string acceptedIn(DisplayUnit unit, const FormCase& c, std::string* before = nullptr) {
    InchSession f;
    {
        // The preparation runs in millimetres for both units, so the two runs start from equal
        // documents. The block ends this setting before the unit under test is set.
        const DisplayIn millimetres(DisplayUnit::mm);
        c.prepare(f);
    }
    if (before) *before = f.data();
    // Stays in force until the function returns, so the form, the check and the final reading of
    // the document share one unit.
    const DisplayIn shown(unit);
    c.accept(f);
    // A form that failed could leave the document unchanged and so pass the comparisons. The title
    // of the error alert is therefore ruled out, with the alert's details in the failure message.
    for (const AlertRequest& alert : f.platform.alerts.shown)
        EXPECT_NE(alert.message, "Nie można wykonać operacji") << c.name << ": " << alert.informative;
    if (c.check) c.check(f);
    return f.data();
}

}  // namespace

TEST(InchDisplay, FormsAcceptedUntouchedKeepEveryStoredValue) {
    for (const FormCase& c : formCases()) {
        std::string before;
        const std::string inInches = acceptedIn(DisplayUnit::inch, c, &before);
        // This comparison covers the forms that create something: they may change the document,
        // but the result must not depend on the unit.
        EXPECT_EQ(inInches, acceptedIn(DisplayUnit::mm, c)) << c.name;
        if (c.leavesDocumentAsItWas) {
            // Together with the equality above, this also shows that the run in millimetres left
            // the document as it was.
            EXPECT_EQ(inInches, before) << c.name;
        }
    }
}

// The G-code of a profile made from library tool 3 (800 and 200 mm/min, safe Z 5) with the display in inches.
TEST(InchDisplay, LibraryToolProfileExportsItsOwnFeeds) {
    InchSession f;
    const DisplayIn inches(DisplayUnit::inch);
    f.answer({{"tool", f.library.tool(3)->label()}});
    f.setup.createCAM(0, {"1"});
    const xmlNode* op = f.operation(0);
    // In inches 800 mm/min is about 31.496, and 31.496 × 25.4 is 799.9984. Text equal to "800"
    // shows that the tool's own number was stored and not one converted back from the display.
    EXPECT_EQ(text(op, "CutFeedrate"), "800");
    EXPECT_EQ(text(op, "PlungeFeedrate"), "200");
    EXPECT_EQ(text(op, "ClearancePlane"), "5");
    EXPECT_EQ(text(op, "DepthIncrement"), "1");
    EXPECT_EQ(text(op, "TargetDepth"), "-3");
    const std::string gcode = Mach3::generate(*f.session.project(), f.session.project()->operations()[0], sampleRun()).text;
    // The line end belongs to the pattern, so F800 followed by more digits or a decimal part does
    // not match.
    EXPECT_NE(gcode.find("F800\n"), std::string::npos) << gcode;
    EXPECT_NE(gcode.find("F200\n"), std::string::npos) << gcode;
    EXPECT_NE(gcode.find("G0 Z5\n"), std::string::npos) << gcode;
    EXPECT_EQ(gcode.find("F800."), std::string::npos) << gcode;
    // A plunge feed of 200 shown as 7.874 in would come back as 199.9996, and this search would
    // find it. The next one does the same for a clearance of 5 that came back slightly above 5.
    EXPECT_EQ(gcode.find("F199."), std::string::npos) << gcode;
    EXPECT_EQ(gcode.find("Z5.0"), std::string::npos) << gcode;
}

// One typed value per form: read from exactly what was typed, converted once.
TEST(InchDisplay, TypedValuesAreConvertedOnce) {
    const DisplayIn inches(DisplayUnit::inch);
    {
        CAMSetupForm form(0, ToolLibrary::defaults());
        setFieldText(form, "depth", "-0,03937");
        setFieldText(form, "feed", "31,5");
        // The product 0.999998 is expected as it is, not snapped to 1. The form is applied several
        // times in this block, so a conversion that altered the typed text would show up as a
        // second factor of 25.4.
        EXPECT_EQ(form.apply().settings.depth, -0.03937 * 25.4);
        EXPECT_EQ(form.apply().settings.feed, 800.1);  // 31.5 × 25.4 in the document's number form
        // Editing the depth and the feed must not cause the untouched clearance to be converted.
        EXPECT_EQ(form.apply().settings.clearance, 5);
    }
    {
        HoldingTabsForm form(nullptr, "P", 1);
        setFieldText(form, "width", "6,35");
        EXPECT_EQ(form.apply().width, 6.35);  // the tabs dialog is in millimetres in either unit
    }
    {
        VCarveJob job;
        job.settings.step = 0.12345;
        VCarveForm form(job, {});
        EXPECT_EQ(form.apply().settings.step, 0.12345);
        setFieldText(form, "step", "0,124");
        // The typed 0,124 comes back as 0.124 although inches are set, so this form reads the step
        // in millimetres.
        EXPECT_EQ(form.apply().settings.step, 0.124);
    }
    {
        Machining3DSettings settings;
        settings.roughStepOver = 2.70001;
        settings.finishFeed = 1500.0004;
        Machining3DForm form;
        form.show(settings);
        // The whole settings object is compared, so showing it and reading it back may not alter a
        // field, including 2.70001 and 1500.0004.
        EXPECT_EQ(form.read(), settings);
        form.rOver = "2,8";
        EXPECT_EQ(form.read().roughStepOver, 2.8);
        // The index counts from 0, so position 2 should hold tool 3; the assertion below stops the
        // test if the default library is ordered differently.
        const ToolEntry t3 = ToolLibrary::defaults().at(2);
        ASSERT_EQ(t3.number, 3);
        form.fill(Machining3DPass::roughing, t3);
        // Filling from the tool replaces the 2,8 typed above. The new value is compared with the
        // product 3.175 × 0.4, about 1.27 mm, without rounding.
        EXPECT_EQ(form.read().roughStepOver, 3.175 * 0.4);
    }
    {
        ExtrudeForm form({"pline"}, 3.1751, {}, std::nullopt);
        form.createOperation = false;
        // The stock thickness passed to the constructor comes back unrounded while its field is
        // untouched; after 0,25 is typed below it becomes 6.35.
        EXPECT_EQ(form.apply().thickness, 3.1751);
        EXPECT_EQ(form.apply().depth, 3);
        setFieldText(form, "thickness", "0,25");
        EXPECT_EQ(form.apply().thickness, 0.25 * 25.4);
    }
    {
        MachineProfile profile;
        profile.safeZ = 5.0004;
        profile.travelX = 600.0005;
        MachineProfileModel model(profile);
        EXPECT_EQ(model.apply().safeZ, 5.0004);
        EXPECT_EQ(model.apply().travelX, 600.0005);
        setFieldText(model, "safeZ", "6");
        // The typed 6 stays 6 and does not become 152.4, so the machine profile is entered in
        // millimetres even while lengths are shown in inches.
        EXPECT_EQ(model.apply().safeZ, 6);
    }
}

// The machine profile dialog accepted untouched stores the profile as it was.
TEST(InchDisplay, MachineProfileAcceptedUntouchedStaysAsStored) {
    InchSession f;
    MachineProfile profile;
    profile.safeZ = 5.0004;
    profile.maxFeed = 2999.9996;
    ASSERT_TRUE(MachineProfile::store(f.settings, profile));
    // The expected value is read back from the settings, not taken from the local profile, so the
    // comparison covers the dialog alone. A rounding to three decimals would turn 5.0004 into 5
    // and 2999.9996 into 3000.
    const MachineProfile stored = MachineProfile::load(f.settings);
    const DisplayIn inches(DisplayUnit::inch);
    f.answer();
    editMachineProfile(f.session);
    EXPECT_EQ(MachineProfile::load(f.settings), stored);
}

// A length typed in inches into any form is stored in the document's own number form, so that it reads
// back as typed: 2,6 in is 66.04 mm in the document, never the product's binary tail 66.039999999999992.
TEST(InchDisplay, TypedInchLengthsAreStoredInTheDocumentsNumberForm) {
    // The part window opened on the project with its feature chosen, fields typed, one action run.
    const auto partWindow = [](InchSession& f, std::string PartController::*field, void (PartController::*action)()) {
        WorkerPool pool{1};
        PartController part(f.session, pool, &f.library);
        part.reload();
        // The text is set after reload so that loading the part cannot replace it. The field is a
        // member pointer, which lets one helper serve both the depth and the thickness.
        part.*field = "2,6";
        (part.*action)();
        EXPECT_TRUE(settleWorkers(pool, f.platform.mainThread));
    };
    struct Case {
        std::string name;
        std::function<void(InchSession&)> type;
    };
    // Two of these lambdas hold partWindow by reference, which works because the list is used
    // within this test only.
    const std::vector<Case> cases = {
        {"extrusion depth",
         [](InchSession& f) {
             // The thickness is 68.58 mm and the depth 66.04 mm, so the number searched for below
             // can come only from the depth, and the cut stays within the material.
             f.answer({{"depth", "2,6"}, {"thickness", "2,7"}});
             extrudeSelection(f.session, f.library, {"1"});
         }},
        {"part window feature depth",
         [&](InchSession& f) {
             f.addFeature();
             partWindow(f, &PartController::depth, &PartController::apply);
         }},
        {"part window stock thickness",
         [&](InchSession& f) {
             f.addFeature();
             partWindow(f, &PartController::thickness, &PartController::applyStock);
         }},
        {"operation setup depth",
         [](InchSession& f) {
             // The depth is negative and is stored as -66.04; the search below looks for the
             // digits and so finds it with the sign in front.
             f.answer({{"tool", f.library.tool(3)->label()}, {"depth", "-2,6"}});
             f.setup.createCAM(0, {"1"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InchSession f;
        const DisplayIn inches(DisplayUnit::inch);
        c.type(f);
        const std::string data = f.data();
        EXPECT_NE(data.find("66.04"), std::string::npos) << data;
        // Catches the unrounded product 66.039999999999992 as well as shorter forms that begin
        // with 66.0399.
        EXPECT_EQ(data.find("66.0399"), std::string::npos) << data;
        // The way back: the stored 66.04 is displayed as 2,6, the text that was typed.
        EXPECT_EQ(lengthText(66.04, std::nullopt, DisplayUnit::inch), "2,6");
    }
}

}  // namespace qv::test

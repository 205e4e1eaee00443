// Every key of every record the program writes into a project, from the writers' own key lists, removed,
// given twice and pointed at nothing (a list of contours also naming one of them twice): refused by name
// by the audit, both exports and the window's reader, or shown harmless to each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "app/Machining3DForm.h"
#include "app/Machining3DTestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/DesignScriptMarkers.h"
#include "document/ExtrudeMarker.h"
#include "document/GeneratorMarker.h"
#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/StoredRecordTestSupport.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "generators/GeneratorRecord.h"
#include "platform/CAMCancellation.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "threed/ExtrudeTestSupport.h"
#include "threed/ThreeDTestSupport.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::thrownMessage;

// A project as the program writes it: a profiled plate, a V-carve job "Znak" on a triangle, a 3D model
// "Fala" with its settings, the stock, an island with its operation, a generator record and a project
// script with the record of its last run. Every record comes from its own writer.
std::string writtenProject() {
    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 30, 20);
    createOperation(project, "profile", {plate}, CAMSettings(), false, sampleTools());
    const std::string star = project.addPolyline({V(34, 6), V(40, 18), V(46, 6)}, true);
    saveVCarveJob(project, {0, "Znak", {star}, {}, true});
    ReliefCache reliefs;
    const auto [bytes, params] = test::gridModel(8, 8, [](int x, int y) { return -0.25f * static_cast<float>((x + y) % 4); });
    const std::int64_t model = addModel3D(project, reliefs, "grid", "Fala", bytes, params);
    setMachining3D(project, Machining3DSettings{.roughing = false, .finishStepOver = 1}, model);
    setStock(project, 6, 3);
    const std::string knob = project.addCircle(V(15, 40), 6);
    const ExtrudeFeature island = addExtrude(project, "Wyspa", "boss", 2, {knob});
    createExtrudeOperation(project, island, test::sampleTool(1), unsetStockThickness, sampleTools());
    const std::string made = project.addRect(V(60, 0), 10, 10);
    saveGeneratorRecord(project, {0, "plate.test", "Płytka", {{"w", "10"}}, {made}, ""});
    DesignScript::store("rect(60, 0, 10, 10);", std::string("/skrypty/płytka.js"), project);
    DesignScript::appendOutputRecord(project, {{made}, {}, {}, {}, 0});
    project.reload();
    return project.data();
}

// What the headless modes and the window make of a project.
struct Outcome {
    std::string audit;     // the audit's BLOKADA lines
    std::string refused2D, refused3D;
    std::string text2D, text3D;  // the programs the exports write
    std::string window;    // the refusal of the window's reader of the record; empty when it reads
};

// A record kind: its marker, the keys its writer writes (the code's own list), the keys that name
// something in the project, the window's reader and which export cuts from it.
struct RecordKind {
    std::string_view marker;
    std::vector<std::string> keys;
    std::vector<std::string> pointers;
    std::function<std::string(Project&)> window;
    enum { none, nc, threeD } cutBy = none;
    // The window shows the record's values in a form, which refuses a number that reads but is out of
    // its range as it refuses the same number typed, next to its field.
    bool windowIsForm = false;
};

std::string refusalOf(const std::function<void()>& read) { return thrownMessage(read); }

const std::vector<RecordKind>& recordKinds() {
    static ReliefCache reliefs;
    static const std::vector<RecordKind> kinds = [] {
        std::vector<std::string> modelKeys = {"id", "kind", "name"};
        for (const std::string& key : ReliefCache::parameterKeys("grid")) modelKeys.push_back(key);
        modelKeys.push_back("data");
        return std::vector<RecordKind>{
            {VCarveJob::marker, vcarveJobKeys(), {"ids"},
             [](Project& project) {
                 CAMRunSnapshot run;
                 run.document = project.data();
                 run.vcarve = vcarveJobs(project);
                 run.tools = sampleTools();
                 run.token = std::make_shared<CAMCancellation>();
                 std::string refusals;
                 for (const std::string& line : computeRun(run, CAMGenerators::standard()).refusals) refusals += line;
                 return refusals;
             },
             RecordKind::nc},
            {Model3DMarker::model, modelKeys, {},
             [](Project& project) { return refusalOf([&] { refuseUnreadModels3D(project); }); }, RecordKind::threeD},
            {Model3DMarker::machining, machining3DKeys(), {"model"},
             [](Project& project) {
                 const StoredMachining3D stored = storedMachining3D(project, 1);
                 Machining3DForm form;
                 form.show(stored.settings, stored.unread);
                 return refusalOf([&] { (void)form.read(); });
             },
             RecordKind::threeD, true},
            {ExtrudeMarker::feature, extrudeFeatureKeys(), {"ids", "bound"},
             [](Project& project) { return refusalOf([&] { partHeightmap(project, reliefs, 10, 200'000); }); }},
            {ExtrudeMarker::stock, stockKeys(), {},
             [](Project& project) { return refusalOf([&] { partHeightmap(project, reliefs, 10, 200'000); }); }},
            {GeneratorMarker::record, generatorRecordKeys(), {"ids"},
             [](Project& project) { return generatorRecords(project).at(0).unread; }},
            {DesignScript::scriptMarker, DesignScript::scriptKeys(), {"path"},
             [](Project& project) { return refusalOf([&] { DesignScript::stored(project); }); }},
            {DesignScript::outMarker, DesignScript::outputKeys(), {"shapes", "models", "extrudes", "vcarve"},
             [](Project& project) { return refusalOf([&] { DesignScript::clearPrevious(project); }); }},
        };
    }();
    return kinds;
}

Outcome outcome(const std::string& bytes, const RecordKind& kind) {
    static ReliefCache reliefs;
    Outcome o;
    {
        Project project(bytes);
        std::ostringstream out;
        auditProject(project, sampleRun(), reliefs, out);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("BLOKADA")) o.audit += line + "\n";
    }
    {
        const Project project(bytes);
        const ExportCheck check = checkExport(project, sampleRun());
        o.refused2D = check.refusals();
        if (check.combined) o.text2D = check.combined->text;
    }
    {
        Project project(bytes);
        const Export3DCheck check = checkExport3D(project, reliefs, sampleTools());
        o.refused3D = check.refusals();
        o.text3D = check.text.value_or("");
    }
    Project project(bytes);
    o.window = kind.window(project);
    return o;
}

// The project's bytes with the record's comment text changed.
std::string withRecord(const std::string& bytes, std::string_view marker, const std::function<std::string(std::string)>& edit) {
    Project project(bytes);
    xmlNode* record = commentChildren(project.root(), marker).at(0);
    const std::string text(commentText(record));
    setContent(record, std::string(marker) + edit(text.substr(marker.size())));
    project.setChanged(true);
    return project.data();
}

// The body without the key's field.
std::string withoutField(const std::string& body, const std::string& key) {
    std::string out;
    for (std::string_view piece : splitKeepingEmpty(body, ';'))
        if (!piece.starts_with(key + "=")) out += (out.empty() ? "" : ";") + std::string(piece);
    return out;
}

// The body with the key's field written twice, side by side (before a model's data, which ends it).
std::string doubled(const std::string& body, const std::string& key) {
    std::string out;
    for (std::string_view piece : splitKeepingEmpty(body, ';')) {
        out += (out.empty() ? "" : ";") + std::string(piece);
        if (piece.starts_with(key + "=")) out += ";" + std::string(piece);
    }
    return out;
}

// The body with the first entry of the key's list written again at the list's end.
std::string withFirstListedTwice(const std::string& body, const std::string& key) {
    std::string out;
    for (std::string_view piece : splitKeepingEmpty(body, ';')) {
        std::string field(piece);
        if (piece.starts_with(key + "=")) {
            const std::string list = field.substr(key.size() + 1);
            field += "," + list.substr(0, list.find(','));
        }
        out += (out.empty() ? "" : ";") + field;
    }
    return out;
}

// Keys a record may lack, each with why: its absence is a state the program itself writes.
bool mayBeMissing(std::string_view marker, const std::string& key) {
    // An island's boundary field goes with the rectangle when the user removes it; the island is then
    // refused for that reason when it is next edited (validateExtrude).
    return marker == ExtrudeMarker::feature && key == "bound";
}

// Numbers of the script's last run that name nothing remove nothing: removing a model, extrusion or job
// takes its number out of the record, and records saved before that may still hold one.
bool harmlessPointer(std::string_view marker, const std::string& key) {
    return (marker == DesignScript::outMarker && key != "shapes") || (marker == DesignScript::scriptMarker && key == "path");
}

// The lines of a refusal: the audit's BLOKADA lines without their head, an export's or the window's
// refusal line by line.
std::vector<std::string> refusalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        lines.push_back(line.starts_with("BLOKADA") ? line.substr(line.rfind(" | ") + 3) : line);
    }
    return lines;
}

// The marker's record name, without the closing blank ("Quorvane.VCarve.v1").
std::string recordName(std::string_view marker) { return std::string(marker.substr(0, marker.size() - 1)); }

// What a refusal line names: the record of the kind and its key, or another record (by "Zapis <marker>"),
// whose refusal follows from the first (settings that name a model whose id no longer reads).
enum class Named { none, own, another };
Named namedRecord(const std::string& line, const RecordKind& kind, const std::string& key) {
    if (line.find(recordName(kind.marker)) != std::string::npos && test::namesKey(line, key)) return Named::own;
    for (const RecordKind& other : recordKinds())
        if (other.marker != kind.marker && line.find("Zapis " + recordName(other.marker)) != std::string::npos)
            return Named::another;
    return Named::none;
}

TEST(StoredRecordsTable, EveryKeyRemovedDoubledOrPointedAtNothingIsRefusedByNameOrHarmless) {
    const std::string intactBytes = writtenProject();
    const Outcome intact = outcome(intactBytes, recordKinds().front());
    ASSERT_EQ(intact.audit, "");
    ASSERT_EQ(intact.refused2D, "");
    ASSERT_EQ(intact.refused3D, "");
    ASSERT_NE(intact.text2D, "");
    ASSERT_NE(intact.text3D, "");
    for (const RecordKind& kind : recordKinds()) {
        SCOPED_TRACE(std::string(kind.marker));
        {
            Project read(intactBytes);
            ASSERT_EQ(kind.window(read), "");
            const Project project(intactBytes);
            // The writer writes exactly the keys of its list (a model's parameters in ascending order).
            const std::string text(commentText(commentChildren(project.root(), kind.marker).at(0)));
            std::vector<std::string> written = test::writtenKeys(text.substr(kind.marker.size()));
            std::vector<std::string> listed = kind.keys;
            if (kind.marker == Model3DMarker::model) {
                std::sort(written.begin() + 3, written.end() - 1);
                std::sort(listed.begin() + 3, listed.end() - 1);
            }
            EXPECT_EQ(written, listed);
        }
        struct Mutation {
            std::string label, key, named;  // what the refusal must name
            std::function<std::string(std::string)> edit;
            bool harmless = false;
            bool namesRecord = false;  // the refusal names the record by its marker too (a key given twice)
        };
        std::vector<Mutation> mutations;
        for (const std::string& key : kind.keys) {
            mutations.push_back({key + " removed", key, key, [key](std::string body) { return withoutField(body, key); },
                                 mayBeMissing(kind.marker, key)});
            // A model's data runs to the end of its record: written twice, the second is part of the first,
            // which then does not decode (named as the model's damaged data).
            const bool endsRecord = kind.marker == Model3DMarker::model && key == "data";
            mutations.push_back({key + " given twice", key, key, [key](std::string body) { return doubled(body, key); },
                                 false, !endsRecord});
        }
        for (const std::string& key : kind.pointers)
            mutations.push_back({key + " naming nothing", key, "999",
                                 [key](std::string body) { return test::withField(body, key, "999"); },
                                 harmlessPointer(kind.marker, key)});
        // A list of contours naming one of them twice.
        for (const std::string& key : kind.pointers)
            if (key == "ids")
                mutations.push_back({key + " naming one twice", key, key,
                                     [key](std::string body) { return withFirstListedTwice(body, key); }});
        for (const Mutation& m : mutations) {
            SCOPED_TRACE(m.label);
            const Outcome got = outcome(withRecord(intactBytes, kind.marker, m.edit), kind);
            if (m.harmless) {
                EXPECT_EQ(got.window, "");
                EXPECT_EQ(got.audit, "");
                EXPECT_EQ(got.text2D, intact.text2D);
                EXPECT_EQ(got.text3D, intact.text3D);
                continue;
            }
            EXPECT_TRUE(test::namesKey(got.window, m.named)) << got.window;
            // The record and its key are named whatever the fault, as a missing key names them.
            for (const std::string& line : refusalLines(got.audit + got.window))
                EXPECT_NE(namedRecord(line, kind, m.key), Named::none) << line;
            if (m.namesRecord) {
                const std::string record(kind.marker.substr(0, kind.marker.find_last_not_of(' ') + 1));
                EXPECT_NE(got.window.find(record), std::string::npos) << got.window;
            }
            const bool nc = kind.cutBy == RecordKind::nc, threeD = kind.cutBy == RecordKind::threeD;
            // The export that cuts from the record refuses naming it, and the audit says so; the other
            // export writes what it wrote before.
            EXPECT_EQ(test::namesKey(got.audit, m.named), nc || threeD) << got.audit;
            if (nc) {
                EXPECT_TRUE(test::namesKey(got.refused2D, m.named)) << got.refused2D;
                EXPECT_EQ(got.text2D, "");
            } else {
                EXPECT_EQ(got.refused2D, "");
                EXPECT_EQ(got.text2D, intact.text2D);
            }
            if (threeD) {
                EXPECT_TRUE(test::namesKey(got.refused3D, m.named)) << got.refused3D;
                EXPECT_EQ(got.text3D, "");
            } else {
                EXPECT_EQ(got.refused3D, "");
                EXPECT_EQ(got.text3D, intact.text3D);
            }
            if (!nc && !threeD) {
                EXPECT_EQ(got.audit, "");
            }
        }
    }
}

// Every key of every record the program writes, from the writers' own key lists, given values no writer
// writes (text for a number, not a number, infinity, nothing, a negative, zero, a size beyond the drawing):
// wherever the project is refused (the audit's BLOKADA lines, both exports, the window's reader), every
// line names the record by its marker and the key, as the refusal of a missing key does, or is what follows
// from it in another record that it names the same way. A value the record's own rules take is used, not
// refused.
TEST(StoredRecordsTable, EveryRefusalOfAStoredValueNamesItsRecordAndKey) {
    const std::string intactBytes = writtenProject();
    const std::string values[] = {"nan", "-inf", "abc", "", "-1", "0", "1e300"};
    size_t refused = 0;
    for (const RecordKind& kind : recordKinds()) {
        const std::string record = recordName(kind.marker);
        for (const std::string& key : kind.keys)
            for (const std::string& value : values) {
                // A list of contours left empty is the state removing its contours writes: refused by
                // the removal, as the program says when it happens.
                if (value.empty() && key == "ids") continue;
                SCOPED_TRACE(record + " " + key + "=" + value);
                const Outcome got = outcome(withRecord(intactBytes, kind.marker, [&](std::string body) {
                    return test::withField(body, key, value);
                }), kind);
                const bool formField = kind.windowIsForm && std::isfinite(parseDouble(value).value_or(NAN));
                const std::string window = formField ? std::string() : got.window;
                bool named = false;
                for (const std::string& text : {got.audit, got.refused2D, got.refused3D, window})
                    for (const std::string& line : refusalLines(text)) {
                        const Named said = namedRecord(line, kind, key);
                        EXPECT_NE(said, Named::none) << line;
                        named = named || said == Named::own;
                    }
                if (!got.audit.empty() || !window.empty()) {
                    EXPECT_TRUE(named);
                    ++refused;
                }
            }
    }
    EXPECT_GT(refused, 200u);
}

}  // namespace
}  // namespace qv

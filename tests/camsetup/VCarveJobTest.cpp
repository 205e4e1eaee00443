// V-carve jobs stored in the project: comment text, save and read back, replace, remove, prune, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/StoredRecordTestSupport.h"
#include "cam/CutPlan.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJob.h"
#include "camsetup/VCarveForm.h"
#include "camsetup/VCarveJobs.h"
#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/LanguageScope.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;
using test::TempFolder;

std::string content(const xmlNode* comment) { return reinterpret_cast<const char*>(comment->content); }

std::vector<std::int64_t> jobIds(const Project& project) {
    std::vector<std::int64_t> ids;
    for (const VCarveJob& job : vcarveJobs(project)) ids.push_back(job.id);
    return ids;
}

// A project whose root holds the given comment texts after its last element.
Project withComments(const std::vector<std::string>& texts) {
    std::string bytes = "<CADFile units=\"Millimeters\"><layers><layer name=\"a\"><objects>"
                        "<pline id=\"12\" Closed=\"true\"/><!--Quorvane.VCarve.v1 id=50;ids=12-->"
                        "</objects></layer></layers><parts/>";
    for (const std::string& text : texts) bytes += "<!--" + text + "-->";
    return Project(bytes + "</CADFile>");
}

// The record body with every key of the job record it lacks added with the value a job with default
// settings, no contours and the name "V" is written with: the keys under test as given, the rest whole.
std::string completeJob(const std::string& body) {
    const Model3DMarker::Fields given = Model3DMarker::fields(body);
    const Model3DMarker::Fields defaults =
        Model3DMarker::fields(vcarveJobComment({1, "V", {}, {}, true}).substr(VCarveJob::marker.size()));
    std::string text = body;
    for (const std::string& key : vcarveJobKeys())
        if (!given.contains(key)) text += (text.empty() ? "" : ";") + key + "=" + Model3DMarker::esc(defaults.at(key));
    return std::string(VCarveJob::marker) + text;
}

VCarveJob lettering() {
    VCarveJob job;
    job.name = "Napis -- AB;1";
    job.ids = {"1", "2", "3"};
    job.settings.tool = 6;
    job.settings.angle = 30;
    job.settings.diameter = 3.175;
    job.settings.maxDepth = 2;
    job.settings.stepDown = 1;
    job.settings.step = 0.05;
    return job;
}

TEST(VCarveJob, CommentTextIsFixedFieldOrderWithCodedValues) {
    Project project = Project::blank();
    EXPECT_EQ(saveVCarveJob(project, {3, "Logo 1", {"12", "13"}, {}, true}), 3);
    ASSERT_EQ(vcarveComments(project).size(), 1u);
    const xmlNode* comment = vcarveComments(project)[0];
    EXPECT_EQ(comment, project.root()->last);
    EXPECT_EQ(content(comment),
              "Quorvane.VCarve.v1 id=3;ids=12,13;tool=5;angle=90;dia=6;max=0;down=0;step=0.1;feed=500;"
              "plunge=100;spindle=24000;clear=5;on=1;name=Logo%201");
    EXPECT_TRUE(project.changed());

    // Ids and the name pass through the field coding; the numbers are G-code numbers, never exponents.
    VCarveJob odd = lettering();
    odd.id = 4;
    odd.ids = {"a-b", "x;y=z%", "Łuk"};
    odd.settings.step = 1e-2;
    odd.settings.feed = 1234.56789012;
    odd.enabled = false;
    saveVCarveJob(project, odd);
    EXPECT_EQ(content(vcarveComments(project)[1]),
              "Quorvane.VCarve.v1 id=4;ids=a%2Db,x%3By%3Dz%25,%C5%81uk;tool=6;angle=30;dia=3.175;max=2;down=1;"
              "step=0.01;feed=1234.5678901;plunge=100;spindle=24000;clear=5;on=0;"
              "name=Napis%20%2D%2D%20AB%3B1");
    odd.settings.feed = 1234.5678901;
    EXPECT_EQ(vcarveJobs(project)[1], odd);
}

TEST(VCarveJob, SavedJobsSurviveTheFileAndXmllint) {
    TempFolder folder;
    Project project = Project::blank();
    const std::int64_t id = saveVCarveJob(project, lettering());
    EXPECT_EQ(id, 1);
    VCarveJob expected = lettering();
    expected.id = id;

    // From bytes, and through both file formats on disk.
    EXPECT_EQ(vcarveJobs(Project(project.data())), std::vector<VCarveJob>{expected});
    for (const char* name : {"napis.cb", "napis.qvx"}) {
        project.save(folder / name);
        EXPECT_EQ(vcarveJobs(Project(test::readAll(folder / name))), std::vector<VCarveJob>{expected}) << name;
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is missing: the saved V-carve job was NOT checked by it";
    for (const char* name : {"napis.cb", "napis.qvx"}) {
        std::string command = "xmllint --noout '" + (folder / name).string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << name;
    }
}

TEST(VCarveJob, SaveReplacesRemoveDeletesByParsedId) {
    Project project = Project::blank();
    const std::int64_t first = saveVCarveJob(project, lettering());
    const std::int64_t second = saveVCarveJob(project, {0, "drugi", {"1"}, {}, true});
    EXPECT_EQ(second, first + 1);

    // An edited job keeps its id and moves to the end of the list.
    Project reread(project.data());
    VCarveJob edited = vcarveJobs(reread)[0];
    edited.settings.angle = 60;
    EXPECT_EQ(saveVCarveJob(reread, edited), first);
    EXPECT_EQ(jobIds(reread), (std::vector<std::int64_t>{second, first}));
    EXPECT_EQ(vcarveJobs(reread)[1].settings.angle, 60);

    removeVCarveJob(reread, first);
    EXPECT_EQ(jobIds(reread), std::vector<std::int64_t>{second});

    VCarveJob disabled = vcarveJobs(reread)[0];
    disabled.enabled = false;
    saveVCarveJob(reread, disabled);
    EXPECT_FALSE(vcarveJobs(Project(reread.data()))[0].enabled);

    // Removing an id that no job has changes nothing.
    Project untouched(reread.data());
    removeVCarveJob(untouched, first);
    EXPECT_FALSE(untouched.changed());
    EXPECT_EQ(untouched.data(), reread.data());

    // Hand-written records match by the id they read as, wherever the field stands.
    Project odd = withComments({"Quorvane.VCarve.v1 ids=1;id=4;name=a", "Quorvane.VCarve.v1 id=+4;ids=2",
                                "Quorvane.VCarve.v1 id=04", "Quorvane.VCarve.v1 id=5;id=4", completeJob("id=4x")});
    removeVCarveJob(odd, 4);
    ASSERT_EQ(vcarveComments(odd).size(), 1u);
    EXPECT_EQ(content(vcarveComments(odd)[0]), completeJob("id=4x"));
    // The record whose id does not read still lists, refused by its id.
    ASSERT_EQ(vcarveJobs(odd).size(), 1u);
    EXPECT_EQ(vcarveJobs(odd)[0].unread, Model3DMarker::badRecordIDMessage(VCarveJob::marker, "id", "4x"));
    EXPECT_EQ(saveVCarveJob(odd, {0, "n", {"1"}, {}, true}), 1);
}

// A key the comment lacks and a setting it says that does not read are noted (a number not a number,
// a tool number -1), so the job still lists but is never carved with a default.
TEST(VCarveJob, ReadingNotesAbsentKeysAndWhatDoesNotRead) {
    Project project = withComments({
        "Quorvane.VCarve.v1 id=7",
        "Quorvane.VCarve.v1 ids=,a,,b%2Cc,;id=-2;tool=x;angle=1e1;dia= 5;max=inf;down=nan;step=0x1;feed=+400;"
        "plunge=;spindle=1,5;clear=7.5;on=false;name=",
        completeJob("id=9223372036854775808"),
        completeJob("id=;ids=1"),
        "Quorvane.VCarve.v1x id=8",
        completeJob("id=9;on=0;name=%ZZ"),
        "Quorvane.Model3D.v1 id=10",
    });
    const std::vector<VCarveJob> jobs = vcarveJobs(project);
    ASSERT_EQ(jobs.size(), 5u);
    // The first key the record lacks, in the record's order; every setting it lacks is not a number.
    EXPECT_EQ(jobs[0].unread, Model3DMarker::missingKeyMessage(VCarveJob::marker, "ids"));
    EXPECT_EQ(jobs[0].settings.tool, -1);
    EXPECT_TRUE(std::isnan(jobs[0].settings.angle));
    EXPECT_TRUE(std::isnan(jobs[0].settings.clearance));
    EXPECT_EQ(thrownMessage([&] { vcarveOutlines(project, jobs[0]); }), jobs[0].unread);
    EXPECT_EQ(jobs[0].name, "V-carving 7");
    {
        // A job stored without a name is shown with one in the interface language.
        const test::LanguageScope german("de");
        EXPECT_EQ(vcarveJobs(project)[0].name, "V-Carving 7");
    }
    const VCarveJob& odd = jobs[1];
    EXPECT_EQ(odd.id, 0);
    EXPECT_EQ(odd.name, "");
    EXPECT_EQ(odd.ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(odd.enabled);
    EXPECT_EQ(odd.settings.tool, -1);
    EXPECT_EQ(odd.settings.angle, 10);
    EXPECT_EQ(odd.settings.feed, 400);
    EXPECT_EQ(odd.settings.clearance, 7.5);
    for (const double unread : {odd.settings.diameter, odd.settings.maxDepth, odd.settings.stepDown,
                                odd.settings.step, odd.settings.plunge, odd.settings.spindle})
        EXPECT_TRUE(std::isnan(unread));
    // The first field that did not read is the id: a stored job is numbered from 1.
    EXPECT_EQ(odd.unread, Model3DMarker::badRecordIDMessage(VCarveJob::marker, "id", "-2"));
    // Ids that do not read list the job, refused by its id, instead of leaving it out.
    EXPECT_EQ(jobs[2].unread, Model3DMarker::badRecordIDMessage(VCarveJob::marker, "id", "9223372036854775808"));
    EXPECT_EQ(jobs[3].unread, Model3DMarker::badRecordIDMessage(VCarveJob::marker, "id", ""));
    EXPECT_EQ(jobs[3].ids, std::vector<std::string>{"1"});
    EXPECT_EQ(jobs[4], (VCarveJob{9, "", {}, {}, false}));
    // Only the root's own comments with the exact marker are job records (the one among the objects is not).
    EXPECT_EQ(vcarveComments(project).size(), 5u);

    // A stored id at or below 0 never makes a new job's id below 1.
    Project negative = withComments({"Quorvane.VCarve.v1 id=-5;ids=1"});
    EXPECT_EQ(saveVCarveJob(negative, {0, "n", {"1"}, {}, true}), 1);
}

// Every key the reader reads, from its own list, set to what no saved job holds: the job is listed and
// either uses the value exactly as stored or is refused with the key's name where every carving starts.
TEST(VCarveJob, EveryStoredKeyIsUsedExactlyOrRefusedByName) {
    VCarveJob stored = lettering();
    stored.id = 3;
    const std::string written = vcarveJobComment(stored);
    const std::string body = written.substr(VCarveJob::marker.size());
    // The list is the record's: the writer writes exactly these keys in this order.
    EXPECT_EQ(test::writtenKeys(body), vcarveJobKeys());
    EXPECT_EQ(vcarveJob(written), stored);

    std::vector<std::string> values = test::hostileFieldValues();
    values.insert(values.end(), {"0", "-1", "0.0029999", "1e400"});
    test::expectEveryKeyUsedOrRefused(vcarveJobKeys(), values, [&](const std::string& key, const std::string& value) {
        Project project = Project::blank();
        test::appendRootComment(project, std::string(VCarveJob::marker) + test::withField(body, key, value));
        project.setChanged(true);
        const Project loaded(project.data());
        const std::vector<VCarveJob> jobs = vcarveJobs(loaded);
        if (jobs.size() != 1) return test::FieldOutcome{"", "the job was not listed"};
        if (!jobs[0].unread.empty()) {
            EXPECT_EQ(thrownMessage([&] { vcarveOutlines(loaded, jobs[0]); }), jobs[0].unread) << key;
            return test::FieldOutcome{jobs[0].unread, ""};
        }
        const auto rewritten = Model3DMarker::fields(vcarveJobComment(jobs[0]).substr(VCarveJob::marker.size()));
        return test::FieldOutcome{"", rewritten.at(key)};
    });
}

// One record per job, one value per key: a key given twice and a second record with a job's id are
// refused by name wherever the job would be carved, never carved with one of the two.
TEST(VCarveJob, ASecondRecordOrAKeyGivenTwiceIsRefusedByName) {
    VCarveJob stored = lettering();
    stored.id = 3;
    const std::string body = vcarveJobComment(stored).substr(VCarveJob::marker.size());
    test::expectRepeatedKeysRefused(VCarveJob::marker, vcarveJobKeys(), body, [&](const std::string& twice) {
        const Project project = withComments({std::string(VCarveJob::marker) + twice});
        const VCarveJob job = vcarveJobs(project).at(0);
        if (!job.unread.empty()) {
            EXPECT_EQ(thrownMessage([&] { vcarveOutlines(project, job); }), job.unread);
        }
        return job.unread;
    });

    const Project project = withComments({vcarveJobComment(stored), vcarveJobComment(stored)});
    const std::vector<VCarveJob> jobs = vcarveJobs(project);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].unread, "");
    EXPECT_EQ(jobs[1].unread, Model3DMarker::repeatedRecordMessage("id", "3"));
}

// A job whose stored setting does not read is refused where every carving starts, with the key's name,
// as 2D refuses a parameter; the dialog's job reads whole again once the value is typed anew.
TEST(VCarveJob, AJobWhoseSettingsDoNotReadIsRefusedNotCarvedWithDefaults) {
    for (const auto& [field, reason] : std::vector<std::pair<std::string, std::string>>{
             {"spindle=nan", "Nieprawidłowa liczba spindle: nan."},
             {"feed=1e308", "Nieprawidłowa liczba feed: 1e308."},
             {"clear=abc", "Nieprawidłowa liczba clear: abc."},
             {"tool=T5", "Nieprawidłowa liczba tool: T5."}}) {
        const std::string message = Model3DMarker::recordRefusal(VCarveJob::marker, reason);
        Project project = Project::blank();
        const std::string square = project.addRect(V(0, 0), 20, 20);
        test::appendRootComment(project, completeJob("id=1;ids=" + square + ";" + field));
        const Project loaded(project.data());  // the project opens and lists the job
        const std::vector<VCarveJob> jobs = vcarveJobs(loaded);
        ASSERT_EQ(jobs.size(), 1u) << field;
        EXPECT_EQ(thrownMessage([&] { vcarveOutlines(loaded, jobs[0]); }), message);

        VCarveForm form(jobs[0], {});
        form.numbers = {"5", "90", "6", "0", "0", "0,1", "500", "100", "24000", "5"};
        const VCarveJob edited = form.apply();
        EXPECT_EQ(edited.unread, "") << field;
        EXPECT_EQ(vcarveOutlines(loaded, edited).size(), 1u) << field;
    }
}

// A job whose stored name or on/off state did not read shows no made-up value in the dialog: the name
// field starts empty and keeps the record's refusal until a name is typed; the check box cannot show that
// it holds nothing, so the record's refusal stands (the job can still be removed).
TEST(VCarveJob, TheDialogFillsInNoNameOrStateTheRecordLacks) {
    const std::string noName = Model3DMarker::missingKeyMessage(VCarveJob::marker, "name");
    for (const auto& [edit, message] : std::vector<std::pair<std::string, std::string>>{
             {"name", noName},
             {"on", Model3DMarker::missingKeyMessage(VCarveJob::marker, "on")},
             {"on=yes", Model3DMarker::recordRefusal(VCarveJob::marker, "Nieprawidłowe pole logiczne on.")},
             {"angle+name", Model3DMarker::missingKeyMessage(VCarveJob::marker, "angle")}}) {
        SCOPED_TRACE(edit);
        Project project = Project::blank();
        const std::string square = project.addRect(V(0, 0), 20, 20);
        // The whole record, then without the keys the case names.
        const std::string whole = completeJob("id=1;ids=" + square + (edit == "on=yes" ? ";on=yes" : ""));
        std::string body;
        for (std::string_view piece : splitKeepingEmpty(std::string_view(whole).substr(VCarveJob::marker.size()), ';')) {
            const std::string key(piece.substr(0, piece.find('=')));
            if (edit == key || (edit == "angle+name" && (key == "angle" || key == "name"))) continue;
            body += (body.empty() ? "" : ";") + std::string(piece);
        }
        test::appendRootComment(project, std::string(VCarveJob::marker) + body);
        const Project loaded(project.data());
        const VCarveJob stored = vcarveJobs(loaded).at(0);
        EXPECT_EQ(thrownMessage([&] { vcarveOutlines(loaded, stored); }), message);

        VCarveForm form(stored, {});
        const bool nameLacking = edit == "name" || edit == "angle+name";
        EXPECT_EQ(form.name, nameLacking ? "" : stored.name);
        form.numbers = {"5", "90", "6", "0", "0", "0.1", "500", "100", "24000", "5"};
        if (nameLacking) {
            EXPECT_EQ(thrownMessage([&] { (void)form.apply(); }), noName);
            form.name = "Napis";
            const VCarveJob edited = form.apply();
            EXPECT_EQ(edited.name, "Napis");
            EXPECT_EQ(edited.unread, "");
            EXPECT_EQ(vcarveOutlines(loaded, edited).size(), 1u);
        } else {
            EXPECT_EQ(thrownMessage([&] { (void)form.apply(); }), message);
            form.action.index = static_cast<int>(VCarveAction::remove);
            EXPECT_NO_THROW(form.check());
        }
    }
}

// A tool number written as another form of number never falls back to the default tool: it keeps its
// value, or one that is refused, so the job cannot cut with a tool nobody chose.
TEST(VCarveJob, ToolNumbersInAnotherFormAreRefusedNotReplaced) {
    const Project project = withComments({completeJob("id=1;tool=1e12"), completeJob("id=2;tool=2.5"),
                                          completeJob("id=3;tool=1e30"), completeJob("id=4;tool=7e0")});
    const std::vector<VCarveJob> jobs = vcarveJobs(project);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[3].settings.tool, 7);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(thrownMessage([&] { jobs[k].settings.validate(); }), "Numer narzędzia: liczba całkowita od 0 do 9999.")
            << k;
}

TEST(VCarveJob, RefusalsLeaveTheDocumentAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    VCarveJob fivedegrees = lettering();
    fivedegrees.settings.angle = 5;
    VCarveJob noNumber = lettering();
    noNumber.settings.step = nan;
    noNumber.ids.clear();
    struct Case {
        VCarveJob job;
        std::string message;
    };
    const Case cases[] = {
        {fivedegrees, "Kąt freza V: od 10° do 170°."},
        {noNumber, "Parametry V-carvingu muszą być liczbami."},
        {{0, "zły", {}, {}, true}, "Zadanie V-carvingu wymaga konturów."},
        {{0, "a", {"1", ""}, {}, true}, "Nieprawidłowy identyfikator konturu w zadaniu V-carvingu: „”."},
        {{0, "a", {"1,2"}, {}, true}, "Nieprawidłowy identyfikator konturu w zadaniu V-carvingu: „1,2”."},
        {{0, "a", {"\xC5"}, {}, true}, "Nieprawidłowy identyfikator konturu w zadaniu V-carvingu."},
        {{0, "x\xC5", {"1"}, {}, true}, "Nazwa zadania V-carvingu nie jest poprawnym tekstem UTF-8."},
    };
    Project project = withComments({"Quorvane.VCarve.v1 id=3;ids=1"});
    const std::string before = project.data();
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage([&] { saveVCarveJob(project, c.job); }), c.message) << c.job.name;
        EXPECT_EQ(project.data(), before);
        EXPECT_FALSE(project.changed());
    }
    Project full = withComments({"Quorvane.VCarve.v1 id=9223372036854775807;ids=1"});
    EXPECT_EQ(thrownMessage([&] { saveVCarveJob(full, {0, "n", {"1"}, {}, true}); }),
              "Brak wolnego numeru zadania V-carvingu.");
    EXPECT_EQ(vcarveJobs(full).size(), 1u);
}

// Removing objects takes their ids out of the jobs that name them, in place.
TEST(VCarveJob, RemovedContoursArePrunedInPlace) {
    Project project = Project::blank();
    for (int i = 0; i < 4; ++i) project.addRect(V(10.0 * i, 0), 5, 5);
    saveVCarveJob(project, {0, "a", {"1", "2", "3"}, {}, true});
    saveVCarveJob(project, {0, "b", {"2"}, {}, false});
    saveVCarveJob(project, {0, "c", {"4"}, {}, true});
    Project reread(project.data());
    const std::string untouched = content(vcarveComments(reread)[2]);

    reread.removeShapes({"2", "3"});
    const std::vector<VCarveJob> jobs = vcarveJobs(reread);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0], (VCarveJob{1, "a", {"1"}, {}, true}));
    // A job left without contours stays listed, in its place, with its other fields.
    EXPECT_EQ(jobs[1], (VCarveJob{2, "b", {}, {}, false}));
    EXPECT_EQ(content(vcarveComments(reread)[2]), untouched);
    EXPECT_EQ(vcarveJobs(Project(reread.data())), jobs);
}

// The closed contours a job names become its outlines, in the job's order, and carve.
TEST(VCarveJob, OutlinesOfTheJobsContours) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 20, 10);
    const std::string open = project.addPolyline({V(0, 20), V(10, 20), V(10, 30)}, false);
    const std::string circle = project.addCircle(V(40, 5), 8);
    const auto sourceOf = [&](const std::string& id) {
        for (const Shape& shape : project.shapes())
            if (shape.id() == id) return Geometry::source(shape);
        return std::vector<V>{};
    };
    VCarveJob job{1, "Logo", {circle, rect}, {}, true};
    job.settings.maxDepth = 2;
    job.settings.diameter = 20;
    job.settings.tool = 42;  // a cutter the library does not have
    test::appendRootComment(project, vcarveJobComment(job));

    // The contours come as flat closed rings in the job's order.
    const Project reread(project.data());
    const VCarveJob stored = vcarveJobs(reread).at(0);
    const std::vector<std::vector<V>> outlines = vcarveOutlines(reread, stored);
    EXPECT_EQ(outlines, (std::vector<std::vector<V>>{sourceOf(circle), sourceOf(rect)}));
    const NCProgram program = VCarve::generate(outlines, stored.ids, stored.settings, stored.name, sampleRun());
    double deepest = 0;
    for (const Move& m : program.moves) deepest = std::min(deepest, m.p.z);
    EXPECT_NEAR(deepest, -2, 1e-9);

    // A contour that is not there, is open or is a region is named with its true reason, wherever it
    // stands among the others: the job is never carved without it. No contour left: the message names
    // the job.
    // A contour stored twice would cancel itself out of the region: the stored job is refused naming it,
    // as is a job edited from it that still lists it twice, and such a job is never saved.
    {
        Project twice = Project::blank();
        const std::string ring = twice.addCircle(V(40, 5), 8), square = twice.addRect(V(0, 0), 20, 10);
        test::appendRootComment(twice, vcarveJobComment({1, "Logo", {ring, square, ring}, {}, true}));
        const Project read(twice.data());
        const std::string refusal = "Zapis Quorvane.VCarve.v1: pole ids wymienia #" + ring +
                                    " więcej niż raz. Popraw lub usuń ten zapis w pliku projektu.";
        EXPECT_EQ(thrownMessage([&] { vcarveOutlines(read, vcarveJobs(read).at(0)); }), refusal);
        const VCarveJob edited{1, "Logo", {ring, square, ring}, {}, true};
        EXPECT_EQ(thrownMessage([&] { vcarveOutlines(read, edited); }), refusal);
        const std::string before = twice.data();
        EXPECT_EQ(thrownMessage([&] { saveVCarveJob(twice, edited); }), refusal);
        EXPECT_EQ(twice.data(), before);
    }

    const std::string openRefusal = thrownMessage([&] { AdvancedCAM::shapeContour(*reread.shape(open)); });
    EXPECT_NE(openRefusal.find("#" + open + " "), std::string::npos) << openRefusal;
    struct Case {
        std::vector<std::string> ids;
        std::string refusal;
    };
    const Case cases[] = {
        {{circle, "99", rect}, Model3DMarker::missingReferenceMessage(VCarveJob::marker, "ids", "99")},
        {{"99"}, Model3DMarker::missingReferenceMessage(VCarveJob::marker, "ids", "99")},
        {{circle, open, rect}, openRefusal},
        {{open}, openRefusal},
        {{}, "Kontury zadania „Logo” zostały usunięte z rysunku."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { vcarveOutlines(reread, {1, "Logo", c.ids, {}, true}); }), c.refusal) << c.refusal;
    const Project broken("<CADFile units=\"Millimeters\"><layers><layer name=\"a\"><objects>"
                         "<pline id=\"1\" Closed=\"true\"><pts><p>0,0</p><p>1,0</p></pts></pline>"
                         "<entity id=\"2\"/></objects></layer></layers></CADFile>");
    EXPECT_EQ(thrownMessage([&] { vcarveOutlines(broken, {1, "x", {"1", "2"}, {}, true}); }),
              "Za mało punktów konturu #1.");
    EXPECT_EQ(thrownMessage([&] { vcarveOutlines(broken, {1, "x", {"2"}, {}, true}); }),
              thrownMessage([&] { AdvancedCAM::shapeContour(*broken.shape("2")); }));
}

}  // namespace
}  // namespace qv

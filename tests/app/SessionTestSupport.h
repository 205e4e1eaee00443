// A session on headless platform services with its own settings file, for the tests of the shell core.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/DocumentSession.h"
#include "document/NumberText.h"
#include "platform/InputForm.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"

namespace qv::test {

// A DXF drawing of one circle (layer "A", centre (50, 50), radius 5).
inline const std::string kCircleDXF = "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n50\n20\n50\n40\n5\n0\nENDSEC\n0\nEOF\n";

// An input form accepted as a person who changes nothing: every field hands back the text it was shown.
struct UntouchedForm final : InputForm {
    std::optional<std::vector<std::string>> run(const FormRequest& request) override {
        shown.push_back(request);
        std::vector<std::string> texts;
        for (const FormField& field : request.fields) texts.push_back(field.text);
        return texts;
    }
    std::vector<FormRequest> shown;
};

struct SessionFixture {
    explicit SessionFixture(SessionOptions options = {}) : session(platform.services(), settings, std::move(options)) {}
    // Every input form of the session is answered by `form` instead of the headless queue.
    explicit SessionFixture(InputForm& form)
        : session({platform.alerts, form, platform.dialogs, platform.panels, platform.timers, platform.mainThread,
                   platform.clipboard, platform.links},
                  settings, {}) {}
    // Every model dialog of the session is answered by `dialogs` instead of the headless queue.
    explicit SessionFixture(ModelDialogs& dialogs)
        : session({platform.alerts, platform.form, dialogs, platform.panels, platform.timers, platform.mainThread,
                   platform.clipboard, platform.links},
                  settings, {}) {}

    TempFolder folder;
    HeadlessPlatform platform;
    Settings settings{folder / "settings.json"};
    DocumentSession session;

    // Opens bytes as if read from a file of that name in the scratch folder.
    std::filesystem::path openFile(const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = folder / name;
        writeAll(file, bytes);
        session.load(file);
        return file;
    }
    void openBlank() {
        session.setProject(std::make_unique<Project>(Project::blank()));
        session.update();
    }
    // A CAM run started and finished now: its program is the session's last program. True when kept.
    bool finishCAMRun() { return session.finishCAMRun(session.startCAMRun(), NCProgram{}); }
    // The informative texts of the alerts shown so far.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> out;
        for (const AlertRequest& alert : platform.alerts.shown) out.push_back(alert.informative);
        return out;
    }
};

// A CamBam drawing with the given units attribute and one 10 x 10 rectangle.
inline std::string drawingInUnits(const std::string& units) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\"" +
           (units.empty() ? std::string() : " units=\"" + units + "\"") +
           "><layers><layer name=\"L\" color=\"1,2,3\"><objects><pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/>"
           "<pts><p>0,0,0</p><p>10,0,0</p><p>10,10,0</p><p>0,10,0</p></pts></pline></objects></layer></layers>"
           "<parts><part Name=\"P\"><machineops><profile><Name>Profil 1</Name><primitive><prim>1</prim></primitive>"
           "<TargetDepth state=\"Value\">-0.125</TargetDepth></profile></machineops></part></parts></CADFile>\n";
}

// Equal bytes, or where the first difference is (the documents are too large to print).
inline testing::AssertionResult sameBytes(const std::string& shown, const std::string& expected) {
    if (shown == expected) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
    return testing::AssertionFailure() << shown.size() << " bytes against " << expected.size() << ", first difference at "
                                       << at;
}

// A CamBam drawing of one open polyline of `points` points and a circle, larger than
// DocumentSession::serialisedElsewhereFrom for 60,000 points.
inline std::string drawingOfOnePolylineOf(int points = 60000) {
    std::string pts;
    for (int i = 0; i < points; ++i) pts += "<p>" + number(i * 0.01) + "," + number((i % 7) * 0.1) + ",0</p>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Duży\" units=\"Millimeters\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects><pline id=\"1\"><mat m=\"Identity\"/><pts>" +
           pts + "</pts></pline><circle id=\"2\" c=\"5,5,0\" d=\"4\"><mat m=\"Identity\"/></circle></objects></layer>"
                 "</layers><parts><part Name=\"P\"><machineops/></part></parts></CADFile>\n";
}

}  // namespace qv::test

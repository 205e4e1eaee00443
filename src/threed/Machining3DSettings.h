// Every choice of a 3D machining run over a relief (roughing, finishing and rest passes), its check,
// and its storage per model as one root comment of the project.
#pragma once

#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/Model3DMarker.h"
#include "document/NumberRange.h"
#include "platform/CAMError.h"

namespace qv {

class Project;

// The values the settings' lengths (mm) and ramp angle (degrees) may take, as validate() judges them.
namespace Machining3DLimits {
inline constexpr NumberRange diameter = writtenLength(100);
inline constexpr NumberRange stepDown = writtenLength(100);
inline constexpr NumberRange stepOver = writtenLength(100);      // and at most the tool's diameter
inline constexpr NumberRange restStepDown{smallestStep, 100, false, true};  // 0: one layer
inline constexpr NumberRange allowance{0, 20};
inline constexpr NumberRange clearance = writtenLength(500);
inline constexpr NumberRange threshold{0.005, 5};
inline constexpr NumberRange ramp{0.5, 45, true, true};             // 0: a straight plunge
}  // namespace Machining3DLimits

// The three passes of a 3D run, each with its own cutter.
enum class Machining3DPass { roughing, finishing, rest };

// Every pass in pass order: roughing, finishing, rest.
inline constexpr Machining3DPass machining3DPasses[] = {Machining3DPass::roughing, Machining3DPass::finishing,
                                                        Machining3DPass::rest};

// The keys in the settings record of a pass's own values: its tool number, cutter diameter, ball end and
// step-over.
struct Machining3DPassKeys {
    const char* tool;
    const char* diameter;
    const char* ball;
    const char* stepOver;
};
inline constexpr Machining3DPassKeys machining3DPassKeys[] = {
    {"rT", "rD", "rBall", "rOver"}, {"fT", "fD", "fBall", "fOver"}, {"xT", "xD", "xBall", "xOver"}};
// The record's keys of the pass.
constexpr const Machining3DPassKeys& passRecordKeys(Machining3DPass pass) {
    return machining3DPassKeys[static_cast<int>(pass)];
}

// A refusal of a 3D run whose cause lies in its settings: `settings()` are the keys in the settings record
// (machining3DKeys()) of the one setting at fault, or of the two that break a rule together, the first
// being the one a call names (`setting()`). A refusal whose cause lies in the model itself (its size, depth
// or grid) is a plain CAMError.
class Machining3DRefusal : public CAMError {
public:
    Machining3DRefusal(std::string setting, std::string message)
        : Machining3DRefusal(std::vector<std::string>{std::move(setting)}, std::move(message)) {}
    Machining3DRefusal(std::vector<std::string> settings, std::string message)
        : CAMError(std::move(message)), settings_(std::move(settings)) {
        QV_ASSERT(!settings_.empty());
    }
    const std::string& setting() const { return settings_.front(); }
    const std::vector<std::string>& settings() const { return settings_; }

private:
    std::vector<std::string> settings_;
};

// Lengths in mm, feeds in mm/min, spindle speeds in rpm, angles in degrees. Built with designated
// initialisers; a field left out keeps the default below. Equality compares every field in declaration
// order by value: a NaN field is never equal (not even to itself) and 0 equals -0.
struct Machining3DSettings {
    bool roughing = true;
    int roughTool = 2;
    double roughDiameter = 6;
    bool roughBall = false;
    double stepDown = 2;
    double roughStepOver = 2.7;
    double allowance = 0.5;  // left on the model surface by roughing
    double roughFeed = 1200;
    double roughPlunge = 300;
    double roughSpindle = 24000;
    double rampAngle = 3;  // 0 = straight vertical plunge into a layer
    bool finishing = true;
    int finishTool = 8;
    double finishDiameter = 3;
    bool finishBall = true;
    double finishStepOver = 0.3;
    std::string direction = "X";  // one of `directions`: "X", "Y" or "XY" (an X pass then a Y pass)
    double finishFeed = 1500;
    double finishPlunge = 300;
    double finishSpindle = 24000;
    double clearance = 5;     // safe height of every pass; the stock top is Z 0
    bool stayInside = false;  // ground outside the relief counts as uncut stock at Z 0
    bool rest = false;
    int restTool = 10;
    double restDiameter = 1;
    bool restBall = true;
    double restStepOver = 0.1;
    double restStepDown = 1;      // 0 = the rest pass in one layer
    double restThreshold = 0.05;  // thinner leftovers are not machined
    double restFeed = 800;
    double restPlunge = 150;
    double restSpindle = 24000;

    // Throws Machining3DRefusal with the first failed test's message and its setting; changes nothing.
    // Diameters, steps, step-overs and the clearance are judged as G-code writes them (closer to 0 than
    // smallestStep is no length at all), feeds and spindle speeds likewise (smallestFeed, smallestSpindle),
    // and no length, used by a pass or not, may reach 10,000,000 mm in size.
    void validate() const;

    // The cutter the rest pass follows: the finishing one when finishing runs, else the roughing one.
    double previousDiameter() const { return finishing ? finishDiameter : roughDiameter; }
    // The rest cutter is smaller than the one before it.
    bool restSmallerThanPrevious() const { return restDiameter < previousDiameter() - 1e-9; }

    bool operator==(const Machining3DSettings&) const = default;

    static constexpr std::array<std::string_view, 3> directions = {"X", "Y", "XY"};
};

// Whether the settings switch the pass on.
bool passOn(const Machining3DSettings& settings, Machining3DPass pass);

// The settings stored for a model as they read: the record whose model field reads as its id. A second
// such record is listed in `unread` first with its "model" refusal (repeatedRecordMessage), a key that
// stands twice in the record with its own (repeatedKeyMessage), then every key of machining3DKeys() the
// record lacks (missingKeyMessage), which reads as a field that did not read. A number that does not read
// (not finite, not a number, 10,000,000 or more in size) is not a number in `settings`, a tool number
// that is not whole is -1, an on/off field that is neither 1 nor 0 and a direction that is not one of
// `directions` keep their defaults, and each such field is listed in `unread`. A model without a record
// of its own while a record belongs to no model (ownerlessMachining3D) lists that record's "model"
// refusal: it may be this model's settings. No range is checked.
struct StoredMachining3D {
    Machining3DSettings settings;
    std::vector<Model3DMarker::UnreadField> unread;
};

// Never throws and never changes the document.
StoredMachining3D storedMachining3D(const Project& project, std::int64_t model);

// The settings records that belong to no model, in document order, each with its "model" refusal: a
// model that is missing, does not read or is given twice, or names no model comment of the project
// (noSuchModelMessage). Never throws.
std::vector<Model3DMarker::UnreadField> ownerlessMachining3D(const Project& project);
// "Zapis Quorvane.Machining3D.v1 model=<id>: w projekcie nie ma modelu 3D o tym numerze. …"
std::string noSuchModelMessage(std::int64_t model);

// The settings stored for a model, or the defaults when none are. A stored value that does not read
// refuses them: CAMError recordRefusal("Nieprawidłowa liczba <key>: <text>.") for the first such field, so a damaged
// record is never machined with a default in its place.
Machining3DSettings machining3D(const Project& project, std::int64_t model);
// The same for a run: settings that read but break a rule of validate() are refused as the record's, naming
// the record, the key each rule judges and its stored text, with the rule as the form gives it.
Machining3DSettings machining3DToRun(const Project& project, std::int64_t model);
// The refusal of a model's settings for `fault`: when the model has a settings record, the record's, naming
// its marker, each key at fault and its stored text (Model3DMarker::fieldRefusal); else, with the defaults
// in use, the fault's own message.
std::string settingsRefusal(const Project& project, std::int64_t model, const Machining3DRefusal& fault);

// Replaces the model's settings comment (all earlier ones for that id) with one appended as the root's
// last child and marks the project changed. The settings are not checked.
void setMachining3D(Project& project, const Machining3DSettings& settings, std::int64_t model);

// The comment text that setMachining3D stores for the model.
std::string machining3DComment(const Machining3DSettings& settings, std::int64_t model);

// The root's settings records whose model field reads as the model's id, in document order.
std::vector<xmlNode*> machining3DComments(const Project& project, std::int64_t model);

// Every key a settings record is read from and written with, in the record's order.
const std::vector<std::string>& machining3DKeys();

}  // namespace qv

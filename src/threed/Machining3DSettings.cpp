// 3D machining settings: the check before a run and the per-model settings comment.
#include "threed/Machining3DSettings.h"

#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "document/DrawingNumber.h"
#include "document/EditLimits.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "threed/Models3D.h"

namespace qv {

namespace {

bool finite(double v) { return std::isfinite(v); }

// Not of the size the drawing refuses; a value that is not a number passes (the other tests judge it).
bool notTooLarge(double v) { return !(std::fabs(v) >= coordinateLimit); }

// Each rule names the setting's key in the record (the refusal's setting), its pass and field, the value
// refused and the values allowed. Lengths are judged as G-code writes them (smallestStep is the shortest
// length that is not 0), feeds and speeds likewise.
void require(bool ok, const char* key, const char* message) {
    if (!ok) throw Machining3DRefusal(key, message);
}

void requireLength(const char* key, const char* pass, const char* field, double value, const NumberRange& range) {
    if (!range.contains(value))
        throw Machining3DRefusal(key, std::string(pass) + ", " + field + ": " + refusedDrawingNumber(value, range.low, range.high) +
                                          " mm — dozwolone od " + drawingNumber(range.low) + " mm do mniej niż " +
                                          drawingNumber(range.high) + " mm.");
}

void requireStepOver(const char* key, const char* pass, double stepOver, double diameter) {
    if (!(Machining3DLimits::stepOver.contains(stepOver) && stepOver <= diameter))
        throw Machining3DRefusal(key, std::string(pass) + ", krok boczny: " + refusedDrawingNumber(stepOver, smallestStep, diameter) +
                                          " mm — dozwolone od " + drawingNumber(smallestStep) + " mm do średnicy frezu (" +
                                          drawingNumber(diameter) + " mm).");
}

void requireLayer(const char* key, const char* pass, double stepDown) {
    if (!Machining3DLimits::restStepDown.contains(stepDown))
        throw Machining3DRefusal(key, std::string(pass) + ", zejście na warstwę: " +
                                          refusedDrawingNumber(stepDown, smallestStep, Machining3DLimits::restStepDown.high) +
                                          " mm — dozwolone 0 (jedna warstwa) albo od " + drawingNumber(smallestStep) +
                                          " mm do mniej niż 100 mm.");
}

// The keys of one pass's feed, plunge feed, spindle speed and tool number.
struct RateKeys {
    const char *feed, *plunge, *spindle, *tool;
};

// Feeds (mm/min), the spindle speed (rpm) and the tool number of one pass.
void requireRates(const RateKeys& keys, const char* pass, double feed, double plunge, double spindle, int tool) {
    const std::tuple<const char*, const char*, double> feeds[] = {{keys.feed, "posuw", feed}, {keys.plunge, "posuw wejścia", plunge}};
    for (const auto& [key, field, value] : feeds)
        if (!(value >= smallestFeed))
            throw Machining3DRefusal(key, std::string(pass) + ", " + field + ": " +
                                              refusedDrawingNumber(value, smallestFeed, smallestFeed) +
                                              " mm/min — dozwolone od " + drawingNumber(smallestFeed) + " mm/min.");
    if (!(spindle >= smallestSpindle))
        throw Machining3DRefusal(keys.spindle, std::string(pass) + ", obroty: " +
                                                   refusedDrawingNumber(spindle, smallestSpindle, smallestSpindle) +
                                                   " obr/min — dozwolone od " + drawingNumber(smallestSpindle) + " obr/min.");
    if (!(tool >= 0 && tool <= 9999))
        throw Machining3DRefusal(keys.tool, std::string(pass) + ", numer narzędzia: „" + std::to_string(tool) +
                                                "” — dozwolone: liczba całkowita od 0 do 9999.");
}

constexpr const char* kRough = "Zgrubna";
constexpr const char* kFinish = "Wykańczająca";
constexpr const char* kRest = "Resztki";

// The record's refusal of a rule its stored values break: the record, each key the rule names with its
// stored text, and the rule.
std::string storedFault(const Model3DMarker::Fields& fields, const Machining3DRefusal& fault) {
    auto stored = [&](const std::string& key) {
        const auto it = fields.find(key);
        return it != fields.end() ? it->second : std::string();
    };
    if (fault.settings().size() == 1)
        return Model3DMarker::fieldRefusal(Model3DMarker::machining, fault.settings().front(), stored(fault.settings().front()),
                                           fault.message());
    std::string values;
    for (const std::string& key : fault.settings()) values += (values.empty() ? "" : ", ") + key + " = " + stored(key);
    return Model3DMarker::recordRefusal(Model3DMarker::machining, "pola " + values + " — " + fault.message());
}

const char* flag(bool value) { return value ? "1" : "0"; }

// One field of a settings record: its key and the setting it holds (exactly one member is set).
struct SettingsField {
    std::string_view key;
    bool Machining3DSettings::*flag = nullptr;
    int Machining3DSettings::*tool = nullptr;
    double Machining3DSettings::*number = nullptr;
    std::string Machining3DSettings::*choice = nullptr;
};

using S = Machining3DSettings;
// Every setting in the record's order (after the model's id, which names the record).
constexpr SettingsField kSettingsFields[] = {
    {"rough", &S::roughing},                  {"rT", nullptr, &S::roughTool},
    {"rD", nullptr, nullptr, &S::roughDiameter}, {"rBall", &S::roughBall},
    {"down", nullptr, nullptr, &S::stepDown},  {"rOver", nullptr, nullptr, &S::roughStepOver},
    {"allow", nullptr, nullptr, &S::allowance}, {"rF", nullptr, nullptr, &S::roughFeed},
    {"rPl", nullptr, nullptr, &S::roughPlunge}, {"rS", nullptr, nullptr, &S::roughSpindle},
    {"ramp", nullptr, nullptr, &S::rampAngle}, {"finish", &S::finishing},
    {"fT", nullptr, &S::finishTool},           {"fD", nullptr, nullptr, &S::finishDiameter},
    {"fBall", &S::finishBall},                 {"fOver", nullptr, nullptr, &S::finishStepOver},
    {"dir", nullptr, nullptr, nullptr, &S::direction},
    {"fF", nullptr, nullptr, &S::finishFeed},  {"fPl", nullptr, nullptr, &S::finishPlunge},
    {"fS", nullptr, nullptr, &S::finishSpindle}, {"clear", nullptr, nullptr, &S::clearance},
    {"inside", &S::stayInside},                {"rest", &S::rest},
    {"xT", nullptr, &S::restTool},             {"xD", nullptr, nullptr, &S::restDiameter},
    {"xBall", &S::restBall},                   {"xOver", nullptr, nullptr, &S::restStepOver},
    {"xDown", nullptr, nullptr, &S::restStepDown}, {"xThr", nullptr, nullptr, &S::restThreshold},
    {"xF", nullptr, nullptr, &S::restFeed},    {"xPl", nullptr, nullptr, &S::restPlunge},
    {"xS", nullptr, nullptr, &S::restSpindle},
};

// The record's model: the id it names when that reads, else none (noted in `numbers`).
std::optional<std::int64_t> recordModel(Model3DMarker::FieldNumbers& numbers) { return numbers.recordID("model"); }

// The model a settings record names, or why it names none: its model is missing, does not read or is
// given twice (then neither value says whose settings these are).
struct RecordOwner {
    std::optional<std::int64_t> model;
    std::optional<Model3DMarker::UnreadField> refusal;
};

RecordOwner recordOwner(const Model3DMarker::Fields& fields) {
    if (std::find(fields.repeated.begin(), fields.repeated.end(), "model") != fields.repeated.end())
        return {std::nullopt, Model3DMarker::UnreadField{"model", Model3DMarker::repeatedKeyMessage(Model3DMarker::machining, "model")}};
    static const std::string modelKey[] = {"model"};
    Model3DMarker::FieldNumbers numbers(fields, Model3DMarker::machining, modelKey);
    if (const std::optional<std::int64_t> model = recordModel(numbers)) return {model, std::nullopt};
    // The model's own refusal is the last one noted; others may stand before it.
    return {std::nullopt, numbers.unread().back()};
}

// The refusal of a record whose model is none of the project's model comments; none when it is one.
std::optional<Model3DMarker::UnreadField> namesNoModel(std::int64_t model, const std::vector<std::int64_t>& models) {
    if (std::find(models.begin(), models.end(), model) != models.end()) return std::nullopt;
    return Model3DMarker::UnreadField{"model", noSuchModelMessage(model)};
}

// The fields of a root comment that is a settings record; none for any other node.
std::optional<Model3DMarker::Fields> recordFields(const xmlNode* node) {
    if (node->type != XML_COMMENT_NODE) return std::nullopt;
    const std::string_view text = commentText(node);
    if (!text.starts_with(Model3DMarker::machining)) return std::nullopt;
    return Model3DMarker::fields(text.substr(Model3DMarker::machining.size()));
}

// Reads every setting of one record over the defaults.
void readSettings(Model3DMarker::FieldNumbers& f, Machining3DSettings& s) {
    for (const SettingsField& field : kSettingsFields) {
        const std::string key(field.key);
        if (field.flag) {
            f.flag(key, s.*field.flag);
        } else if (field.tool) {
            // Kept within int on its own side of the range, so that the check refuses it.
            std::int64_t tool = s.*field.tool;
            f.whole(key, tool);
            s.*field.tool = tool > INT_MAX ? INT_MAX : tool < INT_MIN ? INT_MIN : static_cast<int>(tool);
        } else if (field.number) {
            f.number(key, s.*field.number);
        } else {
            f.choice(key, Machining3DSettings::directions, s.*field.choice);
        }
    }
}

}  // namespace

void Machining3DSettings::validate() const {
    namespace L = Machining3DLimits;
    // Every number first: not a number at all, then of a size no drawing takes, each by its key.
    for (const SettingsField& field : kSettingsFields)
        if (field.number) require(finite(this->*field.number), field.key.data(), "Parametry obróbki 3D muszą być liczbami.");
    const std::pair<const char*, double> lengths[] = {
        {"rD", roughDiameter},     {"down", stepDown},       {"rOver", roughStepOver}, {"allow", allowance},
        {"fD", finishDiameter},    {"fOver", finishStepOver}, {"clear", clearance},     {"xD", restDiameter},
        {"xOver", restStepOver},   {"xDown", restStepDown},  {"xThr", restThreshold}};
    for (const auto& [key, length] : lengths) require(notTooLarge(length), key, coordinateTooLargeMessage.data());
    if (!(roughing || finishing))
        throw Machining3DRefusal(std::vector<std::string>{"rough", "finish"}, "Włącz obróbkę zgrubną lub wykańczającą.");
    requireLength("clear", "Obróbka 3D", "wysokość bezpieczna", clearance, L::clearance);
    if (roughing) {
        require(L::ramp.contains(rampAngle), "ramp", "Kąt rampy: 0 (pionowo) albo od 0,5° do 45°.");
        requireLength("rD", kRough, "średnica frezu", roughDiameter, L::diameter);
        requireLength("down", kRough, "zejście na warstwę", stepDown, L::stepDown);
        requireStepOver("rOver", kRough, roughStepOver, roughDiameter);
        requireLength("allow", kRough, "naddatek", allowance, L::allowance);
        requireRates({"rF", "rPl", "rS", "rT"}, kRough, roughFeed, roughPlunge, roughSpindle, roughTool);
    }
    if (rest) {
        requireLength("xD", kRest, "średnica frezu", restDiameter, L::diameter);
        requireStepOver("xOver", kRest, restStepOver, restDiameter);
        requireLayer("xDown", kRest, restStepDown);
        requireLength("xThr", kRest, "próg", restThreshold, L::threshold);
        requireRates({"xF", "xPl", "xS", "xT"}, kRest, restFeed, restPlunge, restSpindle, restTool);
    }
    if (finishing) {
        requireLength("fD", kFinish, "średnica frezu", finishDiameter, L::diameter);
        requireStepOver("fOver", kFinish, finishStepOver, finishDiameter);
        requireRates({"fF", "fPl", "fS", "fT"}, kFinish, finishFeed, finishPlunge, finishSpindle, finishTool);
        if (std::find(directions.begin(), directions.end(), direction) == directions.end())
            throw Machining3DRefusal("dir", std::string(kFinish) + ", kierunek: „" + direction + "” — dozwolone: X, Y, XY.");
    }
    // The rest cutter is compared with the previous one once that one's own diameter has passed its check.
    if (rest && !restSmallerThanPrevious())
        throw Machining3DRefusal("xD", "Frez do resztek musi być mniejszy niż poprzedni (Ø" + ncNumber(previousDiameter()) + " mm).");
}

StoredMachining3D storedMachining3D(const Project& project, std::int64_t model) {
    StoredMachining3D stored;
    const std::vector<std::int64_t> models = model3DCommentIDs(project);
    // A record that belongs to no model may be this model's: without a record of its own, the model is
    // refused with that record's reason rather than machined with the defaults.
    std::optional<Model3DMarker::UnreadField> ownerless;
    bool found = false;
    for (xmlNode* node = project.root()->children; node; node = node->next) {
        const auto fields = recordFields(node);
        if (!fields) continue;
        const RecordOwner owner = recordOwner(*fields);
        if (owner.model != model) {
            if (!ownerless) ownerless = owner.model ? namesNoModel(*owner.model, models) : owner.refusal;
            continue;
        }
        // A second record of the model is refused, never machined beside the first or in its place.
        if (found) {
            stored.unread.insert(stored.unread.begin(),
                                 {"model", Model3DMarker::repeatedRecordMessage("model", std::to_string(model))});
            return stored;
        }
        Model3DMarker::FieldNumbers f(*fields, Model3DMarker::machining, machining3DKeys());
        readSettings(f, stored.settings);
        stored.unread = f.unread();
        found = true;
    }
    if (!found && ownerless) stored.unread.push_back(*ownerless);
    return stored;
}

std::vector<Model3DMarker::UnreadField> ownerlessMachining3D(const Project& project) {
    const std::vector<std::int64_t> models = model3DCommentIDs(project);
    std::vector<Model3DMarker::UnreadField> refusals;
    for (xmlNode* node = project.root()->children; node; node = node->next) {
        const auto fields = recordFields(node);
        if (!fields) continue;
        const RecordOwner owner = recordOwner(*fields);
        if (auto refusal = owner.model ? namesNoModel(*owner.model, models) : owner.refusal) refusals.push_back(*refusal);
    }
    return refusals;
}

std::string noSuchModelMessage(std::int64_t model) {
    std::string_view marker = Model3DMarker::machining;
    marker.remove_suffix(1);
    return "Zapis " + std::string(marker) + " model=" + std::to_string(model) +
           ": w projekcie nie ma modelu 3D o tym numerze. Popraw lub usuń ten zapis w pliku projektu.";
}

std::vector<xmlNode*> machining3DComments(const Project& project, std::int64_t model) {
    std::vector<xmlNode*> found;
    for (xmlNode* node = project.root()->children; node; node = node->next)
        if (const auto fields = recordFields(node)) {
            Model3DMarker::FieldNumbers f(*fields, Model3DMarker::machining);
            if (recordModel(f) == model) found.push_back(node);
        }
    return found;
}

const std::vector<std::string>& machining3DKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list = {"model"};
        for (const SettingsField& field : kSettingsFields) list.emplace_back(field.key);
        return list;
    }();
    return keys;
}

bool passOn(const Machining3DSettings& s, Machining3DPass pass) {
    switch (pass) {
    case Machining3DPass::roughing: return s.roughing;
    case Machining3DPass::finishing: return s.finishing;
    case Machining3DPass::rest: return s.rest;
    }
    return false;
}

Machining3DSettings machining3D(const Project& project, std::int64_t model) {
    StoredMachining3D stored = storedMachining3D(project, model);
    if (!stored.unread.empty()) throw CAMError(stored.unread.front().message);
    return stored.settings;
}

std::string machining3DComment(const Machining3DSettings& s, std::int64_t model) {
    std::string t(Model3DMarker::machining);
    const auto add = [&t](std::string_view key, const std::string& value) {
        if (t.size() > Model3DMarker::machining.size()) t += ';';
        t += key;
        t += '=';
        t += value;
    };
    add("model", std::to_string(model));
    for (const SettingsField& field : kSettingsFields) {
        if (field.flag) add(field.key, flag(s.*field.flag));
        else if (field.tool) add(field.key, std::to_string(s.*field.tool));
        else if (field.number) add(field.key, ncNumber(s.*field.number));
        // Escaped so that a direction from outside can neither add fields nor break the comment; the valid
        // directions are letters and stay as they are.
        else add(field.key, Model3DMarker::esc(s.*field.choice));
    }
    return t;
}

Machining3DSettings machining3DToRun(const Project& project, std::int64_t model) {
    const Machining3DSettings settings = machining3D(project, model);
    try {
        settings.validate();
    } catch (const Machining3DRefusal& fault) {
        // Without a record the model runs with the defaults, which keep every rule.
        throw CAMError(settingsRefusal(project, model, fault));
    }
    return settings;
}

std::string settingsRefusal(const Project& project, std::int64_t model, const Machining3DRefusal& fault) {
    // Settings the model's record holds: the record says what breaks the rule.
    const std::vector<xmlNode*> records = machining3DComments(project, model);
    if (records.empty()) return fault.message();
    return storedFault(*recordFields(records.front()), fault);
}

void setMachining3D(Project& project, const Machining3DSettings& settings, std::int64_t model) {
    const std::string text = machining3DComment(settings, model);
    // Every value is a flag, an integer, a number or escaped text, so the comment is always well-formed.
    QV_ASSERT(Model3DMarker::commentSafe(text));
    const std::vector<xmlNode*> old = machining3DComments(project, model);
    XmlNodePtr comment = newComment(project.xml(), text);
    for (xmlNode* node : old) project.detach(node);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
}

}  // namespace qv

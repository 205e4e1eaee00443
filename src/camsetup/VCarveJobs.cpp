// V-carve jobs in the project document: each job is one marker comment among the root's children,
// "Quorvane.VCarve.v1 " followed by ";"-joined key=value fields. Listing, saving, replacing and removing
// jobs, and the outlines of a job's contours.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "document/Xml.h"
#include "cam/CutPlan.h"
#include "document/NcNumber.h"
#include "camsetup/VCarveJobs.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Utf8.h"
#include "geometry/Geometry.h"
#include "document/Model3DMarker.h"
#include "platform/Loc.h"

namespace qv {

namespace {

bool isJobComment(const xmlNode* node) {
    return node->type == XML_COMMENT_NODE && commentText(node).starts_with(VCarveJob::marker);
}

using Fields = Model3DMarker::Fields;

Fields jobFields(const xmlNode* comment) {
    return Model3DMarker::fields(commentText(comment).substr(VCarveJob::marker.size()));
}

// A whole decimal integer (optional sign) within 64 bits; none when missing, empty or anything else.
std::optional<std::int64_t> integerField(const Fields& fields, const std::string& key) {
    auto it = fields.find(key);
    if (it == fields.end()) return std::nullopt;
    auto value = parseInteger(it->second);
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// The settings stored as plain numbers, in the record's field order, with the setting's own name.
struct VCarveNumberField {
    std::string_view key;
    double VCarveSettings::*field;
    std::string_view setting;
};
constexpr VCarveNumberField kVCarveNumberFields[] = {
    {"angle", &VCarveSettings::angle, "angle"},       {"dia", &VCarveSettings::diameter, "diameter"},
    {"max", &VCarveSettings::maxDepth, "maxDepth"},   {"down", &VCarveSettings::stepDown, "stepDown"},
    {"step", &VCarveSettings::step, "step"},          {"feed", &VCarveSettings::feed, "feed"},
    {"plunge", &VCarveSettings::plunge, "plunge"},    {"spindle", &VCarveSettings::spindle, "spindle"},
    {"clear", &VCarveSettings::clearance, "clearance"},
};

// The record's key of a setting (VCarveSettings::Fault names the setting).
std::string recordKey(std::string_view setting) {
    for (const VCarveNumberField& number : kVCarveNumberFields)
        if (number.setting == setting) return std::string(number.key);
    QV_ASSERT(setting == "tool");
    return "tool";
}

// The job of one marker comment. Every field that does not read, and every key of the record that it
// lacks, is noted and the job still lists, so nothing stored is ever left out of a run or filled in with
// a default in silence: a job without a readable id has id 0.
VCarveJob readJob(const Fields& fields) {
    Model3DMarker::FieldNumbers numbers(fields, VCarveJob::marker, vcarveJobKeys());
    VCarveJob job;
    job.id = numbers.recordID("id").value_or(0);
    // Settings start at their defaults; the ones stored replace them.
    VCarveSettings& s = job.settings;
    numbers.whole("tool", s.tool);
    for (const VCarveNumberField& number : kVCarveNumberFields) numbers.number(std::string(number.key), s.*number.field);
    numbers.flag("on", job.enabled);
    // A value that reads but breaks its setting's rule is refused by its key, with the rule the form
    // gives for it; the carving is never the first to judge a stored value.
    if (numbers.unread().empty())
        if (const std::optional<VCarveSettings::Fault> broken = s.fault()) {
            const std::string key = recordKey(broken->setting);
            numbers.refuse(key, Model3DMarker::fieldRefusal(VCarveJob::marker, key, *numbers.text(key), broken->message));
        }
    auto name = fields.find("name");
    // A job stored without a name is shown with one made up in the interface language.
    job.name = name != fields.end() ? name->second : Loc::t("V-carving " + std::to_string(job.id));
    if (auto ids = fields.find("ids"); ids != fields.end()) {
        std::string_view list = ids->second;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = std::min(list.find(',', start), list.size());
            if (end > start) job.ids.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    job.unread = numbers.firstRefusal();
    job.unreadFields = numbers.unread();
    // A contour listed twice would cancel itself out of the region to carve.
    if (job.unread.empty()) job.unread = Model3DMarker::repeatedReference(VCarveJob::marker, "ids", job.ids);
    return job;
}

// The comment text of a job, fields in their fixed order. Contour ids and the name go through the field
// coding, so they read back unchanged and the text can never hold "--" or end in "-"; numeric ids stay
// byte-identical. Throws CAMError when the text would still not be a well-formed comment.
std::string jobText(const VCarveJob& job) {
    const VCarveSettings& s = job.settings;
    std::string ids;
    for (const std::string& id : job.ids) {
        if (!ids.empty()) ids += ',';
        ids += Model3DMarker::esc(id);
    }
    std::string text = std::string(VCarveJob::marker) + "id=" + std::to_string(job.id) + ";ids=" + ids +
                       ";tool=" + std::to_string(s.tool);
    for (const VCarveNumberField& number : kVCarveNumberFields)
        text += ";" + std::string(number.key) + "=" + ncNumber(s.*number.field);
    text += ";on=" + std::string(job.enabled ? "1" : "0") + ";name=" + Model3DMarker::esc(job.name);
    if (!Model3DMarker::commentSafe(text))
        throw CAMError("Zapis zadania V-carvingu zawiera „--” lub kończy się znakiem „-”.");
    return text;
}

// Detaches every job comment whose id field reads as the id; true when one went.
bool detachJobs(Project& project, std::int64_t id) {
    std::vector<xmlNode*> matches;
    for (xmlNode* comment : vcarveComments(project))
        if (integerField(jobFields(comment), "id") == id) matches.push_back(comment);
    for (xmlNode* comment : matches) project.detach(comment);
    if (!matches.empty()) project.setChanged(true);
    return !matches.empty();
}

// A contour id reads back unchanged when it is non-empty UTF-8 without ",".
void checkContourIds(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        if (!isValidUtf8(id))
            throw CAMError("Nieprawidłowy identyfikator konturu w zadaniu V-carvingu.");
        if (id.empty() || id.find(',') != std::string::npos)
            throw CAMError("Nieprawidłowy identyfikator konturu w zadaniu V-carvingu: „" + id + "”.");
    }
}

}  // namespace

const std::vector<std::string>& vcarveJobKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list = {"id", "ids", "tool"};
        for (const VCarveNumberField& number : kVCarveNumberFields) list.emplace_back(number.key);
        list.insert(list.end(), {"on", "name"});
        return list;
    }();
    return keys;
}

std::string vcarveJobComment(const VCarveJob& job) { return jobText(job); }

VCarveJob vcarveJob(std::string_view comment) {
    QV_ASSERT(comment.starts_with(VCarveJob::marker));
    return readJob(Model3DMarker::fields(comment.substr(VCarveJob::marker.size())));
}

std::vector<xmlNode*> vcarveComments(const Project& project) {
    std::vector<xmlNode*> comments;
    for (xmlNode* node = project.root()->children; node; node = node->next)
        if (isJobComment(node)) comments.push_back(node);
    return comments;
}

std::vector<VCarveJob> vcarveJobs(const Project& project) {
    std::vector<VCarveJob> jobs;
    // A second record of one job is refused, never carved beside the first or in its place.
    Model3DMarker::RecordNumbers ids;
    for (xmlNode* comment : vcarveComments(project)) {
        VCarveJob job = readJob(jobFields(comment));
        if (std::string repeated = ids.repeated("id", job.id); job.unread.empty()) job.unread = std::move(repeated);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::int64_t saveVCarveJob(Project& project, const VCarveJob& job) {
    job.settings.validate();
    if (job.ids.empty()) throw CAMError("Zadanie V-carvingu wymaga konturów.");
    checkContourIds(job.ids);
    if (std::string repeated = Model3DMarker::repeatedReference(VCarveJob::marker, "ids", job.ids); !repeated.empty())
        throw CAMError(std::move(repeated));
    // An open contour has no inside to carve: a job that names one could never be machined.
    for (const std::string& id : job.ids)
        if (const Shape* shape = project.shape(id); shape && (!shape->closed() || shape->kind() == "entity"))
            throw CAMError("Obiekt #" + id + " nie jest zamkniętym konturem — V-carving tnie tylko zamknięte kontury.");
    if (!isValidUtf8(job.name)) throw CAMError("Nazwa zadania V-carvingu nie jest poprawnym tekstem UTF-8.");
    // A name holds only what the project file holds as text, as every other name of the project does.
    if (hasForbiddenXmlCharacter(job.name)) throw CAMError(std::string(forbiddenCharacterMessage));

    std::int64_t id = job.id;
    if (id < 1) {
        // A new job is numbered after every stored one, and always from 1 up.
        std::int64_t largest = 0;
        for (const VCarveJob& stored : vcarveJobs(project)) largest = std::max(largest, stored.id);
        if (largest == std::numeric_limits<std::int64_t>::max())
            throw CAMError("Brak wolnego numeru zadania V-carvingu.");
        id = largest + 1;
    }
    VCarveJob stored = job;
    stored.id = id;
    const std::string text = jobText(stored);

    XmlNodePtr comment = newComment(project.xml(), text);
    detachJobs(project, id);
    xmlAddChild(project.root(), comment.release());
    project.setChanged(true);
    return id;
}

void removeVCarveJob(Project& project, std::int64_t id) {
    if (id < 1) return;
    if (!detachJobs(project, id)) return;
    // A later job given this number is never taken for one a script made.
    project.pruneScriptOutput("vcarve", id);
    project.setChanged(true);
}

std::vector<std::vector<V>> vcarveOutlines(const Project& project, const VCarveJob& job) {
    if (!job.unread.empty()) throw CAMError(job.unread);
    // Removing a contour takes its id out of the job, so a job without ids has lost them all.
    if (job.ids.empty()) throw CAMError("Kontury zadania „" + job.name + "” zostały usunięte z rysunku.");
    // A contour listed twice would cancel itself out of the region to carve.
    if (std::string repeated = Model3DMarker::repeatedReference(VCarveJob::marker, "ids", job.ids); !repeated.empty())
        throw CAMError(std::move(repeated));
    std::vector<std::vector<V>> outlines;
    outlines.reserve(job.ids.size());
    // Every contour the job names is carved, or the job is refused naming it: one that is not there, is
    // open or is a region is never left out beside the others.
    for (const std::string& id : job.ids) {
        const Shape* shape = project.shape(id);
        if (!shape) throw CAMError(Model3DMarker::missingReferenceMessage(VCarveJob::marker, "ids", id));
        outlines.push_back(AdvancedCAM::shapeContour(*shape));
    }
    return outlines;
}

}  // namespace qv

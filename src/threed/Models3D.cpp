// The 3D models stored in a project as root comments.
#include "threed/Models3D.h"

#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Base64.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/RawDeflate.h"
#include "threed/Machining3DSettings.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

// The name of a model stored without one: made up in the interface language, as no name of the user's.
std::string unnamedModelName(std::int64_t id) { return Loc::t("Model " + std::to_string(id)); }

constexpr std::string_view kDataField = ";data=";

// The root's comments that begin with the model prefix, in document order.
std::vector<xmlNode*> modelComments(const Project& project) {
    return commentChildren(project.root(), Model3DMarker::model);
}

// The id of a model comment when it reads, whether or not the rest of the comment does.
// The fields of a model comment's body before its data.
Model3DMarker::Fields headFields(std::string_view body) { return Model3DMarker::fields(body.substr(0, body.find(kDataField))); }

// The id the fields of a model comment give.
std::optional<std::int64_t> fieldsID(const Model3DMarker::Fields& fields) {
    const auto it = fields.find("id");
    if (it == fields.end()) return std::nullopt;
    const auto id = parseInteger(it->second);
    if (!id) return std::nullopt;
    return static_cast<std::int64_t>(*id);
}

std::optional<std::int64_t> commentID(std::string_view body) { return fieldsID(headFields(body)); }

// A model comment as it reads: the model, or the refusal of its first field that does not read.
struct ReadComment {
    std::optional<ReliefModel> model;
    Model3DMarker::UnreadField damage;
};

constexpr std::string_view kModelKinds[] = {"stl", "image", "grid"};

// The record's keys that stand before its data field.
std::span<const std::string> leadingKeys() {
    const std::vector<std::string>& keys = model3DRecordKeys();
    QV_ASSERT(!keys.empty() && keys.back() == "data");
    return {keys.data(), keys.size() - 1};
}

ReadComment decodeComment(std::string_view body) {
    const size_t data = body.find(kDataField);
    auto fields = Model3DMarker::fields(body.substr(0, data));
    const auto nameField = fields.find("name");
    // Every refusal names the model as far as it reads, so a project with several can be put right.
    const auto damaged = [&](Model3DMarker::UnreadField field) {
        field.message = Model3DMarker::recordRefusal(Model3DMarker::model, field.message);
        if (nameField != fields.end()) field.message = "Model 3D „" + nameField->second + "”: " + field.message;
        return ReadComment{std::nullopt, std::move(field)};
    };
    // Every field the writer always writes before the data, then the parameters every model of the kind has.
    Model3DMarker::FieldNumbers numbers(fields, Model3DMarker::model, leadingKeys());
    const std::optional<std::int64_t> id = numbers.recordID("id");
    std::string kind;
    numbers.choice("kind", kModelKinds, kind);
    if (!kind.empty()) numbers.require(Model3DMarker::model, ReliefCache::requiredParameterKeys(kind));
    if (!numbers.unread().empty()) return damaged(numbers.unread().front());
    if (data == std::string_view::npos) return damaged({"data", "Model 3D bez danych (brak pola data)."});
    const std::string_view encoded = trimWhitespace(body.substr(data + kDataField.size()));
    const auto compressed = Base64::decode(encoded);
    auto bytes = compressed ? RawDeflate::inflate(*compressed, maxModelBytes) : std::nullopt;
    if (!bytes)
        return damaged({"data", "Uszkodzone dane modelu 3D (pole data) albo model większy niż 40 MB. Zaimportuj model "
                                "ponownie."});
    std::string name = nameField != fields.end() ? nameField->second : unnamedModelName(*id);
    fields.erase("id");
    fields.erase("kind");
    fields.erase("name");
    ReliefModel model = ReliefModel::make(*id, std::move(kind), std::move(name), std::move(fields),
                                          std::make_shared<const std::string>(std::move(*bytes)));
    model.stored = true;
    return ReadComment{std::move(model), {}};
}

// The models of the project's comments and the refusals of those that do not read, kept with the project.
std::shared_ptr<const DecodedModels3D> decodedModels(Project& project) {
    if (auto kept = project.derived<DecodedModels3D>()) return kept;
    auto decoded = std::make_shared<DecodedModels3D>();
    // A second record of one model is refused, never machined beside the first or in its place.
    Model3DMarker::RecordNumbers ids;
    for (xmlNode* comment : modelComments(project)) {
        ReadComment read = decodeComment(commentText(comment).substr(Model3DMarker::model.size()));
        if (const std::string repeated = read.model ? ids.repeated("id", read.model->id) : ""; !repeated.empty())
            read = {std::nullopt, {"id", "Model 3D „" + read.model->name + "”: " + repeated}};
        if (read.model) decoded->models.push_back(std::move(*read.model));
        else decoded->unread.push_back(std::move(read.damage));
    }
    project.keepDerived<DecodedModels3D>(decoded);
    return decoded;
}

bool usableKey(std::string_view key) {
    if (key.empty() || key == "id" || key == "kind" || key == "name" || key == "data") return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

std::string readModelFile(const std::filesystem::path& path) {
    return readFileLimited(path, maxModelBytes, modelTooLargeMessage);
}

std::vector<ReliefModel> models3D(Project& project) { return decodedModels(project)->models; }

const std::vector<std::string>& model3DRecordKeys() {
    static const std::vector<std::string> keys = {"id", "kind", "name", "data"};
    return keys;
}

std::vector<std::int64_t> model3DCommentIDs(const Project& project) {
    std::vector<std::int64_t> ids;
    for (xmlNode* comment : modelComments(project))
        if (auto id = commentID(commentText(comment).substr(Model3DMarker::model.size()))) ids.push_back(*id);
    return ids;
}

std::vector<std::pair<std::int64_t, std::string>> model3DCommentNames(const Project& project) {
    std::vector<std::pair<std::int64_t, std::string>> names;
    for (xmlNode* comment : modelComments(project)) {
        const auto fields = headFields(commentText(comment).substr(Model3DMarker::model.size()));
        const std::optional<std::int64_t> id = fieldsID(fields);
        if (!id) continue;
        const auto name = fields.find("name");
        names.emplace_back(*id, name != fields.end() ? name->second : unnamedModelName(*id));
    }
    return names;
}

std::vector<Model3DMarker::UnreadField> unreadModels3D(Project& project) { return decodedModels(project)->unread; }

void refuseUnreadModels3D(Project& project) {
    const std::vector<Model3DMarker::UnreadField> unread = unreadModels3D(project);
    if (unread.empty()) return;
    std::string text;
    for (const Model3DMarker::UnreadField& field : unread) text += (text.empty() ? "" : "\n") + field.message;
    throw CAMError(text);
}

std::string encodedModelData(std::string_view bytes) {
    const auto compressed = RawDeflate::compress(bytes);
    if (!compressed) throw CAMError("Nie można skompresować modelu.");
    return Base64::encode(*compressed);
}

std::int64_t addModel3D(Project& project, ReliefCache& reliefs, std::string_view kind, std::string_view name,
                        std::string data, const std::map<std::string, std::string>& params,
                        std::optional<std::string> encoded) {
    if (data.size() > maxModelBytes) throw CAMError(std::string(modelTooLargeMessage));
    for (const auto& [key, value] : params)
        if (!usableKey(key)) throw CAMError("Nieprawidłowa nazwa parametru modelu 3D: " + key);
    // Every writer stores the parameters every reader requires of the kind.
    for (const std::string& key : ReliefCache::requiredParameterKeys(kind)) QV_ASSERT(params.contains(key));

    std::int64_t largest = 0;
    for (xmlNode* comment : modelComments(project))
        if (auto id = commentID(commentText(comment).substr(Model3DMarker::model.size()))) largest = std::max(largest, *id);
    if (largest == std::numeric_limits<std::int64_t>::max()) throw CAMError("Brak wolnego numeru modelu 3D.");
    const std::int64_t id = largest + 1;

    const ReliefModel model = ReliefModel::make(id, std::string(kind), std::string(name), params,
                                                std::make_shared<const std::string>(std::move(data)));
    reliefs.relief(model);

    if (!encoded) encoded = encodedModelData(model.bytes());
    std::string text(Model3DMarker::model);
    text += "id=" + std::to_string(id) + ";kind=" + model.kind + ";name=" + Model3DMarker::esc(model.name);
    for (const auto& [key, value] : model.params) text += ";" + key + "=" + Model3DMarker::esc(value);
    text += kDataField;
    text += *encoded;
    if (!Model3DMarker::commentSafe(text)) throw CAMError("Nie można zapisać modelu 3D w projekcie.");
    // A document above the project limit would save but never load again (nor restore for undo).
    const size_t documentBytes = (project.changed() ? project.data() : project.original()).size();
    if (documentBytes + text.size() + std::string_view("<!---->").size() > Project::maxBytes)
        throw CAMError("Projekt z tym modelem byłby większy niż 50 MB.");

    appendComment(project.root(), text);
    project.setChanged(true);
    project.dropDerived<DecodedModels3D>();
    return id;
}

void removeModel3D(Project& project, std::int64_t id) {
    std::string model(Model3DMarker::model);
    model += "id=" + std::to_string(id) + ";";
    std::vector<xmlNode*> matches = commentChildren(project.root(), model);
    for (xmlNode* settings : machining3DComments(project, id)) matches.push_back(settings);
    for (xmlNode* node : matches) project.detach(node);
    // A later model given this number is never taken for one a script made.
    project.pruneScriptOutput("models", id);
    project.setChanged(true);
    project.dropDerived<DecodedModels3D>();
}

}  // namespace qv

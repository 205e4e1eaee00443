// The 3D models stored in a project as root comments.
#include "threed/Models3D.h"

#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "document/Model3DMarker.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Base64.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/RawDeflate.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

constexpr std::string_view kDataField = ";data=";

// The root's comments that begin with the model prefix, in document order.
std::vector<xmlNode*> modelComments(const Project& project) {
    return commentChildren(project.root(), Model3DMarker::model);
}

// The id of a model comment when it reads, whether or not the rest of the comment does.
std::optional<std::int64_t> commentID(std::string_view body) {
    const size_t data = body.find(kDataField);
    const auto fields = Model3DMarker::fields(body.substr(0, data));
    const auto it = fields.find("id");
    if (it == fields.end()) return std::nullopt;
    const auto id = parseInteger(it->second);
    if (!id) return std::nullopt;
    return static_cast<std::int64_t>(*id);
}

std::optional<ReliefModel> decodeComment(std::string_view body) {
    const size_t data = body.find(kDataField);
    if (data == std::string_view::npos) return std::nullopt;
    auto fields = Model3DMarker::fields(body.substr(0, data));
    const auto idText = fields.find("id");
    if (idText == fields.end()) return std::nullopt;
    const auto id = parseInteger(idText->second);
    if (!id) return std::nullopt;
    const auto kind = fields.find("kind");
    if (kind == fields.end() || (kind->second != "stl" && kind->second != "image" && kind->second != "grid"))
        return std::nullopt;
    std::string_view encoded = body.substr(data + kDataField.size());
    encoded = trimWhitespace(encoded);
    const auto compressed = Base64::decode(encoded);
    if (!compressed) return std::nullopt;
    auto bytes = RawDeflate::inflate(*compressed, maxModelBytes);
    if (!bytes) return std::nullopt;
    const auto nameField = fields.find("name");
    std::string name = nameField != fields.end() ? nameField->second : "Model " + std::to_string(*id);
    std::string kindText = kind->second;
    fields.erase("id");
    fields.erase("kind");
    fields.erase("name");
    return ReliefModel::make(*id, std::move(kindText), std::move(name), std::move(fields),
                             std::make_shared<const std::string>(std::move(*bytes)));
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

std::vector<ReliefModel> models3D(Project& project) {
    if (const auto kept = project.derived<DecodedModels3D>()) return kept->models;
    auto decoded = std::make_shared<DecodedModels3D>();
    for (xmlNode* comment : modelComments(project))
        if (auto model = decodeComment(commentText(comment).substr(Model3DMarker::model.size())))
            decoded->models.push_back(std::move(*model));
    project.keepDerived<DecodedModels3D>(decoded);
    return decoded->models;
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
    const std::string number = std::to_string(id);
    const std::string model = std::string(Model3DMarker::model) + "id=" + number + ";";
    const std::string settings = std::string(Model3DMarker::machining) + "model=" + number;
    std::vector<xmlNode*> matches;
    for (xmlNode* node = project.root()->children; node; node = node->next) {
        if (node->type != XML_COMMENT_NODE) continue;
        const std::string_view text = commentText(node);
        if (text.starts_with(model) || text == settings || text.starts_with(settings + ";")) matches.push_back(node);
    }
    for (xmlNode* node : matches) project.detach(node);
    project.setChanged(true);
    project.dropDerived<DecodedModels3D>();
}

}  // namespace qv

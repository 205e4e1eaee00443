// The 3D models stored in a project: one root comment per model, "Quorvane.Model3D.v1 " followed by the
// fields id, kind, name, the parameters (keys ascending) and last the data, raw DEFLATE in Base64.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "document/DerivedData.h"
#include "document/Model3DMarker.h"
#include "threed/ReliefModel.h"

namespace qv {

class Project;
class ReliefCache;

// The decoded model list as a project keeps it (Project::derived<DecodedModels3D>()).
struct DecodedModels3D : DerivedData {
    std::vector<ReliefModel> models;
    std::vector<Model3DMarker::UnreadField> unread;  // the model comments that did not read
};

// Model bytes above this are refused (decimal megabytes); inflating a stored model stops there.
inline constexpr std::uint64_t maxModelBytes = 40'000'000;
inline constexpr std::string_view modelTooLargeMessage = "Plik modelu jest większy niż 40 MB.";

// The bytes of a model file, refused with modelTooLargeMessage before reading when the file is larger
// than maxModelBytes (or with the reader's error).
std::string readModelFile(const std::filesystem::path& path);

// Every decodable model comment in document order, decoded once and kept with the project as
// DecodedModels3D until the next change. Comments with an id that is not a whole number from 1 up,
// another kind, a key given twice, an id of an earlier model, no ";data=", bad Base64, damaged compressed
// data or more than maxModelBytes inflated are
// left out of the list (and left in the document) and listed by unreadModels3D. The copies share their
// bytes with the kept list.
std::vector<ReliefModel> models3D(Project& project);
// The model comments left out of models3D, in document order: the key of the first field that did not
// read and its refusal, which names the model when its name reads ("Model 3D „<name>”: ...").
std::vector<Model3DMarker::UnreadField> unreadModels3D(Project& project);
// Throws CAMError with every refusal of unreadModels3D, one a line, when there is any: a run over the
// project's models starts here, so a model that does not read is never left out in silence.
void refuseUnreadModels3D(Project& project);

// Stores a model and returns its id: 1 more than the largest id of every model comment whose id reads,
// listed or not. Refuses bytes above maxModelBytes, parameter keys that are empty, not ASCII letters and
// digits, or "id", "kind", "name", "data", a model whose relief cannot be built in reliefs (the relief
// cache's error; the relief stays cached there) and a model that would take the document above
// Project::maxBytes. Nothing changes on a throw.
std::int64_t addModel3D(Project& project, ReliefCache& reliefs, std::string_view kind, std::string_view name,
                        std::string data, const std::map<std::string, std::string>& params,
                        std::optional<std::string> encoded = std::nullopt);
// The stored form of model bytes (raw DEFLATE in Base64), for addModel3D's `encoded`: made on any thread
// ahead of the edit, so a large model is not compressed while the document waits. Throws CAMError.
std::string encodedModelData(std::string_view bytes);

// The fields every model comment has, in the order addModel3D writes them; the kind's parameters
// (ReliefCache::parameterKeys) stand between the name and the data.
const std::vector<std::string>& model3DRecordKeys();

// The ids of every model comment whose id reads, whether or not the rest of it does, in document order.
std::vector<std::int64_t> model3DCommentIDs(const Project& project);
// The same ids, each with the model's name as models3D names it ("Model <id>" without a name field), read
// without decoding the model's data.
std::vector<std::pair<std::int64_t, std::string>> model3DCommentNames(const Project& project);

// Removes every model comment whose first field is id=<id> and the 3D machining settings comments whose
// model reads as <id>, and the id from the script's last-output record. Marks the project changed even when nothing matched; never throws.
void removeModel3D(Project& project, std::int64_t id);

}  // namespace qv

// Loading, checking, upgrading, serialising and saving the project document.
#include "document/Project.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/CAMError.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Utf8.h"
#include "document/XmlLayout.h"
#include "platform/Files.h"
#include "platform/LargeBuffer.h"
#include "platform/Loc.h"
#include "document/Xml.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The bytes of a new project.
constexpr std::string_view kBlankTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<CADFile Version=\"0.9.8.0\" Name=\"Nowy projekt\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects/></layer></layers>"
    "<MachiningOptions/><parts/><ActiveLayer>Rysunek</ActiveLayer></CADFile>";

const xmlChar* xc(std::string_view literal) { return reinterpret_cast<const xmlChar*>(literal.data()); }

constexpr std::string_view idsRefusedMessage = "Obiekty mają brakujące lub powtórzone identyfikatory.";
constexpr std::string_view utf8RefusedMessage = "Obsługiwane kodowanie pliku: UTF-8.";

// 0 while no test has lowered the size limit of fileData.
std::atomic<std::uintmax_t> fileSizeLimitForTests{0};

// The tree serialised in the format: the own format writes the root under its name, with its version and
// the program that wrote it, as setAttr would set them on the root (the tree itself is only read).
std::string treeData(const xmlDoc* doc, const XmlLayout& layout, ProjectFormat format) {
    if (format == ProjectFormat::cambam) return serializeXml(doc, layout);
    return serializeXml(doc, layout,
                        RootAs{ProjectFormat::rootName,
                               {{"Format", std::to_string(ProjectFormat::current)},
                                {"Generator", std::string(ProjectFormat::generator)}}});
}

// Megabytes (10^6 bytes) to one decimal, rounded up: a file just over the limit never reads as the limit.
std::string megabytes(std::uintmax_t bytes) { return drawingNumber(std::ceil(static_cast<double>(bytes) / 1e5) / 10, 1); }

}  // namespace

Project::Project(std::string data, std::optional<fs::path> fileURL) : Project(std::move(data), std::move(fileURL), true) {}

Project::Project(std::string data, std::optional<fs::path> fileURL, bool checkSize) {
    if (checkSize && data.size() > maxBytes) throw CAMError(std::string(tooLargeMessage));
    if (!isValidUtf8(data)) throw CAMError(std::string(utf8RefusedMessage));
    // The bytes are known to be UTF-8, so a declaration naming another encoding is not trusted.
    xml_ = parseXml(data, /*readAsUtf8=*/true);
    layout_ = readXmlLayout(data, xml_.get());
    original_ = std::move(data);
    url = std::move(fileURL);

    xmlNode* top = root();
    if (isElement(top, ProjectFormat::rootName)) {
        sourceFormat = ProjectFormat::quorvane;
        const std::string formatText = attr(top, "Format").value_or("1");
        const auto version = parseInteger(trimSpacesAndTabs(formatText));
        if (!version || *version < 1) throw CAMError("Nieznana wersja formatu pliku .qvx.");
        if (*version > ProjectFormat::current)
            throw CAMError("Ten projekt zapisano w nowszej wersji Quorvane (format " + std::to_string(*version) +
                           ", ten program obsługuje do " + std::to_string(ProjectFormat::current) +
                           "). Zaktualizuj Quorvane, aby go otworzyć.");
        xmlNodeSetName(top, xc("CADFile"));
        removeAttr(top, "Format");
        removeAttr(top, "Generator");
        if (*version < ProjectFormat::current) {
            ProjectFormat::migrate(top, static_cast<int>(*version));
            migratedFrom = static_cast<int>(*version);
        }
    }
    if (!isElement(top, "CADFile")) throw CAMError("To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb).");

    reload();

    if (!idsAreUnique()) throw CAMError(std::string(idsRefusedMessage));
}

// The index holds each id once: fewer entries than shapes means a repeated id.
bool Project::idsAreUnique() const { return shapeIndex_.size() == shapes_.size() && !shapeIndex_.contains("?"); }

Project Project::blank() {
    Project project{std::string(kBlankTemplate)};
    // The project and its first layer are the user's: they are named in the interface language.
    const std::string name = Loc::t("Nowy projekt"), layer = Loc::t("Rysunek");
    if (name != "Nowy projekt" || layer != "Rysunek") {
        setAttr(project.root(), "Name", name);
        setAttr(elements(child(project.root(), "layers")).at(0), "name", layer);
        put(project.root(), "ActiveLayer", layer);
        project.original_ = serializeXml(project.xml_.get(), project.layout_);
    }
    return project;
}

Project Project::blank(std::string_view name) {
    Project project = blank();
    setAttr(project.root(), "Name", std::string(name));
    project.original_ = serializeXml(project.xml_.get(), project.layout_);
    return project;
}

Project::Project(Project&& other) noexcept
    : url(std::move(other.url)),
      drawingFile(std::move(other.drawingFile)),
      sourceFormat(other.sourceFormat),
      migratedFrom(other.migratedFrom),
      targetLayer(std::move(other.targetLayer)),
      autosaveDirty(other.autosaveDirty),
      xml_(std::move(other.xml_)),
      layout_(std::move(other.layout_)),
      original_(std::move(other.original_)),
      changed_(other.changed_),
      shapes_(std::move(other.shapes_)),
      operations_(std::move(other.operations_)),
      shapeIndex_(std::move(other.shapeIndex_)),
      detached_(std::move(other.detached_)),
      derived_(std::move(other.derived_)),
      treeVersion_(other.treeVersion_),
      reads_(std::move(other.reads_)) {
    other.detached_.clear();
}

Project& Project::operator=(Project&& other) noexcept {
    if (this == &other) return *this;
    freeDocument();
    url = std::move(other.url);
    drawingFile = std::move(other.drawingFile);
    sourceFormat = other.sourceFormat;
    migratedFrom = other.migratedFrom;
    targetLayer = std::move(other.targetLayer);
    autosaveDirty = other.autosaveDirty;
    xml_ = std::move(other.xml_);
    layout_ = std::move(other.layout_);
    original_ = std::move(other.original_);
    changed_ = other.changed_;
    shapes_ = std::move(other.shapes_);
    operations_ = std::move(other.operations_);
    shapeIndex_ = std::move(other.shapeIndex_);
    detached_ = std::move(other.detached_);
    other.detached_.clear();
    derived_ = std::move(other.derived_);
    treeVersion_ = other.treeVersion_;
    reads_ = std::move(other.reads_);
    return *this;
}

Project::~Project() { freeDocument(); }

void Project::freeDocument() {
    waitForTreeReads();
    // Detached subtrees first: their names live in the document's dictionary. A detached element that
    // was put back into the tree has a parent again and goes with the document.
    std::sort(detached_.begin(), detached_.end());
    detached_.erase(std::unique(detached_.begin(), detached_.end()), detached_.end());
    for (xmlNode* node : detached_)
        if (!node->parent) xmlFreeNode(node);
    detached_.clear();
    xml_.reset();
}

void Project::setChanged(bool value) {
    // A document declared unchanged after edits takes its present content as the original: data() must
    // never hand out the bytes it was opened with once they are no longer its content.
    if (!value && changed_) original_ = data(sourceFormat);
    changed_ = value;
    if (value) autosaveDirty = true;
}

xmlNode* Project::root() const { return xmlDocGetRootElement(xml_.get()); }

const Shape* Project::shape(std::string_view id) const {
    const auto found = shapeIndex_.find(id);
    return found == shapeIndex_.end() ? nullptr : &shapes_[found->second];
}

std::string Project::readFile(const std::filesystem::path& path) {
    return readFileLimited(path, maxBytes, tooLargeMessage);
}

std::vector<std::string> Project::shapeIDs() const {
    std::vector<std::string> ids;
    ids.reserve(shapes_.size());
    for (const Shape& shape : shapes_) ids.push_back(shape.id());
    return ids;
}

void Project::reload() {
    // Numbers are shared by every project of the process, so that no two trees ever have the same one.
    static std::atomic<std::uint64_t> versions{0};
    treeVersion_ = ++versions;
    shapes_.clear();
    operations_.clear();
    shapeIndex_.clear();
    derived_.clear();
    xmlNode* top = root();
    size_t count = 0;
    for (xmlNode* layer : elements(child(top, "layers")))
        for (xmlNode* object = child(layer, "objects") ? child(layer, "objects")->children : nullptr; object;
             object = object->next)
            count += isElement(object);
    // Views of a large drawing fill many megabytes: huge pages spare a fresh process a fault per 4 KiB.
    reserveLarge(shapes_, count);
    for (xmlNode* layer : elements(child(top, "layers")))
        for (xmlNode* object : elements(child(layer, "objects"))) shapes_.emplace_back(object, layer);
    for (xmlNode* part : elements(child(top, "parts")))
        for (xmlNode* operation : elements(child(part, "machineops"))) operations_.emplace_back(operation, part);
    // The index is filled in key order, each id's first shape leading its run: every insertion lands at
    // the end, where a large drawing's unordered ids would each search the tree.
    std::vector<std::pair<std::string, size_t>> keyed;
    keyed.reserve(shapes_.size());
    for (size_t i = 0; i < shapes_.size(); ++i) keyed.emplace_back(shapes_[i].id(), i);
    std::sort(keyed.begin(), keyed.end());
    for (auto& [id, index] : keyed)
        if (shapeIndex_.empty() || std::prev(shapeIndex_.end())->first != id)
            shapeIndex_.emplace_hint(shapeIndex_.end(), std::move(id), index);
}

std::optional<std::filesystem::path> Project::namingFolder() const {
    const std::optional<std::filesystem::path> file = namingFile();
    if (!file) return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(*file, error);
    return (error ? *file : absolute).parent_path();
}

void Project::restoreSnapshot(std::string bytes) {
    Project read(std::move(bytes), url, /*checkSize=*/false);
    takeTree(read);
    // Its views were built as it was read, after which nothing changed its tree: taken over rather than built
    // again (for a large drawing that takes about as long as a frame).
    shapes_ = std::move(read.shapes_);
    operations_ = std::move(read.operations_);
    shapeIndex_ = std::move(read.shapeIndex_);
    derived_.clear();
    treeVersion_ = read.treeVersion_;
}

void Project::adoptTree(Project&& other) {
    takeTree(other);
    reload();
}

void Project::takeTree(Project& other) {
    QV_ASSERT(this != &other);
    other.waitForTreeReads();
    freeDocument();
    xml_ = std::move(other.xml_);
    layout_ = std::move(other.layout_);
    detached_ = std::move(other.detached_);
    other.detached_.clear();
}

std::string Project::data() const {
    if (!dataIsTree()) return original_;
    return serializeXml(xml_.get(), layout_);
}

size_t Project::treeDataSize() const { return serializeXml(xml_.get(), layout_).size(); }

std::string Project::TreeSerialisation::run() {
    // The read ends however the serialisation ends.
    TreeReads::Read read = std::move(read_);
    return serializeXml(doc_, layout_);
}

Project::TreeSerialisation Project::serialiseTreeLater() const {
    if (!reads_) reads_ = std::make_shared<TreeReads>();
    return TreeSerialisation(xml_.get(), layout_, TreeReads::begin(reads_));
}

void Project::waitForTreeReads() const {
    if (reads_) reads_->wait();
}

std::string Project::data(ProjectFormat format) const {
    if (!changed_ && format == sourceFormat && !migratedFrom) return original_;
    return treeData(xml_.get(), layout_, format);
}

ProjectFormat Project::formatFor(const fs::path& path) {
    const std::string extension = asciiLowercase(path.extension().string());
    return extension == "." + std::string(ProjectFormat::fileExtension) ? ProjectFormat::quorvane : ProjectFormat::cambam;
}

void Project::keepBackup(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) throw CAMError("Nie można odczytać pliku: " + path.string());
    // A folder cannot be backed up, nor replaced by the file.
    if (fs::is_directory(status)) throw CAMError(writeFailureMessage(path, EISDIR));
    if (fs::exists(status)) copyFileAtomically(path, path.string() + ".bak");
}

void Project::setFileSizeLimitForTests(std::optional<std::uintmax_t> bytes) { fileSizeLimitForTests = bytes.value_or(0); }

std::string Project::fileData(ProjectFormat format) const { return fileDataLater(format).run(); }

Project::FileSerialisation Project::fileDataLater(ProjectFormat format) const {
    std::optional<std::string> original;
    if (!changed_ && format == sourceFormat && !migratedFrom) original = original_;
    const std::uintmax_t testLimit = fileSizeLimitForTests;
    if (!reads_) reads_ = std::make_shared<TreeReads>();
    return FileSerialisation(xml_.get(), layout_, format, std::move(original), idsAreUnique(),
                             testLimit != 0 ? testLimit : maxBytes, TreeReads::begin(reads_));
}

std::string Project::FileSerialisation::run() {
    // The read ends however the serialisation ends, and before the checks of the bytes alone.
    TreeReads::Read read = std::move(read_);
    std::string bytes = original_ ? std::move(*original_) : treeData(doc_, layout_, format_);
    if (bytes.size() > limit_)
        throw UnopenableProjectError("Projekt ma " + megabytes(bytes.size()) + " MB, a Quorvane otwiera projekty do " +
                                     megabytes(limit_) +
                                     " MB: nie zapisano go, bo nie dałoby się go ponownie otworzyć.");
    const bool tooDeep = elementDepth(xmlDocGetRootElement(doc_)) > maxXmlDepth;
    read.end();
    // The loader's checks in its order, each with the loader's own words for the reason.
    std::string reason;
    try {
        if (!isValidUtf8(bytes)) throw CAMError(std::string(utf8RefusedMessage));
        refuseBeforeParsing(bytes);
        if (tooDeep)
            throw CAMError("Elementy projektu są zagnieżdżone zbyt głęboko (dopuszczalna głębokość: " +
                           std::to_string(maxXmlDepth) + ").");
        if (!idsUnique_) throw CAMError(std::string(idsRefusedMessage));
    } catch (const CAMError& refusal) {
        reason = refusal.message();
    }
    if (!reason.empty())
        throw UnopenableProjectError("Nie zapisano projektu, bo nie dałoby się go ponownie otworzyć: " + reason);
    return bytes;
}

void Project::save(const fs::path& path) {
    const ProjectFormat format = formatFor(path);
    std::string bytes = fileData(format);
    keepBackup(path);
    writeFileAtomically(path, bytes);

    original_ = std::move(bytes);
    changed_ = false;
    autosaveDirty = false;
    url = path;
    sourceFormat = format;
    if (format == ProjectFormat::quorvane) migratedFrom.reset();
}

bool Project::isMillimeters() const {
    auto units = attr(root(), "units");
    if (!units) return true;
    std::string_view trimmed = trimSpacesAndTabs(*units);
    return trimmed.empty() || trimmed == "Millimeters";
}

void Project::detach(xmlNode* node) {
    QV_ASSERT(node && node->doc == xml_.get() && node != root());
    waitForTreeReads();
    xmlUnlinkNode(node);
    if (node->type == XML_ELEMENT_NODE) {
        detached_.push_back(node);
    } else {
        // Views wrap only elements; a removed text or comment node can go at once.
        xmlFreeNode(node);
    }
}

std::optional<size_t> operationPlace(const Project& project, const xmlNode* element) {
    const std::vector<Operation>& all = project.operations();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].node() == element) return i;
    return std::nullopt;
}

}  // namespace qv

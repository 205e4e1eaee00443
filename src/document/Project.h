// The open project: one CamBam XML document, the bytes it came from, and its shape and operation views.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/Operation.h"
#include "document/ProjectFormat.h"
#include "document/Shape.h"
#include "document/Xml.h"

namespace qv {

// A 3D model record decoded from the project (owned by the 3D subsystem).
struct ReliefModel;
// A V-carve job (camsetup/VCarveJob.h).
struct VCarveJob;

// The layer that receives new objects.
struct TargetLayer {
    std::string name;
    std::string color;
};

// The document. Its tree's root is always named CADFile once loaded, whatever the file's format.
// Other code edits the tree through the XML helpers, then calls setChanged(true) and reload(). Elements
// are removed from the tree only through detach(), which keeps them alive until the project dies, so a
// view taken before an edit still reads its (now detached) element and never dangles.
// A project belongs to one thread; other threads get data() bytes and build their own.
class Project {
public:
    // Projects above this many bytes are refused; callers check a file's size against it before
    // reading it whole (readFileLimited(path, Project::maxBytes, Project::tooLargeMessage)).
    static constexpr std::uintmax_t maxBytes = 50'000'000;
    static constexpr std::string_view tooLargeMessage = "Plik jest większy niż 50 MB.";

    // Loads file bytes of either format. Throws CAMError for a file above maxBytes, bytes that are not
    // UTF-8, a DTD or entity declaration, malformed XML, an unknown or newer own-format version, a root
    // other than CADFile/QuorvaneProject, and objects with missing or repeated ids. A version-1 own-format
    // file is upgraded (migratedFrom = 1).
    explicit Project(std::string data, std::optional<std::filesystem::path> url = std::nullopt);
    // A new unsaved project from the built-in empty CamBam template.
    static Project blank();

    Project(Project&& other) noexcept;
    Project& operator=(Project&& other) noexcept;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // The document tree and its root element (always present).
    xmlDoc* xml() const { return xml_.get(); }
    xmlNode* root() const { return xmlDocGetRootElement(xml_.get()); }

    // The bytes read, or last written by save().
    const std::string& original() const { return original_; }

    // Unsaved edits. Setting true also sets autosaveDirty; setting false leaves it alone.
    bool changed() const { return changed_; }
    void setChanged(bool value);

    // Views rebuilt by reload(), in document order.
    const std::vector<Shape>& shapes() const { return shapes_; }
    const std::vector<Operation>& operations() const { return operations_; }

    // Rebuilds the shape and operation views from the tree and drops models3DCache.
    void reload();

    // The document in CamBam form: the original bytes while unchanged and read as CamBam, otherwise
    // the tree serialised (white space, comments and attribute order as parsed).
    std::string data() const;
    // The document in the given format; the original bytes while unchanged, read in that format and not
    // upgraded. The own format is written from a copy whose root is renamed and carries Format and
    // Generator.
    std::string data(ProjectFormat format) const;
    // Writes the own format when the extension is "qvx" in any letter case, else CamBam XML. An existing
    // file is first copied to the same name plus ".bak"; both writes are atomic. On success the project
    // is unchanged and remembers the path and format; on failure it throws CAMError and stays as it was.
    void save(const std::filesystem::path& path);

    // The root's units attribute, trimmed of spaces and tabs, is missing, empty or exactly "Millimeters".
    bool isMillimeters() const;

    // Removes a node of this document from the tree. An element stays alive (views may still wrap it)
    // until the project dies, and may be inserted into the tree again; text and comment nodes are freed
    // at once. Never free a detached element yourself.
    void detach(xmlNode* node);

    // V-carve jobs, one marker comment each among the root's direct children (camsetup/VCarveJobs.cpp).
    // The root's child comments that start with VCarveJob::marker, in document order.
    std::vector<xmlNode*> vcarveComments() const;
    // The jobs read from those comments, in the same order; comments without a readable id are skipped,
    // unreadable settings take their defaults and are not validated here.
    std::vector<VCarveJob> vcarveJobs() const;
    // Validates and stores the job as the root's last child, replacing a stored job with the same id; a
    // job with id 0 or less gets the largest stored id + 1 (1 when there is none). Returns the id. Throws
    // CAMError (nothing changes then): the settings' own messages, "Zadanie V-carvingu wymaga konturów."
    // and refusals of contour ids or a name that could not be read back unchanged.
    std::int64_t saveVCarveJob(const VCarveJob& job);
    // Removes every stored job whose id field reads as that id; nothing happens when there is none.
    void removeVCarveJob(std::int64_t id);
    // Drops the given contour ids from every stored job that names them (each keeps its place and its
    // other fields), so removed objects leave no references behind. Returns whether any job changed.
    bool pruneVCarveJobs(const std::set<std::string>& removedIds);

    // Where the project was read from or last saved to; none for a blank project or a copy from bytes.
    std::optional<std::filesystem::path> url;
    // Format of the file read or last saved.
    ProjectFormat sourceFormat = ProjectFormat::cambam;
    // The own-format version the file was upgraded from on loading.
    std::optional<int> migratedFrom;
    // The layer that receives new objects; set by the shell's layer commands.
    std::optional<TargetLayer> targetLayer;
    // An autosave is due; cleared by save() and by the autosave writer when it takes the bytes.
    bool autosaveDirty = false;
    // The decoded 3D models, filled on demand by the 3D subsystem; reload() drops them.
    std::shared_ptr<std::vector<ReliefModel>> models3DCache;

private:
    void freeDocument();

    XmlDocPtr xml_;
    std::string original_;
    bool changed_ = false;
    std::vector<Shape> shapes_;
    std::vector<Operation> operations_;
    // Nodes unlinked by detach(); those still without a parent are freed before the document.
    std::vector<xmlNode*> detached_;
};

}  // namespace qv

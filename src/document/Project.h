// The open project: one CamBam XML document, the bytes it came from, and its shape and operation views.
#pragma once


#include <cstdint>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "document/DerivedData.h"
#include "document/Operation.h"
#include "document/ProjectFormat.h"
#include "document/Shape.h"
#include "document/TreeReads.h"
#include "document/V.h"
#include "document/XmlTypes.h"
#include "document/XmlLayout.h"
#include "platform/CAMError.h"

namespace qv {

// The description of an autosaved copy (document/AutosaveStore.h).
struct AutosaveInfo;

// The refusal of fileData: the project was not written because it could not be opened again.
class UnopenableProjectError : public CAMError {
public:
    using CAMError::CAMError;
};

// The layer that receives new objects.
struct TargetLayer {
    std::string name;
    std::string color;
};

// The document. Its tree's root is always named CADFile once loaded, whatever the file's format.
// Other code edits the tree through the XML helpers, then calls setChanged(true) and reload(). Elements
// are removed from the tree only through detach(), which keeps them alive until the project dies, so a
// view taken before an edit still reads its (now detached) element and never dangles.
// A project belongs to one thread; other threads get data() bytes and build their own, or serialise its tree
// while it does not change (serialiseTreeLater).
class Project {
public:
    // Projects above this many bytes are refused; a file's size is checked against it before it is read.
    static constexpr std::uintmax_t maxBytes = 50'000'000;
    static constexpr std::string_view tooLargeMessage = "Plik jest większy niż 50 MB.";
    // The whole file, refused with tooLargeMessage above maxBytes (or the reader's error).
    static std::string readFile(const std::filesystem::path& path);

    // Loads file bytes of either format. Throws CAMError for a file above maxBytes, bytes that are not
    // UTF-8, a DTD or entity declaration, malformed XML, an unknown or newer own-format version, a root
    // other than CADFile/QuorvaneProject, and objects with missing or repeated ids. A version-1 own-format
    // file is upgraded (migratedFrom = 1).
    explicit Project(std::string data, std::optional<std::filesystem::path> url = std::nullopt);
    // A new unsaved project from the built-in empty CamBam template.
    static Project blank();
    // A blank project named `name` (the root's Name): the name belongs to its original bytes, so the
    // project is unchanged and an edit rolled back or undone keeps the name.
    static Project blank(std::string_view name);

    Project(Project&& other) noexcept;
    Project& operator=(Project&& other) noexcept;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    ~Project();

    // The document tree and its root element (always present).
    xmlDoc* xml() const { return xml_.get(); }
    xmlNode* root() const;

    // The bytes read, or last written by save().
    const std::string& original() const { return original_; }

    // Unsaved edits. Setting true also sets autosaveDirty; setting false leaves it alone, and after edits
    // makes the present content the original bytes.
    bool changed() const { return changed_; }
    void setChanged(bool value);

    // Views rebuilt by reload(), in document order.
    const std::vector<Shape>& shapes() const { return shapes_; }
    const std::vector<Operation>& operations() const { return operations_; }
    // The first shape with this id in document order, or null; the pointer is valid until the next
    // reload(). A look-up in an index built by reload().
    const Shape* shape(std::string_view id) const;
    // The ids of the shapes, in document order.
    std::vector<std::string> shapeIDs() const;

    // Rebuilds the shape and operation views (and the id index) from the tree and drops every derived
    // value; the tree gets a new treeVersion.
    void reload();
    // A number no other state of any project's tree had, renewed by every reload (so by every edit that
    // keeps the contract above, by restoreSnapshot and by adoptTree): bytes kept for one version are the
    // document's bytes as long as the version stays.
    std::uint64_t treeVersion() const { return treeVersion_; }
    // Replaces the document tree by the one of the bytes (an undo snapshot of data()), keeping url,
    // sourceFormat, migratedFrom, targetLayer, the changed flags and the original bytes; views taken
    // before are stale. The bytes are this program's own serialisation, so the file size limit does not
    // apply: a document that grew past it by edits still rolls back. Throws the loader's CAMError for
    // bytes that do not load, and then changes nothing.
    void restoreSnapshot(std::string bytes);
    // Replaces the document tree by the other project's (a copy built from this one's data() and edited
    // on another thread), keeping the rest as restoreSnapshot does, without reading bytes again; the
    // other project is left empty, fit only to be destroyed.
    void adoptTree(Project&& other);

    // The document in CamBam form: the original bytes while unchanged and read as CamBam, otherwise
    // the tree serialised in the source's layout: its declaration (or none) and everything else outside
    // the root as read, its line end in every line break between markup, its attribute quotes, white
    // space, comments and attribute order.
    std::string data() const;
    // Whether data() is the tree serialised (a changed project, or one not read as CamBam) rather than the
    // original bytes.
    bool dataIsTree() const { return changed_ || sourceFormat != ProjectFormat::cambam; }
    // The document in the given format; the original bytes while unchanged, read in that format and not
    // upgraded. The own format is the same serialisation with the root written under the own format's name
    // and carrying Format and Generator; the tree is only read.
    std::string data(ProjectFormat format) const;
    // The size of data() once the project is changed: the tree serialised in the source's layout.
    size_t treeDataSize() const;

    // The tree serialised in the source's layout (data() of a changed project), made on another thread while
    // this one goes on reading the project. From serialiseTreeLater until it has run or is dropped the tree
    // must not change: every change Project makes to the tree itself (restoreSnapshot, adoptTree, detach, its
    // destruction or replacement) waits for it first, and whoever changes the tree through its nodes calls
    // waitForTreeReads first (the edit path does).
    class TreeSerialisation {
    public:
        // Once, on any thread; the tree is free to change again when it returns or throws.
        std::string run();

    private:
        friend class Project;
        TreeSerialisation(const xmlDoc* doc, XmlLayout layout, TreeReads::Read read)
            : doc_(doc), layout_(std::move(layout)), read_(std::move(read)) {}
        const xmlDoc* doc_;
        XmlLayout layout_;
        TreeReads::Read read_;
    };
    TreeSerialisation serialiseTreeLater() const;
    // Returns once no serialisation of the tree is running or waiting to run.
    void waitForTreeReads() const;
    // The bytes of a file of the whole project in the format: data(format), refused with
    // UnopenableProjectError when the loader would refuse them (more than maxBytes, not UTF-8, a DTD or
    // entity marker, a NUL byte, elements nested deeper than maxXmlDepth, objects with a missing or
    // repeated id). Every writer of a project file takes its bytes here, so nothing is written that this
    // program could not open again.
    std::string fileData(ProjectFormat format) const;
    // fileData made on another thread while this one goes on reading the project; the tree is held as by
    // serialiseTreeLater until it has run or is dropped.
    class FileSerialisation {
    public:
        // Once, on any thread: fileData of the state it was asked for, or its UnopenableProjectError.
        std::string run();

    private:
        friend class Project;
        FileSerialisation(const xmlDoc* doc, XmlLayout layout, ProjectFormat format,
                          std::optional<std::string> original, bool idsUnique, std::uintmax_t limit,
                          TreeReads::Read read)
            : doc_(doc), layout_(std::move(layout)), format_(format), original_(std::move(original)),
              idsUnique_(idsUnique), limit_(limit), read_(std::move(read)) {}
        const xmlDoc* doc_;
        XmlLayout layout_;
        ProjectFormat format_;
        std::optional<std::string> original_;  // the bytes fileData hands out as they are
        bool idsUnique_;                       // the loader's check of the ids, made on the project's thread
        std::uintmax_t limit_;                 // the file size limit when it was asked for
        TreeReads::Read read_;
    };
    FileSerialisation fileDataLater(ProjectFormat format) const;
    // Writes fileData of the own format when the extension is "qvx" in any letter case, else of CamBam
    // XML. An existing file is first copied to the same name plus ".bak"; both writes are atomic. On
    // success the project is unchanged and remembers the path and format; on failure it throws CAMError
    // (before anything is written when fileData refuses) and stays as it was.
    void save(const std::filesystem::path& path);
    // Test support: while set, fileData refuses above this many bytes instead of maxBytes, so that a test
    // shows a writer of small fixed content going through the check. None puts maxBytes back.
    static void setFileSizeLimitForTests(std::optional<std::uintmax_t> bytes);
    // The format save() writes to the path: the own format for the extension "qvx" in any letter case.
    static ProjectFormat formatFor(const std::filesystem::path& path);
    // What save() does before it writes: an existing file is copied to the same name plus ".bak"
    // (atomically). Throws CAMError when it cannot be read or the copy cannot be written.
    static void keepBackup(const std::filesystem::path& path);

    // The root's units attribute, trimmed of spaces and tabs, is missing, empty or exactly "Millimeters".
    bool isMillimeters() const;

    // ---- Basic edits. Every edit checks all its input before it touches the tree, so a thrown CAMError
    // leaves the document as it was; on success it sets changed and reloads (views taken before are stale).

    // The id for a new object: the smallest positive integer whose decimal text no shape uses.
    std::string nextID() const;
    // The layer that receives new objects: the target layer, else the layer "VorelCAM"; created (with an
    // empty objects child, as the last layer) when missing.
    xmlNode* drawingLayer();
    // A circle (centre and diameter in mm) in the drawing layer; returns its id.
    std::string addCircle(V centre, double diameter);
    // A closed four-corner polyline from the corner, counter-clockwise for positive sizes; returns its id.
    std::string addRect(V origin, double width, double height);
    // Adds dx and dy (mm) to the translation of every shape with one of the ids.
    void move(const std::set<std::string>& ids, double dx, double dy);
    // As move for the first shape with the id (ids are unique in a loaded project), without rebuilding the
    // views: no element is added or removed, so views taken before stay valid and read the new placement.
    // For callers that move many objects one at a time and reload once.
    void translateShape(const std::string& id, double dx, double dy);
    // The twelve-line plain-text report on the project.
    std::string diagnostics() const;

    // ---- Shape edits.

    // A polyline of the points (bulges kept) in the drawing layer; returns its id.
    std::string addPolyline(const std::vector<V>& points, bool closed);
    // One new object of addObjects: a circle (centre, diameter in mm) when `circle` is set, else a closed
    // polyline of the points.
    struct NewObject {
        std::vector<V> points;
        std::optional<std::pair<V, double>> circle;
    };
    // Adds the objects to the drawing layer in one edit with one reload, each checked as addCircle and
    // addPolyline check it before the first is added; returns the new ids in input order.
    std::vector<std::string> addObjects(const std::vector<NewObject>& objects);
    // Scales (negative scales mirror), then rotates counter-clockwise by degrees, every listed shape about
    // the pivot, after its own matrix; saved holding-tab normals on those shapes turn with them.
    void affine(const std::set<std::string>& ids, V pivot, double angle, double scaleX, double scaleY);
    // Copies of the listed shapes (document order), shifted by dx, dy mm, under new ids in the drawing
    // layer; returns the new ids in the order of the copies. Operations are not copied.
    std::vector<std::string> duplicate(const std::set<std::string>& ids, double dx, double dy);
    // The operations that use any of the ids (as a source or as the parent of a saved holding tab), in
    // document order, leaving out those whose element is in except.
    std::vector<Operation> operationsUsing(const std::set<std::string>& ids,
                                           const std::vector<const xmlNode*>& except = {}) const;
    // Replaces the operation's source list by the ids, in order.
    void setReferences(Operation operation, const std::vector<std::string>& ids);
    // Deletes the listed shapes unless an operation uses one of them; removes every record and marker
    // that names a deleted shape.
    void removeShapes(const std::set<std::string>& ids);
    // Takes the shapes out of every operation that uses them (source lists and saved holding tabs), then
    // deletes them as removeShapes does. All conditions are checked first: nothing changes on a throw.
    void removeShapesDetaching(const std::set<std::string>& ids);
    // Drops the ids from the records of the root comments and the link and centre-distance markers of
    // the remaining shapes that name them, as removing those shapes does; changed and reload are left to
    // the caller.
    void pruneReferencesTo(const std::set<std::string>& removedIDs);
    // Drops the number from the list field ("models", "extrudes" or "vcarve") of the script's last-output
    // record, as removing that 3D model, extrusion or V-carve job does, so that a later one given the
    // same number is never taken for the script's; changes no other byte, and changed is left to the caller.
    void pruneScriptOutput(std::string_view field, std::int64_t number);

    // ---- Operation edits. They take the operation's view by value: the edit rebuilds operations(), where
    // a caller's reference would point.

    // A copy of the operation right after it in its part, named "<name> — kopia" (or with the first free
    // number); returns the copy's view.
    Operation duplicateOperation(Operation source);
    // Swaps the operation with its neighbour in the same part: direction -1 (earlier) or +1 (later).
    // Comments and white space between operations keep their positions.
    void moveOperation(Operation operation, int direction);

    // The machineops element that holds the operation while its view is current for this project;
    // throws the stale-operation message otherwise.
    xmlNode* operationContainer(const Operation& operation) const;

    // ---- Conversion to millimetres.

    // Millimetres per drawing unit by CamBam unit name ("" counts as millimetres).
    static const std::map<std::string, double, std::less<>>& unitFactors();
    // Millimetres per unit of this drawing (its trimmed units attribute in unitFactors); none for a unit
    // name outside the table.
    std::optional<double> unitFactor() const;
    // Scales every object matrix and the length and feed parameters of every operation by the factor of
    // the drawing's unit and declares the drawing in millimetres; returns the factor. Refuses, changing
    // nothing, an unknown unit name or a value to scale that cannot be read.
    double convertToMillimeters();

    // ---- Shape clipboard.

    // "<QuorvaneShapes>" + the XML text of each listed object (document order) + "</QuorvaneShapes>";
    // none when no id names a shape.
    std::optional<std::string> shapesXML(const std::set<std::string>& ids) const;
    // Copies of the clipboard's objects under new ids in the drawing layer, shifted by dx, dy mm;
    // returns the new ids in paste order. The text is checked like a project file first.
    std::vector<std::string> pasteShapes(std::string_view xml, double dx, double dy);

    // The anchor object id of a centre-distance key ("link:", "hlink:" or "vlink:" and a non-empty rest).
    static std::optional<std::string> linkAnchor(std::string_view key);

    // Removes a node of this document from the tree. An element stays alive (views may still wrap it)
    // until the project dies, and may be inserted into the tree again; text and comment nodes are freed
    // at once. Never free a detached element yourself.
    void detach(xmlNode* node);

    // Where the project was read from or last saved to; none for a blank project or a copy from bytes.
    std::optional<std::filesystem::path> url;
    // The drawing or model a never-saved project was opened from (none for a blank project or one read
    // from its own file).
    std::optional<std::filesystem::path> drawingFile;
    // The file the project's saved files are named after and placed beside: its own file, else the
    // drawing or model it came from; none for a blank project.
    std::optional<std::filesystem::path> namingFile() const { return url ? url : drawingFile; }
    // The folder of namingFile() as an absolute path, where save panels open; none for a blank project.
    std::optional<std::filesystem::path> namingFolder() const;
    // Format of the file read or last saved.
    ProjectFormat sourceFormat = ProjectFormat::cambam;
    // The own-format version the file was upgraded from on loading.
    std::optional<int> migratedFrom;
    // The layer that receives new objects; set by the shell's layer commands.
    std::optional<TargetLayer> targetLayer;
    // An autosave is due; cleared by save() and by the autosave writer when it takes the bytes.
    bool autosaveDirty = false;
    // The description of this project for its autosaved copy (document/AutosaveStore.cpp): the file's
    // absolute path and last component, else the root's Name attribute, else "Nowy projekt"; the
    // current time; the numbers of shapes and operations.
    AutosaveInfo autosaveInfo() const;

    // What an upper layer derived from the tree (the decoded 3D models, for one): one value per type T,
    // a DerivedData, kept until reload() or dropDerived<T>(); none when not kept.
    template <class T>
    std::shared_ptr<const T> derived() const {
        const auto found = derived_.find(std::type_index(typeid(T)));
        return found == derived_.end() ? nullptr : std::static_pointer_cast<const T>(found->second);
    }
    template <class T>
    void keepDerived(std::shared_ptr<const T> value) {
        derived_[std::type_index(typeid(T))] = std::move(value);
    }
    template <class T>
    void dropDerived() {
        derived_.erase(std::type_index(typeid(T)));
    }
    // Every derived value by its type: what was derived from a tree holds for a project that takes over
    // that tree unchanged, and is handed to it with keepDerivedValues after its reloads.
    using DerivedValues = std::map<std::type_index, std::shared_ptr<const DerivedData>>;
    const DerivedValues& derivedValues() const { return derived_; }
    void keepDerivedValues(const DerivedValues& values) {
        for (const auto& [type, value] : values) derived_[type] = value;
    }

private:
    // Loads bytes with every check of the public constructor, the size limit only when checkSize is set.
    Project(std::string data, std::optional<std::filesystem::path> url, bool checkSize);
    void freeDocument();
    // Frees this tree and takes the other's (its tree, layout and detached elements); the views are the
    // caller's to renew.
    void takeTree(Project& other);
    // Every shape has an id, and no two the same (the loader's last check).
    bool idsAreUnique() const;
    // Detaches the shapes with the ids and removes what names them; changed and reload follow.
    void deleteShapes(const std::set<std::string>& ids);

    XmlDocPtr xml_;
    // How the source bytes were laid out, kept by every serialisation of a changed tree.
    XmlLayout layout_;
    std::string original_;
    bool changed_ = false;
    std::vector<Shape> shapes_;
    std::vector<Operation> operations_;
    // Index into shapes_ of the first shape with each id.
    std::map<std::string, size_t, std::less<>> shapeIndex_;
    // Nodes unlinked by detach(); those still without a parent are freed before the document.
    std::vector<xmlNode*> detached_;
    // The values of derived(), by their type.
    DerivedValues derived_;
    std::uint64_t treeVersion_ = 0;
    // The serialisations of the tree running elsewhere; made by the first, and moved with the tree.
    mutable std::shared_ptr<TreeReads> reads_;
};

// The index in project.operations() of the operation with that element; none when no operation has it. An
// edit made again on a copy of the document finds the operation there by this place.
std::optional<size_t> operationPlace(const Project& project, const xmlNode* element);

}  // namespace qv

// The user's tool library: the shared list, its JSON file, the one-time copy from the former product.
#include "tools/ToolLibrary.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/CAMError.h"
#include "platform/Files.h"
#include "platform/JsonReader.h"
#include "platform/Loc.h"
#include "document/Operation.h"

namespace qv {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Keeps the user's cutters in memory and in a JSON file. The list in memory is never edited in
// place: a change builds a new vector and swaps the shared pointer under mutex_, so a snapshot
// taken earlier keeps the list it had. File content and changed entries pass the same
// ToolEntry::validate() before they become current. Changing the list does not write the file;
// save() does that separately. When the file cannot be read the samples take its place and the
// problem is noted for takeLoadProblem().
const char* kLibraryTooLarge = "Plik biblioteki narzędzi jest zbyt duży (maks. 10 MB).";

// Integral values up to 2^53 are written as integers, so 24000 never reads "24000.0".
json jsonNumber(double value) {
    // The finite and size tests also protect the cast, which is undefined for a value outside the
    // integer's range. 3.175 fails the whole-number test and stays a floating-point number.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= 9007199254740992.0)
        return static_cast<std::int64_t>(value);
    return value;
}

// The member names must match those fromJson() asks for. nlohmann's default object sorts its keys,
// so the order of these lines does not set the order in the file.
json toJson(const ToolEntry& t) {
    json o = json::object();
    o["number"] = t.number;
    o["name"] = t.name;
    o["profile"] = t.profile;
    o["diameter"] = jsonNumber(t.diameter);
    // The member is left out when there is no angle, because fromJson() takes a missing vAngle as
    // none but refuses null.
    if (t.vAngle) o["vAngle"] = jsonNumber(*t.vAngle);
    o["flutes"] = t.flutes;
    o["feed"] = jsonNumber(t.feed);
    o["plunge"] = jsonNumber(t.plunge);
    o["spindle"] = jsonNumber(t.spindle);
    o["depthPerPass"] = jsonNumber(t.depthPerPass);
    o["stepOver"] = jsonNumber(t.stepOver);
    o["notes"] = t.notes;
    return o;
}

// index counts from zero and the message from one. Being noreturn lets wholeMember() end in this
// call without a return value.
[[noreturn]] void badMember(size_t index, std::string_view member) {
    throw CAMError("Narzędzie nr " + std::to_string(index + 1) + " w pliku biblioteki: brak lub zły typ pola „" +
                   std::string(member) + "”.");
}

// Returns a reference into o, so it is valid only as long as the parsed document lives.
const json& member(const json& o, size_t index, const char* name) {
    auto it = o.find(name);
    if (it == o.end()) badMember(index, name);
    return *it;
}

std::string stringMember(const json& o, size_t index, const char* name) {
    const json& v = member(o, index, name);
    if (!v.is_string()) badMember(index, name);
    return v.get<std::string>();
}

double numberMember(const json& o, size_t index, const char* name) {
    const json& v = member(o, index, name);
    if (!v.is_number()) badMember(index, name);
    return v.get<double>();
}

// A whole number: an integer, or a number with a zero fraction inside the 64-bit range.
std::int64_t wholeMember(const json& o, size_t index, const char* name) {
    const json& v = member(o, index, name);
    // The library also reports unsigned numbers as integers, so they are excluded here and get
    // their own range check below.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Without this check a value above the signed maximum would turn negative in the cast.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) badMember(index, name);
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 2.0 is accepted as 2, while 2.5 is refused. The upper bound is exclusive because 2^63
        // itself does not fit in the signed type, whereas -2^63 does.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    badMember(index, name);
}

// Checks only that members are present and of the right type; decode() checks the ranges
// afterwards. Members it does not know are ignored, and a missing notes member is an error.
ToolEntry fromJson(const json& o, size_t index) {
    if (!o.is_object()) throw CAMError("Narzędzie nr " + std::to_string(index + 1) + " w pliku biblioteki nie jest obiektem JSON.");
    ToolEntry t;
    t.number = wholeMember(o, index, "number");
    t.name = stringMember(o, index, "name");
    t.profile = stringMember(o, index, "profile");
    t.diameter = numberMember(o, index, "diameter");
    if (auto it = o.find("vAngle"); it != o.end()) {
        if (!it->is_number()) badMember(index, "vAngle");
        t.vAngle = it->get<double>();
    }
    t.flutes = wholeMember(o, index, "flutes");
    t.feed = numberMember(o, index, "feed");
    t.plunge = numberMember(o, index, "plunge");
    t.spindle = numberMember(o, index, "spindle");
    t.depthPerPass = numberMember(o, index, "depthPerPass");
    t.stepOver = numberMember(o, index, "stepOver");
    t.notes = stringMember(o, index, "notes");
    return t;
}

bool hasRepeatedNumber(const std::vector<ToolEntry>& tools) {
    std::set<std::int64_t> seen;
    // insert() reports false in second when the number was already in the set.
    for (const ToolEntry& t : tools)
        if (!seen.insert(t.number).second) return true;
    return false;
}

// All samples share a spindle speed of 24000 and have empty notes.
ToolEntry sample(std::int64_t number, const char* name, const char* profile, double diameter,
                 std::optional<double> vAngle, std::int64_t flutes, double feed, double plunge,
                 double depthPerPass, double stepOver) {
    // The sample tools are named in the interface language of the program that makes them.
    return ToolEntry{number, Loc::t(name), profile, diameter, vAngle, flutes, feed, plunge, 24000, depthPerPass, stepOver, ""};
}

}  // namespace

// ---- ToolSnapshot ----

ToolSnapshot::ToolSnapshot() : tools_(std::make_shared<const std::vector<ToolEntry>>()) {}

// The pointer must not be null, since tool() follows it without a test. An empty library is an
// empty vector, as the default constructor makes it.
ToolSnapshot::ToolSnapshot(std::shared_ptr<const std::vector<ToolEntry>> tools) : tools_(std::move(tools)) {
    QV_ASSERT(tools_ != nullptr);
}

// Returns a copy, which stays valid after the snapshot is gone.
std::optional<ToolEntry> ToolSnapshot::tool(std::int64_t number) const {
    for (const ToolEntry& t : *tools_)
        if (t.number == number) return t;
    return std::nullopt;
}

// ---- ToolLibrary: samples and the file format ----

void ToolLibrary::sortByNumber(std::vector<ToolEntry>& tools) {
    std::stable_sort(tools.begin(), tools.end(),
                     [](const ToolEntry& a, const ToolEntry& b) { return a.number < b.number; });
}

// The list is built on the first call and then kept, so the names stay in the interface language
// of that moment.
const std::vector<ToolEntry>& ToolLibrary::defaults() {
    static const std::vector<ToolEntry> list = {
        sample(1, "Frez płaski 3 mm", "EndMill", 3, std::nullopt, 2, 600, 150, 1, 0.4),
        sample(2, "Frez płaski 6 mm", "EndMill", 6, std::nullopt, 2, 1200, 300, 2, 0.45),
        sample(3, "Frez płaski 3,175 mm (1/8\")", "EndMill", 3.175, std::nullopt, 1, 800, 200, 1, 0.4),
        sample(4, "Frez płaski 1 mm", "EndMill", 1, std::nullopt, 2, 250, 60, 0.3, 0.35),
        sample(5, "Grawer V 90°", "VCutter", 6, 90, 2, 500, 100, 0.3, 0.3),
        sample(6, "Grawer V 30°", "VCutter", 3.175, 30, 1, 300, 80, 0.2, 0.2),
        sample(7, "Wiertło 3 mm", "Drill", 3, std::nullopt, 2, 300, 120, 1.5, 0.5),
        sample(8, "Frez kulisty 3 mm (3D)", "BallNose", 3, std::nullopt, 2, 1500, 300, 1, 0.1),
        sample(9, "Frez kulisty 6 mm (3D)", "BallNose", 6, std::nullopt, 2, 1800, 400, 2, 0.1),
        sample(10, "Frez kulisty 1 mm (resztki)", "BallNose", 1, std::nullopt, 2, 800, 150, 0.5, 0.1),
    };
    return list;
}

std::string ToolLibrary::encode(const std::vector<ToolEntry>& tools) {
    json array = json::array();
    for (const ToolEntry& t : tools) array.push_back(toJson(t));
    try {
        // dump() throws when a string is not valid UTF-8; the catch turns that into an error about
        // the tool's texts.
        return array.dump(2) + "\n";
    } catch (const json::exception&) {
        throw CAMError("Nazwa lub uwagi narzędzia nie są poprawnym tekstem UTF-8.");
    }
}

// One bad entry refuses the whole file. All entries are read for type before any range is checked,
// so a wrong type in the last tool is reported ahead of a bad diameter in the first.
std::vector<ToolEntry> ToolLibrary::decode(std::string_view bytes) {
    const json parsed = readJson(bytes, invalidJsonFile("Plik biblioteki narzędzi"));
    if (!parsed.is_array()) throw CAMError("Plik biblioteki narzędzi nie zawiera listy narzędzi.");
    std::vector<ToolEntry> tools;
    tools.reserve(parsed.size());
    for (size_t i = 0; i < parsed.size(); ++i) tools.push_back(fromJson(parsed[i], i));
    for (const ToolEntry& t : tools) t.validate();
    if (hasRepeatedNumber(tools)) throw CAMError("Biblioteka zawiera powtórzone numery narzędzi.");
    sortByNumber(tools);
    return tools;
}

std::vector<ToolEntry> ToolLibrary::readFile(const fs::path& path) {
    return decode(readFileLimited(path, maxFileBytes, kLibraryTooLarge));
}

// ---- ToolLibrary: the shared instance and its file ----

ToolLibrary& ToolLibrary::shared() {
    static ToolLibrary library;
    return library;
}

fs::path ToolLibrary::defaultURL() { return applicationSupportDirectory() / fileName; }

ToolLibrary::ToolLibrary(std::optional<fs::path> url) {
    url_ = url ? *url : defaultURL();
    std::error_code ec;
    // Only the default location triggers the copy; a caller's own path never does. symlink_status
    // looks at the link itself, so a link with a missing target counts as existing and is not
    // replaced.
    if (!url && !fs::exists(fs::symlink_status(url_, ec))) {
        // The former product's library is copied once; afterwards the default file exists.
        fs::path former = formerApplicationSupportDirectory() / fileName;
        if (fs::is_regular_file(former, ec)) {
            try {
                // The bytes are copied without being decoded. load() below checks them like any
                // other library file.
                std::string bytes = readFileLimited(former, maxFileBytes, kLibraryTooLarge);
                fs::create_directories(url_.parent_path(), ec);
                writeFileAtomically(url_, bytes);
            } catch (const CAMError&) {
                // Without the copy the library starts with the samples.
            }
        }
    }
    load();
}

// A missing file quietly gives the samples; a file that is present but fails to read or validate
// gives the samples and leaves a note. It takes no lock, as it runs from the constructor.
void ToolLibrary::load() {
    std::vector<ToolEntry> loaded = defaults();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(url_, ec))) {
        try {
            loaded = readFile(url_);
        } catch (const CAMError& e) {
            damaged_.noteUnreadable(url_, e.message());
        }
    }
    tools_ = std::make_shared<const std::vector<ToolEntry>>(std::move(loaded));
}

std::optional<std::string> ToolLibrary::takeLoadProblem() {
    std::lock_guard guard(mutex_);
    return damaged_.takeProblem();
}

std::vector<ToolEntry> ToolLibrary::tools() const { return snapshot().tools(); }

// The lock covers only the copying of the pointer. The caller can then walk the list without a
// lock, since that vector does not change.
ToolSnapshot ToolLibrary::snapshot() const {
    std::lock_guard guard(mutex_);
    return ToolSnapshot(tools_);
}

std::optional<ToolEntry> ToolLibrary::tool(std::int64_t number) const { return snapshot().tool(number); }

fs::path ToolLibrary::url() const {
    std::lock_guard guard(mutex_);
    return url_;
}

// Only the target of later saves changes: nothing is loaded or written here. The note about an
// unreadable file concerned the former path, so it is dropped.
void ToolLibrary::setURL(fs::path url) {
    std::lock_guard guard(mutex_);
    url_ = std::move(url);
    damaged_.forget();
}

std::string ToolLibrary::encode() const { return encode(snapshot().tools()); }

void ToolLibrary::save() {
    // Held through the whole write so that two saves run one after the other. It is taken before
    // mutex_, and any code needing both must keep that order to avoid a deadlock.
    std::lock_guard saving(saveMutex_);
    fs::path target;
    ToolSnapshot list;
    {
        std::lock_guard guard(mutex_);
        // This has to come before the write below, which replaces the file at url_.
        damaged_.keepAsideBeforeWrite();
        target = url_;
        // Path and list are taken under one lock so that they belong together; the slow disk work
        // then runs without blocking readers.
        list = ToolSnapshot(tools_);
    }
    // A bare file name has no folder to create.
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw CAMError("Nie można utworzyć folderu: " + target.parent_path().string());
    }
    // encode() runs before the write starts, so text that cannot be encoded leaves the existing
    // file untouched.
    writeFileAtomically(target, encode(list.tools()));
}

void ToolLibrary::exportTo(const fs::path& path) const { writeFileAtomically(path, encode()); }

// ---- ToolLibrary: changes ----

void ToolLibrary::replaceAll(std::vector<ToolEntry> tools) {
    // All checks come before the swap, so a refused list leaves the current one in place.
    for (const ToolEntry& t : tools) t.validate();
    if (hasRepeatedNumber(tools)) throw CAMError("Powtórzony numer narzędzia.");
    sortByNumber(tools);
    auto list = std::make_shared<const std::vector<ToolEntry>>(std::move(tools));
    std::lock_guard guard(mutex_);
    tools_ = std::move(list);
}

// Replaces the tool with the same number or adds a new one. With tools 1, 2 and 5, a new version
// of 2 gives 1, 5, 2 before the sort and 1, 2, 5 after it.
void ToolLibrary::upsert(const ToolEntry& tool) {
    tool.validate();
    // The check and the swap hold one lock so that two changes never lose each other.
    std::lock_guard guard(mutex_);
    std::vector<ToolEntry> next;
    for (const ToolEntry& t : *tools_)
        if (t.number != tool.number) next.push_back(t);
    next.push_back(tool);
    sortByNumber(next);
    tools_ = std::make_shared<const std::vector<ToolEntry>>(std::move(next));
}

// An unknown number is not an error and leaves the same tools. Removal keeps the order, so no sort
// is needed.
void ToolLibrary::remove(std::int64_t number) {
    std::lock_guard guard(mutex_);
    std::vector<ToolEntry> next;
    for (const ToolEntry& t : *tools_)
        if (t.number != number) next.push_back(t);
    tools_ = std::make_shared<const std::vector<ToolEntry>>(std::move(next));
}

// Asking for 1 yields the lowest free number: either 1 itself or the first gap found above it.
std::int64_t ToolLibrary::nextFreeNumber() const { return unusedToolNumber(snapshot().tools(), 1); }

// Returns the first end mill in list order whose diameter differs by less than a millionth; other
// profiles do not match even at the same diameter.
std::optional<ToolEntry> toolLike(const std::vector<ToolEntry>& tools, double diameter) {
    for (const ToolEntry& entry : tools)
        if (entry.profile == "EndMill" && std::fabs(entry.diameter - diameter) < 1e-6) return entry;
    return std::nullopt;
}

// Keeps the wanted number when it is free. Otherwise the search restarts at 1 and does not
// continue from wanted: with 1, 2, 3 and 5 taken, asking for 5 gives 4.
std::int64_t unusedToolNumber(const std::vector<ToolEntry>& tools, std::int64_t wanted) {
    std::set<std::int64_t> used;
    for (const ToolEntry& t : tools) used.insert(t.number);
    if (!used.contains(wanted)) return wanted;
    std::int64_t candidate = 1;
    while (used.contains(candidate)) ++candidate;
    return candidate;
}

// The operation's own angle wins, whatever the tool is. A V cutter stored without an angle gives
// none here, although its label() shows 90, so the caller has to handle the empty result.
std::optional<double> effectiveVAngle(const Operation& operation, const ToolSnapshot& tools) {
    if (auto angle = operation.vAngle()) return angle;
    auto number = operation.toolNumber();
    if (!number) return std::nullopt;
    auto tool = tools.tool(*number);
    if (!tool || tool->profile != "VCutter") return std::nullopt;
    return tool->vAngle;
}

std::vector<std::pair<std::string, std::string>> toolChoices(const ToolSnapshot& tools) {
    // The first row is a prompt and not a tool; its key "-" cannot clash with the "T" keys that
    // follow.
    std::vector<std::pair<std::string, std::string>> out = {{"-", "— wybierz z biblioteki —"}};
    for (const ToolEntry& tool : tools.tools()) out.emplace_back("T" + std::to_string(tool.number), tool.label());
    return out;
}

}  // namespace qv

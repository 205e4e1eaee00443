// A project script run in a child process of the program: the request and the reply, each a list of
// tagged fields, the parent that starts and stops the child, and the child that runs the script.
#include "scripting/DesignScriptChild.h"

#include <JavaScriptCore/JavaScript.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "document/NumberText.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "platform/ChildProcess.h"
#include "platform/Loc.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv::DesignScript {

namespace {

// A field: a tag byte, the length as 8 bytes little-endian, then the bytes.
void putField(std::string& out, char tag, std::string_view bytes) {
    out += tag;
    std::uint64_t length = bytes.size();
    for (int i = 0; i < 8; ++i, length >>= 8) out += static_cast<char>(length & 0xFF);
    out += bytes;
}

void putNumber(std::string& out, char tag, double value) { putField(out, tag, formatGeneral(value, 17)); }

// Reads fields in order; stops at the end or at a field cut short (the last write of a killed child).
class Fields {
public:
    explicit Fields(std::string_view bytes) : rest_(bytes) {}

    bool next(char& tag, std::string_view& bytes) {
        if (rest_.size() < 9) return false;
        std::uint64_t length = 0;
        for (int i = 8; i >= 1; --i) length = length << 8 | static_cast<unsigned char>(rest_[static_cast<size_t>(i)]);
        if (length > rest_.size() - 9) return false;
        tag = rest_[0];
        bytes = rest_.substr(9, static_cast<size_t>(length));
        rest_.remove_prefix(9 + static_cast<size_t>(length));
        return true;
    }

private:
    std::string_view rest_;
};

// Request fields. The language is the parent's: the names the child gives to what it makes ("Kieszeń 2",
// "Wyciągnięcie: A") are those the parent's menus give.
constexpr char kSource = 's', kPath = 'p', kDocument = 'd', kTools = 't', kStock = 'k', kTimeLimit = 'l',
               kMemoryLimit = 'm', kLanguage = 'g', kLanguageFolder = 'f';
// Reply fields: printed lines as they come, then the outcome and the end mark.
constexpr char kLine = 'L', kShape = 'S', kModel = 'M', kExtrude = 'X', kVCarve = 'V', kOperations = 'O',
               kError = 'E', kEditedDocument = 'D', kEnd = 'Z';

struct Reply {
    std::vector<std::string> lines;
    ScriptOutput output;
    std::optional<std::string> error;
    std::optional<std::string> document;
    bool complete = false;
};

std::int64_t wholeNumber(std::string_view text) {
    const std::optional<long long> value = parseInteger(text);
    return value ? *value : 0;
}

Reply readReply(std::string_view bytes) {
    Reply reply;
    Fields fields(bytes);
    char tag = 0;
    std::string_view field;
    while (!reply.complete && fields.next(tag, field)) {
        switch (tag) {
            case kLine: reply.lines.emplace_back(field); break;
            case kShape: reply.output.shapes.emplace_back(field); break;
            case kModel: reply.output.models.push_back(wholeNumber(field)); break;
            case kExtrude: reply.output.extrudes.push_back(wholeNumber(field)); break;
            case kVCarve: reply.output.vcarve.push_back(wholeNumber(field)); break;
            case kOperations: reply.output.operations = wholeNumber(field); break;
            case kError: reply.error.emplace(field); break;
            case kEditedDocument: reply.document.emplace(field); break;
            case kEnd: reply.complete = true; break;
            default: break;
        }
    }
    return reply;
}

void writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(3);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// The engine stops and resumes its threads for garbage collection with signals, and its handlers may return
// with errno changed: a call the signal interrupted would then read another call's errno (a read that ended
// in EINTR taken for a failure, or the reverse). Each handler the engine has installed is therefore called
// through one that keeps errno. Written once, before any signal can come, and read-only afterwards.
struct sigaction engineHandlers[NSIG];

void keepingErrno(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    const struct sigaction& engine = engineHandlers[signal];
    if (engine.sa_flags & SA_SIGINFO) engine.sa_sigaction(signal, info, context);
    else engine.sa_handler(signal);
    errno = saved;
}

// Starts the engine (it installs its handlers with its first context) and wraps every handler then in place.
void keepErrnoInEngineSignals() {
    JSGlobalContextRelease(JSGlobalContextCreate(nullptr));
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        const bool withInfo = (current.sa_flags & SA_SIGINFO) != 0;
        if (!withInfo && (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)) continue;
        engineHandlers[signal] = current;
        struct sigaction wrapped = current;
        wrapped.sa_flags |= SA_SIGINFO;
        wrapped.sa_sigaction = keepingErrno;
        ::sigaction(signal, &wrapped, nullptr);
    }
}

// Makes the parent's language this process's, from the table the parent read; a table that no longer
// loads leaves the run in Polish, as a failed start-up leaves the program.
void useLanguage(const std::string& code, const std::optional<std::string>& folder) {
    if (code == "pl") return;
    try {
        Loc::load(code, folder ? std::optional<std::filesystem::path>(*folder) : std::nullopt);
    } catch (const std::exception&) {
        Loc::load("pl", std::nullopt);
    }
}

std::string readIn() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

}  // namespace

ScriptRun runInChild(const std::string& source, const std::optional<std::string>& path, Project& project,
                     const ToolSnapshot& tools, const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ScriptRun result;
    try {
        std::string request;
        putField(request, kSource, source);
        if (path) putField(request, kPath, *path);
        putField(request, kDocument, project.data());
        putField(request, kTools, ToolLibrary::encode(tools.tools()));
        putNumber(request, kStock, options.stockThickness);
        putNumber(request, kTimeLimit, options.timeLimit);
        // The child names the same bound when the engine itself runs out of memory first.
        putNumber(request, kMemoryLimit, static_cast<double>(options.memoryLimit));
        putField(request, kLanguage, Loc::code());
        if (const std::optional<std::filesystem::path> tables = Loc::folder())
            putField(request, kLanguageFolder, tables->string());

        ChildLimits limits;
        limits.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.timeLimit));
        limits.maxResidentBytes = options.memoryLimit;
        limits.maxOutputBytes = options.memoryLimit;
        limits.cancellation = options.cancellation;
        const ChildResult child = runChild(*options.program, {options.program->string(), std::string(childModeOption)},
                                           request, limits);
        Reply reply = readReply(child.output);
        result.log = std::move(reply.lines);
        switch (child.end) {
            case ChildResult::End::timedOut: result.error = timeLimitMessage(options.timeLimit); break;
            case ChildResult::End::cancelled: result.error = std::string(cancelledMessage); break;
            case ChildResult::End::overMemory:
            case ChildResult::End::overOutput: result.error = memoryLimitMessage(options.memoryLimit); break;
            case ChildResult::End::notStarted: result.error = "Nie można uruchomić procesu skryptu."; break;
            case ChildResult::End::exited:
            case ChildResult::End::signalled:
                if (!reply.complete) {
                    result.error = "Proces skryptu zakończył się nieoczekiwanie.";
                    break;
                }
                result.error = std::move(reply.error);
                if (reply.document) {
                    project.restoreSnapshot(std::move(*reply.document));
                    project.setChanged(true);
                    result.output = std::move(reply.output);
                }
                break;
        }
    } catch (const std::exception& error) {
        // The request could not be made (tools that do not encode) or the edited project did not load.
        result.error = error.what();
    }
    project.targetLayer.reset();
    if (options.onLog)
        for (const std::string& line : result.log) options.onLog(line);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

void serveChild() {
    // The parent waits for this process on the thread that started it; when that thread is gone, so is
    // the run.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) ::_exit(4);
    std::string reply;
    try {
        const std::string request = readIn();
        std::optional<std::string> source, path, document, tools, language, languageFolder;
        std::optional<double> stock, timeLimit, memoryLimit;
        Fields fields(request);
        char tag = 0;
        std::string_view field;
        while (fields.next(tag, field)) {
            switch (tag) {
                case kSource: source.emplace(field); break;
                case kPath: path.emplace(field); break;
                case kDocument: document.emplace(field); break;
                case kTools: tools.emplace(field); break;
                case kStock: stock = parseDouble(field); break;
                case kTimeLimit: timeLimit = parseDouble(field); break;
                case kMemoryLimit: memoryLimit = parseDouble(field); break;
                case kLanguage: language.emplace(field); break;
                case kLanguageFolder: languageFolder.emplace(field); break;
                default: break;
            }
        }
        if (!source || !document || !tools || !stock || !timeLimit || !memoryLimit || !(*memoryLimit >= 0) ||
            !language)
            throw CAMError("Niepełne zlecenie skryptu.");
        useLanguage(*language, languageFolder);
        keepErrnoInEngineSignals();

        // The parent's own serialisation: it loads whatever its size.
        Project project = Project::blank();
        project.restoreSnapshot(std::move(*document));
        const ToolSnapshot snapshot(std::make_shared<const std::vector<ToolEntry>>(ToolLibrary::decode(*tools)));
        ReliefCache reliefs;
        RunOptions options;
        options.timeLimit = *timeLimit;
        options.stockThickness = *stock;
        options.memoryLimit = *memoryLimit < 1.8e19 ? static_cast<std::uint64_t>(*memoryLimit)
                                                    : std::numeric_limits<std::uint64_t>::max();
        options.onLog = [](const std::string& line) {
            std::string out;
            putField(out, kLine, line);
            writeOut(out);
        };
        const ScriptRun run = DesignScript::run(*source, path, project, snapshot, reliefs, options);
        for (const std::string& id : run.output.shapes) putField(reply, kShape, id);
        for (std::int64_t id : run.output.models) putField(reply, kModel, std::to_string(id));
        for (std::int64_t id : run.output.extrudes) putField(reply, kExtrude, std::to_string(id));
        for (std::int64_t id : run.output.vcarve) putField(reply, kVCarve, std::to_string(id));
        putField(reply, kOperations, std::to_string(run.output.operations));
        if (run.error) putField(reply, kError, *run.error);
        // A run stopped at its limit has put the project back; the parent keeps its own.
        if (run.error != timeLimitMessage(options.timeLimit) && run.error != memoryLimitMessage(options.memoryLimit))
            putField(reply, kEditedDocument, project.data());
    } catch (const std::exception& error) {
        reply.clear();
        putField(reply, kError, error.what());
    }
    putField(reply, kEnd, "");
    writeOut(reply);
    // Without the engine's and the libraries' teardown: the parent has all it needs.
    ::_exit(0);
}

}  // namespace qv::DesignScript

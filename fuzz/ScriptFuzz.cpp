// Fuzz target of project scripts: any bytes as a script run on a small project, and as the stored script
// and last-output records the project keeps, which are read and then cleared.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/DesignScriptMarkers.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace {

void appendComment(qv::Project& project, std::string_view marker, const std::string& bytes) {
    const std::string text = std::string(marker) + bytes;
    xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
}

}  // namespace

// Runs on this thread: a script that keeps queuing promise jobs or loops inside WebAssembly is stopped
// only by the program's child process, so here it shows as a libFuzzer timeout, not as a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qv::Project project = qv::Project::blank();
    project.addRect(qv::V(0, 0), 10, 10);
    appendComment(project, qv::DesignScript::scriptMarker, bytes);
    appendComment(project, qv::DesignScript::outMarker, bytes);
    project.setChanged(true);
    project.reload();
    qv::DesignScript::stored(project);
    qv::DesignScript::lastOutput(project);
    qv::DesignScript::clearPrevious(project);

    static const qv::ToolSnapshot tools(
        std::make_shared<const std::vector<qv::ToolEntry>>(qv::ToolLibrary::defaults()));
    qv::ReliefCache reliefs;
    qv::DesignScript::RunOptions options;
    options.timeLimit = 0.25;
    // The run reports every failure in its result; it throws nothing.
    qv::DesignScript::run(bytes, std::nullopt, project, tools, reliefs, options);
    return 0;
}

// Fuzz target of the 3D model data stored in projects: any bytes as the text of a model comment and of a
// 3D machining settings comment; each model that decodes is built into its height grid.
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzReach.h"
#include "document/Model3DMarker.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

int qv::fuzz::testOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    qv::Project project = qv::Project::blank();
    for (std::string_view marker : {qv::Model3DMarker::model, qv::Model3DMarker::machining}) {
        const std::string text = std::string(marker) + bytes;
        xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
    }
    project.setChanged(true);
    project.reload();
    for (const qv::ReliefModel& model : qv::models3D(project)) {
        try {
            qv::ReliefCache::build(model);
            qv::fuzz::reached();
        } catch (const qv::CAMError&) {
            // refused input is the expected outcome for most mutations
        }
        qv::storedMachining3D(project, model.id);  // never throws
        try {
            qv::machining3D(project, model.id);
        } catch (const qv::CAMError&) {
            // a stored record that does not read refuses the settings by its key
        }
    }
    return 0;
}

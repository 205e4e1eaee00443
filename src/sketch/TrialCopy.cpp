// Edits that are confirmed on a trial copy of the document and then carried into the open project.
#include "sketch/TrialCopy.h"

#include <libxml/tree.h>

#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"

namespace qv {

Project trialCopy(const Project& project) { return Project(project.data()); }

void copyShapeBack(Project& project, const Project& copy, const std::string& id, std::string_view missingMessage) {
    const Shape* source = copy.shape(id);
    const Shape* target = project.shape(id);
    if (!source || !target || !target->node()->parent) throw CAMError(std::string(missingMessage));
    XmlNodePtr replacement = copyNode(source->node(), project.xml());
    xmlNode* old = target->node();
    xmlAddPrevSibling(old, replacement.release());
    project.detach(old);
    project.setChanged(true);
    project.reload();
}

}  // namespace qv

// Edits that are confirmed on a trial copy of the document and then carried into the open project.
#include "constraints/TrialCopy.h"

#include <libxml/tree.h>

#include "document/Project.h"
#include "platform/CAMError.h"

namespace qv {

Project trialCopy(const Project& project) { return Project(project.data()); }

void copyShapeBack(Project& project, const Project& copy, const std::string& id, std::string_view missingMessage) {
    const Shape* source = copy.shape(id);
    const Shape* target = project.shape(id);
    if (!source || !target || !target->node()->parent) throw CAMError(std::string(missingMessage));
    xmlNode* replacement = xmlDocCopyNode(source->node(), project.xml(), 1);
    QV_ASSERT(replacement != nullptr);
    xmlNode* old = target->node();
    xmlAddPrevSibling(old, replacement);
    project.detach(old);
    project.setChanged(true);
    project.reload();
}

}  // namespace qv

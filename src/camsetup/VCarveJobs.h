// V-carve jobs in the project document, one marker comment each among the root's direct children:
// listing, saving, replacing and removing jobs, and the outlines of a job's contours.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <vector>

#include "camsetup/VCarveJob.h"
#include "document/V.h"

namespace qv {

class Project;

// The root's child comments that start with VCarveJob::marker, in document order.
std::vector<xmlNode*> vcarveComments(const Project& project);
// The jobs read from those comments, in the same order; comments without a readable id are skipped,
// unreadable settings take their defaults and are not validated here.
std::vector<VCarveJob> vcarveJobs(const Project& project);
// Validates and stores the job as the root's last child, replacing a stored job with the same id; a
// job with id 0 or less gets the largest stored id + 1 (1 when there is none). Returns the id. Throws
// CAMError (nothing changes then): the settings' own messages, "Zadanie V-carvingu wymaga konturów."
// and refusals of contour ids or a name that could not be read back unchanged.
std::int64_t saveVCarveJob(Project& project, const VCarveJob& job);
// Removes every stored job whose id field reads as that id; nothing happens when there is none.
void removeVCarveJob(Project& project, std::int64_t id);
// The closed outlines of the job's contours, ready for VCarve::generate: for each id in order the
// first closed shape with that id that is not an "entity", as its flat contour in drawing
// coordinates (closing point not repeated); ids without such a shape are skipped. Throws CAMError
// "Kontury zadania „<name>” zostały usunięte z rysunku." when none is left, and the contour
// reader's error for a shape that cannot be turned into an outline. Every carving of a stored job starts
// here, so a job whose stored settings did not read is refused here first, with its unread text.
std::vector<std::vector<V>> vcarveOutlines(const Project& project, const VCarveJob& job);

}  // namespace qv

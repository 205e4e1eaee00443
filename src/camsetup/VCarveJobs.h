// V-carve jobs in the project document, one marker comment each among the root's direct children:
// listing, saving, replacing and removing jobs, and the outlines of a job's contours.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "camsetup/VCarveJob.h"
#include "document/V.h"

namespace qv {

class Project;

// The root's child comments that start with VCarveJob::marker, in document order.
std::vector<xmlNode*> vcarveComments(const Project& project);
// The jobs read from those comments, in the same order, every one of them: a field that does not read
// (an id that is not a whole number from 1 up, a setting that is not a number, an on/off field that is
// neither 1 nor 0, a key given twice, an id of an earlier record) is noted in the job's `unread` and the
// job is refused wherever
// it would be carved; an id that does not read is 0. Settings are not validated here.
std::vector<VCarveJob> vcarveJobs(const Project& project);
// The job one comment text (starting with VCarveJob::marker) reads as, as vcarveJobs reads it.
VCarveJob vcarveJob(std::string_view comment);
// The comment text saveVCarveJob stores for a job, fields in the order of vcarveJobKeys.
std::string vcarveJobComment(const VCarveJob& job);
// Every key a job record is read from and written with, in the record's order.
const std::vector<std::string>& vcarveJobKeys();
// Validates and stores the job as the root's last child, replacing a stored job with the same id; a
// job with id 0 or less gets the largest stored id + 1 (1 when there is none). Returns the id. Throws
// CAMError (nothing changes then): the settings' own messages, "Zadanie V-carvingu wymaga konturów.",
// "Obiekt #<id> nie jest zamkniętym konturem — …" for an id naming an open contour (or an "entity"), and
// refusals of contour ids or a name that could not be read back unchanged.
std::int64_t saveVCarveJob(Project& project, const VCarveJob& job);
// Removes every stored job whose id field reads as that id, and the id from the script's last-output
// record; nothing happens when there is none (nor for an id below 1, which no readable record has).
void removeVCarveJob(Project& project, std::int64_t id);
// The closed outlines of the job's contours, ready for VCarve::generate: for each id in order the shape
// with that id as its flat contour in drawing coordinates (closing point not repeated). Throws CAMError:
// the job's unread text first (every carving of a stored job starts here, so a job whose record did not
// read whole is refused here), "Kontury zadania „<name>” zostały usunięte z rysunku." for a job without
// ids, "Brakuje obiektu #<id>." for an id no shape has, and the contour reader's error, which names the
// shape, for one that is open or a region or cannot be turned into an outline.
std::vector<std::vector<V>> vcarveOutlines(const Project& project, const VCarveJob& job);

}  // namespace qv

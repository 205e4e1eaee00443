// Refusals of the headless modes that name what failed: the project file, the operation, the V-carve job.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

class Project;

// "Plik <path>: " + message; unchanged when the message names the path already.
std::string fileMessage(const std::filesystem::path& path, const std::string& message);

// The project file read and loaded (Project::readFile, then the loader with the file's URL); a refusal
// names the file (fileMessage).
Project loadProjectFile(const std::filesystem::path& path);

// "Operacja <name>: " + message; unchanged when the message names the operation already: it begins with
// "<name>:" or has the name after "Operacja ", "operacji " or " w ", followed by a blank, ":", "." or the end.
std::string operationMessage(const std::string& message, const std::string& name);

// "Zadanie V-carvingu <name>: " + message; unchanged when the message names the job („<name>”).
std::string vcarveJobMessage(const std::string& message, const std::string& name);

}  // namespace qv

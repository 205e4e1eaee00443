// G-code export through the post-processor: one file by the save panel, per-tool files into a folder.
#include "app/NCExport.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "app/DocumentSession.h"
#include "document/Project.h"
#include "nc/MachineProfile.h"
#include "nc/PostProcessor.h"
#include "platform/Alerts.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/Loc.h"
#include "platform/LocPlural.h"
#include "platform/Settings.h"
#include "threed/StockSetup.h"

namespace qv {

namespace fs = std::filesystem;

std::string fileComponent(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned matters where char is signed: bytes from 0x80 up would otherwise be
        // negative, compare below 0x20 and turn into "_". With it the bytes of a UTF-8 letter such
        // as "ż" pass through untouched.
        out += (c == '/' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    // The length is kept, so ".." becomes "__". A name like "..a" is left alone, and an empty name
    // stays empty.
    if (out == "." || out == "..") out.assign(out.size(), '_');
    return out;
}

std::string suggestedNCName(const Project* project) {
    // No project and a project without a naming file both end as nullopt and share the default
    // name below.
    const std::optional<fs::path> named = project ? project->namingFile() : std::nullopt;
    if (!named) return "Operacja.nc";
    // stem() drops just the last extension: "plate.v2.dxf" gives "plate.v2.nc".
    return fileComponent(named->stem().string()) + ".nc";
}

namespace {

// Bulleted lines, each translated.
std::string bullets(const std::vector<std::string>& lines) {
    std::string text;
    // The inner parentheses build a std::string first, because two bare literals cannot be added
    // with +.
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + ("• " + Loc::t(line));
    return text;
}

}  // namespace

std::string MachineProgram::text() const {
    // The sizes are summed first so that the joined text is allocated once and does not regrow
    // while files are appended.
    size_t size = 0;
    for (const PostOutput& file : files) size += file.text.size();
    std::string joined;
    joined.reserve(size);
    for (const PostOutput& file : files) joined += file.text;
    return joined;
}

MachineProgram machineProgram(DocumentSession& session, const NCProgram& program, const std::string& suggestedName,
                              std::optional<SimulatedStock> simulated, const std::vector<std::string>& stockWarnings) {
    MachineProgram converted;
    // The profile is loaded before takeLoadProblem is asked below, so a problem met in this very
    // read is reported with this program.
    converted.profile = MachineProfile::load(session.settings());
    // The simulated stock wins over the project's, and 1000 stands in when there is neither.
    const double thickness = simulated ? simulated->thickness
                             : session.project()
                                 ? stockSetup(*session.project(), defaultStockThickness(session.settings())).thickness
                                 : 1000;
    // An empty optional means that no simulation was given, which differs from a simulation that
    // counted 0 rapids in material.
    converted.warnings = PostProcessor::check(program, converted.profile, thickness,
                                              simulated ? std::optional(simulated->rapidsInMaterial) : std::nullopt);
    converted.warnings.insert(converted.warnings.end(), stockWarnings.begin(), stockWarnings.end());
    // A stored profile that was set aside as it was read: the program is written for the default machine.
    if (std::optional<std::string> problem = session.settings().takeLoadProblem())
        converted.warnings.insert(converted.warnings.begin(), *problem);
    // The extension goes first, then the rest is made one component: "a/b.nc" becomes "a/b" and
    // then "a_b".
    converted.baseName = fileComponent(fs::path(suggestedName).replace_extension().string());
    converted.files = PostProcessor::apply(program.text, converted.profile, converted.baseName, converted.notes);
    return converted;
}

void exportNC(DocumentSession& session, const NCProgram& program, const std::string& suggestedName,
              std::optional<SimulatedStock> simulated) {
    // The temporary program lives until this call returns, so the references the other overload
    // takes into it stay valid. No stock warnings are passed on this path.
    exportNC(session, machineProgram(session, program, suggestedName, simulated), suggestedName);
}

void exportNC(DocumentSession& session, const MachineProgram& converted, const std::string& suggestedName) {
    const MachineProfile& profile = converted.profile;
    const std::vector<std::string>& warnings = converted.warnings;
    const PostProcessor::Notes& notes = converted.notes;
    // The files as converted, named after the suggested name (the project may have been saved under
    // another name since the conversion); a name's suffix after the stem is the conversion's.
    const std::string base = fileComponent(fs::path(suggestedName).replace_extension().string());
    const std::vector<PostOutput>& files = converted.files;
    std::vector<std::string> fileNames;
    // Relies on each converted name beginning with baseName: with baseName "plate" and base
    // "cover", "plate-2.nc" becomes "cover-2.nc".
    for (const PostOutput& file : files) fileNames.push_back(base + file.name.substr(converted.baseName.size()));
    Alerts& alerts = session.services().alerts;
    FilePanels& panels = session.services().panels;
    // run gives the index of the chosen button, so any answer but 0 stops the save. Without
    // warnings the question is skipped.
    if (!warnings.empty() &&
        alerts.run({AlertStyle::warning, "Sprawdź program przed zapisem", bullets(warnings), {"Zapisz mimo to", "Anuluj"}}) != 0)
        return;
    const std::string controller(profile.controller.title());
    // The panels open beside the project's file (or the drawing it came from).
    const std::optional<fs::path> directory = session.project() ? session.project()->namingFolder() : std::nullopt;
    // Just one file may take this branch, since it reads element 0 of both lists; an empty list
    // goes to the folder branch, where the loops do nothing.
    if (files.size() == 1) {
        const std::optional<fs::path> target = panels.save(
            {"%@ · %@ · %@", {"nc"}, fileNames[0], directory,
             {{profile.name}, {controller, false}, {profile.inches ? "cale" : "mm", false}}});
        if (!target) return;
        try {
            writeFileAtomically(*target, files[0].text);
        } catch (const std::exception& error) {
            session.showError(error);
            return;
        }
        // The name comes from the chosen target, as the user may have changed the suggested one in
        // the panel.
        session.setStatus("Zapisano G-kod (%@): %@", {{controller, false}, {target->filename().string()}});
    } else {
        std::string names;
        for (const std::string& name : fileNames) names += (names.empty() ? "" : ", ") + name;
        const std::optional<fs::path> folder = panels.folder(
            {"Osobny plik na każdy frez: {%@ plik|%@ pliki|%@ plików|%@ pliku} (%@)", directory, {{std::to_string(files.size())}, {names}}});
        if (!folder) return;
        // All names are looked up before the first write, so refusing the replacement leaves the
        // folder untouched.
        std::vector<std::string> existing;
        for (const std::string& name : fileNames)
            if (fs::exists(*folder / name)) existing.push_back(name);
        if (!existing.empty()) {
            std::string listed;
            for (const std::string& name : existing) listed += (listed.empty() ? "" : ", ") + name;
            if (alerts.run({AlertStyle::warning, "Zastąpić istniejące pliki?", listed, {"Zastąp", "Anuluj"}}) != 0) return;
        }
        // Atomicity holds per file, not for the set: if the third of five fails, the first two
        // stay written, the rest are not tried, and the status line and notes are skipped.
        for (size_t i = 0; i < files.size(); ++i) {
            try {
                writeFileAtomically(*folder / fileNames[i], files[i].text);
            } catch (const std::exception& error) {
                session.showError(error);
                return;
            }
        }
        // A path ending in a separator has an empty filename: for "/home/nc/" the parent path is
        // "/home/nc", which yields "nc" for the status line.
        const fs::path shown = folder->filename().empty() ? folder->parent_path() : *folder;
        session.setStatus("Zapisano {%@ plik G-kodu|%@ pliki G-kodu|%@ plików G-kodu|%@ pliku G-kodu} (%@) w %@",
                          {{std::to_string(files.size())}, {controller, false}, {shown.filename().string()}});
    }
    if (!notes.empty())
        alerts.run({AlertStyle::informational, "Uwagi postprocesora",
                    bullets(std::vector<std::string>(notes.begin(), notes.end())), {"OK"}});
}

}  // namespace qv

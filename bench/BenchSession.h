// Benchmarks: a document session on headless services, its settings in a folder of its own that goes with it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "app/DocumentSession.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"

namespace qv::bench {

struct HeadlessSession {
    std::filesystem::path folder = createTemporaryFolder("quorvane-bench-");
    HeadlessPlatform platform;
    Settings settings{folder / "settings.json"};
    DocumentSession session{platform.services(), settings};

    HeadlessSession() = default;
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;
    ~HeadlessSession() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // One kept edit: the i-th of the first thousand objects moved half a millimetre along X.
    bool edit(int i) {
        return session.mutate("Przesuń geometrię", [i](Project& p) { p.move({std::to_string(1 + i % 1000)}, 0.5, 0); });
    }
};

}  // namespace qv::bench

// Test entry: settings, autosaves and tool libraries go to a fresh temporary home, never the user's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-tests-XXXXXX").string();
    if (char* home = ::mkdtemp(pattern.data())) {
        std::filesystem::path base(home);
        std::filesystem::create_directories(base / "config");
        std::filesystem::create_directories(base / "data");
        ::setenv("HOME", home, 1);
        ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return status;
}

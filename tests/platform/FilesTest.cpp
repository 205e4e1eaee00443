// Fresh UUID texts and the temporary folders named with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/Files.h"

namespace qv {
namespace {

TEST(Files, UUIDTextsAreVersionFourAndDistinct) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string a = newUUIDText(), b = newUUIDText();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
}

TEST(Files, TemporaryFolderIsNewAndNamedWithThePrefix) {
    const auto folder = createTemporaryFolder("quorvane-files-test-");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(folder.filename().string().rfind("quorvane-files-test-", 0), 0u);
    const auto second = createTemporaryFolder("quorvane-files-test-");
    EXPECT_NE(second, folder);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(second);
}

}  // namespace
}  // namespace qv

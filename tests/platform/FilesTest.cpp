// Fresh UUID texts, the temporary folders named with them, and what atomic writes leave behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Files.h"

namespace qv {
namespace {

TEST(Files, UUIDTextsAreVersionFourAndDistinct) {
    // The third group has to start with 4, the version, and the fourth with 8, 9, A or B, the
    // variant; the letters are upper case only.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string a = newUUIDText(), b = newUUIDText();
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_NE(a, b);
}

TEST(Files, TemporaryFolderIsNewAndNamedWithThePrefix) {
    const auto folder = createTemporaryFolder("quorvane-files-test-");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // name begins with the prefix.
    EXPECT_EQ(folder.filename().string().rfind("quorvane-files-test-", 0), 0u);
    const auto second = createTemporaryFolder("quorvane-files-test-");
    EXPECT_NE(second, folder);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(second);
}

namespace fs = std::filesystem;

// The names directly inside the folder, without going deeper. Being a set, they compare equal
// whatever order the file system lists them in, and a forgotten temporary file shows up as an
// extra name.
std::set<std::string> entryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Files, AtomicWriteRemovesOnlyItsOwnTemporaryFilesOlderThanADay) {
    test::TempFolder folder;
    // The two ages lie an hour to either side of the one-day limit, and are taken from the file
    // system's own clock so that they can be set as write times.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
    const auto recent = fs::file_time_type::clock::now() - std::chrono::hours(23);
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    // A name is the target's own when it is a dot, the target's whole name, ".tmp-" and digits.
    // Ten digits still count, as in 4294967295, but eleven do not. The old files marked as kept
    // each break one part of that form, and .a.nc.tmp-456 has the right form but is too recent.
    const std::vector<Entry> entries = {
        {".a.nc.tmp-123", true, true},        {".a.nc.tmp-4294967295", true, true},
        {".a.nc.tmp-456", false, false},      {".a.nc.tmp-12x", true, false},
        {".a.nc.tmp-", true, false},          {".a.nc.tmp-12345678901", true, false},
        {".b.nc.tmp-1", true, false},         {"a.nc.tmp-1", true, false},
        {"..a.nc.tmp-1", true, false},        {".a.nc.tmp-1.bak", true, false},
        {".xa.nc.tmp-1", true, false},
    };
    for (const Entry& e : entries) {
        test::writeAll(folder / e.name, "partial");
        // The time is set after the content, because writing would make the file new again.
        fs::last_write_time(folder / e.name, e.old ? old : recent);
    }
    // A folder and a link with our temporary name are not ours to remove.
    fs::create_directory(folder / ".a.nc.tmp-9");
    // Made old as well, so that its age cannot be what saves it.
    fs::last_write_time(folder / ".a.nc.tmp-9", old);
    // The link leads to an old regular file, so a check that followed it would take the link for a
    // leftover; it has to be judged as a link.
    fs::create_symlink(folder / ".b.nc.tmp-1", folder / ".a.nc.tmp-8");

    writeFileAtomically(folder / "a.nc", "G0 X1\n");
    std::set<std::string> expected{"a.nc", ".a.nc.tmp-9", ".a.nc.tmp-8"};
    for (const Entry& e : entries)
        if (!e.removed) expected.insert(e.name);
    EXPECT_EQ(entryNames(folder.path()), expected);
    EXPECT_EQ(test::readAll(folder / "a.nc"), "G0 X1\n");

    // A copy cleans up for its target's name the same way.
    fs::last_write_time(folder / ".a.nc.tmp-456", old);
    // The file is copied onto itself, so no new name appears and the only change to the folder is
    // the loss of .a.nc.tmp-456, which has just been made 25 hours old.
    copyFileAtomically(folder / "a.nc", folder / "a.nc");
    expected.erase(".a.nc.tmp-456");
    EXPECT_EQ(entryNames(folder.path()), expected);
}

// The short temporary names carry a hash of the target's name: only those of the target are its own.
TEST(Files, AtomicWriteRemovesItsOwnShortTemporaryFilesOlderThanADay) {
    test::TempFolder folder;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
    // ".935c7de1" is the hash of "a.nc", ".79085f0a" that of "b.nc".
    const std::vector<std::pair<const char*, bool>> entries = {
        {".935c7de1.tmp-123", true}, {".935c7de1.tmp-x", false}, {".79085f0a.tmp-123", false},
        {"935c7de1.tmp-123", false},
    };
    // Every entry is old, so the name alone decides: the second has no digits after ".tmp-", the
    // third carries the other target's hash and the fourth lacks the leading dot.
    for (const auto& [name, removed] : entries) {
        test::writeAll(folder / name, "partial");
        fs::last_write_time(folder / name, old);
    }
    writeFileAtomically(folder / "a.nc", "G0 X1\n");
    std::set<std::string> expected{"a.nc"};
    for (const auto& [name, removed] : entries)
        if (!removed) expected.insert(name);
    EXPECT_EQ(entryNames(folder.path()), expected);
}

// Every name the file system takes can be written, copied and written together with another file; one
// byte more is refused saying why, and leaves nothing behind.
TEST(Files, NamesUpToTheSystemLimitAreWritten) {
    test::TempFolder folder;
    // The long temporary name adds up to 16 bytes to the target's: a dot, ".tmp-" and ten digits.
    // With 239 bytes that makes 255, which still fits, while 240 makes 256 and needs the short
    // form. The last two lengths are the limit of 255 and one below it.
    for (size_t length : {1u, 200u, 239u, 240u, 254u, 255u}) {
        const fs::path file = folder / std::string(length, 'n');
        const fs::path copy = folder / std::string(length, 'c');
        const fs::path other = folder / std::string(length, 't');
        writeFileAtomically(file, "pierwszy");
        // The second write replaces an existing file where the first made a new one, so both ways
        // are tried at each length.
        writeFileAtomically(file, "drugi");
        copyFileAtomically(file, copy);
        // Again one file is replaced and one is new. The copy was made before this, which is why
        // it still holds the second text below.
        writeFilesTogether({{file, "trzeci"}, {other, "razem"}});
        EXPECT_EQ(test::readAll(file), "trzeci") << length;
        EXPECT_EQ(test::readAll(copy), "drugi") << length;
        EXPECT_EQ(test::readAll(other), "razem") << length;
        EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{file.filename().string(), copy.filename().string(),
                                                                    other.filename().string()}))
            << length;
        // Each length starts from an empty folder; otherwise the exact list of names above would
        // fail on the next round.
        for (const fs::path& written : {file, copy, other}) fs::remove(written);
    }
    const fs::path tooLong = folder / std::string(256, 'n');
    const std::string refusal = "Nie można zapisać pliku: " + tooLong.string() + "\nNazwa pliku jest za długa.";
    test::writeAll(folder / "source.nc", "x");
    EXPECT_EQ(test::thrownMessage([&] { writeFileAtomically(tooLong, "x"); }), refusal);
    EXPECT_EQ(test::thrownMessage([&] { copyFileAtomically(folder / "source.nc", tooLong); }), refusal);
    // The first file could be written without trouble, yet it must not stay when the second is
    // refused; the list of names below would show a.nc.
    EXPECT_EQ(test::thrownMessage([&] { writeFilesTogether({{folder / "a.nc", "a"}, {tooLong, "x"}}); }), refusal);
    EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{"source.nc"}));
}

// Every error a write or the making of a folder can meet has its reason on a second line.
TEST(Files, FailedWriteSaysWhy) {
    // Nothing is written here: both messages are built from the path and the error number alone.
    const fs::path file = "/dane/płyta.cb";
    // Errors with the same remedy share a sentence, such as a full disk and a used-up quota. One
    // without a sentence of its own is given by its symbol, as EPIPE is, and a number that is no
    // error, such as 0, by its digits.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "Brak miejsca na dysku."},
        {EDQUOT, "Brak miejsca na dysku."},
        {EACCES, "Brak uprawnień do zapisu w tym miejscu."},
        {EPERM, "Brak uprawnień do zapisu w tym miejscu."},
        {EROFS, "Dysk lub folder jest tylko do odczytu."},
        {ENAMETOOLONG, "Nazwa pliku jest za długa."},
        {ENOENT, "Folder, w którym miał powstać plik, nie istnieje."},
        {EISDIR, "Pod tą nazwą jest folder."},
        {ENOTDIR, "Część ścieżki nie jest folderem."},
        {ELOOP, "Ścieżka prowadzi przez zbyt wiele dowiązań symbolicznych."},
        {EFBIG, "Plik przekracza największy rozmiar dozwolony na tym dysku."},
        {EIO, "Błąd odczytu lub zapisu na dysku."},
        {EMFILE, "Otwartych jest zbyt wiele plików."},
        {ENFILE, "Otwartych jest zbyt wiele plików."},
        {EBUSY, "Plik lub folder jest zajęty."},
        {ETXTBSY, "Plik lub folder jest zajęty."},
        {ENOMEM, "Brak pamięci."},
        {EMLINK, "Folder ma już najwięcej dozwolonych wpisów."},
        {EPIPE, "Nieoczekiwany błąd systemu plików (EPIPE)."},
        {0, "Nieoczekiwany błąd systemu plików (0)."},
    };
    for (const auto& [error, reason] : cases) {
        EXPECT_EQ(writeFailureMessage(file, error), "Nie można zapisać pliku: /dane/płyta.cb\n" + reason) << error;
        EXPECT_EQ(folderFailureMessage(file, error), "Nie można utworzyć folderu: /dane/płyta.cb\n" + reason) << error;
    }
    // Checked apart from the table because this reason is expected of the folder message only.
    EXPECT_EQ(folderFailureMessage(file, EEXIST), "Nie można utworzyć folderu: /dane/płyta.cb\nPod tą nazwą jest już plik.");
}

// Writing into a folder that does not exist, through a file, or onto a folder says so.
TEST(Files, WritesToMissingFoldersAndOntoFoldersSayWhy) {
    test::TempFolder folder;
    test::writeAll(folder / "plik", "x");
    fs::create_directory(folder / "folder.cb");
    // The three cases differ in where the path breaks: its parent is missing, its parent is a
    // regular file, or the target itself is a folder.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {folder / "brak" / "a.cb", "Folder, w którym miał powstać plik, nie istnieje."},
        {folder / "plik" / "a.cb", "Część ścieżki nie jest folderem."},
        {folder / "folder.cb", "Pod tą nazwą jest folder."},
    };
    for (const auto& [target, reason] : cases) {
        const std::string message = "Nie można zapisać pliku: " + target.string() + "\n" + reason;
        // A structured binding is not an ordinary variable that every compiler lets a lambda
        // capture, so the capture makes a named reference to it.
        EXPECT_EQ(test::thrownMessage([&, &target = target] { writeFileAtomically(target, "x"); }), message);
        EXPECT_EQ(test::thrownMessage([&, &target = target] { copyFileAtomically(folder / "plik", target); }), message);
        // The good file comes first, so a write that stopped halfway would leave b.cb for the last
        // check to find.
        EXPECT_EQ(test::thrownMessage([&, &target = target] { writeFilesTogether({{folder / "b.cb", "b"}, {target, "x"}}); }), message);
    }
    EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{"plik", "folder.cb"}));
}

TEST(Files, FailedAtomicWritesLeaveNoTemporaryFile) {
    test::TempFolder folder;
    test::writeAll(folder / "kept.nc", "old");
    fs::create_directory(folder / "folder.nc");
    fs::create_directory(folder / "folder.nc" / "inside");
    // Renaming over a folder that is not empty fails after the temporary file was written.
    EXPECT_EQ(test::thrownMessage([&] { writeFileAtomically(folder / "folder.nc", "x"); }),
              "Nie można zapisać pliku: " + (folder / "folder.nc").string() + "\nPod tą nazwą jest folder.");
    // The source is readable, so the message has to blame the target.
    EXPECT_EQ(test::thrownMessage([&] { copyFileAtomically(folder / "kept.nc", folder / "folder.nc"); }),
              "Nie można zapisać pliku: " + (folder / "folder.nc").string() + "\nPod tą nazwą jest folder.");
    // A source that fails while it is read.
    EXPECT_EQ(test::thrownMessage([&] { copyFileAtomically("/proc/self/mem", folder / "kept.nc"); }),
              "Nie można odczytać pliku: /proc/self/mem");
    // A write cut short by the file size limit.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit drops, to 4 bytes, less than the 8 of "too long"; the hard limit stays
    // so that the old value can be set again. With SIGXFSZ ignored, going past the limit makes the
    // write fail with EFBIG instead of ending the process.
    const rlimit small{4, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and compared later, as the limit holds for the whole process and could
    // cut short other files, such as redirected test output.
    const std::string failed = test::thrownMessage([&] { writeFileAtomically(folder / "kept.nc", "too long"); });
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(failed, "Nie można zapisać pliku: " + (folder / "kept.nc").string() +
                          "\nPlik przekracza największy rozmiar dozwolony na tym dysku.");
    EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{"kept.nc", "folder.nc"}));
    // This file was the target of both the failed copy and the cut-short write, so the old text
    // shows that neither touched it before its new content was complete.
    EXPECT_EQ(test::readAll(folder / "kept.nc"), "old");
}

// Files written together: all of them, or none with every replaced file back in place.
TEST(Files, FilesWrittenTogetherAllOrNone) {
    test::TempFolder folder;
    test::writeAll(folder / "a.cb", "old a");
    // Reading and writing for the owner alone, so that the check below can tell permissions
    // carried over from the replaced file from those a new file would usually get.
    fs::permissions(folder / "a.cb", fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative, so it leads to the a.cb beside it.
    fs::create_symlink("a.cb", folder / "link.nc");
    // One file is replaced and the other is new, the two kinds that a failure further down has to
    // undo differently.
    writeFilesTogether({{folder / "a.cb", "new a"}, {folder / "b.nc", "new b"}});
    EXPECT_EQ(test::readAll(folder / "a.cb"), "new a");
    EXPECT_EQ(test::readAll(folder / "b.nc"), "new b");
    EXPECT_EQ(fs::status(folder / "a.cb").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    struct Case {
        const char* what;
        fs::path failing;
        std::string reason;
    };
    // The inner folder keeps folder.nc from being empty, so a rename cannot replace it.
    fs::create_directories(folder / "folder.nc" / "inside");
    const std::vector<Case> cases = {
        {"a folder in the way of the last file", folder / "folder.nc", "Pod tą nazwą jest folder."},
        {"a missing folder", folder / "missing" / "c.nc", "Folder, w którym miał powstać plik, nie istnieje."},
    };
    // The file that fails is last in the list, after one that replaces a file, one that replaces a
    // link and one that is new. All three have to be back as they were, whichever step meets the
    // error.
    for (const Case& c : cases) {
        EXPECT_EQ(test::thrownMessage([&] {
                      writeFilesTogether({{folder / "a.cb", "newer a"}, {folder / "link.nc", "x"},
                                          {folder / "d.nc", "d"}, {c.failing, "x"}});
                  }),
                  "Nie można zapisać pliku: " + c.failing.string() + "\n" + c.reason)
            << c.what;
        // The text from the successful write, not "newer a". Since link.nc leads here, an "x"
        // would mean that the write had gone through the link.
        EXPECT_EQ(test::readAll(folder / "a.cb"), "new a") << c.what;
        // Reading through the name would not tell a restored link from a plain copy of its target,
        // so the kind of entry is checked.
        EXPECT_TRUE(fs::is_symlink(folder / "link.nc")) << c.what;
        // The missing d.nc shows that a new file is taken away again, and the exact list also
        // rules out temporary files and saved copies of the replaced ones.
        EXPECT_EQ(entryNames(folder.path()), (std::set<std::string>{"a.cb", "b.nc", "link.nc", "folder.nc"})) << c.what;
    }
}

}  // namespace
}  // namespace qv

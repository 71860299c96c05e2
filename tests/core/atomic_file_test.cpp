// Whole-file replacement: through symbolic links, and on a disk that refuses the bytes.
#include "atomic_file.h"
#include "full_disk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Only a leftover with the .tmp extension counts as a temporary file.
bool holds_temporary_file(const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            return true;
    return false;
}

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name make the root unique, so parallel runs and separate tests
        // never share files. Any leftover root is removed first.
        root = fs::temp_directory_path() /
               ("orvex_atomic_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "archive");
        fs::create_directories(root / "ram");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

TEST_F(AtomicFile, ALinkIsKeptAndTheFileItPointsToIsReplaced)
{
    struct Case {
        const char *what;
        void (*make)(const fs::path &root);
        const char *target; // below root
    };
    const Case cases[] = {
        {"absolute link",
         [](const fs::path &r) { fs::create_symlink(r / "ram/Last_Image.jpg", r / "archive/L"); },
         "ram/Last_Image.jpg"},
        {"relative link",
         [](const fs::path &r) { fs::create_symlink("../ram/Last_Image.jpg", r / "archive/L"); },
         "ram/Last_Image.jpg"},
        {"chain of two links",
         [](const fs::path &r) {
             // The chain runs archive/L to ../ram/hop, and hop, relative to ram, to
             // Last_Image.jpg.
             fs::create_symlink("../ram/hop", r / "archive/L");
             fs::create_symlink("Last_Image.jpg", r / "ram/hop");
         },
         "ram/Last_Image.jpg"},
        {"plain file", [](const fs::path &r) { write_text(r / "archive/L", "old"); }, "archive/L"},
    };
    // Both folders are rebuilt for every case, so links and files from the previous case cannot
    // affect it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "archive");
        fs::remove_all(root / "ram");
        fs::create_directories(root / "archive");
        fs::create_directories(root / "ram");
        c.make(root);
        const fs::path link = root / "archive/L";
        for (const char *contents :
             {"first", "second, longer"}) { // a new file, then a replaced one
            ASSERT_TRUE(write_file_atomically(link.c_str(), contents, std::strlen(contents),
                                              FileSync::unsynced));
            EXPECT_EQ(read_text(root / c.target), contents);
        }
        // Only the plain-file case has archive/L as its target; every link case must still find
        // archive/L as a link afterwards.
        EXPECT_EQ(fs::is_symlink(link), std::string(c.target) != "archive/L");
        EXPECT_FALSE(holds_temporary_file(root / "archive"));
        EXPECT_FALSE(holds_temporary_file(root / "ram"));
    }
}

TEST_F(AtomicFile, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    const fs::path path = root / "archive/Combo_Box_Parameters.bin";
    write_text(path, "old contents");
    const std::string bytes(100, 'x');
    bool synced = true, unsynced = true;
    {
        // The scope ends before the checks, so reading and listing the files happen after
        // full_disk has been destroyed.
        const FullDisk full_disk(4); // writes past the fourth byte fail
        ASSERT_TRUE(full_disk.active());
        // The default call and the explicitly unsynced call must both report failure.
        synced = write_file_atomically(path.c_str(), bytes.data(), bytes.size());
        unsynced =
            write_file_atomically(path.c_str(), bytes.data(), bytes.size(), FileSync::unsynced);
    }

    EXPECT_FALSE(synced);
    EXPECT_FALSE(unsynced);
    // Neither failed write may touch the existing file's contents.
    EXPECT_EQ(read_text(path), "old contents");
    EXPECT_FALSE(holds_temporary_file(root / "archive"));
}

// Both ways of putting the new file in place: a reader who opened the old file reads it whole, the
// name holds the whole new one, and a folder where the file should be is neither replaced nor
// moved.
TEST_F(AtomicFile, AReplacedFileStaysWholeForItsReaderAndAFolderStaysPut)
{
    for (const FileSync sync : {FileSync::synced, FileSync::unsynced}) {
        SCOPED_TRACE(sync == FileSync::synced ? "synced" : "unsynced");
        const fs::path path = root / "archive/Last_Image.jpg";
        write_text(path, "old picture");
        // The reader opens the file before the replacement. It must still read all of "old
        // picture", so the new bytes cannot be written into the file it holds open.
        std::ifstream reader(path, std::ios::binary);
        const std::string fresh(200000, 'n');
        ASSERT_TRUE(write_file_atomically(path.c_str(), fresh.data(), fresh.size(), sync));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old picture");
        EXPECT_EQ(read_text(path), fresh);
        EXPECT_FALSE(holds_temporary_file(root / "archive"));

        const fs::path folder = root / "archive/folder.jpg";
        fs::create_directories(folder / "inside");
        // A folder at the target name makes the write fail, and it must be left with its contents
        // where it was.
        EXPECT_FALSE(write_file_atomically(folder.c_str(), "x", 1, sync));
        EXPECT_TRUE(fs::is_directory(folder / "inside"));
        EXPECT_FALSE(holds_temporary_file(root / "archive"));
        fs::remove_all(folder);
    }
}

TEST_F(AtomicFile, AMissingFolderFailsAndCreatesNothing)
{
    const fs::path path = root / "absent/Sensitive_Pixels.bin";
    // The parent folder does not exist, and the write must fail without creating it.
    EXPECT_FALSE(write_file_atomically(path.c_str(), "x", 1));
    EXPECT_FALSE(fs::exists(root / "absent"));
}

} // namespace

// Outputs written through a temporary file: symbolic links followed to the file they name,
// failures that say why and leave nothing, and the clean-up a signal handler runs.
#include "base/atomicfile.h"
#include "support/filesizelimit.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A link stays a link, also a dangling one or one through another link in another directory:
// the file at the end is written.
TEST(AtomicFile, SymbolicLinksAreWrittenThrough) {
    ScratchDir dir;
    const std::string d = dir.path();
    fs::create_directory(d + "/exports");
    fs::create_symlink("exports/new.csv", d + "/dangling");
    fs::create_symlink("../exports/old.csv", d + "/exports/relative");
    fs::create_symlink(d + "/exports/relative", d + "/chain");
    dir.write("exports/old.csv", "old");
    struct Case {
        std::string output;
        std::string target;
    };
    const Case cases[] = {
        {d + "/dangling", d + "/exports/new.csv"},
        {d + "/chain", d + "/exports/old.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ASSERT_TRUE(WriteFileAtomically(c.output, "written"));
        EXPECT_TRUE(fs::is_symlink(c.output));
        EXPECT_EQ(readAll(c.target), "written");
    }
    EXPECT_EQ(namesIn(d + "/exports"),
              (std::vector<std::string>{"new.csv", "old.csv", "relative"}));

    // A loop of links names no file: refused, nothing made.
    fs::create_symlink("b", d + "/a");
    fs::create_symlink("a", d + "/b");
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(d + "/a", "x"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(d + "/a"));
}

// A write past a file size limit fails with EFBIG (the limit ignores SIGXFSZ, as the programs
// do), the target stays as it was and no temporary file is left.
TEST(AtomicFile, AFailedWriteSaysWhyAndLeavesNothing) {
    ScratchDir dir;
    const std::string path = dir.write("out.bin", "old");
    AtomicFile file;
    ASSERT_TRUE(file.open(path));
    {
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(file.write(std::string(64, 'x')));
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(file.error(), EFBIG);
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

// What a signal handler removes: the temporary files of writes under way, and nothing else;
// such a write can no longer be committed.
TEST(AtomicFile, UnfinishedFilesAreRemovedForASignalHandler) {
    ScratchDir dir;
    const std::string path = dir.write("out.bin", "old");
    AtomicFile done;
    ASSERT_TRUE(done.open(dir.path() + "/done.bin"));
    ASSERT_TRUE(done.write("done"));
    ASSERT_TRUE(done.commit());
    AtomicFile first;
    AtomicFile second;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(dir.path() + "/other.bin"));
    ASSERT_TRUE(first.write("new"));
    EXPECT_EQ(namesIn(dir.path()).size(), 4u);
    EXPECT_EQ(RemoveUnfinishedFiles(), 2);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"done.bin", "out.bin"}));
    EXPECT_FALSE(first.commit());
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(RemoveUnfinishedFiles(), 0);
}

} // namespace

// Where the program finds its data: beside the executable (the build tree), beside its bin/
// directory wherever the tree was installed, else the configured prefix.
#include "base/apppaths.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// A PID4 subdirectory decides between the candidates: build/bin has one, prefix/bin has none but
// its share/torquill does, and empty/bin has neither, which leaves the configured directory. An
// explicit first argument wins over what the executable's place would give.
TEST(AppPaths, TheApplicationDirectoryFollowsTheExecutable) {
    ScratchDir scratch;
    namespace fs = std::filesystem;
    const fs::path root = scratch.path();
    fs::create_directories(root / "build/bin/PID4");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/torquill/PID4");
    fs::create_directories(root / "empty/bin");
    const char* saved = std::getenv("TORQUILL_APP_DIR");
    // Copied because setenv and unsetenv may invalidate the pointer from getenv; after this, saved
    // only tells whether the variable was set.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::unsetenv("TORQUILL_APP_DIR");

    EXPECT_EQ(AppPaths::resolveAppDir("", (root / "build/bin/torquill").string()),
              (root / "build/bin").string());
    EXPECT_EQ(AppPaths::resolveAppDir("", (root / "prefix/bin/torquill-cli").string()),
              (root / "prefix/share/torquill").string());
    EXPECT_EQ(AppPaths::resolveAppDir("", (root / "empty/bin/torquill").string()),
              std::string(TORQUILL_INSTALL_DATADIR_FOR_TESTS));
    EXPECT_EQ(AppPaths::resolveAppDir("/opt/x", (root / "build/bin/torquill").string()), "/opt/x");
    ::setenv("TORQUILL_APP_DIR", "/from/env", 1);
    // The environment value beats the PID4 directory beside the executable, which answered the
    // same call at the start.
    EXPECT_EQ(AppPaths::resolveAppDir("", (root / "build/bin/torquill").string()), "/from/env");

    if (saved != nullptr)
        ::setenv("TORQUILL_APP_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TORQUILL_APP_DIR");
}

// Where the program finds its data: beside the executable (the build tree), beside its bin/
// directory wherever the tree was installed, else the configured prefix.
#include "base/apppaths.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Builds small directory trees under a scratch directory and checks the paths AppPaths derives
// from them: data directory, settings file, report directory and live log directory. The results
// depend on the process environment as well as on the arguments, so each test first puts the
// variables it relies on into a known state. The first test saves and restores its variable by
// hand; the later ones leave that to ScopedEnv objects, whose destructors run also when a test
// ends early.
TEST(AppPaths, TheApplicationDirectoryFollowsTheExecutable) {
    ScratchDir scratch;
    namespace fs = std::filesystem;
    const fs::path root = scratch.path();
    // PID4 lies beside the executable in build/bin, under share/torquill in prefix, and nowhere in
    // empty. The executables named below are never created; only their paths count.
    fs::create_directories(root / "build/bin/PID4");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/torquill/PID4");
    fs::create_directories(root / "empty/bin");
    const char* saved = std::getenv("TORQUILL_APP_DIR");
    // Copied before the variable changes, since setenv and unsetenv may invalidate the pointer
    // from getenv. Afterwards saved is only compared with null.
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
    // The variable wins over build/bin, which the same arguments gave while it was unset.
    EXPECT_EQ(AppPaths::resolveAppDir("", (root / "build/bin/torquill").string()), "/from/env");

    // A variable that was absent is removed again, not left empty: getenv tells the two apart.
    if (saved != nullptr)
        ::setenv("TORQUILL_APP_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TORQUILL_APP_DIR");
}

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Two objects may hold the same variable in one scope. They are destroyed in reverse order, so
    // the later one puts back the earlier one's value and the earlier one then restores the
    // original.
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps after someone else had set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

// An installed program keeps settings and reports out of its data directory, writable or not;
// the build tree and an unpacked copy keep them beside the program.
TEST(AppPaths, InstalledProgramsKeepUserFilesInTheXdgPlaces) {
    namespace fs = std::filesystem;
    ScratchDir scratch;
    const fs::path root = scratch.path();
    const fs::path home = root / "home";
    fs::create_directories(home);
    const ScopedEnv homeEnv("HOME", home.string());
    // An empty value counts as unset here: the settings are still expected under HOME/.config.
    const ScopedEnv configEnv("XDG_CONFIG_HOME", "");
    const std::string config = (home / ".config/Torquill").string();
    const std::string userFiles = (home / "Documents/Torquill").string();

    const std::string writablePrefix = (root / "local/share/torquill").string();
    // The trailing slash checks that an installed path is recognised with it as well as without
    // it.
    const std::string readOnlyPrefix = (root / "usr/share/torquill/").string();
    const std::string buildTree = (root / "build/bin").string();
    const std::string portable = (root / "Torquill-5.13").string();
    for (const std::string& dir : {writablePrefix, readOnlyPrefix, buildTree, portable})
        fs::create_directories(dir);
    fs::permissions(readOnlyPrefix, fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);

    const struct {
        std::string appDir;
        std::string settings;
        std::string reports;
    } cases[] = {
        {writablePrefix, config + "/Torquill.INI", userFiles},
        {readOnlyPrefix, config + "/Torquill.INI", userFiles},
        {buildTree, buildTree + "/Torquill.INI", buildTree},
        {portable, portable + "/Torquill.INI", portable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appDir);
        EXPECT_EQ(AppPaths::resolveSettingsFile("", c.appDir), c.settings);
        EXPECT_EQ(AppPaths::reportDirectory(c.appDir), c.reports);
        // An explicit settings path comes back unchanged for installed and portable directories
        // alike.
        EXPECT_EQ(AppPaths::resolveSettingsFile("/x/s.ini", c.appDir), "/x/s.ini");
    }
    // The test itself made only home, so these two directories were created by the calls in the
    // loop.
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_TRUE(fs::is_directory(userFiles));
    EXPECT_FALSE(fs::exists(fs::path(writablePrefix) / "Torquill.INI"));

    // XDG_CONFIG_HOME and the documents folder of user-dirs.dirs.
    const ScopedEnv otherConfig("XDG_CONFIG_HOME", (root / "cfg").string());
    // The file holds $HOME literally; the expected path below needs it expanded to the scratch
    // home.
    scratch.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    fs::create_directories(home / "Dokumente");
    EXPECT_EQ(AppPaths::resolveSettingsFile("", writablePrefix),
              (root / "cfg/Torquill/Torquill.INI").string());
    EXPECT_EQ(AppPaths::reportDirectory(writablePrefix), (home / "Dokumente/Torquill").string());
    fs::permissions(readOnlyPrefix, fs::perms::owner_write, fs::perm_options::add);
}

// Live logs stay in the working directory, unless that is the home directory (a start from the
// desktop's menu) or cannot be written.
TEST(AppPaths, LiveLogsLeaveTheHomeDirectoryForTheUsersTorquillFolder) {
    namespace fs = std::filesystem;
    ScratchDir scratch;
    const fs::path home = fs::path(scratch.path()) / "home";
    fs::create_directories(home / "work");
    const ScopedEnv homeEnv("HOME", home.string());
    const ScopedEnv configEnv("XDG_CONFIG_HOME", "");
    const std::string userFiles = (home / "Documents/Torquill").string();

    EXPECT_EQ(AppPaths::liveLogDirectory((home / "work").string()), (home / "work").string());
    EXPECT_EQ(AppPaths::liveLogDirectory(home.string()), userFiles);
    // The same directory spelled differently, so comparing the two strings alone would miss it.
    EXPECT_EQ(AppPaths::liveLogDirectory(home.string() + "/."), userFiles);
    EXPECT_EQ(AppPaths::liveLogDirectory(""), userFiles);
    if (::geteuid() != 0) { // root writes anywhere
        fs::create_directories(home / "ro");
        fs::permissions(home / "ro", fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(AppPaths::liveLogDirectory((home / "ro").string()), userFiles);
        // The write bit goes back on before the scratch directory is cleaned up.
        fs::permissions(home / "ro", fs::perms::owner_write, fs::perm_options::add);
    }
}

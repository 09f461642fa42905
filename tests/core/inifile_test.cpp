#include "base/inifile.h"
#include "support/filesizelimit.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps carriage returns visible on platforms that would otherwise translate line
// ends. A file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(IniFile, MissingKeysGiveDefaultsAndWritesPersist) {
    ScratchDir dir;
    const std::string path = dir.path() + "/Torquill.INI";
    {
        IniFile ini(path);
        EXPECT_EQ(ini.getInt("HardwareProfile", "DeviceType", 4), 4);
        EXPECT_EQ(ini.getString("Communication Settings", "COMPortNumber", "x"), "x");
        ASSERT_TRUE(ini.writeInt("HardwareProfile", "DeviceType", 205));
        ASSERT_TRUE(ini.writeString("Communication Settings", "COMPortNumber", "/dev/ttyUSB0"));
        // Written last, yet expected under the first section: a new key joins its existing section
        // and is not appended to the file.
        ASSERT_TRUE(ini.writeInt("HardwareProfile", "FirmwareVersion", 7));
    }
    EXPECT_EQ(readAll(path), "[HardwareProfile]\nDeviceType=205\nFirmwareVersion=7\n"
                             "[Communication Settings]\nCOMPortNumber=/dev/ttyUSB0\n");
    IniFile again(path);
    // Section and key names are found regardless of case.
    EXPECT_EQ(again.getInt("hardwareprofile", "devicetype", 4), 205);
    EXPECT_EQ(again.getString("Communication Settings", "COMPortNumber", ""), "/dev/ttyUSB0");
}

TEST(IniFile, KeepsForeignLinesAndReadsLeadingNumbers) {
    ScratchDir dir;
    const std::string path = dir.write(
        "Torquill.INI",
        "; comment\r\n[AboutBox]\r\nShowAtStartup = 0 trailing\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini(path);
    // The default of 1 differs from the stored 0, so the result shows that the number was read and
    // the trailing word ignored.
    EXPECT_EQ(ini.getInt("AboutBox", "ShowAtStartup", 1), 0);
    ASSERT_TRUE(ini.writeInt("AboutBox", "Extra", 3));
    // The new key goes before the blank line that closes its section. The object is still alive
    // here, so the write must already have reached the file.
    EXPECT_EQ(readAll(path),
              "; comment\n[AboutBox]\nShowAtStartup=0 trailing\nExtra=3\n\n[Other]\nA=1\n");
}

// Another instance's writes and a hand edit made while this one runs are not saved over: each
// write reads the file again and sets only its own keys in it.
TEST(IniFile, WritersKeepEachOthersChanges) {
    ScratchDir dir;
    const std::string path =
        dir.write("Torquill.INI", "[TechSupport]\nEmailAddress=old@example.com\n");
    IniFile first(path);
    IniFile second(path);
    ASSERT_TRUE(first.writeInt("Calibration Transfer", "VerifyAfterWrite", 0));
    ASSERT_TRUE(second.writeInt("AboutBox", "ShowAtStartup", 0));
    // The hand edit: a changed value, a new section with a comment.
    std::string edited = readAll(path);
    edited.replace(edited.find("old@"), 4, "new@");
    dir.write("Torquill.INI", edited + "\n[Mine]\n; kept\nKey=1\n");
    ASSERT_TRUE(first.writeInt("AboutBox", "Other", 2));
    EXPECT_EQ(readAll(path), "[TechSupport]\nEmailAddress=new@example.com\n"
                             "[Calibration Transfer]\nVerifyAfterWrite=0\n"
                             "[AboutBox]\nShowAtStartup=0\nOther=2\n"
                             "\n[Mine]\n; kept\nKey=1\n");
    EXPECT_EQ(first.getString("TechSupport", "EmailAddress", ""), "new@example.com");
    // A key both wrote holds the last write.
    ASSERT_TRUE(second.writeInt("Calibration Transfer", "VerifyAfterWrite", 1));
    EXPECT_EQ(IniFile(path).getInt("Calibration Transfer", "VerifyAfterWrite", 9), 1);
    EXPECT_EQ(IniFile(path).getInt("AboutBox", "Other", 0), 2);
}

// A file of many mebibytes is read and written whole; one beyond the limit is read as far as
// its last whole line in it and never written over, so that nothing is cut off.
TEST(IniFile, ALargeFileIsKeptWholeAndNoneIsCut) {
    ScratchDir dir;
    std::string content = "[A]\nFirst=1\n";
    while (content.size() < 5 * 1024 * 1024)
        content += "; a long comment line of a settings file that has grown very large\n";
    content += "Late=2\n";
    const std::string path = dir.write("big.INI", content);
    IniFile big(path);
    EXPECT_EQ(big.getInt("A", "Late", 0), 2);
    ASSERT_TRUE(big.writeInt("A", "New", 3));
    EXPECT_EQ(readAll(path), content + "New=3\n");

    content = "[A]\nFirst=1\n";
    content += std::string(IniFile::MaxBytes - content.size() - 4, ';') + "\nLast=4\n";
    dir.write("big.INI", content);
    IniFile huge(path);
    EXPECT_EQ(huge.getInt("A", "First", 0), 1);
    EXPECT_EQ(huge.getInt("A", "Last", 0), 0) << "its line ends past the limit";
    EXPECT_FALSE(huge.writeInt("A", "New", 5));
    EXPECT_EQ(huge.getInt("A", "New", 0), 5) << "the refused write still holds in memory";
    EXPECT_TRUE(readAll(path) == content) << "the file is left as it was";
}

// A write that could not be saved (here the file size limit a full disk stands for) is not
// lost: it is saved with the next write.
TEST(IniFile, AnUnsavedWriteIsSavedWithTheNext) {
    ScratchDir dir;
    const std::string path = dir.write("Torquill.INI", "[A]\nKey=1\n");
    IniFile ini(path);
    {
        const FileSizeLimit full(8);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(ini.writeInt("A", "Key", 2));
    }
    EXPECT_EQ(readAll(path), "[A]\nKey=1\n");
    EXPECT_EQ(ini.getInt("A", "Key", 0), 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Torquill.INI"}) << "no temporary file left";
    ASSERT_TRUE(ini.writeInt("B", "Other", 3));
    EXPECT_EQ(readAll(path), "[A]\nKey=2\n[B]\nOther=3\n");
}

// A write the file could not read back would change other settings or lose its own: a value
// with a line break could add a section and keys of its choosing.
TEST(IniFile, RefusesWritesThatWouldNotReadBack) {
    ScratchDir dir;
    const std::string content =
        "[Recent File List]\nFile1=a.gdc\n[HardwareProfile]\nDeviceType=4\n";
    const std::string path = dir.write("Torquill.INI", content);
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each row would read back as something else: "Gear=1" as the key Gear, ";Comment" as a
    // comment, "[Head" with "]" as a section header, and padded names without their blanks.
    const Case refused[] = {
        {"Recent File List", "File1", "x.gdc\n[HardwareProfile]\nDeviceType=6"},
        {"Recent File List", "File2", "line\nbreak"},
        {"Dashboard Data Items", "Gear=1", "1"},
        {"Dashboard Data Items", "", "1"},
        {"Dashboard Data Items", " Padded", "1"},
        {"Dashboard Data Items", ";Comment", "1"},
        {"Dashboard Data Items", "[Head", "]"},
        {" Padded Section", "Key", "1"},
        {"Two\nLines", "Key", "1"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        // Comparing with the earlier value shows that a refused write leaves the settings in
        // memory unchanged too, not just the file.
        const std::string before = ini.getString(c.section, c.key, "missing");
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value));
        EXPECT_EQ(ini.getString(c.section, c.key, "missing"), before);
    }
    EXPECT_EQ(readAll(path), content);

    // Blanks around a value and a carriage return inside it read back (the blanks trimmed).
    ASSERT_TRUE(ini.writeString("Recent File List", "File2", "  b.gdc  "));
    ASSERT_TRUE(ini.writeString("Dashboard Data Items", "Odd\rName", "1"));
    IniFile again(path);
    EXPECT_EQ(again.getString("Recent File List", "File2", ""), "b.gdc");
    EXPECT_EQ(again.getInt("Dashboard Data Items", "Odd\rName", 0), 1);
    EXPECT_EQ(again.getInt("HardwareProfile", "DeviceType", 0), 4);
}

TEST(IniFile, SavesTheSameFileAgainAfterLoadingIt) {
    ScratchDir dir;
    const std::string path =
        dir.write("Torquill.INI", "; note\r\r\n[A]\r\nKey = v\r\n = no key = 2\r\n");
    // Each temporary object loads the file from disk, so every step works on what the one before
    // it saved.
    ASSERT_TRUE(IniFile(path).writeInt("A", "Other", 1));
    const std::string saved = readAll(path);
    EXPECT_EQ(saved, "; note\n[A]\nKey=v\n = no key = 2\nOther=1\n");
    // The line has nothing before its first equals sign, so it is kept as foreign text and gives
    // no key; the default comes back, not 2.
    EXPECT_EQ(IniFile(path).getInt("A", "no key", 0), 0);
    ASSERT_TRUE(IniFile(path).writeInt("A", "Other", 1));
    EXPECT_EQ(readAll(path), saved);
}

// Saving re-reads the file, which trims blanks around values: a padded value this object
// wrote still reads as written after its next write, unless another writer changed it.
TEST(IniFile, APaddedValueReadsAsWrittenAfterTheNextWrite) {
    ScratchDir dir;
    const std::string path = dir.path() + "/Torquill.INI";
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("A", "Key", " v "));
    ASSERT_TRUE(ini.writeInt("A", "Other", 1));
    EXPECT_EQ(ini.getString("A", "Key", ""), " v ");
    EXPECT_EQ(IniFile(path).getString("A", "Key", ""), "v");

    ASSERT_TRUE(IniFile(path).writeString("A", "Key", "w"));
    ASSERT_TRUE(ini.writeInt("A", "Other", 2));
    EXPECT_EQ(ini.getString("A", "Key", ""), "w") << "another writer's value";
    EXPECT_EQ(readAll(path), "[A]\nKey=w\nOther=2\n");
}

/*
 * Writes settings through one object and checks them both as raw file bytes and through a second
 * object that loads the file anew. The raw comparison fixes the saved form: line feeds only, no
 * blanks around the equals sign, and foreign lines kept in place. Further tests cover the size
 * limit on reading, the refusal of names and values that would not read back, and that saving a
 * loaded file again changes nothing.
 */
#include "base/inifile.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST(IniFile, ReadsNoMoreThanFourMebibytes) {
    ScratchDir dir;
    std::string content = "[A]\nFirst=1\n";
    // The filler is one long comment line that ends 4 bytes before the limit. The line break takes
    // one byte and "Lat" the last three, so the key is cut in the middle.
    content += std::string(4 * 1024 * 1024 - content.size() - 4, ';') + "\nLate=2\n";
    IniFile ini(dir.write("big.INI", content));
    EXPECT_EQ(ini.getInt("A", "First", 0), 1);
    EXPECT_EQ(ini.getInt("A", "Late", 0), 0); // its line starts inside the limit, ends past it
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

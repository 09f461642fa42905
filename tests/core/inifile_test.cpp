#include "base/inifile.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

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
        ASSERT_TRUE(ini.writeInt("HardwareProfile", "FirmwareVersion", 7));
    }
    EXPECT_EQ(readAll(path), "[HardwareProfile]\nDeviceType=205\nFirmwareVersion=7\n"
                             "[Communication Settings]\nCOMPortNumber=/dev/ttyUSB0\n");
    IniFile again(path);
    EXPECT_EQ(again.getInt("hardwareprofile", "devicetype", 4), 205);
    EXPECT_EQ(again.getString("Communication Settings", "COMPortNumber", ""), "/dev/ttyUSB0");
}

TEST(IniFile, KeepsForeignLinesAndReadsLeadingNumbers) {
    ScratchDir dir;
    const std::string path = dir.write(
        "Torquill.INI",
        "; comment\r\n[AboutBox]\r\nShowAtStartup = 0 trailing\r\n\r\n[Other]\r\nA=1\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.getInt("AboutBox", "ShowAtStartup", 1), 0);
    ASSERT_TRUE(ini.writeInt("AboutBox", "Extra", 3));
    EXPECT_EQ(readAll(path),
              "; comment\n[AboutBox]\nShowAtStartup=0 trailing\nExtra=3\n\n[Other]\nA=1\n");
}

TEST(IniFile, ReadsNoMoreThanFourMebibytes) {
    ScratchDir dir;
    std::string content = "[A]\nFirst=1\n";
    content += std::string(4 * 1024 * 1024 - content.size() - 4, ';') + "\nLate=2\n";
    IniFile ini(dir.write("big.INI", content));
    EXPECT_EQ(ini.getInt("A", "First", 0), 1);
    EXPECT_EQ(ini.getInt("A", "Late", 0), 0); // its line starts inside the limit, ends past it
}

#include "app/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(IniFile, MissingKeysGiveDefaultsAndWritesPersist) {
    const std::string path = tempPath("torquill_inifile_test.INI");
    std::remove(path.c_str());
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
    std::remove(path.c_str());
}

TEST(IniFile, KeepsForeignLinesAndReadsLeadingNumbers) {
    const std::string path = tempPath("torquill_inifile_keep.INI");
    {
        std::ofstream out(path, std::ios::binary);
        out << "; comment\r\n[AboutBox]\r\nShowAtStartup = 0 trailing\r\n\r\n[Other]\r\nA=1\r\n";
    }
    IniFile ini(path);
    EXPECT_EQ(ini.getInt("AboutBox", "ShowAtStartup", 1), 0);
    ASSERT_TRUE(ini.writeInt("AboutBox", "Extra", 3));
    EXPECT_EQ(readAll(path),
              "; comment\n[AboutBox]\nShowAtStartup=0 trailing\nExtra=3\n\n[Other]\nA=1\n");
    std::remove(path.c_str());
}

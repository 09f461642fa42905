#pragma once

#include <string>

// The program's settings: INI sections and keys, each read with a default that is
// returned when the section or key is missing.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual int getInt(const std::string& section, const std::string& key,
                       int defaultValue) const = 0;
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual bool writeInt(const std::string& section, const std::string& key, int value) = 0;
    virtual bool writeString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
};

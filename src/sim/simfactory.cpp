/*
 * Builds the default calibration image of a product from its definition file and stores it in a
 * virtual controller. program() gets the image from defaultCalibration(), which picks the
 * definition, loads it into a document with throwaway settings and a silent notifier, and builds
 * the image. An empty image stands for a failure at any of these steps, so program() has one thing
 * to test.
 */
#include "simfactory.h"

#include "base/apppaths.h"
#include "base/notifier.h"
#include "base/settingsstore.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"
#include "simprofile.h"
#include "virtualcontroller.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Settings that live only as long as the image is built: nothing of the user's is read or
// written.
class TransientSettings : public SettingsStore {
public:
    int getInt(const std::string& section, const std::string& key, int fallback) const override {
        // The line break keeps section and key apart: without it "ab" + "c" and "a" + "bc" would
        // share an entry.
        const auto it = values_.find(section + "\n" + key);
        // The fallback covers only a missing entry; a stored text that is no number reads as 0.
        return it == values_.end() ? fallback : std::atoi(it->second.c_str());
    }
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback) const override {
        const auto it = values_.find(section + "\n" + key);
        return it == values_.end() ? fallback : it->second;
    }
    bool writeInt(const std::string& section, const std::string& key, int value) override {
        values_[section + "\n" + key] = std::to_string(value);
        return true;
    }
    bool writeString(const std::string& section, const std::string& key,
                     const std::string& value) override {
        values_[section + "\n" + key] = value;
        return true;
    }

private:
    std::map<std::string, std::string> values_;
};

// The first "*.def" file of `directory` in name order; empty without one.
std::string firstDefinition(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.is_regular_file(error) && entry.path().extension() == ".def")
            names.push_back(entry.path().string());
    // Directory order is unspecified, so sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

} // namespace

namespace SimFactory {

std::vector<std::uint8_t> defaultCalibration(const SimProfile& profile, const std::string& appDir) {
    const std::string definition = firstDefinition(
        AppPaths::productDirectory(appDir, profile.productMajor, profile.firmwareMajor));
    if (definition.empty())
        return {};
    SilentNotifier quiet;
    TransientSettings settings;
    CGDXDoc doc(quiet, settings, appDir);
    std::vector<std::uint8_t> image;
    // The steps depend on this order, and the first failure skips the rest.
    if (!doc.LoadDefinitionText(definition) || !doc.ReadApplicationID() ||
        !doc.ParseDeclarations(1) || BuildStoreImage(doc, image) != ImageResult::Done)
        return {};
    return image;
}

bool program(VirtualController& controller, const std::string& appDir) {
    const std::vector<std::uint8_t> image = defaultCalibration(controller.profile(), appDir);
    // Tables count from 0 here, so index 0 is table 1.
    return !image.empty() && controller.setTable(0, image);
}

} // namespace SimFactory

/*
 * Keeps the list in memory and mirrors it to the settings after each change. Paths are compared as
 * exact text, so two spellings of one file count as two entries.
 */
#include "shell/recentfilelist.h"

#include "base/settingsstore.h"

#include <algorithm>

namespace {

// Indexes count from 0 and keys from 1: index 0 is File1.
std::string keyOf(int index) {
    return "File" + std::to_string(index + 1);
}

} // namespace

RecentFileList::RecentFileList(SettingsStore& settings) : settings_(settings) {
    for (int i = 0; i < Size; ++i) {
        std::string path = settings_.getString(Section, keyOf(i), "");
        // Gaps and repeated entries in the settings are skipped, so later ones move up.
        if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end())
            files_.push_back(std::move(path));
    }
}

void RecentFileList::add(const std::string& path) {
    if (path.empty())
        return;
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    files_.insert(files_.begin(), path);
    if (files_.size() > static_cast<std::size_t>(Size))
        files_.resize(Size);
    save();
}

void RecentFileList::remove(const std::string& path) {
    files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
    save();
}

void RecentFileList::save() {
    for (int i = 0; i < Size; ++i) {
        // Slots past the end are written empty; otherwise a removed last entry would return at the
        // next start.
        const std::string value =
            i < static_cast<int>(files_.size()) ? files_[static_cast<std::size_t>(i)] : "";
        if (settings_.getString(Section, keyOf(i), "") != value)
            settings_.writeString(Section, keyOf(i), value);
    }
}

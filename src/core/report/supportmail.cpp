/*
 * Checks the support address, builds the mail composer's argument list and chooses the calibration
 * file to attach. CalibrationAttachment::Prepare points path_ either at the document's own file or
 * at a copy in a new temporary directory. A non-empty directory_ marks the copy as owned: Remove
 * then deletes that directory, and it runs on destruction, on move assignment and at the start of
 * each Prepare.
 */
#include "report/supportmail.h"

#include "base/apppaths.h"
#include "base/atomicfile.h"
#include "base/settingsstore.h"
#include "document/calibrationload.h"
#include "document/gdxdoc.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace SupportMail {

namespace {

bool addressCharacter(char c) {
    // The cast is needed because std::isalnum is undefined for a negative char, which bytes above
    // 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '+' ||
           c == '-';
}

bool plainPart(std::string_view part) {
    if (part.empty())
        return false;
    for (const char c : part)
        if (!addressCharacter(c))
            return false;
    return true;
}

} // namespace

std::string Address(const SettingsStore& settings) {
    return settings.getString(SettingsSection, AddressKey, DefaultAddress);
}

bool IsPlainAddress(std::string_view address) {
    // The split is at the first "@", so in "a@b@c" the domain is "b@c", which plainPart refuses.
    // The npos test must come before front(), which an empty view does not allow.
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || address.front() == '-')
        return false;
    const std::string_view domain = address.substr(at + 1);
    return plainPart(address.substr(0, at)) && plainPart(domain) && domain.front() != '.' &&
           domain.back() != '.';
}

std::string Recipient(std::string_view address) {
    return std::string(RecipientName) + " <" + std::string(address) + ">";
}

std::string CalibrationAttachmentName(const std::string& path, const std::string& title) {
    std::string name = path.empty() ? AppPaths::baseName(title) : AppPaths::baseName(path);
    // "." and ".." name directories, so the copy could not be written under them.
    if (name.empty() || name == "." || name == "..")
        name = "Untitled";
    if (name.find('.') == std::string::npos)
        name += ".gdc";
    if (name.size() > MaxAttachmentName)
        name.resize(MaxAttachmentName);
    return name;
}

std::vector<std::string> ComposerArguments(const std::vector<std::string>& attachments,
                                           std::string_view address) {
    std::vector<std::string> arguments{"--subject", Subject};
    for (const std::string& file : attachments) {
        arguments.emplace_back("--attach");
        arguments.push_back(file);
    }
    arguments.push_back(Recipient(address));
    return arguments;
}

} // namespace SupportMail

CalibrationAttachment::~CalibrationAttachment() {
    Remove();
}

CalibrationAttachment::CalibrationAttachment(CalibrationAttachment&& other) noexcept
    : path_(std::exchange(other.path_, {})), directory_(std::exchange(other.directory_, {})) {}

CalibrationAttachment& CalibrationAttachment::operator=(CalibrationAttachment&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, {});
        directory_ = std::exchange(other.directory_, {});
    }
    return *this;
}

bool CalibrationAttachment::Prepare(const CGDXDoc& doc) {
    Remove();
    std::error_code ec;
    if (!doc.GetPathName().empty() && !doc.IsModified()) {
        const fs::path own = fs::absolute(doc.GetPathName(), ec);
        // If the absolute path cannot be worked out, the path is used as the document gives it.
        path_ = ec ? doc.GetPathName() : own.string();
        return true;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "torquill-mail-XXXXXX").string();
    // ec is tested first so that mkdtemp does not run on a path built from a failed lookup.
    // mkdtemp replaces the X characters in place, so pattern then holds the real directory name.
    if (ec || ::mkdtemp(pattern.data()) == nullptr)
        return false;
    // Set before the write so that Remove can clear the directory away if writing fails.
    directory_ = pattern;
    path_ = directory_ + "/" +
            SupportMail::CalibrationAttachmentName(doc.GetPathName(), doc.GetTitle());
    if (!WriteFileAtomically(path_, StoreCalibration(doc))) {
        Remove();
        return false;
    }
    return true;
}

void CalibrationAttachment::Remove() {
    // The document's own file is attached with directory_ empty, so it is never deleted here.
    if (!directory_.empty()) {
        std::error_code ec;
        fs::remove_all(directory_, ec);
    }
    directory_.clear();
    path_.clear();
}

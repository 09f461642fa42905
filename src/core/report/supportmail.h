#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CGDXDoc;
class SettingsStore;

// The e-mail to technical support: the calibration and a fresh diagnostic report, handed to
// the desktop's mail composer (xdg-email) with the recipient and the subject below.
namespace SupportMail {

inline constexpr const char* Subject = "Norvane data for troubleshooting";
inline constexpr const char* RecipientName = "Vantrex Tech Support";
inline constexpr const char* ComposerProgram = "xdg-email";
// The support address setting: [TechSupport] EmailAddress= of the settings file.
inline constexpr const char* SettingsSection = "TechSupport";
inline constexpr const char* AddressKey = "EmailAddress";
inline constexpr const char* DefaultAddress = "techsupport@vantrex.example";
inline constexpr std::size_t MaxAttachmentName = 259;

inline constexpr const char* SendFailedText = "Send Mail failed to send message.";
// %1 the address, %2 and %3 the two files.
inline constexpr const char* NoComposerFormat =
    "No e-mail program could be started.\n\nPlease attach these two files to an e-mail to "
    "Vantrex Tech Support <%1> with the subject \"Norvane data for troubleshooting\":\n\n%2\n%3";
inline constexpr const char* TemporaryCopyNote =
    "\n\nThe copy of the calibration is removed when Torquill is closed.";
inline constexpr const char* BadAddressFormat =
    "The tech support e-mail address in the settings file ([TechSupport] EmailAddress=) is not "
    "a plain e-mail address:\n\n%1";
inline constexpr const char* CopyFailedText = "The calibration could not be copied for the e-mail.";

// The support address setting (its default when not set).
std::string Address(const SettingsStore& settings);
// A plain address local@domain of letters, digits and ". _ + -", not beginning with "-":
// nothing the composer could take as an option, a query or a second recipient.
bool IsPlainAddress(std::string_view address);
// "Vantrex Tech Support <address>".
std::string Recipient(std::string_view address);

// The name the calibration is attached under: the file name of `path`, or `title` when there is
// no path; ".gdc" appended when it has no "."; at most MaxAttachmentName characters.
std::string CalibrationAttachmentName(const std::string& path, const std::string& title);

// The composer's arguments: --subject, one --attach per file, the recipient.
std::vector<std::string> ComposerArguments(const std::vector<std::string>& attachments,
                                           std::string_view address);

} // namespace SupportMail

// The calibration file attached to the e-mail: the document's own file when it is saved and
// unchanged, else a copy of the calibration written under the attachment name into a private
// directory of its own under the system's temporary directory. Preparing never changes the
// document's path, title or modified flag.
class CalibrationAttachment {
public:
    CalibrationAttachment() = default;
    ~CalibrationAttachment(); // removes a temporary copy
    CalibrationAttachment(CalibrationAttachment&& other) noexcept;
    CalibrationAttachment& operator=(CalibrationAttachment&& other) noexcept;
    CalibrationAttachment(const CalibrationAttachment&) = delete;
    CalibrationAttachment& operator=(const CalibrationAttachment&) = delete;

    // False (nothing left behind) when the copy cannot be written.
    bool Prepare(const CGDXDoc& doc);
    // The file to attach (absolute); empty before Prepare.
    const std::string& path() const { return path_; }
    bool temporary() const { return !directory_.empty(); }
    // Removes a temporary copy and its directory; nothing for the document's own file.
    void Remove();

private:
    std::string path_;
    std::string directory_; // the private directory of a temporary copy
};

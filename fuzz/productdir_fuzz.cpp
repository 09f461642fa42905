// Lists a product directory whose entries come from the input, as the transmission type choice
// does. The input is a list of entries separated by lines "--"; an entry's first line is its
// name and the rest its content. A name ending in "/" makes a directory, "name>target" a
// symbolic link to another entry, "name|" a FIFO; any other name a regular file. The first
// entry of a name makes it.
//
// The list holds, in name order, exactly the "*.def" entries that read as regular files and
// whose [ApplicationID] names a transmission type, with the values cut to their lengths; a
// FIFO must not stop the listing.
#include "definition/definitionlimits.h"
#include "definition/definitiontext.h"
#include "document/definitionchoice.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzz::check;

// Entries made of one input; names are cut to what a file system takes.
constexpr std::size_t MaxEntries = 16;
constexpr std::size_t MaxNameBytes = 255;

const std::string& productDirectory() {
    static const std::string dir = fuzz::scratchDirectory() + "/PID4/5";
    return dir;
}

// A name the directory can hold (no "/" or NUL), so that links stay inside it.
std::string plainName(std::string_view text) {
    std::string name(text.substr(0, MaxNameBytes));
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    return name;
}

// The name of a new entry: a plain name, not "." or "..", not empty.
std::string entryName(std::string_view text) {
    const std::string name = plainName(text);
    return name == "." || name == ".." ? std::string() : name;
}

void makeEntry(std::string_view head, std::string_view content) {
    const std::string dir = productDirectory() + "/";
    std::error_code ec;
    if (head.ends_with('/')) {
        if (const std::string name = entryName(head.substr(0, head.size() - 1)); !name.empty())
            fs::create_directory(dir + name, ec);
    } else if (const std::size_t arrow = head.find('>'); arrow != std::string_view::npos) {
        if (const std::string name = entryName(head.substr(0, arrow)); !name.empty())
            fs::create_symlink(plainName(head.substr(arrow + 1)), dir + name, ec);
    } else if (head.ends_with('|')) {
        if (const std::string name = entryName(head.substr(0, head.size() - 1)); !name.empty())
            ::mkfifo((dir + name).c_str(), 0600);
    } else if (const std::string name = entryName(head); !name.empty()) {
        // A name taken by an earlier entry is left as it is: writing to a FIFO, or through a
        // link to one, would wait for a reader.
        if (!fs::exists(fs::symlink_status(dir + name, ec)))
            fuzz::writeFile(dir + name, content);
    }
}

// The names of the directory that the choice may offer, sorted.
std::vector<std::string> definitionFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(productDirectory(), ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.size() > 4 && name.ends_with(".def") &&
            fs::is_regular_file(entry.path(), typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    fs::remove_all(productDirectory(), ec);
    fs::create_directories(productDirectory(), ec);
    std::string_view rest = fuzz::bytes(data, size);
    for (std::size_t n = 0; n < MaxEntries && !rest.empty(); ++n) {
        const std::size_t cut = std::min(rest.find("\n--\n"), rest.size());
        const std::string_view entry = rest.substr(0, cut);
        rest.remove_prefix(std::min(cut + 4, rest.size()));
        const std::size_t headEnd = std::min(entry.find('\n'), entry.size());
        makeEntry(entry.substr(0, headEnd), entry.substr(std::min(headEnd + 1, entry.size())));
    }

    const std::vector<DefinitionChoice> choices = ListDefinitionFiles(productDirectory());
    std::vector<std::string> expected;
    for (const std::string& name : definitionFiles()) {
        std::string logical;
        std::string type;
        std::string description;
        PeekApplicationID(productDirectory() + "/" + name, logical, type, description);
        if (!type.empty())
            expected.push_back(name);
    }
    check(choices.size() == expected.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const DefinitionChoice& c = choices[i];
        check(c.fileName == expected[i]);
        check(!c.transmissionType.empty());
        check(c.logicalName.size() <= PeekLogicalNameLength);
        check(c.transmissionType.size() <= PeekTransmissionTypeLength);
        check(c.description.size() <= PeekDescriptionLength);
    }
    return 0;
}

/*
 * Checks a directory of definition data and gathers what is wrong in one problem list.
 * CheckDataDirectory tells from the contents whether it has a single product directory or an
 * application directory with several, and runs a ProductCheck for each product. ProductCheck loads
 * the definitions first, because the later steps compare them with generic.init, hold signature
 * offsets against their layouts and look for their default images among the signatures. Signature
 * lines are cut, split and matched by the decoder's own functions, so the check sees them as a
 * readback does. Finally the problems are grouped by file and sorted by line.
 */
#include "check/datacheck.h"

#include "base/apppaths.h"
#include "base/scannumber.h"
#include "base/userchoices.h"
#include "calibration/calibrationfile.h"
#include "check/definitioncheck.h"
#include "document/gdxdoc.h"
#include "document/oldimport.h"
#include "transfer/transreadbackdecoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Entries of a directory looked at, the largest signature and map files read, the map lines
// checked (each is looked up in the whole map).
constexpr std::size_t MaxDirectoryEntries = 10000;
constexpr std::size_t MaxSignatureFileBytes = 1024u * 1024u;
constexpr std::size_t MaxMapFileBytes = 64u * 1024u;
constexpr int MaxMapLines = 1000;

// Holds bare names; joined() puts the directory back in front. listDirectory appends to the lists
// without clearing them, so callers pass a fresh one.
struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> directories;
};

// The regular files and directories of `dir`, each sorted by name; false when it cannot be
// read.
bool listDirectory(const std::string& dir, Listing& listing) {
    std::error_code ec;
    // The error-code forms are used here so that an unreadable directory gives false instead of an
    // exception.
    fs::directory_iterator it(dir, ec);
    if (ec)
        return false;
    for (std::size_t seen = 0; it != fs::directory_iterator() && seen < MaxDirectoryEntries;
         ++seen) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        // Both tests follow symbolic links, so a link to a directory counts as a directory.
        // Entries of another type, or whose type cannot be read, are left out.
        if (it->is_directory(typeError))
            listing.directories.push_back(name);
        else if (it->is_regular_file(typeError))
            listing.files.push_back(name);
        // A failure part way ends the loop, but the names read so far are kept and the function
        // still returns true.
        if (it.increment(ec); ec)
            break;
    }
    // Directory iteration has no defined order; sorting makes the report come out the same on
    // repeated runs.
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.directories.begin(), listing.directories.end());
    return true;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The size test refuses a file called just ".def". The ending is case-sensitive.
bool isDefinitionFile(const std::string& name) {
    return name.size() > 4 && name.ends_with(".def");
}

// A number of a product directory name: digits only, at most 5 of them.
bool directoryNumber(std::string_view text, int& number) {
    // Five digits keep std::stoi well within int. Leading zeros are accepted, so "007" gives 7.
    // `number` is written on success alone.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::stoi(std::string(text));
    return true;
}

// "PID12" gives 12. "PID" by itself fails because nothing is left for the number, and the prefix
// test runs first so that substr(3) stays in range.
bool productDirectoryName(const std::string& name, int& product) {
    return name.starts_with("PID") && directoryNumber(std::string_view(name).substr(3), product);
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// `dir` without trailing slashes ("/" stays).
std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Reads a whole data file of at most `maxBytes`; false with `problem` set when it is missing,
// larger or unreadable.
bool readDataFile(const std::string& path, std::size_t maxBytes, const char* missingText,
                  std::string& bytes, std::string& problem) {
    std::error_code ec;
    bool tooLarge = false;
    // Tested apart from the read so that an absent file gets the caller's text saying what its
    // absence means. A directory of that name counts as missing too.
    if (!fs::is_regular_file(path, ec))
        problem = std::string("missing: ") + missingText;
    else if (!ReadWholeFile(path, maxBytes, bytes, tooLarge))
        problem =
            tooLarge ? "larger than " + std::to_string(maxBytes) + " bytes" : "cannot be read";
    else
        return true;
    return false;
}

// unique_ptr does not call its deleter for a null pointer, so a failed open is not closed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads nothing and answers no to everything: a choice list is left to the caller.
class NoChoices : public UserChoices {
public:
    int SelectTable(std::uint16_t, bool) override { return TableChoiceCancel; }
    int ChooseTransmissionType(const std::vector<std::string>&) override { return -1; }
    bool SaveModified(const std::string&) override { return false; }
    bool WriteWithoutTransmissionType() override { return false; }
};

// The layout keys whose values differ, as "$Key a (generic.init: b)".
std::string layoutDifferences(const BlockLayout& a, const BlockLayout& generic) {
    std::string text;
    // Equal values add nothing, so an empty result means that the layouts agree. A difference
    // reads like "$FlashBlockSize 64 (generic.init: 32)", with a comma before later ones.
    const auto add = [&](const std::string& name, long va, long vb) {
        if (va != vb)
            text += (text.empty() ? "" : ", ") + name + " " + std::to_string(va) +
                    " (generic.init: " + std::to_string(vb) + ")";
    };
    // The table gives a member pointer per key, so a key added there is compared here without a
    // change to this function.
    for (const BlockLayoutKey& key : BlockLayoutKeys)
        add(std::string(key.name), a.*key.member, generic.*key.member);
    add("$FlashBlockSize", a.flashBlockSize, generic.flashBlockSize);
    add("$CalBufferSize", a.calBufferSize, generic.calBufferSize);
    return text;
}

// One line of a signature file: its file line and its text as the decoder reads it.
struct SignatureLine {
    // Pieces of one overlong file line carry the same number.
    int line = 0;
    std::string text;
    bool choice = false; // a line of the choice list after a "*" result
};

// --- a product directory ------------------------------------------------------------------------

class ProductCheck {
public:
    ProductCheck(std::string dir, std::string shown, std::string appDir, ProblemList& problems)
        : dir_(std::move(dir)), shown_(std::move(shown)), appDir_(std::move(appDir)),
          problems_(problems) {}

    void run(const Listing& listing, int product);

private:
    void checkAgreement(DefinitionCheck& generic, int product);
    bool readSignatureLines(std::vector<SignatureLine>& lines);
    void checkSignatureLines(std::vector<SignatureLine>& lines);
    void checkChoices(std::vector<SignatureLine>& lines, std::size_t at);
    void checkNamedDefinition(int line, std::string_view name);
    void checkRecognition(const std::vector<SignatureLine>& lines, const DefinitionCheck& def);
    void problem(const std::string& file, int line, const std::string& message) {
        problems_.add(file.empty() ? shown_ : joined(shown_, file), line, message);
    }

    std::string dir_;
    std::string shown_;
    std::string appDir_;
    ProblemList& problems_;
    // Definitions that failed to load are not in here, so the later steps can use each entry's
    // layout.
    std::vector<std::unique_ptr<DefinitionCheck>> definitions_; // the .def files, loaded
};

void ProductCheck::run(const Listing& listing, int product) {
    // The problem is noted but the check goes on. A negative number later switches off the ProdID
    // comparison.
    if (product < 0)
        problem("", 0, "not a product directory PID<n>/<fw>: the program does not look here");
    std::unique_ptr<DefinitionCheck> generic;
    if (contains(listing.files, GenericDefinitionName)) {
        generic = std::make_unique<DefinitionCheck>(joined(dir_, GenericDefinitionName),
                                                    joined(shown_, GenericDefinitionName), appDir_,
                                                    problems_);
        // A generic.init that does not load is dropped, which also skips the agreement check
        // below.
        if (generic->Load())
            generic->CheckContent();
        else
            generic.reset();
    } else {
        problem(GenericDefinitionName, 0, "missing: a new calibration starts from it");
    }
    for (const std::string& name : listing.files) {
        if (!isDefinitionFile(name))
            continue;
        auto def = std::make_unique<DefinitionCheck>(joined(dir_, name), joined(shown_, name),
                                                     appDir_, problems_);
        // A definition that does not load takes no part in the agreement, offset or recognition
        // checks.
        if (!def->Load())
            continue;
        def->CheckContent();
        definitions_.push_back(std::move(def));
    }
    // Looks at the file names and not at definitions_, so a definition that merely failed to load
    // is not also reported as absent.
    if (std::none_of(listing.files.begin(), listing.files.end(), isDefinitionFile))
        problem("", 0, "no definition file (*.def)");
    if (generic)
        checkAgreement(*generic, product);
    std::vector<SignatureLine> lines;
    // Without signature lines the recognition check would report every definition, so the one
    // problem about the file is enough.
    if (!readSignatureLines(lines))
        return;
    checkSignatureLines(lines);
    for (const auto& def : definitions_)
        checkRecognition(lines, *def);
}

// generic.init stands for the product until a definition is chosen: it describes the same
// controller memory and product as every definition.
void ProductCheck::checkAgreement(DefinitionCheck& generic, int product) {
    // The identity is compared just where identityRead() holds, here and for the definitions
    // below. The layouts are compared regardless of it.
    const ApplicationIdentity& g = generic.identity();
    if (generic.identityRead() && g.transmissionType != ApplicationIdentity::NoTransmissionType)
        problem(GenericDefinitionName, 0,
                "TransmissionType is " + Quoted(g.transmissionType) + ", not None");
    for (const auto& def : definitions_) {
        const std::string name = fs::path(def->shownName()).filename().string();
        const std::string differences = layoutDifferences(def->layout(), generic.layout());
        if (!differences.empty())
            problem(name, 0, "[Declarations] layout differs from generic.init: " + differences);
        if (!def->identityRead())
            continue;
        const ApplicationIdentity& id = def->identity();
        // Compared as text with the plain decimal number: for directory PID007 the product is 7,
        // so ProdID "7" agrees and "007" does not.
        if (product >= 0 && id.prodId != std::to_string(product))
            problem(name, 0,
                    "ProdID " + Quoted(id.prodId) + " in directory PID" + std::to_string(product));
        // Without an identity in generic.init there is no name to compare with, so this test is
        // skipped.
        if (generic.identityRead() && id.prodName != g.prodName)
            problem(name, 0,
                    "ProdName " + Quoted(id.prodName) + " differs from generic.init's " +
                        Quoted(g.prodName));
        if (id.transmissionType == ApplicationIdentity::NoTransmissionType)
            problem(name, 0, "TransmissionType None: the definition cannot be chosen");
    }
}

bool ProductCheck::readSignatureLines(std::vector<SignatureLine>& lines) {
    const std::string name = CTransReadbackDecoder::SignatureFileName;
    std::string bytes;
    std::string failure;
    if (!readDataFile(joined(dir_, name), MaxSignatureFileBytes,
                      "a calibration read from the controller is not recognised", bytes, failure)) {
        problem(name, 0, failure);
        return false;
    }
    // fmemopen may fail for a size of zero. An empty file therefore succeeds here with no lines,
    // and checkSignatureLines reports that no signature line exists.
    if (bytes.empty())
        return true;
    // A stream over the bytes lets the decoder's ReadLine do the cutting. The stream reads from
    // `bytes`, which is declared earlier and so is destroyed after it.
    std::unique_ptr<std::FILE, FileCloser> file(::fmemopen(bytes.data(), bytes.size(), "r"));
    if (!file) {
        problem(name, 0, "cannot be read");
        return false;
    }
    int line = 1;
    std::string piece;
    while (CTransReadbackDecoder::ReadLine(file.get(), piece)) {
        lines.push_back({line, piece});
        // The file line advances at a newline alone. A line ten characters over the limit comes as
        // two pieces with the same number, and the first of them is reported. A shorter piece
        // without a newline is the end of the file.
        if (!piece.empty() && piece.back() == '\n')
            ++line;
        else if (piece.size() == CTransReadbackDecoder::MaxLineLength)
            problem(name, line,
                    "longer than " + std::to_string(CTransReadbackDecoder::MaxLineLength) +
                        " characters: the rest is read as a line of its own");
    }
    return true;
}

void ProductCheck::checkSignatureLines(std::vector<SignatureLine>& lines) {
    const std::string file = CTransReadbackDecoder::SignatureFileName;
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view signature;
        std::string_view result;
        // checkChoices marks lines behind the current one, so this same loop meets them later and
        // must not take them for signatures.
        if (lines[i].choice ||
            !CTransReadbackDecoder::SplitSignatureLine(lines[i].text, signature, result))
            continue;
        any = true;
        const int line = lines[i].line;
        std::vector<CTransReadbackDecoder::SignatureItem> items;
        if (!CTransReadbackDecoder::ParseSignature(signature, items))
            problem(file, line,
                    "not a list of @offset:value:mask items: " +
                        Quoted(scan::trimBlanks(signature)));
        // An offset equal to the total size is already outside: with 512 bytes the last one inside
        // is 511. The break leaves the inner loop, so an item is reported for the first definition
        // it does not fit and the next item is still checked.
        for (const auto& item : items)
            for (const auto& def : definitions_)
                if (item.offset >= def->layout().totalBlockSize) {
                    problem(file, line,
                            "offset " + std::to_string(item.offset) +
                                " lies outside the image of " +
                                fs::path(def->shownName()).filename().string());
                    break;
                }
        // A leading "*" announces a list of choices on the following lines; other text is itself
        // the file name. An empty result names no file, so there is nothing to look up.
        if (!result.empty() && result.front() == '*')
            checkChoices(lines, i);
        else if (!result.empty())
            checkNamedDefinition(line, result);
    }
    if (!any)
        problem(file, 0, "no signature line \"@offset:value:mask ... = file\"");
}

// The choice list after the "*" result of line `at`, as the decoder reads it.
void ProductCheck::checkChoices(std::vector<SignatureLine>& lines, std::size_t at) {
    const std::string file = CTransReadbackDecoder::SignatureFileName;
    std::size_t count = 0;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        CTransReadbackDecoder::Choice choice;
        const auto kind = CTransReadbackDecoder::ReadChoiceLine(lines[i].text, choice);
        if (kind == CTransReadbackDecoder::ChoiceLine::End)
            break;
        // Blank lines neither end the list nor count as choices.
        if (kind == CTransReadbackDecoder::ChoiceLine::Blank)
            continue;
        // Marked before the limit is tested, so surplus choices are not read as signatures either.
        lines[i].choice = true;
        // Counting comes first, so the first choice beyond MaxChoices is the first one reported.
        // Its file name is not looked up.
        if (++count > CTransReadbackDecoder::MaxChoices) {
            problem(file, lines[i].line,
                    "more than " + std::to_string(CTransReadbackDecoder::MaxChoices) +
                        " choices: this one is not offered");
            continue;
        }
        checkNamedDefinition(lines[i].line, choice.fileName);
        if (choice.displayText.empty())
            problem(file, lines[i].line, "a choice without display text is not offered");
    }
    // The problem goes to the line with the "*", since there is no choice line to point at.
    if (count == 0)
        problem(file, lines[at].line, "\"*\" without choice lines \"*file*display text\"");
}

// A definition file a signature line names: a plain file name of this directory.
void ProductCheck::checkNamedDefinition(int line, std::string_view name) {
    const std::string file = CTransReadbackDecoder::SignatureFileName;
    const std::string text(name);
    std::error_code ec;
    // The first test that fails gives the one problem for this name. Separators are refused before
    // the file is looked for, because "../x.def" could exist and an absolute name would replace
    // dir_ when the paths are joined. An empty name ends as "no file".
    if (text.size() > CTransReadbackDecoder::MaxNameLength)
        problem(file, line,
                "file name longer than " + std::to_string(CTransReadbackDecoder::MaxNameLength) +
                    " characters");
    else if (text.find_first_of("/\\") != std::string::npos)
        problem(file, line, Quoted(text) + " is no file name of this directory");
    else if (!fs::is_regular_file(fs::path(dir_) / text, ec))
        problem(file, line, "no file " + Quoted(text) + " in this directory");
}

// The default image of a definition, read back from a controller, leads to that definition:
// named by the first matching line, or offered in its choice list.
void ProductCheck::checkRecognition(const std::vector<SignatureLine>& lines,
                                    const DefinitionCheck& def) {
    const std::vector<std::uint8_t>& image = def.defaultImage();
    // With no default image there is nothing to recognise.
    if (image.empty())
        return;
    const std::string file = CTransReadbackDecoder::SignatureFileName;
    const std::string name = fs::path(def.shownName()).filename().string();
    // The line of the first match, used for the messages only; the verdict comes from the decoder
    // below. File lines start at 1, so 0 is free to mean that none matched.
    int matching = 0;
    for (const SignatureLine& l : lines) {
        std::string_view signature;
        std::string_view result;
        if (CTransReadbackDecoder::SplitSignatureLine(l.text, signature, result) &&
            CTransReadbackDecoder::MatchSignature(signature, image)) {
            matching = l.line;
            break;
        }
    }
    // Declared before the decoder, which holds its address, so that it is destroyed after it.
    NoChoices noChoices;
    CTransReadbackDecoder decoder(&noChoices);
    std::string named;
    // On true the decoder has settled on a definition by itself, and comparing its name completes
    // the check. On false the outcome has to be told from its choice list.
    if (decoder.DecodeReadback(dir_, named, image)) {
        if (named != name)
            problem(file, matching, "recognises the default image of " + name + " as " + named);
        return;
    }
    const auto& choices = decoder.choices();
    // The display text is required because a choice without it is not offered.
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const auto& c) {
        return c.fileName == name && !c.displayText.empty();
    });
    if (offered)
        return;
    // The order separates three outcomes: no line matched, a line matched but brought no choices,
    // or its choices leave this definition out.
    if (matching == 0)
        problem(file, 0, "no line recognises the default image of " + name);
    else if (choices.empty())
        problem(file, matching, "keeps the current definition for the default image of " + name);
    else
        problem(file, matching, "offers a choice without " + name + " for its default image");
}

// --- an application directory -------------------------------------------------------------------

// OldTypetoDef.map: every line is reached by its type and names a definition of the default
// product directory, where the old calibration import loads it.
void checkOldTypeMap(const std::string& appDir, const std::string& shownAppDir,
                     ProblemList& problems) {
    const std::string path = joined(appDir, OldTypeMapName);
    const std::string shown = joined(shownAppDir, OldTypeMapName);
    std::string bytes;
    std::string failure;
    if (!readDataFile(path, MaxMapFileBytes,
                      "calibrations of the former program cannot be imported", bytes, failure)) {
        problems.add(shown, 0, failure);
        return;
    }
    // The map's files are looked up in the default product directory, whichever product
    // directories are present.
    const std::string productDir = AppPaths::productDirectory(
        appDir, DocumentSettings::DefaultDeviceType, DocumentSettings::DefaultFirmwareVersion);
    const std::string productName = "PID" + std::to_string(DocumentSettings::DefaultDeviceType) +
                                    "/" + std::to_string(DocumentSettings::DefaultFirmwareVersion);
    std::string_view rest = bytes;
    for (int line = 1; !rest.empty(); ++line) {
        // The notice is given once, at the first line beyond the limit. Blank lines count towards
        // it.
        if (line > MaxMapLines) {
            problems.add(shown, line, "the lines from here on are not checked");
            break;
        }
        // Without a newline the line runs to the end of the text, and the second min keeps the
        // removal within bounds: "A=x" gives end 3 and three characters go. A newline at the very
        // end makes no further empty line.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view text = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (scan::trimBlanks(text).empty())
            continue;
        if (text.size() > MaxMapLine) {
            problems.add(shown, line, "longer than " + std::to_string(MaxMapLine) + " characters");
            continue;
        }
        const std::size_t equals = text.find('=');
        // An "=" in first place leaves no type, which is refused like a missing "=".
        if (equals == std::string_view::npos || equals == 0) {
            problems.add(shown, line, "not \"type=definition file\"");
            continue;
        }
        // The type is kept with its blanks, so "A =x.def" has type "A ". The file name is trimmed
        // and reduced to its last path part.
        const std::string type(text.substr(0, equals));
        const std::string own =
            AppPaths::baseName(std::string(scan::trimBlanks(text.substr(equals + 1))));
        std::string found;
        // Looks the line's own type up in the whole map. A different file means an earlier line
        // has claimed the type; an earlier line naming the same file goes unreported, as the
        // result agrees.
        LookupOldType(path, type, found);
        std::error_code ec;
        if (found != own)
            problems.add(shown, line,
                         "type " + Quoted(type) + " is found by an earlier line (" + found + ")");
        else if (own.empty())
            problems.add(shown, line, "names no definition file");
        else if (!fs::is_regular_file(fs::path(productDir) / own, ec))
            problems.add(shown, line, "no definition file " + Quoted(own) + " in " + productName);
    }
}

// The product directories PID<n>/<fw> of an application directory, as "PID<n>/<fw>".
std::vector<std::pair<std::string, int>> productDirectories(const std::string& appDir,
                                                            const Listing& listing) {
    // Holds the path below the application directory and the product number: "PID7/2" is paired
    // with 7.
    std::vector<std::pair<std::string, int>> found;
    for (const std::string& pid : listing.directories) {
        int product = 0;
        Listing firmware;
        // The name is tested first, so directories without a product name are not read. A product
        // directory that cannot be listed is passed over.
        if (!productDirectoryName(pid, product) || !listDirectory(joined(appDir, pid), firmware))
            continue;
        for (const std::string& fw : firmware.directories) {
            int number = 0;
            // The firmware number is parsed to test the name; its value is not used further.
            if (directoryNumber(fw, number))
                found.emplace_back(pid + "/" + fw, product);
        }
    }
    return found;
}

// One of these files is enough, so a product directory that lacks generic.init is still recognised
// and then gets that reported.
bool isProductListing(const Listing& listing) {
    return contains(listing.files, GenericDefinitionName) ||
           contains(listing.files, CTransReadbackDecoder::SignatureFileName) ||
           std::any_of(listing.files.begin(), listing.files.end(), isDefinitionFile);
}

// The product number of a product directory PID<n>/<fw>; -1 when its path is not one.
int productNumberOf(const std::string& dir) {
    std::error_code ec;
    // Made absolute so that "." works too: from /data/PID7/2 it becomes "/data/PID7/2/". The
    // closing slash leaves an empty file name, which the next step drops, and the result is 7.
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    if (path.filename().empty())
        path = path.parent_path();
    int product = 0;
    int firmware = 0;
    if (!directoryNumber(path.filename().string(), firmware) ||
        !productDirectoryName(path.parent_path().filename().string(), product))
        return -1;
    return product;
}

// The application directory of a product directory: two levels up.
std::string applicationDirectoryOf(const std::string& dir) {
    std::error_code ec;
    // Worked on the path text alone, without following links: "/data/PID7/2/" becomes
    // "/data/PID7/2" and then "/data".
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    if (path.filename().empty())
        path = path.parent_path();
    return path.parent_path().parent_path().string();
}

} // namespace

bool CheckDataDirectory(const std::string& dir, std::vector<CheckProblem>& problems,
                        std::string& error) {
    const std::string shown = withoutTrailingSlash(dir);
    Listing listing;
    std::error_code ec;
    // On failure `error` is set and `problems` is left as the caller passed it.
    if (!fs::is_directory(dir, ec) || !listDirectory(dir, listing)) {
        error = "cannot read directory " + dir;
        return false;
    }
    ProblemList found;
    // Tested before the search for products, so a directory that has definition files of its own
    // is checked as a product directory, without its subdirectories or the old type map.
    if (isProductListing(listing)) {
        ProductCheck(dir, shown, applicationDirectoryOf(dir), found)
            .run(listing, productNumberOf(dir));
    } else {
        const auto products = productDirectories(dir, listing);
        if (products.empty()) {
            error = dir + " is neither a product directory (PID<n>/<fw>) nor an application "
                          "directory";
            return false;
        }
        for (const auto& [name, product] : products) {
            Listing productListing;
            const std::string path = joined(dir, name);
            // The result is not tested: a directory that cannot be read leaves the listing empty
            // and is reported for its missing files.
            listDirectory(path, productListing);
            ProductCheck(path, joined(shown, name), dir, found).run(productListing, product);
        }
        checkOldTypeMap(dir, shown, found);
    }
    // Each file's problems by line, the files in the order checked.
    problems = found.problems();
    std::vector<std::string> order;
    for (const CheckProblem& p : problems)
        if (!contains(order, p.file))
            order.push_back(p.file);
    const auto rank = [&](const CheckProblem& p) {
        return std::make_pair(std::find(order.begin(), order.end(), p.file) - order.begin(),
                              p.line);
    };
    // The stable sort keeps problems of the same line in the order they were found.
    std::stable_sort(
        problems.begin(), problems.end(),
        [&](const CheckProblem& a, const CheckProblem& b) { return rank(a) < rank(b); });
    return true;
}

// Checks the product data delivered beside the program (data/): every definition file parses
// with a full rebuild; every name that a formula, condition, assignment list, data item, graph
// element or settings control uses resolves; every image byte a definition declares lies
// inside the calibration image and belongs to one variable only; every file a definition
// names exists. A problem is reported with the file and line it comes from.

#include "base/memorynames.h"
#include "base/scannumber.h"
#include "comm/xcu_monitor.h"
#include "definition/definitiontext.h"
#include "definition/variabletable.h"
#include "formula/formulaparser.h"
#include "graph/checkedformat.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path DataDir = fs::path(TORQUILL_SOURCE_DIR) / "data";

std::string readFile(const fs::path& path) {
    if (!fs::is_regular_file(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Product directories PID<n>/<fw> below data/, sorted.
std::vector<fs::path> productDirectories() {
    std::vector<fs::path> dirs;
    for (const auto& pid : fs::directory_iterator(DataDir))
        if (pid.is_directory() && startsWith(pid.path().filename().string(), "PID"))
            for (const auto& fw : fs::directory_iterator(pid.path()))
                if (fw.is_directory())
                    dirs.push_back(fw.path());
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

// generic.init and every .def file of every product directory.
std::vector<fs::path> definitionFiles() {
    std::vector<fs::path> files;
    for (const fs::path& dir : productDirectories())
        for (const auto& f : fs::directory_iterator(dir))
            if (f.path().extension() == ".def" || f.path().filename() == "generic.init")
                files.push_back(f.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string relativeName(const fs::path& path) {
    return fs::relative(path, DataDir).generic_string();
}

// Maps a position in the loaded definition text back to a line of the file, replaying the
// loading rules: comments cut, lines trimmed, empty lines dropped, each kept line preceded
// by one "\n".
class LineMap {
public:
    explicit LineMap(const std::string& content) {
        std::istringstream in(content);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const auto comment = line.find("//");
            if (comment != std::string::npos)
                line.erase(comment);
            if (!trim(line).empty())
                keptLines_.push_back(number);
        }
    }
    int lineOf(const std::string& text, std::size_t position) const {
        const auto newlines = std::count(
            text.begin(),
            text.begin() + static_cast<std::ptrdiff_t>(std::min(position, text.size())), '\n');
        if (newlines <= 0 || static_cast<std::size_t>(newlines) > keptLines_.size())
            return 0;
        return keptLines_[static_cast<std::size_t>(newlines) - 1];
    }

private:
    std::vector<int> keptLines_;
};

// Bytes of a static value in the calibration image; signed kinds and texts have none.
int staticBytes(VariableKind kind) {
    switch (kind) {
    case VariableKind::I8:
        return 1;
    case VariableKind::I16:
        return 2;
    case VariableKind::I32:
    case VariableKind::F32:
        return 4;
    default:
        return 0;
    }
}

// Live values are read from 64-byte frames kept at 0, 64, 128 and 192 of a 256-byte buffer;
// data logs keep the first 128 bytes.
constexpr int LiveBufferBytes = 256;
constexpr int LogRecordBytes = 128;

struct LiveUse {
    bool used = false;    // a D, U, L or M reference was substituted
    int highestByte = -1; // last buffer byte a D, U or L reference reads
};

// Loads one definition file and collects every problem found in it.
class DefinitionCheck {
public:
    explicit DefinitionCheck(const fs::path& path)
        : path_(path), content_(readFile(path)), lines_(content_) {
        loaded_ = def_.LoadDefinitionText(path.string());
        if (!loaded_) {
            problem(0, "cannot be loaded");
            return;
        }
        if (!def_.ReadApplicationID(identity_))
            problem(0, "[ApplicationID] lacks LogicalName, TransmissionType or ProdName");
        DeclarationsResult result = DeclarationsResult::Parsed;
        parsed_ = vars_.ParseDeclarations(def_, 1, &result);
        if (!parsed_)
            problem(0, "[Declarations] does not parse (missing section or layout key)");
        for (const auto& m : notifier_.messages)
            problem(0, "message while parsing: " + m.caption + ": " + m.text);
        notifier_.messages.clear();
    }

    bool parsed() const { return loaded_ && parsed_; }
    const std::vector<std::string>& problems() const { return problems_; }
    const VariableTable& variables() const { return vars_; }
    const TableStore& tables() const { return tables_; }
    const ApplicationIdentity& identity() const { return identity_; }
    bool streaming() const { return vars_.layout().nvmTypeCode() >= 3; }

    void checkAll() {
        if (!parsed())
            return;
        checkImageLayout();
        checkDefaults();
        checkFormulaLists();
        checkDataItems();
        checkGraphicalTuning();
        checkFaultCodes();
        checkDialog("[ConfigurationDialog]");
        checkDialog("[QuickTuneDialog]");
    }

private:
    // ---- reporting ---------------------------------------------------------------------
    const std::string& text() const { return def_.text(); }
    void problem(std::size_t position, const std::string& message) {
        std::ostringstream s;
        s << relativeName(path_) << ":" << lines_.lineOf(text(), position) << ": " << message;
        // Pages shared by both dialogs are checked twice; report each problem once.
        if (std::find(problems_.begin(), problems_.end(), s.str()) == problems_.end())
            problems_.push_back(s.str());
    }
    std::size_t positionOf(std::string_view view) const {
        if (view.data() >= text().data() && view.data() <= text().data() + text().size())
            return static_cast<std::size_t>(view.data() - text().data());
        return 0;
    }
    std::size_t scopeStart(EntryScope scope) const { return def_.scopeRange(scope).begin; }

    // The value of `key` in `scope`. The key must start its own line: a key found first
    // inside another key or a value (Name inside DisplayName) reads the wrong entry.
    std::optional<std::string_view> entry(std::string_view key, EntryScope scope) {
        const auto value = def_.FindEntry(key, scope);
        if (!value)
            return std::nullopt;
        const auto range = def_.scopeRange(scope);
        const std::string needle = std::string(key) + " ";
        const auto at = text().find(needle, range.begin);
        if (at != std::string::npos && at > 0 && text()[at - 1] != '\n')
            problem(at, "key " + std::string(key) + " is first found inside another line");
        return value;
    }
    std::string entryText(std::string_view key, EntryScope scope) {
        const auto v = entry(key, scope);
        return v ? std::string(*v) : std::string();
    }
    std::optional<int> entryInt(std::string_view key, EntryScope scope) {
        const auto v = entry(key, scope);
        if (!v)
            return std::nullopt;
        std::int32_t value = 0;
        if (scan::scanInt(*v, value) != 1) {
            problem(positionOf(*v), std::string(key) + " is not a number: " + std::string(*v));
            return std::nullopt;
        }
        return value;
    }
    std::optional<float> entryFloat(std::string_view key, EntryScope scope) {
        const auto v = entry(key, scope);
        if (!v)
            return std::nullopt;
        float value = 0;
        if (scan::scanFloat(*v, value) != 1) {
            problem(positionOf(*v), std::string(key) + " is not a number: " + std::string(*v));
            return std::nullopt;
        }
        return value;
    }

    // ---- resolving names ------------------------------------------------------------------
    bool resolves(char type, const std::string& name) {
        bool ok = false;
        switch (type) {
        case 'I':
        case 'S':
            ok = static_cast<bool>(vars_.ResolveInteger(name));
            break;
        case 'F':
            ok = static_cast<bool>(vars_.ResolveFloat(name));
            break;
        case 'T':
            ok = vars_.ResolveTable(name) >= 0;
            break;
        case 'P': // a string (pSTR) variable
            ok = vars_.ResolveString(name) >= 0;
            break;
        default:
            break;
        }
        notifier_.messages.clear();
        return ok;
    }

    // Checks every reference of a formula (letter, ":", name, ":") and that the formula
    // parses once the references are replaced by numbers. `live` collects the live references.
    void checkFormula(std::string_view formula, std::size_t position, const std::string& what,
                      LiveUse* live = nullptr) {
        std::string plain;
        std::size_t i = 0;
        while (i < formula.size()) {
            const auto colon = formula.find(':', i);
            if (colon == std::string_view::npos) {
                plain += formula.substr(i);
                break;
            }
            if (colon == i) {
                problem(position, what + ": a \":\" without a reference letter");
                return;
            }
            plain += formula.substr(i, colon - 1 - i);
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(formula[colon - 1])));
            std::string_view rest = formula.substr(colon + 1);
            std::string_view name = rest.substr(0, std::min(rest.find(' '), std::size_t{80}));
            const auto close = name.find(':');
            if (close == std::string_view::npos) {
                problem(position, what + ": reference without closing \":\"");
                return;
            }
            name = name.substr(0, close);
            checkReference(letter, std::string(name), position, what, live);
            plain += "1";
            i = colon + 1 + name.size() + 1;
        }
        if (plain.find_first_not_of(' ') == std::string::npos)
            return;
        CFormulaParser parser;
        int errorPosition = 0;
        std::string errorText;
        parser.Evaluate(plain, 1.0, errorPosition, errorText, true);
        if (errorPosition != 0)
            problem(position, what + ": formula does not parse: " + std::string(formula) + " (" +
                                  errorText + ")");
    }

    void checkReference(char letter, const std::string& name, std::size_t position,
                        const std::string& what, LiveUse* live) {
        switch (letter) {
        case 'S':
        case 'I':
        case 'F':
        case 'T':
            if (!resolves(letter, name))
                problem(position,
                        what + ": " + std::string(1, letter) + ":" + name + ": does not resolve");
            return;
        case 'M': {
            if (streaming())
                problem(position, what + ": M:" + name + ": in a streaming product");
            if (MemoryNames::addressOf(name) == 0)
                problem(position, what + ": M:" + name + ": is no RAM name");
            if (live)
                live->used = true;
            return;
        }
        case 'D':
        case 'U':
        case 'L': {
            if (!streaming())
                problem(position, what + ": " + std::string(1, letter) + ":" + name +
                                      ": in a polled product, which has no live frames");
            const int code = MemoryNames::addressOf(name);
            const int bits = code & 0xC000;
            const int width = bits == 0x4000 ? 2 : bits == 0x8000 ? 4 : 1;
            const int offset = code & 0x3FFF;
            if (code == 0 || offset + width > LiveBufferBytes)
                problem(position, what + ": " + std::string(1, letter) + ":" + name +
                                      ": is no live address inside the frame buffer");
            if (live) {
                live->used = true;
                live->highestByte = std::max(live->highestByte, offset + width - 1);
            }
            return;
        }
        default:
            problem(position, what + ": unknown reference letter " + std::string(1, letter));
        }
    }

    // An assignment list: items @name M:mask I:value, @name I:value, @name F:value. (The
    // forms with the value V take a value from code and have no place in a definition.)
    void checkAssignments(std::string_view list, std::size_t position, const std::string& what) {
        std::istringstream in{std::string(list)};
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            problem(position, what + ": empty assignment list");
        for (std::size_t i = 0; i < words.size();) {
            if (words[i].size() < 2 || words[i][0] != '@' || i + 1 >= words.size()) {
                problem(position, what + ": not an assignment item: " + words[i]);
                return;
            }
            const std::string name = words[i].substr(1);
            std::string form = words[i + 1];
            i += 2;
            std::int32_t number = 0;
            if (startsWith(form, "M:")) {
                if (scan::scanInt(std::string_view(form).substr(2), number) != 1 ||
                    i >= words.size() || !startsWith(words[i], "I:")) {
                    problem(position, what + ": mask item without I: value for @" + name);
                    return;
                }
                form = words[i++];
            }
            const std::string_view value = std::string_view(form).substr(2);
            char type = 0;
            if (startsWith(form, "I:"))
                type = 'I';
            else if (startsWith(form, "F:"))
                type = 'F';
            float real = 0;
            const bool numeric =
                type == 'I' ? scan::scanInt(value, number) == 1 : scan::scanFloat(value, real) == 1;
            if (type == 0 || !numeric) {
                problem(position, what + ": not an assignment item: @" + name + " " + form);
                return;
            }
            if (!resolves(type, name))
                problem(position, what + ": @" + name + " does not resolve as " +
                                      (type == 'I' ? "an integer" : "a float") + " variable");
        }
    }

    void checkAssignmentEntry(std::string_view key, EntryScope scope, const std::string& what) {
        if (const auto v = entry(key, scope))
            checkAssignments(*v, positionOf(*v), what + " " + std::string(key));
    }

    // A printf format from the file must accept the arguments it is given.
    void checkFormat(std::string_view format, std::span<const FormatArg> args, std::size_t position,
                     const std::string& what) {
        char out[256];
        if (!FormatChecked(out, sizeof out, format, args))
            problem(position, what + ": format does not fit its arguments: " + std::string(format));
    }
    void checkRealFormat(std::string_view format, std::size_t position, const std::string& what) {
        const FormatArg args[] = {FormatArg::Real(1.5)};
        checkFormat(format, args, position, what);
    }
    void checkCallOut(std::string_view format, std::size_t position, const std::string& what) {
        const FormatArg args[] = {FormatArg::Text("50%"), FormatArg::Real(12.5),
                                  FormatArg::Text("50%"), FormatArg::Integer(40),
                                  FormatArg::Integer(42)};
        checkFormat(format, args, position, what + " CallOutFmt");
    }

    // Splits "format = formula" at its first "=" when that stands after position 0.
    static std::pair<std::string, std::string> splitFormat(std::string_view text) {
        const auto eq = text.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return {"", trim(text)};
        return {trim(text.substr(0, eq)), trim(text.substr(eq + 1))};
    }

    void checkFileNamed(std::string_view name, std::size_t position, const std::string& what) {
        const std::string file = trim(name);
        if (file.empty() || file.find('/') != std::string::npos ||
            file.find('\\') != std::string::npos || !fs::is_regular_file(DataDir / file))
            problem(position, what + ": no file " + file + " in the application directory");
    }

    // ---- the calibration image ----------------------------------------------------------
    void checkImageLayout() {
        const BlockLayout& l = vars_.layout();
        const int total = l.totalBlockSize;
        if (total <= 0)
            problem(0, "$TotalBlockSize is not positive");
        if (l.nvmTypeCode() == 0 && total > 256)
            problem(0, "an EEPROM table holds at most 256 bytes");
        if (l.staticBlockStart + l.staticBlockSize > total)
            problem(0, "the static block runs past $TotalBlockSize");
        if (l.dynamicBlockStart + l.dynamicBlockSize > total)
            problem(0, "the dynamic block runs past $TotalBlockSize");
        const int f = l.dynamicInterpolation;
        if (f < 1)
            problem(0, "$DynamicInterpolation below 1");

        std::vector<std::string> owner(static_cast<std::size_t>(std::max(total, 0)));
        auto claim = [&](int offset, int width, const std::string& name) {
            for (int b = offset; b < offset + width; ++b) {
                if (b < 0 || b >= total) {
                    problem(declarationPosition(name), name + ": image byte " + std::to_string(b) +
                                                           " lies outside $TotalBlockSize " +
                                                           std::to_string(total));
                    return;
                }
                std::string& o = owner[static_cast<std::size_t>(b)];
                if (!o.empty() && o != name)
                    problem(declarationPosition(name),
                            name + ": image byte " + std::to_string(b) + " also belongs to " + o);
                o = name;
            }
        };
        std::uint16_t checksumAddress = NoAddress;
        for (const VariableEntry& r : vars_.rows()) {
            if (r.name == "CalChecksum32" && isIntegerKind(r.kind)) {
                checksumAddress = r.address;
                claim(r.address, 4, r.name);
                continue;
            }
            if (isTableKind(r.kind)) {
                if (r.count == 0)
                    continue;
                const TableDescriptor d = r.table();
                if (!TableStore::validTable(r.address))
                    problem(declarationPosition(r.name), r.name + ": table index above 99");
                if (d.nvmStart == NoAddress)
                    problem(declarationPosition(r.name), r.name + ": no NVM start address");
                if (d.width != 1 && d.width != 2)
                    problem(declarationPosition(r.name), r.name + ": cell width not 1 or 2");
                if (f >= 1 && d.cells > 9 * f + 1)
                    problem(declarationPosition(r.name),
                            r.name + ": more image cells than the ten table cells can fill");
                for (int j = 0; j < d.cells; ++j)
                    claim(l.dynamicBlockStart + d.nvmStart + j * d.width, d.width, r.name);
                continue;
            }
            if (r.count != 1 || r.address == NoAddress || r.kind == VariableKind::Text)
                continue;
            if (r.address >= l.staticBlockSize) {
                problem(declarationPosition(r.name),
                        r.name + ": address not below $StaticBlockSize (the store pass stops)");
                continue;
            }
            claim(l.staticBlockStart + r.address, staticBytes(r.kind), r.name);
        }
        if (checksumAddress != NoAddress) {
            if (l.staticBlockStart != 0)
                problem(declarationPosition("CalChecksum32"),
                        "CalChecksum32 is stored at its address in the image: the static "
                        "block must start at 0");
            for (int b = checksumAddress + 4; b < total; ++b)
                if (!owner[static_cast<std::size_t>(b)].empty())
                    problem(declarationPosition("CalChecksum32"),
                            owner[static_cast<std::size_t>(b)] +
                                " lies after CalChecksum32 and is not covered by it");
        }
    }

    // Position of a variable's declaration line in [Declarations].
    std::size_t declarationPosition(const std::string& name) {
        if (!def_.FindSection("[Declarations]"))
            return 0;
        const auto range = def_.sectionRange();
        const auto at = text().find("\n" + name + " ", range.begin - 1);
        return at == std::string::npos ? range.begin : at + 1;
    }

    // Declared defaults fit the image: integers their width, table cells the controller's
    // byte (the delivered tables hold the controller's own units).
    void checkDefaults() {
        for (const VariableEntry& r : vars_.rows()) {
            const std::uint32_t limit = r.kind == VariableKind::I8    ? 0xFFu
                                        : r.kind == VariableKind::I16 ? 0xFFFFu
                                                                      : 0xFFFFFFFFu;
            if (isIntegerKind(r.kind) && r.value > limit)
                problem(declarationPosition(r.name),
                        r.name + ": default " + std::to_string(r.value) + " does not fit");
            if (isTableKind(r.kind) && r.count != 0 && TableStore::validTable(r.address))
                for (int c = 0; c < CellsPerTable; ++c) {
                    const int v = tables_.cell(r.address, c);
                    if (v < 0 || v > 255)
                        problem(declarationPosition(r.name),
                                r.name + ": cell " + std::to_string(c) + " default " +
                                    std::to_string(v) + " is no controller byte");
                }
        }
    }

    // ---- store and load formulas --------------------------------------------------------
    void checkFormulaLists() {
        const auto check = [&](const std::vector<std::string>& list, const char* what) {
            for (const std::string& line : list) {
                const auto pos = declarationLine(line);
                const auto eq = line.find('=');
                if (eq == std::string::npos || eq == 0) {
                    problem(pos, std::string(what) + " without target: " + line);
                    continue;
                }
                checkTarget(line.substr(0, eq), pos, what, true);
                checkFormula(line.substr(eq + 1), pos, what);
            }
        };
        check(vars_.storeFormulas(), "store formula");
        check(vars_.loadFormulas(), "load formula");
    }
    std::size_t declarationLine(const std::string& formulaLine) {
        // The list joins the first word and the rest; find the first word in the text.
        const auto blank = formulaLine.find('=');
        const std::string head = trim(formulaLine.substr(0, blank));
        const auto at = text().find("\n" + head);
        return at == std::string::npos ? 0 : at + 1;
    }
    // "I@name", "S@name", "F@name": the type letter and a variable that resolves.
    void checkTarget(std::string_view target, std::size_t position, const std::string& what,
                     bool required) {
        const std::string t = trim(target);
        const auto at = t.find('@');
        const char type =
            t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
        if (at == std::string::npos || (type != 'I' && type != 'S' && type != 'F')) {
            if (required)
                problem(position, what + ": target is not I@, S@ or F@ a variable: " + t);
            return;
        }
        const std::string name = trim(std::string_view(t).substr(at + 1));
        if (!resolves(type == 'F' ? 'F' : 'I', name))
            problem(position, what + ": target " + name + " does not resolve");
    }

    // ---- [DataItems] --------------------------------------------------------------------
    void checkDataItems() {
        if (!def_.FindSection("[DataItems]"))
            return;
        std::set<std::string> names;
        int items = 0, shown = 0, plotted = 0;
        std::string kind;
        for (bool more = def_.FindBlock("DataItem", kind); more;
             more = def_.FindBlock("DataItem", kind, true)) {
            const std::size_t pos = scopeStart(BlockScope);
            ++items;
            const std::string name = entryText("LogicalName", BlockScope);
            const std::string what = "DataItem " + name;
            if (name.empty() || !names.insert(name).second)
                problem(pos, what + ": missing or repeated LogicalName");
            const std::string display = entryText("DisplayName", BlockScope);
            if (display.find(',') != std::string::npos)
                problem(pos, what + ": a comma in DisplayName breaks the CSV export");
            static const std::set<std::string> kinds = {"NumericValue", "EnumeratedText",
                                                        "PRNDLDisplay", "IntegerValue"};
            if (!kinds.count(kind))
                problem(pos, what + ": unknown kind " + kind);
            const int monState = entryInt("DefMonState", BlockScope).value_or(0);
            const int logState = entryInt("DefLogState", BlockScope).value_or(0);
            shown += monState != 0;
            plotted += logState > 0;
            const auto formulaView = entry("DisplayFormula", BlockScope);
            const auto [format, formula] = splitFormula(formulaView);
            LiveUse live;
            checkFormula(formula, positionOf(formulaView.value_or("")), what + " DisplayFormula",
                         &live);
            if (!live.used)
                problem(pos, what + ": DisplayFormula reads no live value");
            if (logState > 0 && live.highestByte >= LogRecordBytes)
                problem(pos, what + ": logged, but reads beyond the 128 bytes of a log record");
            if (kind == "NumericValue")
                checkRealFormat(format, pos, what);
            if (kind == "IntegerValue") {
                const FormatArg args[] = {FormatArg::Integer(7)};
                checkFormat(format, args, pos, what);
            }
            if (kind == "EnumeratedText") {
                int n = 0;
                for (; n < 13; ++n) {
                    const auto t = entry("EnumText" + std::to_string(n), BlockScope);
                    if (!t)
                        break;
                    if (t->size() > 9)
                        problem(positionOf(*t), what + ": EnumText longer than 9 characters");
                }
                if (n == 0 || n > 12)
                    problem(pos, what + ": needs 1 to 12 EnumText entries");
            }
            const auto minV = entryFloat("MinValue", BlockScope).value_or(0.0f);
            const auto maxV = entryFloat("MaxValue", BlockScope).value_or(255.0f);
            if (minV > maxV)
                problem(pos, what + ": MinValue above MaxValue");
            const std::string mode = entryText("CrosshairMode", BlockScope);
            if (!mode.empty()) {
                const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
                if (m != 'X' && m != 'Y' && !(m == 'B' && streaming()))
                    problem(pos, what + ": CrosshairMode " + mode + " has no effect here");
                const auto cross = entry("CrosshairFormula", BlockScope);
                if (!cross)
                    problem(pos, what + ": CrosshairMode without CrosshairFormula");
                else
                    checkFormula(*cross, positionOf(*cross), what + " CrosshairFormula");
            }
            if (const auto c = entry("CallOutFmt", BlockScope))
                checkCallOut(*c, positionOf(*c), what);
        }
        if (items == 0)
            problem(scopeStart(SectionScope), "[DataItems] without DataItem blocks");
        if (items > 100 || shown > 50 || plotted > 50)
            problem(scopeStart(SectionScope),
                    "more data items than the monitor, dashboard or viewer hold");
    }
    std::pair<std::string, std::string> splitFormula(std::optional<std::string_view> v) {
        if (!v) {
            problem(scopeStart(BlockScope), "DataItem without DisplayFormula");
            return {};
        }
        return splitFormat(*v);
    }

    // ---- [GraphicalTuning] --------------------------------------------------------------
    void checkGraphicalTuning() {
        if (!def_.FindSection("[GraphicalTuning]"))
            return;
        std::set<int> tableIndexes;
        for (const VariableEntry& r : vars_.rows())
            if (isTableKind(r.kind) && r.count != 0)
                tableIndexes.insert(r.address);
        int rows = 0;
        int previousButton = -1;
        std::string kind;
        for (bool more = def_.FindBlock("GraphElement", kind); more;
             more = def_.FindBlock("GraphElement", kind, true)) {
            const std::size_t pos = scopeStart(BlockScope);
            const std::string what = "GraphElement " + entryText("LogicalName", BlockScope);
            if (entryText("DisplayName", BlockScope).empty())
                problem(pos, what + ": no DisplayName");
            if (kind == "Label") {
                ++rows;
                continue;
            }
            checkAssignmentEntry("EnableCondition", BlockScope, what);
            checkAssignmentEntry("DisableCondition", BlockScope, what);
            if (kind == "ControlButton" || kind == "TraceLinkButton") {
                ++rows;
                if (kind == "ControlButton")
                    for (int s = 0; s < 2; ++s) {
                        const std::string key = "BitValState" + std::to_string(s);
                        if (!entry(key, BlockScope))
                            problem(pos, what + ": control button without " + key);
                        checkAssignmentEntry(key, BlockScope, what);
                    }
                previousButton = -1;
                continue;
            }
            if (kind != "Trace") {
                problem(pos, what + ": unknown element kind " + kind);
                continue;
            }
            const auto traceNum = entryInt("TraceNum", BlockScope);
            if (!traceNum || !tableIndexes.count(*traceNum))
                problem(pos, what + ": TraceNum names no declared table");
            if (const auto link = entryInt("Link", BlockScope); link && !tableIndexes.count(*link))
                problem(pos, what + ": Link names no declared table");
            const int button = entryInt("EnableButton", BlockScope).value_or(-1);
            if (button == 0 || button == 1)
                ++rows;
            if (button == 2 && previousButton != 1)
                problem(pos, what + ": EnableButton 2 does not follow an EnableButton 1 row");
            if (button != -1 && button != 255)
                previousButton = button;
            checkAssignmentEntry("SingleLabelEnable", BlockScope, what);
            checkAssignmentEntry("ProxyEnable", BlockScope, what);
            const int mode = entryInt("TraceMode", BlockScope).value_or(2);
            for (const char* key :
                 {"StoreToIntFormula", "IntToStoreFormula", "DispToIntFormula", "IntToDispFormula",
                  "ProxyFormula", "MaxNativeValueFormula", "MinNativeValueFormula"}) {
                const auto f = entry(key, BlockScope);
                if (f)
                    checkFormula(*f, positionOf(*f), what + " " + key);
                else if (mode == 1 && startsWith(key, "StoreToInt"))
                    problem(pos, what + ": formula mode without StoreToIntFormula");
            }
            if (mode == 1)
                for (const char* key :
                     {"IntToStoreFormula", "DispToIntFormula", "IntToDispFormula"})
                    if (!entry(key, BlockScope))
                        problem(pos, what + ": formula mode without " + key);
            if (entry("ProxyEnable", BlockScope) && !entry("ProxyFormula", BlockScope))
                problem(pos, what + ": ProxyEnable without ProxyFormula");
            if (const auto pad = entry("PadEnable", BlockScope))
                checkPadRule(*pad, what);
            if (const auto c = entry("CallOutFmt", BlockScope))
                checkCallOut(*c, positionOf(*c), what);
        }
        if (rows > 35)
            problem(scopeStart(SectionScope), "more than 35 rows in the graph controls bar");
    }
    // "enable:number:variable cell cell ..."
    void checkPadRule(std::string_view rule, const std::string& what) {
        const std::size_t pos = positionOf(rule);
        std::string text(rule);
        for (char& c : text)
            if (c == ':')
                c = ' ';
        std::istringstream in(text);
        int enable = 0, number = 0;
        std::string variable;
        if (!(in >> enable >> number >> variable) || enable != 1 || number < 0 || number > 99) {
            problem(pos, what + ": PadEnable is not enable:number:variable cells");
            return;
        }
        if (!resolves('I', variable))
            problem(pos, what + ": PadEnable variable " + variable + " does not resolve");
        int cells = 0;
        for (int cell; in >> cell; ++cells)
            if (cell < 0 || cell >= CellsPerTable)
                problem(pos, what + ": PadEnable cell " + std::to_string(cell));
        if (cells == 0)
            problem(pos, what + ": PadEnable lists no cell");
    }

    // ---- [FaultCodes] -------------------------------------------------------------------
    void checkFaultCodes() {
        if (!def_.FindSection("[FaultCodes]"))
            return;
        if (!streaming())
            problem(scopeStart(SectionScope), "[FaultCodes] in a polled product never shows");
        int groups = 0;
        std::string kind;
        for (bool more = def_.FindBlock("FaultBits", kind); more;
             more = def_.FindBlock("FaultBits", kind, true)) {
            const std::size_t pos = scopeStart(BlockScope);
            ++groups;
            std::string k = kind;
            std::transform(k.begin(), k.end(), k.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            const int width = (k == "word" || k == "historyword")   ? 16
                              : (k == "byte" || k == "historybyte") ? 8
                                                                    : 0;
            if (width == 0)
                problem(pos, "FaultBits " + kind + ": unknown kind");
            const auto address = entryInt("DataAddress", BlockScope);
            if (!address || *address < 64 || *address > 126)
                problem(pos, "FaultBits: DataAddress outside the type-45 live frame");
            for (int bit = 0; bit < width; ++bit)
                if (!entry("ErrorLabel" + std::to_string(bit), BlockScope))
                    problem(pos, "FaultBits: no ErrorLabel" + std::to_string(bit));
        }
        if (groups == 0 || groups > 50)
            problem(scopeStart(SectionScope), "[FaultCodes] needs 1 to 50 FaultBits blocks");
    }

    // ---- settings pages -----------------------------------------------------------------
    void checkDialog(const std::string& header) {
        if (!def_.FindSection(header))
            return;
        std::vector<std::pair<std::string, std::size_t>> tabs;
        for (int n = 0; n < 20; ++n) {
            const auto tab = entry("Tab" + std::to_string(n), SectionScope);
            if (!tab)
                break;
            if (!entry("Text" + std::to_string(n), SectionScope))
                problem(positionOf(*tab), header + ": Tab" + std::to_string(n) + " without Text");
            tabs.emplace_back(std::string(*tab), positionOf(*tab));
        }
        if (tabs.empty())
            problem(scopeStart(SectionScope), header + " without tabs");
        for (const auto& [tab, pos] : tabs)
            checkPage("[" + tab + "]", pos);
    }

    void checkPage(const std::string& header, std::size_t tabPosition) {
        if (header == "[ApplicationID]") {
            if (!def_.FindSection(header))
                return;
            if (const auto pic = entry("DisplayPic", SectionHeadScope))
                checkFileNamed(*pic, positionOf(*pic), "[ApplicationID] DisplayPic");
            checkOptions(header);
            return;
        }
        std::string logical, display;
        int instances = 0;
        for (bool more = def_.FindSectionNames(header, logical, display); more;
             more = def_.FindSectionNames(header, logical, display, true)) {
            ++instances;
            const std::string what = header + " " + logical;
            checkAssignmentEntry("EnableCondition", SectionHeadScope, what);
            checkAssignmentEntry("DisableCondition", SectionHeadScope, what);
            checkAssignmentEntry("BitValFixed", SectionScope, what);
            if (const auto pic = entry("DisplayPic", SectionHeadScope))
                checkFileNamed(*pic, positionOf(*pic), what + " DisplayPic");
            // FindSectionNames moved the reader; the options are read per instance.
            checkOptions(what);
            def_.FindSectionByLogicalName(header, logical);
        }
        if (instances == 0)
            problem(tabPosition, "tab " + header +
                                     ": no section with LogicalName and "
                                     "DisplayName");
        else if (instances > 1) {
            // Every instance of a page with a master combo needs BitValFixed to be told apart.
            def_.FindSection(header);
            for (bool more = true; more; more = def_.FindSection(header, true))
                if (!entry("BitValFixed", SectionScope))
                    problem(scopeStart(SectionScope), header + ": instance without BitValFixed");
        }
    }

    void checkOptions(const std::string& page) {
        const auto section = def_.sectionRange();
        std::vector<std::string> editBoxes;
        int edits = 0, texts = 0, buttons = 0, combos = 0;
        std::string kind;
        for (bool more = def_.FindBlock("UserOption", kind); more;
             more = def_.FindBlock("UserOption", kind, true)) {
            const std::size_t pos = scopeStart(BlockScope);
            const std::string name = entryText("LogicalName", BlockScope);
            const std::string what = page + " " + kind + " " + name;
            if (name.empty())
                problem(pos, what + ": no LogicalName");
            checkAssignmentEntry("EnableCondition", BlockScope, what);
            checkAssignmentEntry("DisableCondition", BlockScope, what);
            int states = 0;
            if (kind == "ComboBox" || kind == "RadioButton") {
                const char* list = kind == "ComboBox" ? "ListTxt" : "TxtState";
                while (entry(list + std::to_string(states), BlockScope))
                    ++states;
                if (states == 0)
                    problem(pos, what + ": no " + list + "0");
                if (kind == "ComboBox")
                    ++combos;
                else
                    buttons += states + 1;
            } else if (kind == "CheckBox") {
                states = 2;
                ++buttons;
            }
            if (states > 0) {
                for (int s = 0; s < states; ++s) {
                    const std::string key = "BitValState" + std::to_string(s);
                    if (!entry(key, BlockScope))
                        problem(pos, what + ": no " + key);
                    checkAssignmentEntry(key, BlockScope, what);
                }
                if (entry("BitValState" + std::to_string(states), BlockScope))
                    problem(pos, what + ": more BitValState entries than states");
                if (entryInt("DefState", BlockScope).value_or(0) >= states)
                    problem(pos, what + ": DefState without a state");
            } else if (kind == "EditBox") {
                ++edits;
                editBoxes.push_back(name);
                checkEditBox(what, pos);
            } else if (kind == "TextBox") {
                ++texts;
                if (const auto target = entry("TargetVar", BlockScope))
                    if (!resolves('P', trim(*target)))
                        problem(positionOf(*target), what + ": TargetVar is no string variable");
            } else if (kind == "PushButton") {
                ++buttons;
                checkPushButton(what, pos, editBoxes);
            } else {
                problem(pos, what + ": unknown UserOption kind");
            }
            if (def_.sectionRange().begin != section.begin)
                break;
        }
        if (edits > 15 || texts > 10 || buttons > 20 || combos > 9)
            problem(section.begin, page + ": more controls than a page holds");
    }

    void checkEditBox(const std::string& what, std::size_t pos) {
        if (const auto display = entry("DisplayFormula", BlockScope)) {
            const auto [format, formula] = splitFormat(*display);
            if (!format.empty())
                checkRealFormat(format, positionOf(*display), what + " DisplayFormula");
            checkFormula(formula, positionOf(*display), what + " DisplayFormula");
        }
        for (const char* key : {"StoreFormula", "StoreFormula2", "StoreFormula3"}) {
            const auto store = entry(key, BlockScope);
            if (!store)
                continue;
            const auto eq = store->find('=');
            if (eq == std::string_view::npos || eq == 0) {
                problem(positionOf(*store), what + " " + key + ": no target");
                continue;
            }
            checkTarget(store->substr(0, eq), positionOf(*store), what + " " + key, true);
            checkFormula(store->substr(eq + 1), positionOf(*store), what + " " + key);
        }
        const float minV = entryFloat("MinValue", BlockScope).value_or(0.1f);
        const float maxV = entryFloat("MaxValue", BlockScope).value_or(10000.0f);
        if (minV > maxV)
            problem(pos, what + ": MinValue above MaxValue");
    }

    void checkPushButton(const std::string& what, std::size_t pos,
                         const std::vector<std::string>& editBoxesBefore) {
        if (const auto target = entry("TargetLName", BlockScope)) {
            if (std::find(editBoxesBefore.begin(), editBoxesBefore.end(), trim(*target)) ==
                editBoxesBefore.end())
                problem(positionOf(*target),
                        what + ": TargetLName names no edit box above it on the page");
            const auto action = entry("ActionFormula", BlockScope);
            if (!action) {
                problem(pos, what + ": TargetLName without ActionFormula");
                return;
            }
            const auto [format, formula] = splitFormat(*action);
            checkRealFormat(format, positionOf(*action), what + " ActionFormula");
            checkFormula(formula, positionOf(*action), what + " ActionFormula");
            if (const auto fail = entry("RangeFailFmt", BlockScope)) {
                const FormatArg args[] = {FormatArg::Real(1), FormatArg::Real(2),
                                          FormatArg::Real(3)};
                checkFormat(*fail, args, positionOf(*fail), what + " RangeFailFmt");
            }
            return;
        }
        const auto execute = entry("Execute", BlockScope);
        if (!execute)
            problem(pos, what + ": push button without target or Execute");
        else
            checkFileNamed(*execute, positionOf(*execute), what + " Execute");
    }

    fs::path path_;
    std::string content_;
    LineMap lines_;
    bool loaded_ = false;
    bool parsed_ = false;
    std::vector<std::string> problems_;
    DefinitionText def_;
    TableStore tables_;
    RecordingNotifier notifier_;
    VariableTable vars_{tables_, &notifier_};
    ApplicationIdentity identity_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

class ProductDefinition : public testing::TestWithParam<fs::path> {};

} // namespace

TEST(ProductData, EveryProductDirectoryHasGenericInitDefinitionsAndSignatures) {
    const auto dirs = productDirectories();
    ASSERT_GE(dirs.size(), 3u);
    for (const fs::path& dir : dirs) {
        SCOPED_TRACE(relativeName(dir));
        EXPECT_TRUE(fs::is_regular_file(dir / "generic.init"));
        EXPECT_TRUE(fs::is_regular_file(dir / "TransReadback.sig"));
        int defs = 0;
        for (const auto& f : fs::directory_iterator(dir))
            defs += f.path().extension() == ".def";
        EXPECT_GE(defs, 1);
    }
    for (const char* product : {"PID4/5", "PID6/3", "PID205/1"})
        EXPECT_TRUE(fs::is_directory(DataDir / product)) << product;
}

TEST_P(ProductDefinition, ParsesAndEveryReferenceResolves) {
    DefinitionCheck check(GetParam());
    check.checkAll();
    EXPECT_TRUE(check.problems().empty()) << joined(check.problems());
}

INSTANTIATE_TEST_SUITE_P(DataFiles, ProductDefinition, testing::ValuesIn(definitionFiles()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             std::string name = relativeName(info.param);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// generic.init sets up the monitor before a real definition is chosen, so it must describe
// the same controller memory as the product's definitions; [ApplicationID] names the product.
TEST(ProductData, GenericInitAndDefinitionsOfAProductAgree) {
    for (const fs::path& dir : productDirectories()) {
        DefinitionCheck generic(dir / "generic.init");
        ASSERT_TRUE(generic.parsed()) << relativeName(dir);
        EXPECT_EQ(generic.identity().transmissionType, "None") << relativeName(dir);
        const std::string pid = dir.parent_path().filename().string().substr(3);
        for (const auto& f : fs::directory_iterator(dir)) {
            if (f.path().extension() != ".def")
                continue;
            DefinitionCheck def(f.path());
            ASSERT_TRUE(def.parsed()) << relativeName(f.path());
            EXPECT_EQ(def.variables().layout(), generic.variables().layout())
                << relativeName(f.path());
            EXPECT_EQ(def.identity().prodId, pid) << relativeName(f.path());
            EXPECT_EQ(def.identity().prodName, generic.identity().prodName)
                << relativeName(f.path());
            EXPECT_NE(def.identity().transmissionType, "None") << relativeName(f.path());
        }
    }
}

namespace {

// The image bytes the declared defaults give to the static block (enough to match the
// identification bytes that TransReadback.sig tests).
std::vector<std::uint8_t> defaultImage(const DefinitionCheck& def) {
    const BlockLayout& l = def.variables().layout();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(l.totalBlockSize),
                                    l.nvmTypeCode() > 1 ? 0xFF : 0x00);
    for (const VariableEntry& r : def.variables().rows()) {
        if (r.count != 1 || r.address == NoAddress || isTableKind(r.kind))
            continue;
        for (int b = 0; b < staticBytes(r.kind); ++b) {
            const auto at = static_cast<std::size_t>(l.staticBlockStart + r.address + b);
            if (at < image.size())
                image[at] = static_cast<std::uint8_t>(r.value >> (8 * b));
        }
    }
    return image;
}

struct SignatureLine {
    std::string signature;
    std::string result;
    std::vector<std::string> choices; // file names of a "*" choice list
    int line = 0;
};

std::vector<SignatureLine> readSignatures(const fs::path& file) {
    std::vector<SignatureLine> lines;
    std::istringstream in(readFile(file));
    std::string line;
    int number = 0;
    SignatureLine* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        if (open && !t.empty() && t[0] == '*') {
            const auto second = t.find('*', 1);
            open->choices.push_back(second == std::string::npos ? ""
                                                                : trim(t.substr(1, second - 1)));
            continue;
        }
        if (!t.empty())
            open = nullptr;
        const auto eq = line.find('=');
        if (line.size() < 2 || eq == std::string::npos)
            continue;
        lines.push_back({line.substr(0, eq), trim(line.substr(eq + 1)), {}, number});
        if (!lines.back().result.empty() && lines.back().result[0] == '*')
            open = &lines.back();
    }
    return lines;
}

// MatchSignature: items @offset:value:mask, each compared under its mask.
bool matches(const std::string& signature, const std::vector<std::uint8_t>& image, bool& valid) {
    std::istringstream in(signature);
    bool ok = true;
    int items = 0;
    for (std::string item; in >> item; ++items) {
        std::string t = item.substr(item[0] == '@' ? 1 : 0);
        for (char& c : t)
            if (c == ':')
                c = ' ';
        std::istringstream fields(t);
        std::string o, v, m;
        fields >> o >> v >> m;
        std::int32_t offset = 0, value = 0, mask = 0;
        if (item[0] != '@' || scan::scanInt(o, offset) != 1 || scan::scanInt(v, value) != 1 ||
            scan::scanInt(m, mask) != 1 || offset < 0 ||
            static_cast<std::size_t>(offset) >= image.size()) {
            valid = false;
            return false;
        }
        const auto byte = image[static_cast<std::size_t>(offset)];
        if (static_cast<std::uint8_t>((byte & ~mask) | (mask & value)) != byte)
            ok = false;
    }
    valid = items > 0;
    return ok;
}

} // namespace

// Every signature line is well formed and names files of its directory; the default image of
// every definition is recognised as that definition (or offered in a choice list).
TEST(ProductData, ReadbackSignaturesNameTheDefinitionsThatMatchThem) {
    for (const fs::path& dir : productDirectories()) {
        const auto lines = readSignatures(dir / "TransReadback.sig");
        ASSERT_FALSE(lines.empty()) << relativeName(dir);
        for (const auto& s : lines) {
            SCOPED_TRACE(relativeName(dir / "TransReadback.sig") + ":" + std::to_string(s.line));
            if (!s.result.empty() && s.result[0] != '*') {
                EXPECT_TRUE(fs::is_regular_file(dir / s.result)) << s.result;
            }
            if (!s.result.empty() && s.result[0] == '*') {
                EXPECT_FALSE(s.choices.empty());
                for (const auto& c : s.choices)
                    EXPECT_TRUE(fs::is_regular_file(dir / c)) << c;
            }
        }
        for (const auto& f : fs::directory_iterator(dir)) {
            if (f.path().extension() != ".def")
                continue;
            DefinitionCheck def(f.path());
            ASSERT_TRUE(def.parsed());
            const auto image = defaultImage(def);
            const std::string name = f.path().filename().string();
            const SignatureLine* first = nullptr;
            for (const auto& s : lines) {
                bool valid = false;
                const bool match = matches(s.signature, image, valid);
                EXPECT_TRUE(valid) << relativeName(dir / "TransReadback.sig") << ":" << s.line;
                if (match && !first)
                    first = &s;
            }
            ASSERT_NE(first, nullptr) << name << " matches no signature";
            const bool named = first->result == name ||
                               std::count(first->choices.begin(), first->choices.end(), name);
            EXPECT_TRUE(named) << name << " is recognised by line " << first->line << " as "
                               << first->result;
        }
    }
}

// The old calibration import maps transmission types through OldTypetoDef.map to definitions
// of the default product, and needs one of them to declare every variable it fills.
TEST(ProductData, OldImportMapAndSampleLeadToADefinitionWithEveryTarget) {
    const fs::path product = DataDir / "PID4" / "5";
    std::istringstream map(readFile(DataDir / "OldTypetoDef.map"));
    std::map<std::string, std::string> types;
    for (std::string line; std::getline(map, line);) {
        const auto eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        types[line.substr(0, eq)] = trim(line.substr(eq + 1));
        EXPECT_TRUE(fs::is_regular_file(product / types[line.substr(0, eq)])) << line;
    }

    std::istringstream sample(readFile(DataDir / "samples" / "OldTruck_4L80E.gdc"));
    std::string line;
    std::getline(sample, line);
    EXPECT_EQ(line, "\"GDC01\"");
    do // the comment runs to the line that ends with a quote
        std::getline(sample, line);
    while (sample && (line.empty() || line.back() != '"'));
    std::getline(sample, line);
    ASSERT_GE(line.size(), 2u);
    const std::string type = line.substr(1, line.size() - 2);
    ASSERT_TRUE(types.count(type)) << type;

    DefinitionCheck def(product / types[type]);
    ASSERT_TRUE(def.parsed());
    auto kindOf = [&](const std::string& name) -> std::optional<VariableKind> {
        for (const VariableEntry& r : def.variables().rows())
            if (r.name == name)
                return r.kind;
        return std::nullopt;
    };
    EXPECT_EQ(kindOf("UserComment"), VariableKind::Str);
    for (const char* f : {"AxleRatio", "TireDiam", "SSFactor", "LowRangeRatio", "AuxRangeRatio"})
        EXPECT_EQ(kindOf(f), VariableKind::F32) << f;
    for (const char* i : {"WOTTPS", "BaseTPS", "CCOssOn", "CCOssOff", "CCMinGear", "CCMinTpsOn",
                          "CCMinTpsOff", "CCMaxTpsOn", "CCMaxTpsOff", "CCOssMinTpsOR",
                          "MANDownshift21", "MANUpshift12", "DriveGearTeeth", "DrivenGearTeeth",
                          "PSOM", "FourWheelDrive", "LowRangeCal", "SYCONFIG", "SYCONFIG2"}) {
        const auto k = kindOf(i);
        EXPECT_TRUE(k && isIntegerKind(*k)) << i;
    }
    // The old program's seven tables go to tables 0 to 5 and 24.
    for (int t : {0, 1, 2, 3, 4, 5, 24}) {
        bool declared = false;
        for (const VariableEntry& r : def.variables().rows())
            declared |= isTableKind(r.kind) && r.address == t && r.count != 0;
        EXPECT_TRUE(declared) << "table " << t;
    }
}

// Help pages carry embedded pictures; settings-page bitmaps are plain BMP files; the
// package letter is one printable character.
TEST(ProductData, HelpPagesBitmapsAndPackageLetterAreWellFormed) {
    int rtf = 0, bmp = 0;
    for (const auto& f : fs::directory_iterator(DataDir)) {
        const std::string content = readFile(f.path());
        if (f.path().extension() == ".rtf") {
            ++rtf;
            SCOPED_TRACE(f.path().filename().string());
            EXPECT_TRUE(startsWith(content, "{\\rtf1"));
            EXPECT_NE(content.find("\\pict"), std::string::npos);
            EXPECT_TRUE(content.find("\\pngblip") != std::string::npos ||
                        content.find("\\jpegblip") != std::string::npos);
            int depth = 0;
            for (std::size_t i = 0; i < content.size(); ++i) {
                if (content[i] == '\\')
                    ++i;
                else
                    depth += (content[i] == '{') - (content[i] == '}');
            }
            EXPECT_EQ(depth, 0);
        }
        if (f.path().extension() == ".bmp") {
            ++bmp;
            SCOPED_TRACE(f.path().filename().string());
            ASSERT_GE(content.size(), 54u);
            EXPECT_TRUE(startsWith(content, "BM"));
            const auto u32 = [&](std::size_t at) {
                return static_cast<std::uint32_t>(static_cast<unsigned char>(content[at])) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 1]))
                           << 8 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 2]))
                           << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(content[at + 3]))
                           << 24;
            };
            EXPECT_EQ(u32(2), content.size());
            EXPECT_LE(content.size(), 64u * 1024u);
        }
    }
    EXPECT_GE(rtf, 1);
    EXPECT_GE(bmp, 1);
    const std::string letter = readFile(DataDir / "Package.ver");
    ASSERT_FALSE(letter.empty());
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(letter[0])));
}

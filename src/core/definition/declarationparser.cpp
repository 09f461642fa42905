// ParseDeclarations: builds the variable table from a definition's [Declarations] section.

#include "base/scannumber.h"
#include "definition/definitiontext.h"
#include "definition/variabletable.h"

#include <array>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

constexpr const char* ArrayOverflowText =
    "This definition file declares more variables than the program can keep (4096); the "
    "variables beyond that were not read.";
static_assert(MaxVariables == 4096, "the message names the limit");
constexpr const char* ArrayOverflowCaption = "Too Many Variables";
constexpr const char* StoreOverflowText =
    "Too many store formulas for array size, truncating to maximum number.";
constexpr const char* StoreOverflowCaption = "Error reading store formulas from definition file:";
constexpr const char* LoadOverflowText =
    "Too many load formulas for array size, truncating to maximum number.";
constexpr const char* LoadOverflowCaption = "Error reading load formulas from definition file:";

// Compared with the whole first word of a line, so a marker counts only when a blank or the line
// end follows its colon.
constexpr std::string_view StoreMarker = "StoreFormulae:";
constexpr std::string_view LoadMarker = "LoadFormulae:";

// The fields of a declaration text, read as "%20s %hi:%30s:%50s" reads them; missing fields
// keep their defaults.
struct DeclarationFields {
    std::string_view type;
    std::int16_t count = 0;
    std::string_view address;
    std::string_view extra;
};

// Fields are taken from left to right and reading stops at the first one that does not fit, so a
// text without a count also has no address and no extra. The views point into `text` and are valid
// no longer than it is.
DeclarationFields splitDeclaration(std::string_view text) {
    DeclarationFields f;
    std::size_t used = 0;
    if (scan::scanWord(text, 20, f.type, &used) != 1)
        return f;
    std::size_t pos = used;
    if (scan::scanShort(text.substr(pos), f.count, &used) != 1)
        return f;
    pos += used;
    if (!scan::scanLiteral(text, pos, ':') ||
        scan::scanWord(text.substr(pos), 30, f.address, &used) != 1)
        return f;
    pos += used;
    if (scan::scanLiteral(text, pos, ':'))
        scan::scanWord(text.substr(pos), 50, f.extra);
    return f;
}

// Only the first four characters are compared, in either ASCII case: "auto", "Auto" and "AUTO:x"
// all match, "AUT" does not.
bool startsWithAuto(std::string_view word) {
    if (word.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = word[i];
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != "AUTO"[i])
            return false;
    }
    return true;
}

// Reads up to `n` numbers separated by ':' ("%hi:%hi:..." or "%i:%i"); returns how many.
template <typename T, std::size_t N>
std::size_t scanColonList(std::string_view text, std::array<T, N>& out,
                          int (*scanOne)(std::string_view, T&, std::size_t*)) {
    // Callers fill `out` with defaults first, because elements after the last number read are not
    // touched: "5" for two elements returns 1 and leaves the second at its default. The ':' is
    // required before every element but the first.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t used = 0;
        if ((i > 0 && !scan::scanLiteral(text, pos, ':')) ||
            scanOne(text.substr(pos), out[i], &used) != 1)
            return i;
        pos += used;
    }
    return N;
}

// `is_transparent`, here and in std::equal_to<>, lets the map be searched with a string_view
// without building a std::string for each lookup.
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Rows by name, each name's rows in ascending order, for finding the first row of a name
// without scanning the table. Rows renamed while parsing are text rows, which no declaration
// can match, so entries are only ever added; lookups check the row's current name and kind.
class RowNameIndex {
public:
    // `next_` may keep old links, since `add` writes a row's link before any chain can reach that
    // row.
    void clear() { chains_.clear(); }
    // Appends the row at the tail of its name's chain, so the chain has the order of the calls.
    // Callers must add rows in ascending order, each once, and below MaxVariables, which is the
    // size of `next_`.
    void add(std::string_view name, std::uint16_t row) {
        const auto it = chains_.find(name);
        if (it == chains_.end()) {
            chains_.emplace(std::string(name), Chain{row, row});
            next_[row] = None;
            return;
        }
        next_[it->second.tail] = row;
        next_[row] = None;
        it->second.tail = row;
    }
    template <typename Accept>
    std::optional<std::uint16_t> first(std::string_view name, Accept accept) const {
        // Walks the chain from its lowest row and returns the first one `accept` takes. The
        // predicate has to look at the row itself, as the index knows only the name the row had
        // when it was added.
        const auto it = chains_.find(name);
        if (it == chains_.end())
            return std::nullopt;
        for (std::uint16_t r = it->second.head; r != None; r = next_[r])
            if (accept(r))
                return r;
        return std::nullopt;
    }

private:
    // End of a chain; it cannot be a row number, as rows stay below MaxVariables (4096).
    static constexpr std::uint16_t None = 0xFFFF;
    struct Chain {
        std::uint16_t head;
        std::uint16_t tail;
    };
    std::unordered_map<std::string, Chain, TransparentHash, std::equal_to<>> chains_;
    std::array<std::uint16_t, MaxVariables> next_{};
};

} // namespace

// One parse of the [Declarations] section into a VariableTable. `parse` reads the block layout,
// then `walk` hands each declaration line to `declare`, which finds or appends the row and lets
// `applyValueList` fill in its values. The walk ends at the first formula marker, and
// `collectFormulas` goes on from that same line. All steps share the reader's current section, so
// nothing may select another section in between.
class DeclarationParser {
public:
    DeclarationParser(VariableTable& table, DefinitionText& definition)
        : t_(table), def_(definition) {}

    DeclarationsResult parse(int rebuild);

private:
    enum class Step { Done, Overflow };

    bool readLayout(BlockLayout& layout) const;
    void indexRows();
    // Walks the declaration lines; `position` and the last line are left for the formula lists.
    Step walk(std::size_t& position, std::string_view& first, std::string_view& rest,
              bool& stopped);
    Step declare(std::string_view name, std::string_view text);
    void applyValueList(std::size_t rowIndex, std::string_view text, std::string_view tag,
                        std::int16_t count);
    void collectFormulas(std::size_t position, std::string_view first, std::string_view rest);

    VariableTable& t_;
    DefinitionText& def_;
    // Nonzero applies "Def" lists to rows that already existed too.
    int rebuild_ = 0;
    // The address the next AUTO declaration gets; it follows the row declared last.
    std::uint16_t runningAddress_ = 0;
    RowNameIndex index_;
};

// Fills `layout` key by key, so on false it may be partly changed; `parse` therefore passes a
// copy. The required keys and the NVM type must be present and numeric, the others fall back to
// defaults.
bool DeclarationParser::readLayout(BlockLayout& layout) const {
    for (std::size_t i = 0; i < BlockLayoutRequiredKeys; ++i) {
        std::int16_t v = 0;
        if (def_.ReadEntryShort(BlockLayoutKeys[i].name, v, SectionScope) != 1)
            return false;
        layout.*BlockLayoutKeys[i].member = v;
    }
    if (def_.ReadEntryInt(BlockLayoutKeys[BlockLayoutNvmTypeKey].name, layout.nvmType,
                          SectionScope) != 1)
        return false;
    // $CalBufferStart, $CalNVMStart, $CalNVMPageSize, $CalPSVBase
    static constexpr std::array<std::int32_t, 4> defaults32{256, 0x7000, 1024, -1};
    // The four defaults go by position to the keys directly after the NVM type in BlockLayoutKeys,
    // so both orders must change together.
    for (std::size_t i = 0; i < defaults32.size(); ++i) {
        const BlockLayoutKey& key = BlockLayoutKeys[BlockLayoutNvmTypeKey + 1 + i];
        // Set before reading as well, because an entry that is present but no number leaves the
        // variable unchanged, and the copy still holds the previous definition's value.
        layout.*key.member = defaults32[i];
        def_.ReadEntryInt(key.name, layout.*key.member, SectionScope, defaults32[i]);
    }
    layout.flashBlockSize = 64;
    def_.ReadEntryShort("$FlashBlockSize", layout.flashBlockSize, SectionScope, 64);
    layout.calBufferSize = 512;
    def_.ReadEntryShort("$CalBufferSize", layout.calBufferSize, SectionScope, 512);
    // An NVM type with an empty upper half gets 2 there: 0x0005 becomes 0x20005, while 0x30005
    // stays as it is.
    if ((static_cast<std::uint32_t>(layout.nvmType) >> 16) == 0)
        layout.nvmType =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(layout.nvmType) | 0x20000u);
    return true;
}

// Text rows are left out, as they belong to the row before them and are never looked up by name.
// Going up from row 0 gives the ascending order the index needs.
void DeclarationParser::indexRows() {
    index_.clear();
    for (std::size_t i = 0; i < t_.variableCount_; ++i)
        if (t_.rows_[i].kind != VariableKind::Text)
            index_.add(t_.rows_[i].name, static_cast<std::uint16_t>(i));
}

DeclarationsResult DeclarationParser::parse(int rebuild) {
    if (!def_.FindSection("[Declarations]"))
        return DeclarationsResult::NoSection;
    // Worked on as a copy, so that a missing key returns with the table's layout and rows as they
    // were.
    BlockLayout layout = t_.layout_;
    if (!readLayout(layout))
        return DeclarationsResult::MissingLayoutKey;
    t_.layout_ = layout;
    if (t_.listener_ != nullptr)
        t_.listener_->nvmTypeDeclared(layout.nvmTypeCode(), layout.nvmTableCount());

    t_.ClearVariables(0);
    rebuild_ = rebuild;
    indexRows();
    // 0 makes NextLine start at the beginning of the section; the second walk needs it reset for
    // the same reason.
    std::size_t position = 0;
    std::string_view first;
    std::string_view rest;
    bool stopped = false;
    if (walk(position, first, rest, stopped) == Step::Overflow) {
        // The old rows crowd out the new declarations: start again from an empty table.
        t_.ClearVariables(1);
        t_.setVariableCount(0);
        // In an empty table each name is new when first met and gets its "Def" list anyway; this
        // makes a repeated declaration of the name apply its list too.
        rebuild_ = 1;
        index_.clear();
        position = 0;
        if (walk(position, first, rest, stopped) == Step::Overflow) {
            t_.notify(ArrayOverflowText, ArrayOverflowCaption, MessageIcon::Error);
            // This exit comes before the formula lists are read and before the listener hears
            // declarationsParsed.
            t_.setVariableCount(MaxVariables);
            return DeclarationsResult::TooManyVariables;
        }
    }
    if (stopped)
        collectFormulas(position, first, rest);
    if (t_.listener_ != nullptr)
        t_.listener_->declarationsParsed();
    return DeclarationsResult::Parsed;
}

DeclarationParser::Step DeclarationParser::walk(std::size_t& position, std::string_view& first,
                                                std::string_view& rest, bool& stopped) {
    // Reset here and not in `parse`, so that a second walk hands out AUTO addresses from 0 again.
    runningAddress_ = 0;
    stopped = false;
    while (def_.NextLine(first, rest, position, SectionScope)) {
        if (first == StoreMarker || first == LoadMarker) {
            stopped = true;
            return Step::Done;
        }
        // Lines starting with '$' are the layout keys, which `readLayout` has already taken.
        if (first.empty() || first.front() == '$')
            continue;
        if (declare(first, rest) == Step::Overflow)
            return Step::Overflow;
    }
    return Step::Done;
}

// Merges one declaration into the table. A row of the same name is reused when its kind is equal
// or both kinds are integers, so an integer may change its width and still keep its row and value.
// Otherwise one row is appended, or two for a string or a count of 2, the second being the text
// row directly behind the first. Overflow is returned before anything is changed.
DeclarationParser::Step DeclarationParser::declare(std::string_view name, std::string_view text) {
    const DeclarationFields f = splitDeclaration(text);
    const VariableKind kind = kindFromTypeWord(f.type);
    const bool twoRows = kind == VariableKind::Str || f.count == 2;
    auto& rows = t_.rows_;

    const std::optional<std::uint16_t> existing = index_.first(name, [&](std::uint16_t r) {
        const VariableEntry& row = rows[r];
        return row.name == name &&
               (row.kind == kind || (isIntegerKind(row.kind) && isIntegerKind(kind)));
    });
    std::size_t i = 0;
    if (existing) {
        i = *existing;
    } else {
        const std::size_t needed = twoRows ? 2 : 1;
        // A pair must fit as a whole: with 4095 rows in use a single row still fits, a pair does
        // not.
        if (t_.variableCount_ + needed > MaxVariables)
            return Step::Overflow;
        i = t_.variableCount_;
        t_.setVariableCount(i + needed);
        // Rows are reused storage, so value and name left from earlier use are cleared.
        for (std::size_t k = i; k < i + needed; ++k) {
            rows[k].value = 0;
            rows[k].name.clear();
        }
        rows[i].name = name;
        index_.add(name, static_cast<std::uint16_t>(i));
    }
    VariableEntry& row = rows[i];
    row.kind = kind;
    row.count = static_cast<std::uint8_t>(f.count);

    std::uint16_t address = NoAddress;
    if (startsWithAuto(f.address)) {
        address = runningAddress_;
    } else if (std::int16_t a = 0; scan::scanShort(f.address, a) == 1) {
        // The signed number is kept as its 16-bit pattern: -1 becomes 0xFFFF, which is NoAddress.
        address = static_cast<std::uint16_t>(a);
    }
    row.address = address;
    // Explicit addresses move the running address too: after a row at 100 whose size is 2, the
    // next AUTO row gets 102.
    runningAddress_ = static_cast<std::uint16_t>(address + autoAddressSize(kind));

    if (twoRows && i + 1 < MaxVariables) {
        VariableEntry& text = t_.row(i + 1); // a merged row may be the last in use
        text.kind = VariableKind::Text;
        if (f.count == 2)
            text.name = f.extra;
    }
    if (isTableKind(kind)) {
        // The default must be set first, since an "NVM" list that is missing or too short leaves
        // the row as it is.
        row.setTable({.width = defaultCellWidth(kind)}); // no NVM start yet
        applyValueList(i, text, "NVM", f.count);
    }
    // "Fix" is applied on every parse, even to a row that kept its value; "Def" only to a new row
    // or on a rebuild. Where both write the same bits, "Def" wins by coming second.
    applyValueList(i, text, "Fix", f.count);
    if (!existing || rebuild_ != 0)
        applyValueList(i, text, "Def", f.count);
    return Step::Done;
}

// Looks for the first "tag:" anywhere in the declaration text and reads what follows according to
// the row's kind. Without the tag, or without a usable number behind it, the row keeps its value.
void DeclarationParser::applyValueList(std::size_t rowIndex, std::string_view text,
                                       std::string_view tag, std::int16_t count) {
    std::string needle(tag.substr(0, MaxKeyLength));
    needle += ':';
    const std::size_t at = text.find(needle);
    if (at == std::string_view::npos)
        return;
    const std::string_view list = text.substr(at + needle.size());
    VariableEntry& row = t_.rows_[rowIndex];

    if (isIntegerKind(row.kind)) {
        // The second number is a bit mask, by default all bits. With the value at 0x12, the list
        // "0x5:0xF" replaces only the low four bits and gives 0x15.
        std::array<std::int32_t, 2> vm{0, -1};
        if (scanColonList(list, vm, &scan::scanInt) < 1)
            return;
        const auto value = static_cast<std::uint32_t>(vm[0]);
        const auto mask = static_cast<std::uint32_t>(vm[1]);
        row.value = (row.value & ~mask) | (value & mask);
    } else if (isTableKind(row.kind) && tag == "NVM") {
        // The first two numbers are required and the third, the cell width, is optional. "4:16"
        // passes 16, 4 and the kind's default width to setTable.
        std::array<std::int16_t, 3> d{10, -1, defaultCellWidth(row.kind)};
        if (scanColonList(list, d, &scan::scanShort) < 2)
            return;
        row.setTable({static_cast<std::uint16_t>(d[1]), static_cast<std::uint8_t>(d[0]),
                      static_cast<std::uint8_t>(d[2])});
    } else if (isTableKind(row.kind)) {
        // A table outside the store has nowhere to keep its values.
        if (!TableStore::validTable(row.address))
            return;
        std::string_view rest = list;
        // Sets cells from the first on, up to `count` and at most CellsPerTable; cells the list
        // does not reach keep their values. An empty place ends it: "7,,9" sets only the first
        // cell.
        for (int cell = 0; cell < count && cell < CellsPerTable; ++cell) {
            std::int16_t v = 0;
            if (scan::scanShort(rest, v) != 1)
                break;
            t_.tables_.setCell(row.address, cell, v);
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    } else if (row.kind == VariableKind::F32) {
        float f = 0;
        if (scan::scanFloat(list, f) == 1)
            row.setFloatValue(f);
    } else if (row.kind == VariableKind::Str) {
        // A string's characters are kept as the name of the text row behind it. The list is the
        // whole rest of the line, so a tag written after it becomes part of the string.
        if (rowIndex + 1 < MaxVariables)
            t_.row(rowIndex + 1).name = list;
    }
}

// Begins with the marker line that `walk` stopped at, hence the do-while: that line is handled
// before the next one is read. Markers may alternate, each switching the list that following lines
// go to.
void DeclarationParser::collectFormulas(std::size_t position, std::string_view first,
                                        std::string_view rest) {
    enum class Mode { None, Store, Load } mode = Mode::None;
    do {
        if (first == StoreMarker) {
            mode = Mode::Store;
        } else if (first == LoadMarker) {
            mode = Mode::Load;
        } else if (first.empty() || first.front() == '$' || mode == Mode::None) {
            // In a do-while, `continue` goes to the loop condition, so this still reads the next
            // line.
            continue;
        } else {
            auto& list = mode == Mode::Store ? t_.storeFormulas_ : t_.loadFormulas_;
            if (list.size() >= MaxFormulas) {
                if (mode == Mode::Store)
                    t_.notify(StoreOverflowText, StoreOverflowCaption, MessageIcon::Error);
                else
                    t_.notify(LoadOverflowText, LoadOverflowCaption, MessageIcon::Error);
                // Drops the following lines up to the next marker, so the message comes once for
                // the list and not for every further formula.
                mode = Mode::None;
                continue;
            }
            // The blank at which NextLine split the line is not put back: "a = b" is stored as "a=
            // b".
            std::string formula(first);
            formula += rest;
            list.push_back(std::move(formula));
        }
    } while (def_.NextLine(first, rest, position, SectionScope));
}

bool VariableTable::ParseDeclarations(DefinitionText& definition, int rebuild,
                                      DeclarationsResult* result) {
    reported_.clear();
    DeclarationParser parser(*this, definition);
    const DeclarationsResult r = parser.parse(rebuild);
    if (result != nullptr)
        *result = r;
    return r == DeclarationsResult::Parsed;
}

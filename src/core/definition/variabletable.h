#pragma once

#include "base/notifier.h"
#include "definition/definitionlimits.h"
#include "definition/tablestore.h"
#include "definition/variableentry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class DefinitionText;

// Layout values from the "$" keys of [Declarations].
struct BlockLayout {
    std::int32_t totalBlockSize = 0;
    std::int32_t dynamicBlockSize = 0;
    std::int32_t numDynamicTableCells = 0;
    std::int32_t numDynamicTableEntries = 0;
    std::int32_t dynamicBlockStart = 0;
    std::int32_t dynamicBlockLayout = 0;
    std::int32_t dynamicInterpolation = 0;
    std::int32_t staticBlockSize = 0;
    std::int32_t staticBlockStart = 0;
    std::int32_t nvmType = 0; // low half: NVM type (0 EEPROM, else flash); high half: tables
    std::int32_t calBufferStart = 0;
    std::int32_t calNvmStart = 0;
    std::int32_t calNvmPageSize = 0;
    std::int32_t calPsvBase = 0;
    std::int16_t flashBlockSize = 0;
    std::int16_t calBufferSize = 0;

    std::uint16_t nvmTypeCode() const { return static_cast<std::uint16_t>(nvmType & 0xFFFF); }
    std::uint16_t nvmTableCount() const {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(nvmType) >> 16);
    }
    bool operator==(const BlockLayout&) const = default;
};

// The 32-bit "$" keys of a layout and their fields: first the nine that a definition must give
// (16-bit values), then $NVMType, then the optional transfer addresses.
struct BlockLayoutKey {
    std::string_view name;
    std::int32_t BlockLayout::*member;
};
inline constexpr std::size_t BlockLayoutRequiredKeys = 9;
inline constexpr std::size_t BlockLayoutNvmTypeKey = 9;
inline constexpr std::array<BlockLayoutKey, 14> BlockLayoutKeys{{
    {"$TotalBlockSize", &BlockLayout::totalBlockSize},
    {"$DynamicBlockSize", &BlockLayout::dynamicBlockSize},
    {"$NumDynamicTableCells", &BlockLayout::numDynamicTableCells},
    {"$NumDynamicTableEntries", &BlockLayout::numDynamicTableEntries},
    {"$DynamicBlockStart", &BlockLayout::dynamicBlockStart},
    {"$DynamicBlockLayout", &BlockLayout::dynamicBlockLayout},
    {"$DynamicInterpolation", &BlockLayout::dynamicInterpolation},
    {"$StaticBlockSize", &BlockLayout::staticBlockSize},
    {"$StaticBlockStart", &BlockLayout::staticBlockStart},
    {"$NVMType", &BlockLayout::nvmType},
    {"$CalBufferStart", &BlockLayout::calBufferStart},
    {"$CalNVMStart", &BlockLayout::calNvmStart},
    {"$CalNVMPageSize", &BlockLayout::calNvmPageSize},
    {"$CalPSVBase", &BlockLayout::calPsvBase},
}};

// What parsing [Declarations] tells the controller monitor.
class DeclarationsListener {
public:
    virtual ~DeclarationsListener() = default;
    // $NVMType was read: the NVM type chooses the monitor's NVM addressing; the table count
    // (2 when the definition gives 0) is the number of calibration tables in the controller.
    virtual void nvmTypeDeclared(std::uint16_t nvmType, std::uint16_t tableCount) = 0;
    // A definition's declarations were parsed: the controller connection is to be treated as
    // lost (connection state 0, without a status message).
    virtual void declarationsParsed() = 0;
};

// A resolved integer variable: the 32-bit value of a row, or a 16-bit value (NumNVMTables)
// that reads zero-extended and keeps only the low 16 bits of a write. Empty when unresolved.
class IntegerRef {
public:
    IntegerRef() = default;
    explicit IntegerRef(std::uint32_t* wide) : wide_(wide) {}
    explicit IntegerRef(std::uint16_t* narrow) : narrow_(narrow) {}

    explicit operator bool() const { return wide_ != nullptr || narrow_ != nullptr; }
    std::uint32_t get() const {
        return wide_ != nullptr ? *wide_ : narrow_ != nullptr ? *narrow_ : 0;
    }
    void set(std::uint32_t v) const {
        if (wide_ != nullptr)
            *wide_ = v;
        else if (narrow_ != nullptr)
            *narrow_ = static_cast<std::uint16_t>(v);
    }

private:
    std::uint32_t* wide_ = nullptr;
    std::uint16_t* narrow_ = nullptr;
};

// A resolved F32 variable. Empty when unresolved.
class FloatRef {
public:
    FloatRef() = default;
    explicit FloatRef(VariableEntry* row) : row_(row) {}

    explicit operator bool() const { return row_ != nullptr; }
    float get() const { return row_ != nullptr ? row_->floatValue() : 0.0f; }
    void set(float v) const {
        if (row_ != nullptr)
            row_->setFloatValue(v);
    }

private:
    VariableEntry* row_ = nullptr;
};

// Why ParseDeclarations returned false.
enum class DeclarationsResult { Parsed, NoSection, MissingLayoutKey, TooManyVariables };

// The variable table of a calibration: MaxVariables rows in declaration order, the block
// layout values and the store and load formula lists, built from a definition's
// [Declarations]; plus the lookups by name. Table values of T8/T16 declarations go to the
// TableStore given at construction.
class VariableTable {
public:
    // The messages of the resolvers; the caption is the name that did not resolve.
    static constexpr const char* UnresolvedIntegerText =
        "Definition file error:\n\nCould not resolve integer variable listed above. Please "
        "contact us for assistance.";
    static constexpr const char* UnresolvedFloatText =
        "Definition file error:\n\nCould not resolve floating point variable listed above. "
        "Please contact us for assistance.";
    static constexpr const char* UnresolvedTableText =
        "Definition file error:\n\nCould not resolve table index listed above. Please contact "
        "us for assistance.";
    static constexpr const char* UnresolvedStringText =
        "Definition file error:\n\nCould not resolve string index listed above. Please "
        "contact us for assistance.";

    explicit VariableTable(TableStore& tables, Notifier* notifier = nullptr);
    // A copy of `source`'s rows, layout, formula lists and NumNVMTables value over `tables`,
    // with no notifier and no listener: for a reader on another thread.
    VariableTable(TableStore& tables, const VariableTable& source);
    VariableTable(const VariableTable&) = delete;
    VariableTable& operator=(const VariableTable&) = delete;

    void setNotifier(Notifier* notifier) { notifier_ = notifier; }
    void setListener(DeclarationsListener* listener) { listener_ = listener; }
    // Where the value behind "NumNVMTables" lives (the identification record); nullptr
    // returns it to a value of this table.
    void bindNumNvmTables(std::uint16_t* value) {
        numNvmTables_ = value != nullptr ? value : &ownNumNvmTables_;
    }

    // Rows in use (variableCount) and all MaxVariables rows.
    std::size_t variableCount() const { return variableCount_; }
    // Sets the number of rows in use, at most MaxVariables.
    void setVariableCount(std::size_t count);
    // Row i of MaxVariables; std::out_of_range past them. A row never written reads as a
    // default VariableEntry. References to rows stay valid for the table's life.
    VariableEntry& row(std::size_t i);
    const VariableEntry& row(std::size_t i) const;
    std::span<VariableEntry> rows() { return {rows_.data(), variableCount_}; }
    std::span<const VariableEntry> rows() const { return {rows_.data(), variableCount_}; }

    BlockLayout& layout() { return layout_; }
    const BlockLayout& layout() const { return layout_; }

    // The store and load formula lists, at most MaxFormulas entries each.
    std::vector<std::string>& storeFormulas() { return storeFormulas_; }
    const std::vector<std::string>& storeFormulas() const { return storeFormulas_; }
    std::vector<std::string>& loadFormulas() { return loadFormulas_; }
    const std::vector<std::string>& loadFormulas() const { return loadFormulas_; }

    // Builds the table from the definition's [Declarations]. rebuild 0 merges: a variable
    // declared again keeps its value ("Def" lists are not applied to it); rebuild 1 applies
    // every "Def" list. Rows the definition does not declare keep name and value with address
    // 0xFFFF. False, with nothing changed, when the section or a required "$" key is missing;
    // false with the "Static Memory Array Error" message when the declarations do not fit even
    // after one automatic rebuild. `result`, when given, says which.
    bool ParseDeclarations(DefinitionText& definition, int rebuild,
                           DeclarationsResult* result = nullptr);

    // 0: formula lists emptied, every row's address 0xFFFF and count 0.
    // 1: also every row's name emptied, value 0, kind I8.
    // 2: also the block layout sizes and starts 0 and no rows in use.
    void ClearVariables(int level);

    // The resolvers' messages come once per name until the declarations are parsed again.
    // The first integer row named `name` (its address to `address`), else the value behind
    // "NumNVMTables", else a message and an empty reference.
    IntegerRef ResolveInteger(std::string_view name, std::uint16_t* address = nullptr);
    // The first F32 row named `name`, else a message and an empty reference.
    FloatRef ResolveFloat(std::string_view name);
    // The table index (address) of the first T8/T16 row named `name`; a message and -1 when
    // there is none or its index lies outside the table store.
    int ResolveTable(std::string_view name);
    // The index of the text row after the first pSTR row named `name`, else a message and -1.
    int ResolveString(std::string_view name);

    // Whether `other` holds the same rows in use and NumNVMTables value.
    bool sameRows(const VariableTable& other) const;

    // The variable listing of diagnostic reports.
    void WriteVariableListing(std::ostream& out, std::string_view calibrationPath,
                              std::string_view productDirectory,
                              std::string_view definitionFileName) const;

private:
    friend class DeclarationParser;

    void notify(const std::string& text, const std::string& caption, MessageIcon icon) const;
    void unresolved(const char* text, std::string_view name) const;
    // Makes rows 0..count-1 exist. Storage for MaxVariables rows is reserved at construction
    // and filled only as far as rows are used, so a table costs what its definition declares.
    void growTo(std::size_t count);

    TableStore& tables_;
    Notifier* notifier_ = nullptr;
    DeclarationsListener* listener_ = nullptr;
    std::uint16_t ownNumNvmTables_ = 0;
    std::uint16_t* numNvmTables_ = &ownNumNvmTables_;
    std::vector<VariableEntry> rows_; // at least variableCount_ rows, capacity MaxVariables
    std::size_t variableCount_ = 0;
    BlockLayout layout_;
    std::vector<std::string> storeFormulas_;
    std::vector<std::string> loadFormulas_;
    // The unresolved names already reported since the declarations were last parsed.
    mutable std::set<std::string> reported_;
};

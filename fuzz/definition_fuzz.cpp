// Loads arbitrary bytes as a definition file, reads its identity, parses its declarations
// (rebuild and merge), walks sections and blocks with the reader and writes the listing. The
// variable table is made once and emptied for each input, as a new one would be.
#include "base/notifier.h"
#include "base/scannumber.h"
#include "definition/definitiontext.h"
#include "definition/variabletable.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Reads every line and a few keys of each block of the first sections with `header`.
void walkSections(DefinitionText& def, std::string_view header, std::string_view keyword) {
    std::string first;
    std::string rest;
    std::string value;
    std::int16_t s = 0;
    std::int32_t i = 0;
    float f = 0;
    for (int n = 0; n < 4 && def.FindSection(header, n > 0); ++n) {
        std::size_t pos = 0;
        for (int lines = 0; lines < 64 && def.NextLine(first, rest, pos, SectionScope); ++lines)
            def.ReadEntry(first, value, SectionHeadScope, "");
        std::string blockHeader;
        for (int b = 0; b < 16 && def.FindBlock(keyword, blockHeader, b > 0); ++b) {
            pos = 0;
            while (def.NextLine(first, rest, pos, BlockScope))
                def.ReadEntryShort(first, s, BlockScope, 7);
            def.ReadEntryInt("LogicalName", i, BlockScope);
            def.ReadEntryFloat("Max", f, BlockScope, 1.0f);
            def.ReadEntryText("DisplayName", value, 80, BlockScope);
        }
        def.FindBlockByLogicalName(keyword, blockHeader);
    }
    std::string logical;
    std::string display;
    def.FindSectionNames(header, logical, display);
    def.FindSectionByLogicalName(header, logical);
}

// Variable and table store of every input, emptied before each.
struct Tables {
    SilentNotifier notifier;
    TableStore tables;
    std::uint16_t numNvmTables = 0;
    VariableTable vars{tables, &notifier};

    VariableTable& empty() {
        tables = TableStore();
        vars.ClearVariables(1);
        vars.layout() = BlockLayout();
        vars.setVariableCount(0);
        numNvmTables = 0;
        vars.bindNumNvmTables(&numNvmTables);
        return vars;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DefinitionText def;
    if (!def.LoadDefinitionContent(bytes))
        return 0;
    ApplicationIdentity identity;
    def.ReadApplicationID(identity);

    static Tables store;
    VariableTable& vars = store.empty();
    TableStore& tables = store.tables;
    vars.ParseDeclarations(def, 1);
    vars.ParseDeclarations(def, 0);
    if (vars.variableCount() > 0) {
        const std::string name = vars.row(0).name;
        vars.ResolveInteger(name).set(1);
        vars.ResolveFloat(name).set(2.0f);
        if (const int t = vars.ResolveTable(name); t >= 0)
            tables.setCell(t, 0, 3);
        vars.ResolveString(name);
    }
    std::ostringstream listing;
    vars.WriteVariableListing(listing, "", "dir", identity.logicalName);

    walkSections(def, "[DataItems]", "DataItem");
    walkSections(def, "[ApplicationID]", "UserOption");
    std::int32_t i = 0;
    float f = 0;
    double d = 0;
    scan::scanInt(bytes.substr(0, 64), i);
    scan::scanFloat(bytes.substr(0, 64), f);
    scan::scanDouble(bytes.substr(0, 64), d);
    // PeekApplicationID reads from a path.
    std::string a;
    std::string b;
    std::string c;
    PeekApplicationID(fuzz::MemoryFile(bytes).path(), a, b, c);
    return 0;
}

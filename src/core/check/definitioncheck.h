#pragma once

#include "base/inifile.h"
#include "calibration/livevalues.h"
#include "check/checkproblems.h"
#include "definition/definitiontext.h"
#include "document/gdxdoc.h"
#include "formula/formulaparser.h"
#include "graph/checkedformat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Checks one definition file (generic.init or a .def file) the way the program reads it: the
// file is loaded into a calibration document as a new calibration loads it (full rebuild),
// and every part the program uses is read with the program's own readers: the declarations
// and the image the store pass builds, the store and load formulas, the data items, the graph
// elements, the fault codes and the settings pages. A formula is checked by substituting its
// references as the program does and parsing the result; an assignment list by comparing it
// against the variables; a name that does not resolve, a live value outside the frames, bytes
// of two variables in one image byte, a file named that does not exist are problems.
class DefinitionCheck {
public:
    // `path` is read; problems name it `shownName`; files the definition names (pictures,
    // help pages) are looked for in `appDir`.
    DefinitionCheck(std::string path, std::string shownName, std::string appDir,
                    ProblemList& problems);
    DefinitionCheck(const DefinitionCheck&) = delete;
    DefinitionCheck& operator=(const DefinitionCheck&) = delete;

    // Loads the file, reads [ApplicationID] and parses [Declarations] with a full rebuild.
    // False, with the problem added, when the file cannot be read or the declarations do not
    // parse.
    bool Load();
    // Every check of the loaded file's content; builds the default image.
    void CheckContent();

    const ApplicationIdentity& identity() const { return doc_.identity(); }
    bool identityRead() const { return identityRead_; }
    const BlockLayout& layout() const { return doc_.variables().layout(); }
    // The image a write of the new calibration sends; empty when the store pass refuses it.
    const std::vector<std::uint8_t>& defaultImage() const { return image_; }
    const std::string& shownName() const { return shownName_; }

private:
    // Where live references are read while a formula is checked: records each name.
    class LiveProbe : public LiveValueSource {
    public:
        struct Read {
            bool memory; // M: rather than D:, U:, L:
            std::string name;
        };
        int ReadMemory(std::string_view name) override;
        std::int32_t LiveValue(std::string_view name, bool isSigned,
                               std::span<const std::uint8_t> record) override;
        std::vector<Read> reads;
    };

    // Records the messages the document shows.
    class Messages : public Notifier {
    public:
        struct Message {
            std::string text;
            std::string caption;
        };
        MessageResult message(const std::string& text, const std::string& caption, MessageIcon,
                              MessageButtons) override;
        void status(const std::string&) override {}
        std::vector<Message> list;
    };

    // How a formula read live values.
    struct LiveUse {
        bool used = false;            // any M, D, U or L reference
        bool beyondLogRecord = false; // a live value past the bytes a log record keeps
    };

    // --- reporting (definitioncheck.cpp) ---
    // The file line of the declaration of `name` (or of a "$" key) in [Declarations]; 0 when
    // it cannot be found.
    int declarationLine(const std::string& name) const;
    void problem(std::size_t position, const std::string& message);
    void problemAtLine(int line, const std::string& message);
    int lineOf(std::size_t position) const;
    void indexDeclarations();
    std::size_t positionOf(std::string_view view) const;
    std::size_t scopeStart(EntryScope scope) const;
    // The value of `key` in `scope`; a key the reader finds first inside another line (Name
    // inside DisplayName) is a problem.
    std::optional<std::string_view> entry(std::string_view key, EntryScope scope);
    std::string entryText(std::string_view key, EntryScope scope);
    std::optional<std::int32_t> entryInt(std::string_view key, EntryScope scope);
    std::optional<float> entryFloat(std::string_view key, EntryScope scope);
    void reportMessages(std::size_t position, const std::string& what);
    bool streaming() const { return layout().nvmTypeCode() >= 3; }

    // --- formulas, assignments, formats, files (definitioncheck.cpp) ---
    void checkFormula(std::string_view formula, std::size_t position, const std::string& what,
                      LiveUse* live = nullptr);
    void checkLiveReads(std::size_t position, const std::string& what, LiveUse* live);
    void checkAssignments(std::string_view key, EntryScope scope, const std::string& what,
                          bool required = false);
    void checkFormat(std::string_view format, std::span<const FormatArg> args, std::size_t position,
                     const std::string& what);
    void checkRealFormat(std::string_view format, std::size_t position, const std::string& what);
    void checkCallOut(EntryScope scope, const std::string& what);
    void checkFileNamed(std::string_view name, std::size_t position, const std::string& what);
    void checkFormulaLine(std::string_view line, std::size_t position, const std::string& what);

    // --- declarations and the image (definitionimage.cpp) ---
    void checkLayout();
    void checkImageRows();
    void checkChecksum(const std::vector<std::uint16_t>& owner);
    void checkDefaults();
    void buildImage();
    void checkFormulaLists();

    // --- sections (definitionsections.cpp) ---
    void checkDataItems();
    void checkGraphicalTuning();
    void checkTrace(const std::string& what, std::size_t position, const std::set<int>& tables);
    void checkPadRule(std::string_view rule, const std::string& what);
    void checkTraceShift(const std::string& what, std::size_t position, int forwardGears);
    void checkShiftRole(const std::string& what, std::size_t position, std::set<int>& roles);
    void checkFaultCodes();
    void checkDialog(const std::string& header);
    void checkPage(const std::string& header, std::size_t tabPosition);
    void checkOptions(const std::string& page);
    void checkEditBox(const std::string& what, std::size_t position);
    void checkPushButton(const std::string& what, std::size_t position,
                         const std::vector<std::string>& editBoxesBefore);

    std::string path_;
    std::string shownName_;
    std::string appDir_;
    ProblemList& problems_;
    Messages messages_;
    IniFile settings_; // in memory
    CGDXDoc doc_;
    LiveProbe live_;
    CFormulaParser parser_;
    std::vector<std::uint32_t> sourceLines_;
    std::vector<std::size_t> lineBreaks_; // position of the "\n" before each kept line
    std::unordered_map<std::string, int> declarationLines_; // first word -> file line
    bool identityRead_ = false;
    bool loaded_ = false;
    std::vector<std::uint8_t> image_;
};

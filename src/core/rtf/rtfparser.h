#pragma once

// The RTF reader's state machine; only Read() and the reader's own files use it.

#include "rtf/rtfdocument.h"
#include "rtf/rtfreader.h"
#include "rtf/rtftokenizer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {

// Where the text of a group goes.
enum class Destination {
    Text,              // the document
    Skip,              // nowhere
    FontTable,         // font names
    ColorTable,        // ';' ends a colour
    ListTable,         // list definitions
    ListOverrideTable, // \ls numbers of the lists
    Picture,           // hexadecimal picture data
    ListText,          // the marker of a list item (\listtext, \pntext)
    OldList,           // \pn: a list item of the older form
};

struct ControlEntry; // a known control word (rtfcontrols.cpp)

// What a group inherits and may change; restored when the group ends.
struct GroupState {
    Destination destination = Destination::Text;
    CharFormat chars;
    int fontNumber = -1; // \f as written
    bool hidden = false;
    ParagraphFormat paragraph;
    bool inTable = false;
    int listOverride = 0; // \ls
    int listLevel = 0;    // \ilvl
    int unicodeSkip = 1;  // \uc
};

class Parser {
public:
    explicit Parser(const Limits& limits) : limits_(limits) {}
    Document read(std::string_view input);

private:
    struct ListDefinition {
        int id = 0;
        std::vector<int> formats; // \levelnfc of each level
    };
    struct RowDefinition {
        std::vector<int> rightEdges;
        bool borders = false;
        bool pendingBorder = false;
    };

    // --- tokens and groups (rtfparser.cpp)
    void handle(const Token& token);
    void openGroup();
    void closeGroup();
    void text(std::string_view bytes);
    void byte(std::uint8_t value);
    void character(char32_t c);
    void unicode(std::int32_t value);
    void symbol(char c);
    bool skipping();
    GroupState& state() { return states_.back(); }
    const GroupState& state() const { return states_.back(); }
    bool spend();
    void stop(const char* why);
    void finish();

    // --- control words (rtfcontrols.cpp)
    void controlWord(const Token& token);
    bool characterWord(const ControlEntry& e, bool has, std::int32_t value);
    bool paragraphWord(const ControlEntry& e, bool has, std::int32_t value);
    bool tableWord(const ControlEntry& e, std::int32_t value);
    void pictureWord(const ControlEntry& e, bool has, std::int32_t value);
    bool listWord(const ControlEntry& e, std::int32_t value);
    void fontTableWord(const ControlEntry& e, bool has, std::int32_t value);
    void colorTableWord(const ControlEntry& e, std::int32_t value);
    void setDestination(Destination d);
    void plain();
    void resetParagraph();

    // --- font, colour and list tables (rtftables.cpp)
    void fontTableCharacter(char32_t c);
    void commitFont();
    void commitColor();
    std::optional<Color> color(std::int32_t index) const;
    int fontIndex(int number) const;
    int charset() const;
    // The kind of level `level` of the list that \ls`number` names; none when unknown.
    std::optional<ListKind> listKind(int number, int level) const;

    // --- paragraphs and tables (rtfblocks.cpp)
    void appendText(char32_t c);
    void appendPicture();
    void endParagraph();
    Paragraph takeParagraph();
    void classifyList(Paragraph& p);
    void endCell();
    void endRow();
    void closeTable();

    // --- pictures (rtfpicture.cpp)
    void startPicture();
    void pictureHex(std::string_view bytes);
    void pictureBinary(const Token& token);
    void pictureByte(std::uint8_t value);
    void endPicture();

    const Limits& limits_;
    Document doc_;
    std::vector<GroupState> states_;
    std::size_t overflowDepth_ = 0; // groups opened past maxDepth, skipped whole
    bool rootClosed_ = false;
    bool stopped_ = false;
    bool starPending_ = false;
    std::size_t elements_ = 0;
    int unicodeSkipLeft_ = 0;
    char16_t highSurrogate_ = 0;
    int defaultFont_ = -1; // \deff

    Font pendingFont_;
    bool fontPending_ = false;
    std::map<int, int> fontByNumber_;
    std::vector<std::optional<Color>> colors_;
    Color pendingColor_;
    bool colorValuesSeen_ = false;
    std::vector<ListDefinition> lists_;
    std::map<int, int> listOfOverride_; // \ls -> \listid
    int pendingOverride_ = 0;           // \listid of the \listoverride being read
    ListKind oldListKind_ = ListKind::None;

    Paragraph paragraph_;
    std::string marker_; // list item marker text read from \listtext
    std::vector<Paragraph> cellParagraphs_;
    std::vector<Cell> cells_;
    Table table_;
    RowDefinition row_;

    Picture picture_;
    bool pictureOpen_ = false;
    int pendingNibble_ = -1;
};

} // namespace rtf

#include "rtf/rtfparser.h"

#include "rtf/rtftext.h"

namespace rtf {

namespace {

// Leading blanks and line breaks are tolerated. An input with fewer than five characters left
// simply compares unequal, as substr shortens its result.
bool looksLikeRtf(std::string_view input) {
    const std::size_t start = input.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && input.substr(start, 5) == "{\\rtf";
}

// Plain text, one paragraph per line: UTF-8 when it is valid UTF-8, else Windows-1252.
Document plainText(std::string_view input, std::size_t maxElements) {
    Document doc;
    const bool utf8 = IsUtf8(input);
    std::size_t start = 0;
    // The test is <= so that text after the last newline counts even when empty: "a\n" gives two
    // paragraphs and an empty input gives one. After the last line, start is size + 1, which ends
    // the loop.
    while (start <= input.size()) {
        if (doc.blocks.size() >= maxElements) {
            doc.complete = false;
            doc.problem = "the document has too many elements";
            break;
        }
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Paragraph p;
        Run run;
        if (utf8)
            run.text = std::string(line);
        else
            for (char c : line)
                AppendUtf8(run.text, DecodeByte(static_cast<std::uint8_t>(c), 0));
        if (!run.text.empty())
            p.runs.push_back(std::move(run));
        doc.blocks.emplace_back(std::move(p));
        start = end + 1;
    }
    return doc;
}

} // namespace

// A Parser serves one call: read() moves doc_ out and leaves the group stack and counters as they
// are.
Document Read(std::string_view input, const Limits& limits) {
    Parser parser(limits);
    return parser.read(input);
}

Document Parser::read(std::string_view input) {
    bool cut = false;
    if (input.size() > limits_.maxInputBytes) {
        input = input.substr(0, limits_.maxInputBytes);
        cut = true;
    }
    if (!looksLikeRtf(input)) {
        doc_ = plainText(input, limits_.maxElements);
    } else {
        // This bottom state stands for the space outside all groups, so a stack size of 1 means
        // that no group is open.
        states_.emplace_back();
        states_.back().destination = Destination::Skip; // outside the document's group
        Tokenizer tokens(input);
        while (!stopped_ && !rootClosed_) {
            const Token token = tokens.next();
            if (token.type == Token::Type::End)
                break;
            handle(token);
        }
        if (!rootClosed_ && !stopped_)
            stop("the file ends before its last group is closed");
        finish();
    }
    // An earlier problem wins. An RTF file cut in mid-group already reports its missing end, so
    // this message is for plain text and for documents that closed before the cut.
    if (cut && doc_.complete) {
        doc_.complete = false;
        doc_.problem = "the file is too large; only its beginning is shown";
    }
    return std::move(doc_);
}

// Only the first reason is kept; later calls just set the flag that ends the token loop.
void Parser::stop(const char* why) {
    if (doc_.complete) {
        doc_.complete = false;
        doc_.problem = why;
    }
    stopped_ = true;
}

// With a limit of 3 the third call succeeds and the fourth stops the parser. The count is not
// reset, so calls made after finish() clears stopped_ still fail.
bool Parser::spend() {
    if (++elements_ <= limits_.maxElements)
        return true;
    stop("the document has too many elements");
    return false;
}

void Parser::finish() {
    if (pictureOpen_)
        endPicture();
    stopped_ = false; // what is pending is still added, within the limit checks below
    if (!paragraph_.runs.empty() || !cellParagraphs_.empty() || !marker_.empty())
        endParagraph();
    closeTable();
}

void Parser::handle(const Token& token) {
    // Inside a group that was too deep, only braces matter. They are counted so that the brace
    // matching the refused one ends the skipping, and states_ stays untouched meanwhile.
    if (overflowDepth_ > 0) {
        if (token.type == Token::Type::GroupStart)
            ++overflowDepth_;
        else if (token.type == Token::Type::GroupEnd)
            --overflowDepth_;
        return;
    }
    switch (token.type) {
    case Token::Type::GroupStart:
        openGroup();
        return;
    case Token::Type::GroupEnd:
        closeGroup();
        return;
    case Token::Type::Text:
        text(token.word);
        return;
    default:
        break;
    }
    if (skipping())
        return;
    switch (token.type) {
    case Token::Type::ControlWord:
        controlWord(token);
        break;
    case Token::Type::Symbol:
        symbol(token.symbol);
        break;
    case Token::Type::HexByte:
        byte(token.byte);
        break;
    case Token::Type::Binary:
        if (state().destination == Destination::Picture)
            pictureBinary(token);
        break;
    default:
        break;
    }
}

// A control word, symbol, hex byte or binary block that a \u replacement stands for.
bool Parser::skipping() {
    if (unicodeSkipLeft_ <= 0)
        return false;
    --unicodeSkipLeft_;
    return true;
}

void Parser::openGroup() {
    unicodeSkipLeft_ = 0;
    starPending_ = false;
    // The bottom state is counted too, so with maxDepth 2 two nested groups open and the third is
    // left out.
    if (states_.size() > limits_.maxDepth) {
        overflowDepth_ = 1;
        if (doc_.complete) {
            doc_.complete = false;
            doc_.problem = "groups are nested too deeply; the deepest are left out";
        }
        return;
    }
    const GroupState copy = state();
    states_.push_back(copy);
    if (states_.size() == 2)
        state().destination = Destination::Text; // the document's own group
}

void Parser::closeGroup() {
    unicodeSkipLeft_ = 0;
    starPending_ = false;
    if (states_.size() <= 1)
        return; // a stray closing brace before the document
    const Destination closing = state().destination;
    states_.pop_back();
    // A group nested inside a picture inherits its destination, so the picture ends only when the
    // state uncovered is no longer a picture.
    if (closing == Destination::Picture && state().destination != Destination::Picture)
        endPicture();
    if (closing == Destination::FontTable && fontPending_)
        commitFont();
    if (states_.size() == 1)
        rootClosed_ = true;
}

void Parser::text(std::string_view bytes) {
    std::size_t i = 0;
    while (unicodeSkipLeft_ > 0 && i < bytes.size()) {
        --unicodeSkipLeft_;
        ++i;
    }
    bytes.remove_prefix(i);
    if (bytes.empty())
        return;
    starPending_ = false;
    switch (state().destination) {
    case Destination::Skip:
    case Destination::OldList:
    case Destination::ListTable:
    case Destination::ListOverrideTable:
        return;
    case Destination::Picture:
        pictureHex(bytes);
        return;
    default:
        break;
    }
    const int cs = charset();
    for (char c : bytes) {
        // character() can reach the element limit in mid-run, so the flag is checked for each
        // byte.
        if (stopped_)
            return;
        const auto b = static_cast<std::uint8_t>(c);
        if (b == '\t')
            character(U'\t');
        else if (b >= 0x20)
            character(DecodeByte(b, cs));
    }
}

void Parser::byte(std::uint8_t value) {
    if (state().destination == Destination::Picture) {
        // Pictures take hex digits one by one, high half first: 0xA7 is passed on as 10, then 7.
        pictureByte(static_cast<std::uint8_t>(value >> 4));
        pictureByte(static_cast<std::uint8_t>(value & 0x0F));
        return;
    }
    character(DecodeByte(value, charset()));
}

void Parser::unicode(std::int32_t value) {
    // Set before the surrogate cases return, so the replacement after a first half is dropped and
    // cannot split the pair.
    unicodeSkipLeft_ = state().unicodeSkip;
    const char32_t unit = static_cast<char16_t>(value & 0xFFFF); // negative: above 32767
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = static_cast<char16_t>(unit);
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const char16_t high = highSurrogate_;
        highSurrogate_ = 0;
        character(high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)
                            : ReplacementCharacter);
        return;
    }
    character(unit);
}

void Parser::character(char32_t c) {
    // A first half followed by anything but a second half becomes one replacement character ahead
    // of c. Clearing it first keeps the nested call from recursing without end.
    if (highSurrogate_ != 0 && (c < 0xDC00 || c > 0xDFFF)) {
        highSurrogate_ = 0;
        character(ReplacementCharacter);
    }
    if (c == 0)
        return;
    switch (state().destination) {
    case Destination::Text:
        if (!state().hidden)
            appendText(c);
        break;
    case Destination::ListText:
        // The limit is in bytes and tested before appending, so the last character may carry the
        // marker slightly past 64.
        if (marker_.size() < 64)
            AppendUtf8(marker_, c);
        break;
    case Destination::FontTable:
        fontTableCharacter(c);
        break;
    case Destination::ColorTable:
        if (c == U';')
            commitColor();
        break;
    default:
        break;
    }
}

void Parser::symbol(char c) {
    switch (c) {
    case '*':
        starPending_ = true;
        // Returns early because the shared exit below would clear the flag just set.
        return;
    case '~':
        character(0x00A0);
        break;
    case '_':
        character(0x2011);
        break;
    case '\t':
        character(U'\t');
        break;
    default: // \- optional hyphen, \| \: index marks
        break;
    }
    starPending_ = false;
}

} // namespace rtf

/*
 * Loads one definition file into a calibration document of its own and turns whatever does not
 * hold up in it into problems that carry a line of that file. Load has to succeed first: it keeps
 * the text, its line breaks and its source line numbers, and every later check reports through
 * them by text position. The checks run the document's own substitution, formula and assignment
 * code instead of imitating it. What that code says or reads on the way lands in two shared lists,
 * the shown messages and the live reads, which a check empties before a run and turns into
 * problems after it.
 */
#include "check/definitioncheck.h"

#include "base/memorynames.h"
#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"
#include "log/logformat.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::string trimmed(std::string_view text) {
    return std::string(scan::trimBlanks(text));
}

// What a resolver's message says could not be resolved; empty for another message.
std::string unresolvedKind(const std::string& text) {
    // The whole text is compared, so a message with anything added to it counts as another
    // message, and reportMessages then quotes it in full.
    if (text == VariableTable::UnresolvedIntegerText)
        return "an integer variable";
    if (text == VariableTable::UnresolvedFloatText)
        return "a float variable";
    if (text == VariableTable::UnresolvedTableText)
        return "a table";
    if (text == VariableTable::UnresolvedStringText)
        return "a string variable";
    return {};
}

// All bytes of the live frame buffer, and of a log record, set: a live value that lies inside
// reads non-zero.
const std::vector<std::uint8_t>& allSet(std::size_t size) {
    // Both buffers are built once and live as long as the program, so the returned reference stays
    // valid. A size other than LogFormat::RecordSize gets the full live buffer.
    static const std::vector<std::uint8_t> frames(MemoryNames::LiveBufferBytes, 0xFF);
    static const std::vector<std::uint8_t> record(LogFormat::RecordSize, 0xFF);
    return size == LogFormat::RecordSize ? record : frames;
}

} // namespace

// --- live probe, messages ----------------------------------------------------------------------

int DefinitionCheck::LiveProbe::ReadMemory(std::string_view name) {
    // The read is only noted here; checkLiveReads judges it after the substitution. The answer 1
    // gives the formula a number to go on with, so the rest of its references and its syntax still
    // get checked.
    reads.push_back({true, std::string(name)});
    return 1;
}

std::int32_t DefinitionCheck::LiveProbe::LiveValue(std::string_view name, bool,
                                                   std::span<const std::uint8_t>) {
    reads.push_back({false, std::string(name)});
    return 1;
}

// Records the message and answers Ok at once, so the document's code runs on without a user. The
// icon and the buttons are dropped, as the reports need only text and caption.
MessageResult DefinitionCheck::Messages::message(const std::string& text,
                                                 const std::string& caption, MessageIcon,
                                                 MessageButtons) {
    list.push_back({text, caption});
    return MessageResult::Ok;
}

// --- loading -------------------------------------------------------------------------------------

DefinitionCheck::DefinitionCheck(std::string path, std::string shownName, std::string appDir,
                                 ProblemList& problems)
    : path_(std::move(path)), shownName_(std::move(shownName)), appDir_(std::move(appDir)),
      problems_(problems), doc_(messages_, settings_, appDir_) {
    // From here on the document's live reads go to the probe. The checks read live_.reads of this
    // same object, so the probe has to stay where it is as long as the document is used.
    doc_.setLiveValueSource(&live_);
}

// Returns false when the text or its declarations give nothing to check further; the reason is
// then already among the problems, and loaded_ stays unset. A failed identity is reported too but
// does not stop the load. Call it once per object, since the line breaks are appended to a list
// that must stay ascending.
bool DefinitionCheck::Load() {
    // A new calibration of this definition alone: nothing is left of another definition.
    doc_.ClearVariables(2);
    if (!doc_.definition().LoadDefinitionText(path_, &sourceLines_)) {
        // The failed load does not say why, so the size is asked for separately. With the error
        // code a missing file throws nothing and falls through to "cannot be read".
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        if (!ec && size > MaxDefinitionFileSize)
            problemAtLine(0, "larger than " + std::to_string(MaxDefinitionFileSize) + " bytes");
        else
            problemAtLine(0, "cannot be read");
        return false;
    }
    // These offsets refer to the loaded text, not to the file on disk. sourceLines_ links the two,
    // so the text must not change between here and the last report.
    const std::string& text = doc_.definition().text();
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
        lineBreaks_.push_back(p);
    doc_.identity().definitionFileName = std::filesystem::path(path_).filename().string();
    identityRead_ = doc_.ReadApplicationID();
    if (!identityRead_)
        problem(scopeStart(SectionScope),
                "[ApplicationID] lacks LogicalName, TransmissionType or ProdName");
    // Drops what reading the identity may have shown, so that the messages reported below come
    // from the declarations alone.
    messages_.list.clear();
    DeclarationsResult result = DeclarationsResult::Parsed;
    doc_.variables().ParseDeclarations(doc_.definition(), 1, &result);
    switch (result) {
    case DeclarationsResult::Parsed:
        break;
    case DeclarationsResult::NoSection:
        problemAtLine(0, "no [Declarations] section");
        return false;
    case DeclarationsResult::MissingLayoutKey:
        problemAtLine(0, "[Declarations] lacks a required $ key or its number");
        return false;
    case DeclarationsResult::TooManyVariables:
        problemAtLine(0, "[Declarations] holds more than " + std::to_string(MaxVariables) +
                             " variables");
        return false;
    }
    for (const Messages::Message& m : messages_.list)
        problemAtLine(0, "while parsing [Declarations]: " + m.caption + ": " + m.text);
    messages_.list.clear();
    indexDeclarations();
    loaded_ = true;
    return true;
}

void DefinitionCheck::CheckContent() {
    // Without a successful Load there are no parsed variables and no declaration lines for the
    // checks to work with.
    if (!loaded_)
        return;
    checkLayout();
    checkImageRows();
    checkGraphicalTuning(); // reads the trace attributes the store pass converts cells with
    checkDefaults();
    buildImage();
    checkFormulaLists(); // runs the formulas: after the image of the defaults was built
    checkDataItems();
    checkFaultCodes();
    checkDialog("[ConfigurationDialog]");
    checkDialog("[QuickTuneDialog]");
}

// --- reporting -----------------------------------------------------------------------------------

int DefinitionCheck::lineOf(std::size_t position) const {
    // Counts the line breaks at or before the position; that count, less one, is the index into
    // sourceLines_. With breaks at 0, 12 and 30, position 15 has two breaks behind it and yields
    // sourceLines_[1]. A position before the first break, or past the kept lines, yields 0.
    const auto kept = static_cast<std::size_t>(
        std::upper_bound(lineBreaks_.begin(), lineBreaks_.end(), position) - lineBreaks_.begin());
    if (kept == 0 || kept > sourceLines_.size())
        return 0;
    return static_cast<int>(sourceLines_[kept - 1]);
}

void DefinitionCheck::problem(std::size_t position, const std::string& message) {
    problems_.add(shownName_, lineOf(position), message);
}

void DefinitionCheck::problemAtLine(int line, const std::string& message) {
    problems_.add(shownName_, line, message);
}

// Works only for a view cut from the document's text, as the values of entry are: the offset is
// the distance between the two data pointers. A view of a copied string gives 0, so take the
// position before copying or trimming a value.
std::size_t DefinitionCheck::positionOf(std::string_view view) const {
    const std::string& text = doc_.definition().text();
    if (view.data() >= text.data() && view.data() <= text.data() + text.size())
        return static_cast<std::size_t>(view.data() - text.data());
    return 0;
}

std::size_t DefinitionCheck::scopeStart(EntryScope scope) const {
    return doc_.definition().scopeRange(scope).begin;
}

// Gives 0 for a name that was not declared, which reports as a problem without a line. The name
// must match the first word of its line exactly.
int DefinitionCheck::declarationLine(const std::string& name) const {
    const auto it = declarationLines_.find(name);
    return it == declarationLines_.end() ? 0 : it->second;
}

// The file line of each first word of [Declarations], its first occurrence.
void DefinitionCheck::indexDeclarations() {
    DefinitionText& d = doc_.definition();
    if (!d.FindSection("[Declarations]"))
        return;
    std::size_t position = 0;
    std::string_view first;
    std::string_view rest;
    for (;;) {
        // NextLine moves position past the line it returns, so the start has to be taken before
        // the call. Position 0 stands for the start of the section, not of the text, and is
        // translated for the first line.
        const std::size_t lineStart = position == 0 ? scopeStart(SectionScope) : position;
        if (!d.NextLine(first, rest, position, SectionScope))
            break;
        // try_emplace leaves an existing entry alone, so a name declared twice keeps its first
        // line.
        declarationLines_.try_emplace(std::string(first), lineOf(lineStart));
    }
}

std::optional<std::string_view> DefinitionCheck::entry(std::string_view key, EntryScope scope) {
    const DefinitionText& d = doc_.definition();
    const auto value = d.FindEntry(key, scope);
    if (!value)
        return std::nullopt;
    // Searches again for the key and a blank as plain text from the start of the scope. If the
    // first hit does not begin a line, the key also occurs inside another one: looking for "Fmt ",
    // an earlier "CallOutFmt " is hit at its "Fmt ". The problem is reported, and the value
    // FindEntry gave is still returned.
    const std::string needle = std::string(key) + " ";
    const std::size_t at = d.text().find(needle, d.scopeRange(scope).begin);
    if (at != std::string::npos && at > 0 && d.text()[at - 1] != '\n')
        problem(at, "key " + std::string(key) + " is first found inside another line");
    return value;
}

std::string DefinitionCheck::entryText(std::string_view key, EntryScope scope) {
    const auto value = entry(key, scope);
    return value ? trimmed(*value) : std::string();
}

// An absent key and an unreadable number both give nullopt, but only the unreadable number is
// reported. A caller that requires the key has to report its absence itself.
std::optional<std::int32_t> DefinitionCheck::entryInt(std::string_view key, EntryScope scope) {
    const auto value = entry(key, scope);
    if (!value)
        return std::nullopt;
    std::int32_t number = 0;
    if (scan::scanInt(*value, number) != 1) {
        problem(positionOf(*value), std::string(key) + " is not a number: " + Quoted(*value));
        return std::nullopt;
    }
    return number;
}

std::optional<float> DefinitionCheck::entryFloat(std::string_view key, EntryScope scope) {
    const auto value = entry(key, scope);
    if (!value)
        return std::nullopt;
    float number = 0;
    if (scan::scanFloat(*value, number) != 1) {
        problem(positionOf(*value), std::string(key) + " is not a number: " + Quoted(*value));
        return std::nullopt;
    }
    return number;
}

// The messages the document showed since they were last cleared, as problems of `what`.
void DefinitionCheck::reportMessages(std::size_t position, const std::string& what) {
    // Where the text says that a name did not resolve, the caption holds that name, so the problem
    // is worded around it. The list is emptied at the end, so no message is reported twice or
    // charged to the next check.
    for (const Messages::Message& m : messages_.list) {
        const std::string kind = unresolvedKind(m.text);
        if (!kind.empty())
            problem(position, what + ": " + m.caption + " does not resolve as " + kind);
        else
            problem(position, what + ": " + (m.caption.empty() ? "" : m.caption + ": ") + m.text);
    }
    messages_.list.clear();
}

// --- formulas
// --------------------------------------------------------------------------------------

// Substitutes the references as the program does, with live values from the probe, and parses
// what is left.
void DefinitionCheck::checkFormula(std::string_view formula, std::size_t position,
                                   const std::string& what, LiveUse* live) {
    // Colons come in pairs around references, so an odd count, 3 for instance, leaves one open.
    // The check goes on after this, since the substitution may turn up more.
    if (std::count(formula.begin(), formula.end(), ':') % 2 != 0)
        problem(position, what + ": a reference lacks its closing \":\": " + Quoted(formula));
    std::string text(formula);
    messages_.list.clear();
    live_.reads.clear();
    // Works on the copy in text, which afterwards holds numbers where the references stood; the
    // original formula is kept for the reports.
    const int result = doc_.SubstituteReferences(text, 0.0f);
    // Has to be taken before reportMessages empties the list. It keeps the general problem below
    // for the case where the substitution failed without showing a message.
    const bool resolved = messages_.list.empty();
    reportMessages(position, what);
    checkLiveReads(position, what, live);
    if (result == NoValue) {
        if (resolved)
            problem(position,
                    what + ": a reference the program cannot substitute: " + Quoted(formula));
        return;
    }
    // A formula that is blank after the substitution is accepted without parsing.
    if (text.find_first_not_of(' ') == std::string::npos)
        return;
    int errorPosition = 0;
    std::string errorText;
    // Only the syntax matters here, so the result is dropped. The error position counts characters
    // of the substituted text, not of the formula, which is why the problem quotes both; 0 means
    // it parsed.
    parser_.Evaluate(text, 1.0, errorPosition, errorText, true);
    if (errorPosition != 0)
        problem(position, what + ": formula does not parse: " + Quoted(formula) +
                              " (the parser stops at character " + std::to_string(errorPosition) +
                              " of " + Quoted(text) + ")");
}

void DefinitionCheck::checkLiveReads(std::size_t position, const std::string& what, LiveUse* live) {
    for (const LiveProbe::Read& read : live_.reads) {
        // Memory reads count as live use as well as frame values, and so do reads reported as
        // problems below. Callers that pass null want only the problems.
        if (live != nullptr)
            live->used = true;
        if (read.memory) {
            if (streaming())
                problem(position, what + ": M:" + read.name + ": a memory read in a product " +
                                      "that streams its live data");
            if (MemoryNames::addressOf(read.name) == 0)
                problem(position, what + ": M:" + read.name + ": no RAM name");
            continue;
        }
        if (!streaming())
            problem(position, what + ": live value " + read.name +
                                  " in a polled product, which sends no live frames");
        // With all bytes set, a value of 0 can only mean that it lies outside the buffer. The same
        // test with the shorter log record then sorts the rest: non-zero in the frames but 0 in
        // the record means the value exists live and is missing from a log, which is noted for the
        // caller and is no problem in itself.
        const auto frames = allSet(MemoryNames::LiveBufferBytes);
        if (MemoryNames::addressOf(read.name) == 0 ||
            MemoryNames::liveValueIn(read.name, false, frames) == 0)
            problem(position,
                    what + ": live value " + read.name + " lies outside the live frame buffer");
        else if (live != nullptr &&
                 MemoryNames::liveValueIn(read.name, false, allSet(LogFormat::RecordSize)) == 0)
            live->beyondLogRecord = true;
    }
    live_.reads.clear();
}

// A store or load formula "type@name = expression" (also an edit box's store formula): run
// as the image passes run it, then its expression checked.
void DefinitionCheck::checkFormulaLine(std::string_view line, std::size_t position,
                                       const std::string& what) {
    messages_.list.clear();
    std::string message;
    if (!doc_.ExecuteFormulaLine(line, message))
        problem(position, what + ": " + message);
    // Must come before checkFormula, which empties the message list for its own run.
    reportMessages(position, what);
    // Only the part behind the first "=" is an expression: "type@name = 2+3" passes on " 2+3".
    // Without a "=", or with one at the very start, there is nothing to parse and only the outcome
    // of the run is reported.
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && equals > 0)
        checkFormula(line.substr(equals + 1), position, what);
}

// --- assignment lists, formats, files
// ---------------------------------------------------------------

// Compares the list with the variables (nothing changes): every name must resolve, every item
// be one of the forms.
void DefinitionCheck::checkAssignments(std::string_view key, EntryScope scope,
                                       const std::string& what, bool required) {
    const auto list = entry(key, scope);
    if (!list) {
        if (required)
            problem(scopeStart(scope), what + ": no " + std::string(key));
        return;
    }
    const std::size_t position = positionOf(*list);
    messages_.list.clear();
    int match = 0;
    // Whether the variables match is of no interest, so match is ignored. Names that do not
    // resolve arrive as messages, while a result of 0 marks an item of the wrong form.
    const int result = doc_.ApplyAssignments(key, scope, nullptr, &match);
    reportMessages(position, what + " " + std::string(key));
    if (result == 0)
        problem(position, what + " " + std::string(key) +
                              ": an item is none of \"@name I:number\", \"@name M:mask "
                              "I:number\", \"@name F:number\": " +
                              Quoted(*list));
}

// The formatted text is thrown away; only whether the format accepts these arguments counts. The
// arguments must have the kinds and the order the program passes when it uses this format.
void DefinitionCheck::checkFormat(std::string_view format, std::span<const FormatArg> args,
                                  std::size_t position, const std::string& what) {
    char out[256];
    if (!FormatChecked(out, sizeof out, format, args))
        problem(position, what + ": format does not fit its values: " + Quoted(format));
}

void DefinitionCheck::checkRealFormat(std::string_view format, std::size_t position,
                                      const std::string& what) {
    const FormatArg args[] = {FormatArg::Real(1.5)};
    checkFormat(format, args, position, what);
}

// A call-out format gets the column label, the value, the label, the cell rounded to tens and
// the cell, as the graph draws it.
void DefinitionCheck::checkCallOut(EntryScope scope, const std::string& what) {
    const auto format = entry("CallOutFmt", scope);
    if (!format)
        return;
    // The kinds and their order are what matters, not the values: text, real, text, integer,
    // integer. The last two belong together, cell 42 rounded to tens being 40.
    const FormatArg args[] = {FormatArg::Text("50%"), FormatArg::Real(12.5), FormatArg::Text("50%"),
                              FormatArg::Integer(40), FormatArg::Integer(42)};
    checkFormat(*format, args, positionOf(*format), what + " CallOutFmt");
}

void DefinitionCheck::checkFileNamed(std::string_view name, std::size_t position,
                                     const std::string& what) {
    // Blanks around the name are dropped before the lookup, and the problem quotes the trimmed
    // name.
    const std::string file = trimmed(name);
    std::error_code ec;
    // A name with a slash or a backslash is refused before the disk is asked, so a file in a
    // subdirectory does not count even if it exists. A directory of that name or a failed query
    // counts as no file, and the error code keeps the query from throwing.
    if (file.empty() || file.find('/') != std::string::npos ||
        file.find('\\') != std::string::npos ||
        !std::filesystem::is_regular_file(std::filesystem::path(appDir_) / file, ec))
        problem(position, what + ": no file " + Quoted(file) + " in the application directory");
}

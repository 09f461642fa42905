/*
 * Applies and compares lists of variable assignments that are kept as text entries of the
 * definition. ApplyAssignments fetches one entry, has readItem cut off one item at a time through
 * a scanf-like Cursor, resolves the item's name in the variable table and compares the target with
 * the wanted value, storing it in write mode. FindMatchingState runs the same walk in compare-only
 * mode over numbered keys to learn which state the variables are in. The match argument carries
 * the mode in and the result out, so a caller has to set it before each call.
 */
#include "calibration/assignments.h"

#include "base/scannumber.h"
#include "calibration/calibrationlimits.h"
#include "definition/variabletable.h"

#include <string>

namespace {

// One item of an assignment list as read.
struct Item {
    enum class Form { Masked, Integer, IntegerV, Real, RealV, Ignored } form = Form::Ignored;
    // A view into the text given to readItem, so an item is usable only while that text stays
    // unchanged.
    std::string_view name;
    std::int32_t mask = 0;
    std::int32_t integer = 0;
    float real = 0.0f;
};

// A cursor over an item text that matches format directives the way scanf does.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    std::size_t position() const { return pos_; }
    // An ordinary character of the format.
    bool literal(char c) { return scan::scanLiteral(text_, pos_, c); }
    // A blank of the format: any amount of white space, also none.
    void blanks() {
        while (pos_ < text_.size() && scan::isSpace(text_[pos_]))
            ++pos_;
    }
    bool word(std::size_t max, std::string_view& out) {
        return take(scan::scanWord(rest(), max, out, &used_));
    }
    bool integer(std::int32_t& out) { return take(scan::scanInt(rest(), out, &used_)); }
    bool real(float& out) { return take(scan::scanFloat(rest(), out, &used_)); }

private:
    std::string_view rest() const { return text_.substr(pos_); }
    // The scan runs as the argument of this call, so used_ already holds its character count here.
    // A failed conversion leaves the position where it was.
    bool take(int converted) {
        if (converted != 1)
            return false;
        pos_ += used_;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t used_ = 0;
};

// "@%80s <letter>:" : the head every form shares.
bool head(Cursor& c, char letter, std::string_view& name) {
    if (!c.literal('@') || !c.word(MaxReferenceName, name))
        return false;
    c.blanks();
    return c.literal(letter) && c.literal(':');
}

// Tries the forms in their order; `used` gets the characters the item takes, with the blanks
// after it. False when no form fits.
bool readItem(std::string_view text, bool haveV, Item& item, std::size_t& used) {
    { // "@%80s M:%i I:%i %n"
        // Each form starts with a fresh cursor, because a failed attempt may already have moved
        // past the name.
        Cursor c(text);
        if (head(c, 'M', item.name) && c.integer(item.mask)) {
            c.blanks();
            if (c.literal('I') && c.literal(':') && c.integer(item.integer)) {
                c.blanks();
                item.form = Item::Form::Masked;
                used = c.position();
                return true;
            }
        }
    }
    { // "@%80s I:%i %n"
        Cursor c(text);
        if (head(c, 'I', item.name) && c.integer(item.integer)) {
            c.blanks();
            item.form = Item::Form::Integer;
            used = c.position();
            return true;
        }
    }
    // The numeric forms have to be tried before the word forms: "%10s" would also take the "2" of
    // "I:2", and since that is not "V" the item would be ignored.
    std::string_view word;
    if (haveV) { // "@%80s I:%10s %n"
        Cursor c(text);
        if (head(c, 'I', item.name) && c.word(10, word)) {
            c.blanks();
            item.form = word == "V" ? Item::Form::IntegerV : Item::Form::Ignored;
            used = c.position();
            return true;
        }
    }
    { // "@%80s F:%g %n"
        Cursor c(text);
        if (head(c, 'F', item.name) && c.real(item.real)) {
            c.blanks();
            item.form = Item::Form::Real;
            used = c.position();
            return true;
        }
    }
    if (haveV) { // "@%80s F:%10s %n"
        Cursor c(text);
        if (head(c, 'F', item.name) && c.word(10, word)) {
            c.blanks();
            item.form = word == "V" ? Item::Form::RealV : Item::Form::Ignored;
            used = c.position();
            return true;
        }
    }
    return false;
}

// The key of state `state`: `pattern` with its one "%d" replaced; nothing for any other
// pattern.
bool formatStateKey(std::string_view pattern, int state, std::string& key) {
    // "Mode%d_Set" with state 3 gives "Mode", "3" and "_Set", so "Mode3_Set". A rejected pattern
    // leaves key untouched.
    const std::size_t at = pattern.find('%');
    if (at == std::string_view::npos || pattern.substr(at, 2) != "%d" ||
        pattern.find('%', at + 1) != std::string_view::npos)
        return false;
    key.assign(pattern.substr(0, at));
    key += std::to_string(state);
    key += pattern.substr(at + 2);
    return true;
}

} // namespace

int AssignmentLists::ApplyAssignments(std::string_view key, EntryScope scope,
                                      const AssignmentValue* v, int* match, bool* changed) {
    // Has to be read before *match is overwritten below.
    const bool write = match == nullptr || *match == 1;
    if (match != nullptr)
        *match = 1;
    if (changed != nullptr)
        *changed = false;
    std::string list;
    if (!definition_.ReadEntryText(key, list, MaxAssignmentList, scope))
        return AssignmentKeyMissing;
    // Makes the loop run at least once: an entry with empty text reaches readItem, lacks the '@'
    // of every form and gives 0 instead of 1.
    list += ' ';

    bool allHeld = true;
    bool anyChanged = false;
    std::size_t pos = 0;
    while (pos < list.size()) {
        Item item;
        std::size_t used = 0;
        // Without v, "I:V" fits no form and ends the walk here; with v, a word other than "V" is
        // passed over.
        if (!readItem(std::string_view(list).substr(pos), v != nullptr, item, used))
            return 0;
        pos += used;
        switch (item.form) {
        case Item::Form::Masked:
        case Item::Form::Integer:
        case Item::Form::IntegerV: {
            const IntegerRef ref = variables_.ResolveInteger(item.name);
            // An unknown name is skipped without clearing allHeld, so a list of nothing but
            // unknown names counts as held.
            if (!ref)
                break;
            const std::uint32_t old = ref.get();
            std::uint32_t wanted = static_cast<std::uint32_t>(item.integer);
            if (item.form == Item::Form::Masked) {
                const auto mask = static_cast<std::uint32_t>(item.mask);
                // Only the bits in the mask change: old 0x0B with M:0x0C I:0x04 gives 0x03 | 0x04
                // = 0x07.
                wanted = (old & ~mask) | (wanted & mask);
            } else if (item.form == Item::Form::IntegerV) {
                // readItem yields the V forms only when v was given, so v is not null here.
                wanted = v->bits;
            }
            if (old != wanted) {
                // Cleared even when the value is then written: the result tells what held before
                // the write, not after it.
                allHeld = false;
                if (write) {
                    ref.set(wanted);
                    anyChanged = true;
                }
            }
            break;
        }
        case Item::Form::Real:
        case Item::Form::RealV: {
            const FloatRef ref = variables_.ResolveFloat(item.name);
            if (!ref)
                break;
            const float wanted =
                item.form == Item::Form::RealV ? std::bit_cast<float>(v->bits) : item.real;
            if (ref.get() != wanted) {
                allHeld = false;
                if (write) {
                    ref.set(wanted);
                    anyChanged = true;
                }
            }
            break;
        }
        case Item::Form::Ignored:
            break;
        }
    }
    if (changed != nullptr)
        *changed = anyChanged;
    if (match != nullptr)
        *match = allHeld ? 1 : 0;
    return 1;
}

bool AssignmentLists::FindMatchingState(std::string_view pattern, EntryScope scope, int& state) {
    std::string key;
    if (!formatStateKey(pattern, state, key))
        return false;
    int match = 0;
    // The return value has to be tested as well, since match is also left at 1 when the key is
    // missing or an item fits no form.
    if (ApplyAssignments(key, scope, nullptr, &match) == 1 && match == 1)
        return true;
    for (int i = 0; i < MaxMatchingStates; ++i) {
        formatStateKey(pattern, i, key);
        // A list that fails leaves match at 1; without this reset the next call would write its
        // values instead of comparing them.
        match = 0;
        const int result = ApplyAssignments(key, scope, nullptr, &match);
        // Only a missing key ends the search; an unreadable list is passed over and the next
        // number tried.
        if (result == AssignmentKeyMissing)
            return false;
        if (result == 1 && match == 1) {
            state = i;
            return true;
        }
    }
    return false;
}

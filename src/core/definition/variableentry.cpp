/*
 * Translates kind codes to and from their names and address steps through one constant array,
 * which the three public functions scan linearly. Codes without a row there are legal input and
 * give an empty name and a step of 0.
 */
#include "definition/variableentry.h"

#include <array>
#include <utility>

namespace {

struct KindName {
    VariableKind kind;
    std::string_view declared;
    std::string_view listed;
    std::uint16_t autoSize;
};

constexpr std::array<KindName, 11> Kinds{{
    {VariableKind::I8, "I8", "I8", 1},
    {VariableKind::I16, "I16", "I16", 2},
    {VariableKind::I32, "I32", "I32", 4},
    {VariableKind::S8, "S8", "S8", 0},
    {VariableKind::S16, "S16", "S16", 0},
    {VariableKind::S32, "S32", "S32", 0},
    {VariableKind::F32, "F32", "F32", 4},
    {VariableKind::Str, "STR", "pSTR", 0},
    {VariableKind::T8, "T8", "T8", 0},
    {VariableKind::T16, "T16", "T16", 0},
    {VariableKind::Text, "", "STR", 0},
}};

const KindName* find(VariableKind kind) {
    for (const KindName& k : Kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

VariableKind kindFromTypeWord(std::string_view word) {
    // Text rows have no declared word, so their empty entry is skipped; otherwise an empty word
    // would yield Text instead of the I8 fallback.
    for (const KindName& k : Kinds)
        if (!k.declared.empty() && k.declared == word)
            return k.kind;
    return VariableKind::I8;
}

std::string_view listedTypeName(VariableKind kind) {
    const KindName* k = find(kind);
    return k != nullptr ? k->listed : std::string_view();
}

std::uint16_t autoAddressSize(VariableKind kind) {
    const KindName* k = find(kind);
    return k != nullptr ? k->autoSize : 0;
}

/*
 * Assembles the text of a definition from a fixed set of declarations, with the few values that
 * tests vary taken from TestLayout. The lines of body continue the [Declarations] section;
 * otherSections follows it. Numbers are written in decimal, so a start of 0x10 appears as 16.
 */
#pragma once

#include <string>
#include <string_view>

// The [Declarations] head of a small test definition.
struct TestLayout {
    int totalBlockSize = 64;
    int staticBlockStart = 0x10;
    int staticBlockSize = 0x10;
    int dynamicBlockStart = 0x20;
    int interpolation = 1;
};

inline std::string testDefinition(std::string_view body, const TestLayout& l = {},
                                  std::string_view otherSections = {}) {
    std::string text = "[Declarations]\n";
    text += "$TotalBlockSize " + std::to_string(l.totalBlockSize) + "\n";
    text += "$DynamicBlockSize 32\n$NumDynamicTableCells 10\n$NumDynamicTableEntries 2\n";
    text += "$DynamicBlockStart " + std::to_string(l.dynamicBlockStart) + "\n";
    text += "$DynamicBlockLayout 0\n";
    text += "$DynamicInterpolation " + std::to_string(l.interpolation) + "\n";
    text += "$StaticBlockSize " + std::to_string(l.staticBlockSize) + "\n";
    text += "$StaticBlockStart " + std::to_string(l.staticBlockStart) + "\n";
    text += "$NVMType 0\n";
    text += body;
    // Keeps a following section header on its own line when body lacks a final newline.
    text += "\n";
    text += otherSections;
    return text;
}

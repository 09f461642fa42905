#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Results of the table selection.
inline constexpr int TableChoiceCancel = -1;
inline constexpr int TableChoiceAll = 4; // every table, in order (writing only)
inline constexpr int MaxNvmTables = 4;

// What the table selection dialog shows for a table count word (the high half of $NVMType,
// 2 when a definition gives 0): its low byte is the number of tables, bit 15 labels table 1 as
// the master configuration. Reading never offers All Tables.
struct TableSelection {
    static constexpr const char* WriteCaption = "Select Table to Write Calibration to:";
    static constexpr const char* ReadCaption = "Select Table to Read Calibration from:";
    static constexpr const char* MasterLabel = "Table1 - Master Configuration";
    static constexpr const char* AllTablesLabel = "All Tables";
    static constexpr std::uint16_t MasterBit = 0x8000;

    std::string caption;
    // Labels of the buttons Table 1 .. Table 4 and All Tables; shown[i] says which appear.
    std::string labels[MaxNvmTables + 1];
    bool shown[MaxNvmTables + 1] = {};

    // The number of tables the word names (its low byte).
    static int tableCount(std::uint16_t countWord) { return countWord & 0xFF; }
    // Whether the dialog is asked at all: fewer than 2 tables means table 1 without asking.
    // Only the low byte counts, so that flag bits never offer a table that does not exist.
    static bool asks(std::uint16_t countWord) { return tableCount(countWord) >= 2; }

    static TableSelection describe(std::uint16_t countWord, bool reading) {
        TableSelection s;
        s.caption = reading ? ReadCaption : WriteCaption;
        const int n = tableCount(countWord);
        for (int i = 0; i < MaxNvmTables; ++i)
            s.labels[i] = "Table " + std::to_string(i + 1);
        if ((countWord & MasterBit) != 0)
            s.labels[0] = MasterLabel;
        s.labels[MaxNvmTables] = AllTablesLabel;
        s.shown[0] = s.shown[1] = true;
        s.shown[2] = n == 3 || n == 4;
        s.shown[3] = n == 4;
        s.shown[MaxNvmTables] = !reading && n >= 2 && n <= 4;
        return s;
    }
    // Whether `choice` is one of the buttons shown (or Cancel).
    bool offers(int choice) const {
        return choice == TableChoiceCancel ||
               (choice >= 0 && choice <= MaxNvmTables && shown[choice]);
    }
};

// The questions the core asks the user. The UI shows dialogs, the command-line front end
// answers from its options, tests script the answers.
class UserChoices {
public:
    virtual ~UserChoices() = default;

    // The table selection dialog (see TableSelection): 0..3 for Table 1 .. Table 4,
    // TableChoiceAll, or TableChoiceCancel.
    virtual int SelectTable(std::uint16_t countWord, bool reading) = 0;

    // "Select Current Transmission Type": the display texts of similar transmission types, in
    // order. The index of the chosen text, or -1 when the user cancelled.
    virtual int ChooseTransmissionType(const std::vector<std::string>& displayTexts) = 0;

    // The save-modified question for the document titled `title`, before its content is
    // replaced: the implementation saves when the user says so. False when the user cancelled
    // (or saving failed): the caller then stops.
    virtual bool SaveModified(const std::string& title) = 0;

    // Before a calibration whose transmission type is "None" is written to a controller,
    // which would then run without a transmission chosen: true to write it all the same.
    virtual bool WriteWithoutTransmissionType() = 0;

    // A table read from the controller looks erased or blank, or its curves lie outside their
    // declared limits (`why` says how), so that the calibration it becomes is meaningless:
    // true to keep it all the same (false: the calibration stays as it was). Front ends that
    // cannot ask keep it (the default).
    virtual bool LoadSuspectTable(int /*table*/, const std::string& /*why*/) { return true; }
};

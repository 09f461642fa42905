#pragma once

class DefinitionText;
class Notifier;
class SettingsStore;
class TableStore;
class VariableTable;

// What the data items of a calibration are read and computed with: the definition with its
// [DataItems], the settings holding each item's dashboard and viewer state, the user's data
// level, the variables and tables their formulas refer to, and the user to tell. The calibration
// document offers it; log exports, the live engine and the data viewer take nothing else of it.
class ItemSource {
public:
    virtual ~ItemSource() = default;

    virtual DefinitionText& definition() = 0;
    virtual SettingsStore& settings() = 0;
    // AdvancedDataMode/Level: items whose DefLogState lies in 1..level are logged.
    virtual int dataLevel() const = 0;
    virtual VariableTable& variables() = 0;
    virtual TableStore& tables() = 0;
    // Where messages about the items go.
    virtual Notifier& notifier() = 0;
};

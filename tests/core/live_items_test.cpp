// Data items as the monitor reads them (retention, slots, settings, data level, formula split)
// and the texts of their values (limits, kinds, checked formats).
#include "base/inifile.h"
#include "definition/definitiontext.h"
#include "items/dataitems.h"
#include "items/itemtext.h"

#include <gtest/gtest.h>

namespace {

std::vector<DataItem> itemsOf(const std::string& text, const IniFile& settings, int level) {
    DefinitionText d;
    d.LoadDefinitionContent(text);
    return ReadMonitorDataItems(d, settings, level);
}

const char* Items = R"([DataItems]
DataItem NumericValue {
LogicalName Shown
DisplayName Shown item
DisplayFormula %5.1f   = U:\0x4006: / 2
DefMonState 1
}
DataItem NumericValue {
LogicalName Hidden
DisplayName Never
DisplayFormula U:\0x10:
}
DataItem IntegerValue {
LogicalName Advanced
DisplayName Logged at level 2
DisplayFormula 0x%04X = U:\0x4004:
DefLogState 2
}
DataItem EnumeratedText {
LogicalName Mode
DisplayName Mode
DisplayFormula =U:\0x1B:
CrosshairMode B
CrosshairFormula x+1
EnumText0 Normal
EnumText1 Performance
EnumText2 Towing
NumTicks 3
MinValue -5
MaxValue 4
MinErrorTxt TooLowForSure
}
DataItem PRNDLDisplay {
LogicalName Range
DisplayFormula U:\0x1C:
DefMonState 2
DefLogState 1
}
DataItem Thermometer {
LogicalName Odd
DisplayFormula 7
DefMonState 1
}
)";

TEST(DataItems, RetentionSlotsAndKeys) {
    IniFile settings;
    std::vector<DataItem> items = itemsOf(Items, settings, 1);
    ASSERT_EQ(items.size(), 4u); // Hidden is neither shown, logged nor a crosshair; Advanced
                                 // is logged only from data level 2
    EXPECT_EQ(items[0].logicalName, "Shown");
    EXPECT_EQ(items[0].outputFormat, "%5.1f");
    EXPECT_EQ(items[0].formula, "U:\\0x4006: / 2");
    EXPECT_EQ(items[0].dashboardSlot, 0);
    EXPECT_EQ(items[0].logSlot, ItemLimits::NoSlot);
    EXPECT_EQ(items[0].minErrorText, "eL");
    EXPECT_EQ(items[0].maxErrorText, "eH");
    EXPECT_FLOAT_EQ(items[0].maxValue, 255.0f);

    const DataItem& mode = items[1];
    EXPECT_EQ(mode.kind, EnumeratedText);
    EXPECT_EQ(mode.outputFormat, ""); // "=" at the first position does not split
    EXPECT_EQ(mode.formula, "=U:\\0x1B:");
    EXPECT_EQ(mode.dashboardSlot, ItemLimits::NoSlot); // kept for its crosshair only
    EXPECT_EQ(mode.crosshairMode, "B");
    EXPECT_EQ(mode.enumTexts, (std::vector<std::string>{"Normal", "Performan", "Towing"}));
    EXPECT_EQ(mode.numTicks, 3);
    EXPECT_EQ(mode.tickCounter, 3);

    EXPECT_EQ(items[2].kind, PRNDLDisplay);
    EXPECT_EQ(items[2].dashboardSlot, 1);
    EXPECT_EQ(items[2].logSlot, 0);
    EXPECT_EQ(items[3].kind, NumericValue); // an unknown kind word shows a number
    EXPECT_FALSE(items[3].knownKind);
    EXPECT_EQ(items[3].dashboardSlot, 2);

    // At data level 2 the advanced item is logged first; the stored dashboard state wins
    // over DefMonState.
    settings.writeInt(DashboardItemsSection, "Shown", 0);
    settings.writeInt(DashboardItemsSection, "Hidden", 2);
    items = itemsOf(Items, settings, 2);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].logicalName, "Hidden");
    EXPECT_EQ(items[0].dashboardSlot, 0);
    EXPECT_EQ(items[1].logicalName, "Advanced");
    EXPECT_EQ(items[1].logSlot, 0);
    EXPECT_EQ(items[1].dashboardSlot, ItemLimits::NoSlot);
    EXPECT_EQ(items[3].logSlot, 1);
}

TEST(DataItems, AtMostOneHundredAndNoSection) {
    std::string text = "[DataItems]\n";
    for (int i = 0; i < 130; ++i)
        text += "DataItem NumericValue {\nLogicalName I" + std::to_string(i) +
                "\nDisplayFormula 1\nDefMonState 1\n}\n";
    IniFile settings;
    const std::vector<DataItem> items = itemsOf(text, settings, 1);
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items.back().dashboardSlot, 99);
    DefinitionText none;
    none.LoadDefinitionContent("[Declarations]\n");
    bool found = true;
    EXPECT_TRUE(ReadMonitorDataItems(none, settings, 1, &found).empty());
    EXPECT_FALSE(found);
}

DataItemBlock item(int kind, float min, float max, std::string format = {}) {
    DataItemBlock b;
    b.kind = kind;
    b.minValue = min;
    b.maxValue = max;
    b.outputFormat = std::move(format);
    b.minErrorText = "LowLowLow";
    b.maxErrorText = "eH";
    b.enumTexts = {"Park", "Reverse", "Neutral", "Drive"};
    return b;
}

TEST(ItemText, LimitsByMethod) {
    const DataItemBlock signedItem = item(NumericValue, -10, 100, "%.1f");
    // Streaming compares the raw value unsigned and signed: -20 is below -10.
    EXPECT_EQ(ItemText::Streaming(signedItem, -20, -20), "LowLow");
    EXPECT_EQ(ItemText::Streaming(signedItem, -5, -5.0), "-5.0");
    EXPECT_EQ(ItemText::Streaming(signedItem, 101, 101), "eH");
    // With a minimum of 0 a negative raw value reads as a huge unsigned one, which only a
    // positive minimum turns into the maximum error.
    EXPECT_EQ(ItemText::Streaming(item(NumericValue, 0, 100, "%.0f"), -3, 7.0), "7");
    EXPECT_EQ(ItemText::Streaming(item(NumericValue, 1, 100, "%.0f"), -3, 7.0), "eH");
    // Polling and log cells compare the raw value as a signed number.
    EXPECT_EQ(ItemText::Polled(item(NumericValue, 0, 100, "%.0f"), -3, 7.0), "LowLow");
    EXPECT_EQ(ItemText::LogCell(item(NumericValue, 0, 255, "%.0f"), 1000, 1000.0), "eH");
    EXPECT_EQ(ItemText::LogCell(item(NumericValue, 0, 255, "%.0f"), 255, 255.0), "255");
    EXPECT_TRUE(ItemText::OutOfRange(signedItem, -11));
    EXPECT_FALSE(ItemText::OutOfRange(signedItem, 100));
}

TEST(ItemText, KindsAndCheckedFormats) {
    const struct {
        DataItemBlock item;
        std::int32_t raw;
        double x;
        const char* text;
    } cases[] = {
        {item(NumericValue, 0, 255, "%5.1f km/h"), 12, 12.34, " 12.3 km/h"},
        {item(NumericValue, 0, 255, "%d"), 12, 12.0, ""},        // wrong type: no text
        {item(NumericValue, 0, 255, "%s"), 12, 12.0, ""},        // would read a pointer
        {item(NumericValue, 0, 255, "%.1f %.1f"), 12, 12.0, ""}, // two values wanted
        {item(NumericValue, 0, 255, ""), 12, 12.0, ""},          // no format: no text
        {item(IntegerValue, 0, 70000, "0x%04X"), 0x2A1, 0, "0x02A1"},
        {item(IntegerValue, 0, 255, "%.2f"), 3, 3.0, ""},
        {item(EnumeratedText, 0, 255), 1, 1.9, "Revers"}, // truncated index, cut to 6
        {item(EnumeratedText, 0, 255), 9, 9.0, ""},       // no such text
        {item(EnumeratedText, 0, 255), 0, -0.5, "Park"},
        {item(PRNDLDisplay, 0, 255), 0x83, 0, "D4"},
        {item(PRNDLDisplay, 0, 70000), 0x141, 0, "M2"}, // the low byte counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemText::ByKind(c.item, c.raw, c.x), c.text) << c.item.outputFormat;
}

} // namespace

TEST(ItemText, GearPositionTexts) {
    const std::pair<int, const char*> gears[] = {{0x00, "Park"}, {0x1F, "N"},   {0x20, "Rev"},
                                                 {0x35, "Err"},  {0x41, "M2"},  {0x83, "D4"},
                                                 {0xAF, "D16"},  {0xB0, "Err"}, {0xC0, "Err"}};
    for (const auto& [b, text] : gears)
        EXPECT_EQ(ItemText::gearPositionText(static_cast<std::uint8_t>(b)), text) << b;
}

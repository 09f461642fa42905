// The calibration document's life: construction, reset, new document, settings, hooks and the
// monitor it serves.

#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "simlink.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

// With no settings at all, the constructor alone must produce a complete calibration; no reset or
// File New is called here.
TEST(DocumentLifecycle, EmptySettingsGiveTheGenericFourSpeedCalibration) {
    DocFixture f(AppDir);
    CGDXDoc& doc = f.doc;

    EXPECT_EQ(doc.productDirectory(), AppDir + "/PID4/5");
    EXPECT_EQ(doc.identity().transmissionType, "None");
    EXPECT_EQ(doc.identity().definitionFileName, "generic.init");
    EXPECT_EQ(doc.identity().prodName, "Norvane TCU-4"); // read from generic.init
    // generic.init's declarations were parsed, then its text dropped.
    EXPECT_GT(doc.variables().variableCount(), 0u);
    EXPECT_EQ(doc.variables().layout().totalBlockSize, 256);
    EXPECT_TRUE(doc.definition().text().empty());
    EXPECT_TRUE(doc.reservedText().empty());

    const IdentificationRecord& r = doc.identification();
    EXPECT_EQ(r.DeviceType, 4);
    EXPECT_EQ(r.FirmwareVersion, 5);
    EXPECT_EQ(r.FirmwareVersionMinor, 1);
    EXPECT_EQ(r.HardwareVersion, 3);
    EXPECT_EQ(r.softwareMajor, 5);
    EXPECT_EQ(r.softwareMinor, 13);
    EXPECT_EQ(r.freshCalibration, 1);
    EXPECT_EQ(r.identityConfirmed, 0);
    EXPECT_EQ(doc.packageLetter(), 'B'); // data/Package.ver
    EXPECT_EQ(r.packageLetter, 'B');

    // Table 0 is filled differently from the others: it runs from 1000 to 2800, the rest from 500
    // to 1400. Tables 1 and 99 check both ends of that rest.
    EXPECT_EQ(doc.tables().cell(0, 9), 2800);
    EXPECT_EQ(doc.tables().cell(1, 0), 500);
    EXPECT_EQ(doc.tables().cell(99, 9), 1400);
    // Samples the first, one inner and the last trace.
    for (int t : {0, 57, 99}) {
        EXPECT_EQ(doc.traces().at(t).mode, TraceModeDirect);
        EXPECT_EQ(doc.traces().at(t).maxNativeFormula, "255");
        EXPECT_EQ(doc.traces().at(t).minNativeFormula, "0");
    }

    const DisplayState& d = doc.displayState();
    EXPECT_TRUE(d.traceVisible(0));
    EXPECT_TRUE(d.traceVisible(1));
    EXPECT_FALSE(d.traceVisible(2));
    EXPECT_TRUE(d.linkMode());
    EXPECT_EQ(d.record2[51], 1);
    EXPECT_EQ(d.record2[52], 1);
    EXPECT_EQ(d.record2[152], 1);
    // Counts over the whole record, so that a default written to a wrong byte is noticed besides
    // the three checked above.
    int setBytes = 0;
    for (std::uint8_t b : d.record2)
        setBytes += b != 0;
    EXPECT_EQ(setBytes, 3);

    EXPECT_EQ(doc.dataLevel(), 1);
    EXPECT_TRUE(doc.ShowAboutAtStartup());
    EXPECT_TRUE(doc.ShowStartBoxAtStartup());
    EXPECT_TRUE(f.notifier.messages.empty());
}

TEST(DocumentLifecycle, HardwareProfileChoosesTheProductDirectory) {
    ScratchDir dir;
    IniFile settings(dir.path() + "/Torquill.INI");
    // Written before the document is built, because its constructor already reads the profile.
    settings.writeInt("HardwareProfile", "DeviceType", 6);
    settings.writeInt("HardwareProfile", "FirmwareVersion", 3);
    settings.writeInt("AdvancedDataMode", "Level", 3);
    RecordingNotifier notifier;
    CGDXDoc doc(notifier, settings, AppDir);

    EXPECT_EQ(doc.productDirectory(), AppDir + "/PID6/3");
    EXPECT_EQ(doc.variables().layout().totalBlockSize, 1024); // PID6/3/generic.init
    EXPECT_EQ(doc.identification().FirmwareVersionMinor, 1);  // default of the missing key
    EXPECT_EQ(doc.dataLevel(), 3);
}

TEST(DocumentLifecycle, AnsweredControllerSurvivesFileNew) {
    DocFixture f(AppDir);
    // A reference into the document, so the checks below see what a reset does to the record.
    IdentificationRecord& r = f.doc.identification();
    // Both flags together mean that a controller has answered; its type and version then take
    // precedence over the settings.
    r.identityConfirmed = r.identityConfirmed2 = 1;
    r.DeviceType = 6;
    r.FirmwareVersion = 3;
    // Cleared so that the 1 found afterwards must come from the reset.
    r.freshCalibration = 0;

    EXPECT_TRUE(f.doc.OnNewDocument());
    EXPECT_EQ(r.DeviceType, 6);
    EXPECT_EQ(r.FirmwareVersion, 3);
    EXPECT_EQ(r.freshCalibration, 1);
    EXPECT_EQ(f.doc.productDirectory(), AppDir + "/PID6/3");

    // One flag alone is no answer: the settings' controller comes back and both flags clear.
    r.identityConfirmed2 = 0;
    // The profile in the settings is empty, so the default controller 4/5 replaces the answered
    // 6/3.
    f.doc.ResetCalibration();
    EXPECT_EQ(r.DeviceType, 4);
    EXPECT_EQ(r.FirmwareVersion, 5);
    EXPECT_EQ(r.identityConfirmed, 0);
}

TEST(DocumentLifecycle, NewDocumentRefreshesViewsAndClearsPathAndModifiedFlag) {
    DocFixture f(AppDir);
    f.doc.SetPathName("/tmp/cal/Truck.gdc");
    EXPECT_EQ(f.doc.GetTitle(), "Truck.gdc");
    f.doc.SetModifiedFlag(true);
    f.doc.tables().setCell(0, 0, 7);
    f.doc.options().setText(":P:C 1; ");
    // Setting the modified flag may already have reported to the hooks; the list must hold just
    // what File New does.
    f.hooks.calls.clear();

    EXPECT_TRUE(f.doc.OnNewDocument());
    // The order counts: the views and the sheet are refreshed first, and the document is reported
    // as unmodified last.
    EXPECT_EQ(f.hooks.calls, (std::vector<std::string>{"RefreshViews(full)", "RefreshSettingsSheet",
                                                       "Unmodified"}));
    EXPECT_EQ(f.doc.GetPathName(), "");
    EXPECT_EQ(f.doc.GetTitle(), "Untitled");
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.doc.tables().cell(0, 0), 1000);
    EXPECT_EQ(f.doc.options().text(), ":P:C 1; "); // option values survive File New
}

TEST(DocumentLifecycle, ResetDropsThePreviousDefinitionAndKeepsThePadRule) {
    DocFixture f(AppDir);
    ASSERT_TRUE(f.define(testDefinition("A I16 1:2 Def:7")));
    f.doc.reservedText() = "kept until reset";
    f.doc.traces().at(3).formulas[PadEnableText] = "1:0:A 9";
    f.doc.traces().at(3).formulas[StoreToIntFormula] = "X";
    f.doc.ResetCalibration();
    EXPECT_TRUE(f.doc.definition().text().empty());
    EXPECT_TRUE(f.doc.reservedText().empty());
    // 256 is the size from generic.init, so the reset parsed that file again and replaced the test
    // definition's layout.
    EXPECT_EQ(f.doc.variables().layout().totalBlockSize, 256);
    EXPECT_EQ(f.doc.traces().at(3).formulas[PadEnableText], "1:0:A 9");
    // Set beside the pad text to show that the reset does clear a trace's other formulas.
    EXPECT_EQ(f.doc.traces().at(3).formulas[StoreToIntFormula], "");
}

TEST(DocumentLifecycle, MissingProductDirectoryLeavesNoDefinitionAndNoMessage) {
    DocFixture f; // empty application directory
    EXPECT_EQ(f.doc.variables().variableCount(), 0u);
    EXPECT_TRUE(f.doc.definition().text().empty());
    EXPECT_EQ(f.doc.identity().transmissionType, "None");
    EXPECT_EQ(f.doc.packageLetter(), 0);
    // The table defaults do not depend on the definition, so they are there even when no product
    // directory is found.
    EXPECT_EQ(f.doc.tables().cell(0, 9), 2800);
    EXPECT_TRUE(f.notifier.messages.empty());
}

TEST(DocumentLifecycle, PackageLetterIsTheFirstCharacterOfPackageVer) {
    ScratchDir dir;
    // The second letter and the line break must both be ignored.
    dir.write("Package.ver", "Zq\n");
    IniFile settings;
    SilentNotifier notifier;
    CGDXDoc doc(notifier, settings, dir.path());
    EXPECT_EQ(doc.ReadPackageLetter(), 'Z');
    // Reading the letter also stores it in the identification record.
    EXPECT_EQ(doc.identification().packageLetter, 'Z');
}

TEST(DocumentSettingsKeys, StartupBoxKeysAreWrittenOnlyWhenChanged) {
    ScratchDir dir;
    const std::string path = dir.path() + "/Torquill.INI";
    IniFile settings(path);
    SilentNotifier notifier;
    CGDXDoc doc(notifier, settings, dir.path());

    doc.SetShowAboutAtStartup(true); // unchanged: nothing written
    // The file itself is the evidence: setting the value that already holds must not even create
    // it.
    EXPECT_FALSE(std::filesystem::exists(path));
    doc.SetShowStartBoxAtStartup(false);
    // A fresh IniFile reads what is on disk, not what `settings` remembers. The fallback is 1, so
    // a 0 can come from the file alone.
    EXPECT_EQ(IniFile(path).getInt("StartBox", "ShowAtStartup", 1), 0);
    EXPECT_FALSE(doc.ShowStartBoxAtStartup());
    EXPECT_TRUE(doc.ShowAboutAtStartup());
    // The fallback -1 stands for an absent key: changing one box must not write the other's.
    EXPECT_EQ(IniFile(path).getInt("AboutBox", "ShowAtStartup", -1), -1);
}

TEST(DocumentRecords, IdentificationRecordKeepsReservedBytes) {
    std::array<std::uint8_t, IdentificationRecordBytes> bytes{};
    // Neighbouring bytes get different values, so swapped or shifted fields show up. Byte 102 is
    // 715 cut to eight bits, 203.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    IdentificationRecord r;
    r.fromBytes(bytes);
    // Fields are stored low byte first: 203 and 210 in bytes 102 and 103 make 0xD2CB.
    EXPECT_EQ(r.DeviceType, bytes[102] | bytes[103] << 8);
    EXPECT_EQ(r.numNvmTables, bytes[130] | bytes[131] << 8);
    // Equal in every byte, including those that no named field covers, so unknown contents survive
    // reading and writing.
    EXPECT_EQ(r.toBytes(), bytes);
    r.FirmwareVersionMinor = 0xFFFF;
    r.packageLetter = 'B';
    const auto out = r.toBytes();
    // Both halves of a 16-bit field are written, and the letter below is likewise stored as a low
    // byte followed by 0.
    EXPECT_EQ(out[118], 0xFF);
    EXPECT_EQ(out[119], 0xFF);
    EXPECT_EQ(out[132], 'B');
    EXPECT_EQ(out[133], 0);
    EXPECT_EQ(out[0], bytes[0]);
    EXPECT_EQ(out[141], bytes[141]);
}

TEST(DocumentRecords, NumNvmTablesLivesInTheIdentificationRecord) {
    DocFixture f;
    const IntegerRef ref = f.doc.ResolveInteger("NumNVMTables");
    ASSERT_TRUE(ref);
    // The document has bound the name to its 16-bit record field, so the write lands there and
    // loses the upper bits.
    ref.set(0x12345);
    EXPECT_EQ(f.doc.identification().numNvmTables, 0x2345);
}

// The document drives a real monitor on the virtual controller.
struct MonitorDoc {
    explicit MonitorDoc(SimProfile profile)
        : controller(std::make_shared<VirtualController>(profile)) {
        // The link shares the controller with the fixture, so a test can change controller memory
        // while the monitor owned by the document reads it.
        auto monitor = std::make_unique<CXCU_Monitor>(std::make_unique<SimLink>(controller));
        doc = std::make_unique<CGDXDoc>(notifier, settings, AppDir, std::move(monitor));
    }
    std::shared_ptr<VirtualController> controller;
    RecordingNotifier notifier;
    IniFile settings;
    // Declared last and so destroyed first, while the notifier and settings it was given still
    // exist.
    std::unique_ptr<CGDXDoc> doc;
};

TEST(DocumentMonitor, DeclarationsSetTheNvmTypeAndTheGateOpensAfterConstruction) {
    // The settings are still empty while the document is built, so it starts with the 4/5
    // definition although the virtual controller is a PID6.
    MonitorDoc m(SimProfile::pid6());
    m.settings.writeInt("HardwareProfile", "DeviceType", 6);
    m.settings.writeInt("HardwareProfile", "FirmwareVersion", 3);
    CXCU_Monitor& monitor = *m.doc->monitor();
    EXPECT_TRUE(monitor.sampling_gate_open());
    EXPECT_EQ(monitor.nvm_type(), 0); // PID4/5 generic.init at construction
    // Connected by hand, so that the 0 at the end shows the drop caused by parsing the new
    // declarations.
    monitor.set_connected(1, false);
    m.doc->ResetCalibration(); // now PID6/3: flash, and the connection counts as lost
    EXPECT_EQ(monitor.nvm_type(), 3);
    EXPECT_EQ(monitor.connected(), 0);
}

TEST(DocumentMonitor, MemoryReferenceReadsControllerRam) {
    MonitorDoc m(SimProfile::pid4());
    m.controller->setRam(105, 200); // SYCONFIG
    std::string formula = "M:SYCONFIG:/2";
    // Returns the value that was read, 200, not the result of the formula. The reference in the
    // text is replaced by that number and the "/2" is left for the caller to evaluate.
    EXPECT_EQ(m.doc->SubstituteReferences(formula, 0.0f), 200);
    EXPECT_EQ(formula, "200/2");
    // Reading memory must leave the sampling gate open again for the normal traffic.
    EXPECT_TRUE(m.doc->monitor()->sampling_gate_open());
}

} // namespace

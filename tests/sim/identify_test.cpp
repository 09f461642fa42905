// Controller identification of the document against the virtual controller behind a
// pseudo-terminal: definition selection by product directory, the settings, the messages and
// the rebuild request.
#include "support/controllerdoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

using namespace DocumentSettings;

// Binary mode keeps the line endings as they are in the file. A file that cannot be opened gives
// an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An application directory with the generic definition of PID4/5, and optionally the same
// under PID3/7 with another product name.
struct AppDir {
    // Tests declare this before the ControllerDoc that gets its path, so the directory object is
    // destroyed after the document.
    explicit AppDir(bool withPid37) {
        const std::string generic =
            readText(std::string(TORQUILL_APP_DIR) + "/PID4/5/generic.init");
        dir.write("PID4/5/generic.init", generic);
        if (withPid37) {
            std::string other = generic;
            const std::pair<std::string, std::string> product37[] = {
                {"ProdName Norvane TCU-4", "ProdName Norvane TCU-3"},
                {"ProdID 4", "ProdID 3"},
                {"MinFWVer 5.1", "MinFWVer 7.0"},
                {"MaxFWVer 5.9", "MaxFWVer 7.9"}};
            // Only the first occurrence of each text is replaced. If a text is not in the
            // delivered file, find() returns npos and replace() throws std::out_of_range, so the
            // test fails at once instead of going on with a half-changed definition.
            for (const auto& [from, to] : product37)
                other.replace(other.find(from), from.size(), to);
            dir.write("PID3/7/generic.init", other);
        }
    }
    ScratchDir dir;
};

// Only the two major numbers differ from the PID4 profile. They select the product directory:
// product 3 with firmware 7 gives PID3/7. The minor numbers stay those of the PID4 profile.
SimProfile product37() {
    SimProfile p = SimProfile::pid4();
    p.productMajor = 3;
    p.firmwareMajor = 7;
    return p;
}

TEST(Identify, FirstStartFollowsTheControllerQuietly) {
    AppDir app(true);
    ControllerDoc rig(product37(), app.dir.path());
    ASSERT_TRUE(rig.opened);
    CGDXDoc& doc = *rig.doc;
    // No controller is stored in the settings yet, so the document starts as product 4 with
    // firmware 5. The application directory must therefore hold PID4/5 in either form of AppDir.
    EXPECT_EQ(doc.identification().DeviceType, 4);
    EXPECT_EQ(doc.identification().FirmwareVersion, 5);

    ASSERT_TRUE(doc.IdentifyController(0, true));
    const IdentificationRecord& r = doc.identification();
    EXPECT_EQ(r.DeviceType, 3);
    EXPECT_EQ(r.HardwareVersion, 3);
    EXPECT_EQ(r.FirmwareVersion, 7);
    EXPECT_EQ(r.FirmwareVersionMinor, 1);
    EXPECT_EQ(r.identityConfirmed, 1);
    EXPECT_EQ(r.identityConfirmed2, 1);
    EXPECT_EQ(doc.productDirectory(), app.dir.path() + "/PID3/7");
    EXPECT_EQ(doc.identity().prodName, "Norvane TCU-3");
    EXPECT_TRUE(doc.definition().text().empty()) << "the generic definition keeps no text";
    // The -1 is only the fallback for a missing entry, so these values show that the
    // identification wrote the settings.
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, DeviceType, -1), 3);
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, FirmwareVersion, -1), 7);
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, FirmwareVersionMinor, -1), 1);
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, HardwareVersion, -1), 3);
    EXPECT_TRUE(rig.notifier.messages.empty()) << "no controller was known before";
    EXPECT_EQ(rig.monitor().connected(), 1);
    ASSERT_FALSE(rig.notifier.statusTexts.empty());
    // "3.3" is DeviceType 3 with HardwareVersion 3, and "7.1" is FirmwareVersion 7 with
    // FirmwareVersionMinor 1.
    EXPECT_EQ(rig.notifier.statusTexts.back(),
              "Norvane TCU-3 connected: Product Version 3.3, Firmware Revision 7.1");
    EXPECT_TRUE(rig.monitor().sampling_gate_open()) << "no real definition: no rebuild";
    EXPECT_EQ(rig.hooks.calls, std::vector<std::string>{"ViewRefreshRequest"})
        << "the views follow the other product's generic calibration";
    // Forgets the first refresh, so that the check for no calls at the end sees the second
    // identification alone.
    rig.hooks.calls.clear();

    // The same controller again: nothing reloaded, written or shown.
    rig.settings.writeInt(HardwareProfile, DeviceType, 99);
    // Like the 99 in the settings, this is a marker: a second identification that wrote or
    // reloaded anything would put 3 and "Norvane TCU-3" back.
    doc.identity().prodName = "kept";
    // Without this the connection would still count from the first identification, and connected()
    // below would prove nothing about the second.
    rig.monitor().set_connected(0, false);
    ASSERT_TRUE(doc.IdentifyController(0, true));
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, DeviceType, -1), 99);
    EXPECT_EQ(doc.identity().prodName, "kept");
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_EQ(rig.monitor().connected(), 1);
    EXPECT_TRUE(rig.hooks.calls.empty());
}

TEST(Identify, ANewCalibrationBecomesTheOtherProductsGenericCalibrationAsAWhole) {
    // Last time a TCU-6 answered; now the Transmission Simulator does.
    ControllerDoc rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    // The document was built before these entries existed; ResetCalibration makes it take them up
    // and load the generic calibration of PID6/3. The block sizes, 1024 there and 512 for
    // PID205/1, tell the two layouts apart afterwards.
    rig.settings.writeInt(HardwareProfile, DeviceType, 6);
    rig.settings.writeInt(HardwareProfile, FirmwareVersion, 3);
    rig.doc->ResetCalibration();
    ASSERT_EQ(rig.doc->productDirectory(), std::string(TORQUILL_APP_DIR) + "/PID6/3");
    ASSERT_EQ(rig.doc->variables().layout().totalBlockSize, 1024);

    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    CGDXDoc& doc = *rig.doc;
    EXPECT_EQ(doc.productDirectory(), std::string(TORQUILL_APP_DIR) + "/PID205/1");
    EXPECT_EQ(doc.identity().prodName, "Norvane TCU-205");
    EXPECT_EQ(doc.identity().definitionFileName, "generic.init");
    EXPECT_EQ(doc.variables().layout().totalBlockSize, 512);
    EXPECT_EQ(doc.variables().layout().nvmTableCount(), 2);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < doc.variables().variableCount(); ++i)
        names.push_back(doc.variables().row(i).name);
    // Compares the whole list in order, so a variable left over from PID6/3 would fail the test
    // just as a missing one would.
    EXPECT_EQ(names, (std::vector<std::string>{"SimCode", "CalLayout"}))
        << "nothing of the TCU-6's generic calibration stays";
    EXPECT_EQ(rig.hooks.calls, std::vector<std::string>{"ViewRefreshRequest"});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(rig.notifier.messages.empty());
}

TEST(Identify, UnknownProductWithoutDefinition) {
    AppDir app(false);
    ControllerDoc rig(product37(), app.dir.path());
    ASSERT_TRUE(rig.opened);
    rig.settings.writeInt(HardwareProfile, DeviceType, 4); // a controller was known
    // The result is true even though no definition was found: it tells that a controller answered,
    // not that its product is supported.
    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.notifier.messages[0].caption, "Unrecognized Controller Version");
    EXPECT_EQ(rig.notifier.messages[0].text,
              "The hardware or firmware version of your controller was not recognized.  Please "
              "try upgrading to the latest version of this software (available on our web site "
              "as a free download) or contact us for assistance.");
    EXPECT_EQ(rig.notifier.messages[0].icon, MessageIcon::Error);
    // With no generic definition to take a product name from, the identity falls back to a neutral
    // name.
    EXPECT_EQ(rig.doc->identity().prodName, "Controller");
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, DeviceType, -1), 3) << "the INI follows";
    EXPECT_EQ(rig.monitor().connected(), 1);
}

TEST(Identify, RealDefinitionMissingInTheNewProductDirectory) {
    ControllerDoc rig(SimProfile::pid6());
    ASSERT_TRUE(rig.opened);
    // Product 4 is stored as the last known controller, and 4L60E.def belongs to it. The
    // controller that answers is product 6, whose directory has no file of that name.
    rig.settings.writeInt(HardwareProfile, DeviceType, 4);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    // Taken after the definition is loaded and before the identification, so that any change the
    // failed switch made to the document would show. The definition text is compared separately.
    const ControllerDoc::Snapshot before = rig.snapshot();
    const std::string text = rig.doc->definition().text();

    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    ASSERT_EQ(rig.captions(), std::vector<std::string>{"Incompatible Controller Version"});
    EXPECT_EQ(rig.notifier.messages[0].text,
              "The selected transmission type is not supported by this controller.  To insure "
              "proper operation, please verify that your controller supports the transmission "
              "that you are using.  Most controllers can be upgraded for a nominal cost.  "
              "Please contact us for details.");
    EXPECT_EQ(rig.notifier.messages[0].icon, MessageIcon::Error);
    // The document keeps its definition and variables; the controller is still known.
    EXPECT_EQ(rig.snapshot(), before);
    EXPECT_EQ(rig.doc->definition().text(), text);
    // The status text names the controller that answered, as it does on every other path, and
    // says that its values are not decoded with the other product's definition.
    EXPECT_EQ(rig.doc->identity().prodName, "Norvane TCU-6");
    EXPECT_EQ(rig.notifier.statusTexts.back(),
              "Norvane TCU-6 connected: Product Version 6.2, Firmware Revision 3.4 - no live "
              "values: another controller's calibration (File > Read Calibration)");
    EXPECT_EQ(rig.doc->ControllerMismatchText(),
              "This calibration was made for the Norvane TCU-4 (4L60E), but the connected "
              "controller is the Norvane TCU-6 (product 6, firmware 3.4). Read the calibration "
              "from this controller (File > Read Calibration from Controller), or open a "
              "calibration made for it.");
    // The variables still describe product 4 while product 6 is connected, so the sampler must
    // hold back live values instead of decoding them at the wrong places.
    EXPECT_TRUE(rig.doc->sampler()->values_withheld());
    // The settings follow the controller that answered, although the document stays with the
    // calibration of product 4.
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, DeviceType, -1), 6);
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, FirmwareVersion, -1), 3);
    EXPECT_EQ(rig.monitor().connected(), 1);
}

TEST(Identify, RevisionChangeReloadsAndWarnsOnce) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    rig.settings.writeInt(HardwareProfile, DeviceType, 4);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    // A calibration of another program version: the next identification sees a change.
    rig.doc->identification().FirmwareVersionMinor = 0xFFFF;
    // Points into the variable rows and is used only before the identification, since a reload may
    // rebuild them. The check afterwards looks the variable up by name instead.
    std::uint32_t* comment = nullptr;
    for (VariableEntry& row : rig.doc->variables().rows())
        if (row.name == "WOTTPS")
            comment = &row.value;
    ASSERT_NE(comment, nullptr);
    *comment = 77; // merged: the reload keeps the calibration's values
    // With the text emptied, finding text after the identification proves that the file was read
    // again.
    rig.doc->definition().clear();

    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    EXPECT_EQ(rig.doc->identification().FirmwareVersionMinor, 1);
    EXPECT_FALSE(rig.doc->definition().text().empty()) << "4L60E.def reloaded";
    EXPECT_EQ(rig.doc->identity().transmissionType, "4L60E");
    EXPECT_EQ(rig.doc->ResolveInteger("WOTTPS").get(), 77u);
    ASSERT_EQ(rig.captions(), std::vector<std::string>{"Controller or Software Revision Change"});
    EXPECT_EQ(rig.notifier.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(rig.notifier.messages[0].text,
              "The revision level of the connected controller is different than the last known "
              "controller, or the tuning software version has changed.  Please recheck all of "
              "your settings to insure that they are valid for your application.");
    // The views are rebuilt once the command has ended; the identification holds the link
    // (no sampling) until 400 ms after the rebuild, then gives it back by itself.
    EXPECT_TRUE(rig.hooks.calls.empty());
    EXPECT_FALSE(rig.monitor().sampling_gate_open());
    // Zero milliseconds are enough to run the rebuild, which was queued behind the identification
    // and not called from it.
    rig.timer.advance(0);
    const std::vector<std::string> rebuild{"Modified", "RefreshViews(full)",
                                           "RefreshSettingsSheet(open)", "Rebuilt"};
    EXPECT_EQ(rig.hooks.calls, rebuild);
    EXPECT_TRUE(rig.doc->IsModified());
    // Stops one millisecond short of the delay, where the gate must still be closed; the next
    // single millisecond opens it. Together the two steps fix the exact moment of release.
    rig.timer.advance(CGDXDoc::IdentificationRebuildDelayMs - 1);
    EXPECT_FALSE(rig.monitor().sampling_gate_open());
    rig.timer.advance(1);
    EXPECT_TRUE(rig.monitor().sampling_gate_open());
    // An open gate with no hold left shows that the identification gave back what it took; a
    // forgotten hold would stop sampling for good.
    EXPECT_EQ(rig.monitor().hold_count(), 0);

    // The minor version now equals the controller's 1, so this call finds nothing to reload.
    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    EXPECT_EQ(rig.notifier.messages.size(), 1u) << "shown once";
    EXPECT_EQ(rig.timer.pendingShots(), 0u) << "no change, no rebuild";

    // Without warn the reload happens silently.
    rig.doc->identification().FirmwareVersionMinor = 0xFFFF;
    // The same mismatch as before, but with warn off: the message count stays at the one from the
    // first change.
    ASSERT_TRUE(rig.doc->IdentifyController(0, false));
    rig.timer.advance(0);
    EXPECT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.hooks.calls.back(), "Rebuilt");
}

TEST(Identify, NoControllerAnswers) {
    SimProfile p = SimProfile::pid4();
    p.productMajor = 0; // a product version below 1 is no controller
    ControllerDoc rig(p);
    ASSERT_TRUE(rig.opened);
    // Here the result is false, unlike for an unsupported product, and nothing is shown even
    // though warn is on.
    EXPECT_FALSE(rig.doc->IdentifyController(0, true));
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_EQ(rig.monitor().connected(), 0);
    EXPECT_EQ(rig.doc->identification().identityConfirmed, 0);
    // Reading the fallback back means that no DeviceType was written: an answer that is no
    // controller must not replace the last known one.
    EXPECT_EQ(rig.settings.getInt(HardwareProfile, DeviceType, -1), -1);
}

} // namespace

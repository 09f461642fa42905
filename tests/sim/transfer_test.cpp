// Calibration transfer to and from the virtual controller through a real pseudo-terminal:
// round trips of every table of an EEPROM and a flash product, the table choice, the exact
// block steps of the flash path, the EEPROM read rule, the region reads and faults at every
// phase.
#include "document/imagebuild.h"
#include "graph/graphengine.h"
#include "simfactory.h"
#include "support/controllerdoc.h"
#include "tuning/graphcontrols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// CustomAppDir::copy reads this string, and it runs inside test bodies, so the dynamic
// initialisation of this namespace-scope object is over by then. A reader from another static
// initialiser could not count on that.
const std::string AppDirPath = TORQUILL_APP_DIR;

// Binary mode keeps line endings as they are, so a copied product file differs from its source in
// the replaced text alone. A file that cannot be opened gives an empty string and no error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An application directory with copies of delivered product directories, in which texts can
// be replaced (the table count word of $NVMType, for one).
struct CustomAppDir {
    // Copies the files directly under the product directory and replaces each occurrence of
    // `from`. The search resumes behind the inserted text, so a `to` that contains `from` cannot
    // loop for ever. An empty `from` is skipped because it would match at every position. A `from`
    // that is not found changes nothing and reports nothing, so callers check the resulting table
    // count themselves.
    void copy(const std::string& product, const std::string& from = {},
              const std::string& to = {}) {
        for (const auto& entry : std::filesystem::directory_iterator(AppDirPath + "/" + product)) {
            std::string text = readText(entry.path().string());
            if (!from.empty())
                for (std::size_t at = text.find(from); at != std::string::npos;
                     at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            dir.write(product + "/" + entry.path().filename().string(), text);
        }
    }
    const std::string& path() const { return dir.path(); }
    // path() returns a reference into this member. The tests declare the CustomAppDir before the
    // ControllerDoc that uses the path, so the directory is destroyed after it.
    ScratchDir dir;
};

// Builds the image from the document as it is at the moment of the call, so the order of this call
// and changeCalibration matters. A failed build is recorded as a test failure but does not stop
// the caller, which then goes on with whatever the vector holds.
std::vector<std::uint8_t> storeImage(CGDXDoc& doc) {
    std::vector<std::uint8_t> image;
    EXPECT_EQ(BuildStoreImage(doc, image), ImageResult::Done);
    return image;
}

// Values a calibration might hold, different per table so that tables cannot be mixed up.
void changeCalibration(CGDXDoc& doc, int seed) {
    // Cell 3 of every non-empty table goes up by 1 + seed, so even seed 0 changes something. The
    // calls add up: runCase with seeds 1 and then 2 raises the cell by 2 and then by 3, 5 in all.
    for (const VariableEntry& row : doc.variables().rows())
        if (isTableKind(row.kind) && row.count != 0)
            doc.tables().setCell(
                row.address, 3,
                static_cast<std::int16_t>(doc.tables().cell(row.address, 3) + 1 + seed));
    // This value is set, not added to: seed 1 gives 3 and seed 2 gives 4, whatever it was before.
    // A definition that does not declare the name yields an empty reference and is left alone.
    if (IntegerRef pad = doc.ResolveInteger("WOTShiftExt"))
        pad.set(static_cast<std::uint32_t>(2 + seed));
}

// Every variable the written calibration's definition declares has its value in `read`, and
// the table stores are equal.
void expectSameCalibration(const ControllerDoc::Snapshot& written,
                           const ControllerDoc::Snapshot& read) {
    // The comparison runs one way: names found only in `read` are ignored, because the snapshot
    // may carry variables of other definitions.
    for (const auto& [name, entry] : written.values) {
        if (entry.second == 0xFFFF)
            continue; // left over from an earlier definition
        const auto it = read.values.find(name);
        // This must stay an ASSERT, since the next line dereferences the iterator. It leaves this
        // helper only, not the calling test, so the table and definition checks below are then
        // skipped for that call.
        ASSERT_NE(it, read.values.end()) << name;
        EXPECT_EQ(it->second, entry) << name;
    }
    EXPECT_TRUE(written.tables == read.tables);
    EXPECT_EQ(written.definitionFile, read.definitionFile);
}

// Compares whole strings, so a status text has to match to the last character, full stop included.
bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The progress of a command: from 0 to 1 without going back, then -1.
void expectProgress(const std::vector<double>& f) {
    // The check guards the index f.size() - 2 below and must stop the helper, because on an empty
    // list that subtraction would wrap around.
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f.back(), -1.0);
    EXPECT_DOUBLE_EQ(f[f.size() - 2], 1.0);
    // The loop ends before the last entry: the closing -1 is lower than the 1 in front of it and
    // would break the rule of never going back.
    for (std::size_t i = 1; i + 1 < f.size(); ++i)
        EXPECT_GE(f[i], f[i - 1]);
}

// Writes `table` (as the dialog answers it), checks the controller's bytes, then reads the
// table back into a reset calibration and checks that it equals the written one.
void roundTrip(ControllerDoc& rig, const std::string& definition, int table) {
    // Table numbers are zero-based in the code and one-based in every text, so `table` 0 is traced
    // and reported as table 1.
    SCOPED_TRACE("table " + std::to_string(table + 1));
    CGDXDoc& doc = *rig.doc;
    ASSERT_TRUE(rig.useDefinition(definition));
    // The table number serves as the seed, so tables 0 and 1 get WOTShiftExt values of 2 and 3. A
    // write that landed in the wrong table would show in the byte comparison below.
    changeCalibration(doc, table);
    const std::vector<std::uint8_t> image = storeImage(doc);
    const ControllerDoc::Snapshot written = rig.snapshot();
    // The notifier keeps collecting over several commands, while expectProgress expects the
    // fractions of a single one. It is therefore emptied here and checked before the read adds its
    // own.
    rig.notifier.fractions.clear();

    // The answers are a queue from which the table question takes one each time it is asked, so it
    // is filled anew before the write and again before the read.
    rig.choices.tableAnswers = {table};
    const TransferSummary w = rig.transfer->OnWriteCalibration();
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.done, std::vector<int>{table});
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_EQ(rig.controller->table(table), image) << "the bytes cal image gives";
    EXPECT_TRUE(contains(rig.notifier.statusTexts, "Write to controller NVM table " +
                                                       std::to_string(table + 1) + " complete."));
    expectProgress(rig.notifier.fractions);
    EXPECT_TRUE(rig.monitor().sampling_gate_open());

    // The reset makes the later comparison meaningful: without it the document would still hold
    // the written values and a read that loaded nothing would pass. The path is set because the
    // expected new name keeps its directory, and the modified flag is cleared because reading a
    // modified calibration first asks to save it.
    doc.ResetCalibration();
    doc.SetPathName("/calibrations/truck/mine.gdc");
    doc.SetModifiedFlag(false);
    rig.hooks.calls.clear();
    rig.choices.tableAnswers = {table};
    const TransferSummary r = rig.transfer->OnReadCalibration();
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(rig.notifier.messages.empty());
    expectSameCalibration(written, rig.snapshot());
    // The read replaces the file name but keeps the directory, so a later save does not land on
    // mine.gdc.
    EXPECT_EQ(doc.GetPathName(),
              "/calibrations/truck/ControllerReadback_Table#" + std::to_string(table + 1));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(contains(rig.hooks.calls, "RefreshViews(full)"));
    // The settings sheet has to be the last thing refreshed, whatever other hooks ran before it.
    EXPECT_EQ(rig.hooks.calls.back(), "RefreshSettingsSheet");
    EXPECT_TRUE(contains(rig.notifier.statusTexts, "Read of controller NVM table " +
                                                       std::to_string(table + 1) + " complete."));
    EXPECT_TRUE(rig.monitor().sampling_gate_open());
    // Building the image again ties the loaded values to the stored bytes, which the comparison of
    // snapshots alone does not do.
    EXPECT_EQ(storeImage(doc), image) << "the read calibration builds the same image";
}

TEST(TableSelectionRules, DialogFollowsTheCountWord) {
    // With two tables the slots 0, 1 and 4 are visible, slot 4 being All Tables. offers() follows
    // what is shown: 2 is refused because that slot is hidden here, and 5 because it is no slot at
    // all.
    const TableSelection two = TableSelection::describe(2, false);
    EXPECT_EQ(two.caption, "Select Table to Write Calibration to:");
    EXPECT_EQ(two.labels[0], "Table 1");
    EXPECT_TRUE(two.shown[0] && two.shown[1] && two.shown[4]);
    EXPECT_FALSE(two.shown[2] || two.shown[3]);
    EXPECT_TRUE(two.offers(4) && two.offers(-1) && !two.offers(2) && !two.offers(5));

    const TableSelection three = TableSelection::describe(3, false);
    EXPECT_TRUE(three.shown[2] && !three.shown[3] && three.shown[4]);
    // The top bit of the count word is not part of the number: 0x8004 shows four tables and 0x8001
    // below counts as one. All Tables disappears here because the dialog is for reading, not
    // because of the count.
    const TableSelection master = TableSelection::describe(0x8004, true);
    EXPECT_EQ(master.caption, "Select Table to Read Calibration from:");
    EXPECT_EQ(master.labels[0], "Table1 - Master Configuration");
    EXPECT_EQ(master.labels[3], "Table 4");
    EXPECT_EQ(master.labels[4], "All Tables");
    EXPECT_TRUE(master.shown[2] && master.shown[3]);
    EXPECT_FALSE(master.shown[4]) << "reading never offers All Tables";
    // All Tables is also withheld when the count exceeds the four table slots, even for a write.
    EXPECT_FALSE(TableSelection::describe(5, false).shown[4]);

    // A question is needed only when there is more than one table. 0x8001 would be a large number
    // if the top bit were not masked off first.
    EXPECT_TRUE(TableSelection::asks(2));
    EXPECT_FALSE(TableSelection::asks(1));
    EXPECT_FALSE(TableSelection::asks(0x8001));
}

TEST(TransferRoundTrip, EepromEveryTableAndAllTables) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    for (int table = 0; table < 2; ++table) {
        roundTrip(rig, "4L60E.def", table);
        // The controller runs from table 1 when RAM 0x45 holds 1.
        EXPECT_EQ(rig.controller->ram(0x45), table == 0 ? 1 : 0);
    }
    // Count word 0 stands for two tables: the dialog offers Table 1, Table 2 and All Tables.
    ASSERT_EQ(rig.choices.tableQuestions.size(), 4u);
    // Two round trips ask four times, in the order write, read, write, read. Index 0 is thus the
    // first write and index 1 the first read; the size check above makes both indexes valid.
    EXPECT_EQ(rig.choices.tableQuestions[0].countWord, 2);
    EXPECT_FALSE(rig.choices.tableQuestions[0].reading);
    EXPECT_TRUE(rig.choices.tableQuestions[1].reading);

    // After the round trips both tables hold 4L60E calibrations. Another definition and a new seed
    // make sure that the write of all tables has to change both of them.
    ASSERT_TRUE(rig.useDefinition("4L80E.def"));
    changeCalibration(*rig.doc, 7);
    const std::vector<std::uint8_t> image = storeImage(*rig.doc);
    rig.choices.tableAnswers = {TableChoiceAll};
    const TransferSummary all = rig.transfer->OnWriteCalibration();
    EXPECT_EQ(all.done, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.controller->table(0), image);
    EXPECT_EQ(rig.controller->table(1), image);
}

TEST(TransferRoundTrip, FlashEveryTable) {
    ControllerDoc rig(SimProfile::pid6());
    ASSERT_TRUE(rig.opened);
    // roundTrip only switches the definition, so the flash product has to be identified
    // beforehand, as runCase does it too.
    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    for (int table = 0; table < 4; ++table) {
        // The counter runs on from table to table, so it is compared with its value before the
        // round trip. One write and one read together add exactly one closing command.
        const int closing = rig.controller->closingCommands();
        roundTrip(rig, "6SpeedRWD.def", table);
        EXPECT_EQ(rig.controller->closingCommands(), closing + 1);
        // CalChecksum32 closes the image.
        const std::vector<std::uint8_t> t = rig.controller->table(table);
        // 0x3FC is where the four checksum bytes begin in the 1024-byte table, at offsets 0x3FC to
        // 0x3FF.
        const std::uint32_t sum = CGDXDoc::ImageChecksum32(t, 0x3FC);
        // The checksum is stored with its low byte first: the bytes 78 56 34 12 give 0x12345678.
        // The top byte is cast to unsigned before the shift, since shifting it as an int could run
        // into the sign bit.
        EXPECT_EQ(t[0x3FC] | t[0x3FD] << 8 | t[0x3FE] << 16 |
                      static_cast<std::uint32_t>(t[0x3FF]) << 24,
                  sum);
    }
    // The question carries the count word with its top bit, unmasked. It is the upper half of
    // $NVMType: 0x80040003 gives 0x8004.
    EXPECT_EQ(rig.choices.tableQuestions[0].countWord, 0x8004);
}

// A byte the controller keeps wrong though it confirmed it: the readback after the write finds
// it and fails the table naming the offset; without verify the write passes unnoticed.
TEST(TransferVerify, AByteKeptWrongFailsTheWrite) {
    struct Case {
        const char* name;
        SimProfile profile;
        const char* definition;
    };
    const Case cases[] = {{"eeprom", SimProfile::pid4(), "4L60E.def"},
                          {"flash", SimProfile::pid6(), "6SpeedRWD.def"}};
    // Every combination gets a rig of its own, because the corrupted byte stays in the
    // controller's table and would otherwise be part of the next starting state.
    for (const Case& c : cases) {
        for (const bool verify : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (verify ? " verify" : " no verify"));
            ControllerDoc rig(c.profile);
            ASSERT_TRUE(rig.opened);
            ASSERT_TRUE(rig.identifyAndUse(c.definition));
            changeCalibration(*rig.doc, 1);
            const std::vector<std::uint8_t> image = storeImage(*rig.doc);
            // A byte the write changes (the EEPROM path writes only those).
            const std::vector<std::uint8_t> before = rig.controller->table(1);
            std::size_t at = 0;
            // Finds the first offset at which the new image and the controller differ. If the two
            // were equal the loop would stop at the image's end, and the assertion below ends the
            // test before `at` is used as an index.
            while (at < image.size() && image[at] == before[at])
                ++at;
            ASSERT_LT(at, image.size());
            rig.transfer->setVerifyAfterWrite(verify);
            rig.controller->arm(SimFault::storeCorrupt(static_cast<int>(at)));
            rig.notifier.fractions.clear();
            rig.choices.tableAnswers = {1};
            const TransferSummary s = rig.transfer->OnWriteCalibration();
            // The stored byte has its lowest bit flipped, for example 0x12 instead of 0x13.
            // Checking it in both modes proves that the fault took effect, so success without
            // verify cannot come from a fault that never fired.
            EXPECT_EQ(rig.controller->table(1)[at], image[at] ^ 1);
            EXPECT_TRUE(rig.monitor().sampling_gate_open());
            if (!verify) {
                EXPECT_TRUE(s.ok());
                EXPECT_TRUE(rig.notifier.messages.empty());
                continue;
            }
            EXPECT_EQ(s.failed, std::vector<int>{1});
            ASSERT_EQ(rig.captions(), std::vector<std::string>{CalibrationTransfer::VerifyCaption});
            // The text is about 140 characters long, so it fits into the buffer. A longer one
            // would be cut by snprintf, and the comparison would then fail.
            char expected[200];
            std::snprintf(expected, sizeof expected,
                          "Table 2 read back from the controller differs from the image written "
                          "at 1 offset. First differing offsets: 0x%04zx (wrote 0x%02x, read "
                          "0x%02x).",
                          at, image[at], image[at] ^ 1);
            EXPECT_EQ(rig.notifier.messages[0].text, expected);
            // Written, then verified, each half of the progress.
            ASSERT_FALSE(rig.notifier.fractions.empty());
            // The last fraction is left out, as in expectProgress, because the closing value may
            // be lower than the one before it.
            for (std::size_t i = 1; i + 1 < rig.notifier.fractions.size(); ++i)
                EXPECT_GE(rig.notifier.fractions[i], rig.notifier.fractions[i - 1]);
        }
    }
}

TEST(TransferVerify, DifferenceTextNamesTheFirstOffsets) {
    std::vector<std::uint8_t> written(40, 0x10);
    EXPECT_EQ(CalibrationTransfer::VerifyDifferenceText(written, written, 0), "");
    std::vector<std::uint8_t> read = written;
    // Offsets 2, 5 and so on up to 38 are changed, 13 in all. The text names the first eight, the
    // last being 2 + 7 * 3 = 23 = 0x17, and puts "..." for the rest. The table argument 3 is
    // printed as table 4.
    for (std::size_t i = 2; i < 40; i += 3)
        read[i] = 0xFF;
    EXPECT_EQ(CalibrationTransfer::VerifyDifferenceText(written, read, 3),
              "Table 4 read back from the controller differs from the image written at 13 "
              "offsets. First differing offsets: 0x0002 (wrote 0x10, read 0xff), 0x0005 (wrote "
              "0x10, read 0xff), 0x0008 (wrote 0x10, read 0xff), 0x000b (wrote 0x10, read 0xff), "
              "0x000e (wrote 0x10, read 0xff), 0x0011 (wrote 0x10, read 0xff), 0x0014 (wrote "
              "0x10, read 0xff), 0x0017 (wrote 0x10, read 0xff), ...");
}

TEST(TransferRoundTrip, AllTablesWithThreeTables) {
    CustomAppDir app;
    // Only the upper half of the word changes, from 0x8004 to 0x8003; the lower half 0003 stays.
    // The simulated controller is given the same count word below, so that the definition and the
    // controller agree on three tables.
    app.copy("PID6/3", "$NVMType 0x80040003", "$NVMType 0x80030003");
    SimProfile profile = SimProfile::pid6();
    ASSERT_TRUE(profile.applyCountWord(0x8003));
    ControllerDoc rig(profile, app.path());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    changeCalibration(*rig.doc, 5);
    const std::vector<std::uint8_t> image = storeImage(*rig.doc);
    // pcSent() returns what was sent since the last call and empties the record. Calling it here
    // drops the identification traffic, so the counts below cover the write alone.
    rig.pcSent();

    rig.choices.tableAnswers = {TableChoiceAll};
    const TransferSummary all = rig.transfer->OnWriteCalibration();
    ASSERT_EQ(rig.choices.tableQuestions.size(), 1u);
    EXPECT_EQ(rig.choices.tableQuestions[0].countWord, 0x8003);
    EXPECT_EQ(all.done, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(rig.notifier.messages.empty());
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(rig.controller->table(t), image) << "table " << t + 1;

    // One table after the other, each with its own identification and status.
    const std::string sent = rig.pcSent();
    EXPECT_EQ(occurrences(sent, "w00"), 3);
    // The three hex digits after b are the flash address divided by 128, and the last two are the
    // number of blocks less one. Tables 0x800 bytes apart thus start at 0x400, 0x410 and 0x420:
    // 0x20800 / 128 = 0x410, and 03 means four blocks.
    const std::size_t t1 = sent.find("b40003"), t2 = sent.find("b41003"), t3 = sent.find("b42003");
    // npos is the largest possible value, so with t3 found and t1 < t2 < t3 the other two must
    // have been found as well.
    ASSERT_NE(t3, std::string::npos);
    EXPECT_LT(t1, t2);
    EXPECT_LT(t2, t3);
    for (int t = 1; t <= 3; ++t)
        EXPECT_TRUE(contains(rig.notifier.statusTexts,
                             "Write to controller NVM table " + std::to_string(t) + " complete."));
    // The three tables share one progress, so the 1 and the closing -1 are looked for at the very
    // end of the command.
    const std::vector<double>& f = rig.notifier.fractions;
    EXPECT_EQ(f.back(), -1.0);
    EXPECT_DOUBLE_EQ(f[f.size() - 2], 1.0);
}

TEST(TransferChoice, OneTableSkipsTheDialogAndCancelSendsNothing) {
    CustomAppDir app;
    // The blank after the 0 is part of the pattern, so that it cannot match the beginning of a
    // hexadecimal value such as 0x80040003. The new word has 1 in its upper half, which is needed
    // because a count word of 0 stands for two tables.
    app.copy("PID4/5", "$NVMType 0 ", "$NVMType 0x00010000 ");
    SimProfile profile = SimProfile::pid4();
    ASSERT_TRUE(profile.applyCountWord(1));
    ControllerDoc rig(profile, app.path());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    // Confirms that the replacement took place. Had the pattern not been found, the definition
    // would still declare two tables and the dialog would be asked.
    ASSERT_EQ(rig.doc->variables().layout().nvmTableCount(), 1);
    const TransferSummary w = rig.transfer->OnWriteCalibration();
    EXPECT_TRUE(rig.choices.tableQuestions.empty());
    EXPECT_EQ(w.done, std::vector<int>{0});
    EXPECT_EQ(rig.controller->table(0), storeImage(*rig.doc));

    // With two tables the dialog is asked; Cancel or an answer it does not offer ends the
    // command before anything is sent.
    ControllerDoc two(SimProfile::pid4());
    ASSERT_TRUE(two.useDefinition("4L60E.def"));
    two.pcSent();
    // One answer for each of the three commands below: Cancel, then index 2, which is hidden with
    // two tables, then All Tables, which a read does not offer.
    two.choices.tableAnswers = {TableChoiceCancel, 2, TableChoiceAll};
    EXPECT_TRUE(two.transfer->OnWriteCalibration().cancelled());
    EXPECT_TRUE(two.transfer->OnWriteCalibration().cancelled());
    // Without this the read could stop at the question about saving, and the test would not reach
    // the table answer it is about.
    two.doc->SetModifiedFlag(false);
    EXPECT_TRUE(two.transfer->OnReadCalibration().cancelled()) << "reading offers no All Tables";
    EXPECT_EQ(two.pcSent(), "");
    EXPECT_TRUE(two.monitor().sampling_gate_open());
    EXPECT_TRUE(two.notifier.messages.empty());

    // Reading asks to save a modified calibration first; no answer, no read.
    two.doc->SetModifiedFlag(true);
    two.choices.saveAnswers = {false};
    // The answer is a valid one, so if the refused save were ignored the read would run and the
    // cancelled() check would catch it. The three table questions counted below are those of the
    // earlier commands.
    two.choices.tableAnswers = {0};
    EXPECT_TRUE(two.transfer->OnReadCalibration().cancelled());
    EXPECT_EQ(two.choices.saveQuestions, std::vector<std::string>{"Untitled"});
    EXPECT_EQ(two.choices.tableQuestions.size(), 3u) << "the table was not asked";
}

// A new user's first Read Calibration on the demo: every product leaves the factory with its
// default calibration in table 1, which reads back as that product's calibration.
TEST(TransferRoundTrip, FactoryProgrammedTableOneReadsAsTheProductsCalibration) {
    const struct {
        SimProfile profile;
        const char* definition;
    } cases[] = {{SimProfile::pid4(), "4L60E.def"},
                 {SimProfile::pid6(), "6SpeedRWD.def"},
                 {SimProfile::pid205(), "TransSim.def"}};
    // Each product starts from a new rig with a factory-programmed controller, so neither a
    // definition nor a message can carry over from the product before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        ControllerDoc rig(c.profile);
        ASSERT_TRUE(rig.opened);
        ASSERT_TRUE(SimFactory::program(*rig.controller, TORQUILL_APP_DIR));
        ASSERT_TRUE(rig.doc->IdentifyController(0, false));
        rig.doc->SetModifiedFlag(false);
        rig.choices.tableAnswers = {0};
        EXPECT_EQ(rig.transfer->OnReadCalibration().done, std::vector<int>{0});
        EXPECT_EQ(rig.doc->identity().definitionFileName, c.definition);
        EXPECT_NE(rig.doc->identity().transmissionType, ApplicationIdentity::NoTransmissionType);
        // Comparing with an empty list instead of asking for empty() makes a failure print the
        // captions that did appear.
        EXPECT_EQ(rig.captions(), std::vector<std::string>{}) << "no message on the way";
    }
}

TEST(TransferChoice, ACalibrationWithoutTransmissionTypeIsWrittenOnlyWhenTheUserSaysSo) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    ASSERT_EQ(rig.doc->identity().transmissionType, "4L60E");
    rig.choices.tableAnswers = {0};
    EXPECT_EQ(rig.transfer->OnWriteCalibration().done, std::vector<int>{0});
    EXPECT_EQ(rig.choices.noTypeQuestions, 0) << "a chosen type writes without the question";

    // identity() gives access to the document's own data, so this assignment removes the type from
    // the calibration that the next write would send.
    rig.doc->identity().transmissionType = ApplicationIdentity::NoTransmissionType;
    rig.pcSent();
    rig.choices.noTypeAnswers = {false};
    rig.choices.tableAnswers = {1};
    EXPECT_TRUE(rig.transfer->OnWriteCalibration().cancelled());
    EXPECT_EQ(rig.choices.noTypeQuestions, 1);
    EXPECT_EQ(rig.pcSent(), "") << "No sends nothing";
    // The count is still that of the first write. The type question comes before the table
    // question, so the answer {1} queued above has not been used.
    EXPECT_EQ(rig.choices.tableQuestions.size(), 1u) << "nor asks for the table";
    EXPECT_TRUE(rig.monitor().sampling_gate_open());

    // No new table answer is queued: this write takes the {1} that the refused one left behind,
    // which is why table index 1 is expected.
    rig.choices.noTypeAnswers = {true};
    EXPECT_EQ(rig.transfer->OnWriteCalibration().done, std::vector<int>{1});
    EXPECT_EQ(rig.choices.noTypeQuestions, 2);
    EXPECT_EQ(rig.controller->table(1), storeImage(*rig.doc));
}

// A flash table of 600 bytes with a 512-byte buffer and 128-byte blocks.
constexpr const char* Flash600Definition = R"([ApplicationID]
LogicalName Flash600
TransmissionType Flash600
ProdName Test Flash Controller

[Declarations]
$TotalBlockSize 600
$DynamicBlockSize 10
$NumDynamicTableCells 10
$NumDynamicTableEntries 1
$DynamicBlockStart 0x240
$DynamicBlockLayout 0
$DynamicInterpolation 1
$StaticBlockSize 0x240
$StaticBlockStart 0
$NVMType 0x00010003
$CalBufferStart 0x2600
$CalBufferSize 512
$CalNVMStart 0x20000
$CalNVMPageSize 0x800
$FlashBlockSize 128
Code          I8  1:0x000 Def:0x5A
Middle        I16 1:0x120 Def:0x1234
Late          I32 1:0x210 Def:0x11223344
CalChecksum32 I32 0:0x230
Curve         T8 10:0   NVM:10:0:1    Def:1,2,3,4,5,6,7,8,9,10
)";

// The 600 bytes split into a full buffer of 512 and a rest of 88. The static block covers 0 to
// 0x23F and the ten curve cells 0x240 to 0x249, that is 576 to 585, so the curve falls wholly into
// the short second step.
TEST(TransferFlashSteps, SixHundredBytesThroughA512ByteBuffer) {
    ScratchDir app;
    app.write("PID6/3/Flash600.def", Flash600Definition);
    SimProfile profile = SimProfile::pid6();
    // Has to match $TotalBlockSize of the definition above, so that the simulated table and the
    // built image have the same length.
    profile.tableSize = 600;
    ControllerDoc rig(profile, app.path());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("Flash600.def")) << "generic.init is missing: no matter";
    rig.notifier.messages.clear();
    const std::vector<std::uint8_t> image = storeImage(*rig.doc);
    rig.pcSent();

    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    EXPECT_EQ(rig.controller->table(0), image);
    EXPECT_EQ(image[0x240], 1);
    EXPECT_EQ(image[0x249], 10) << "the table lies in the last, short step";
    // Blocks written at 0 and 256 fill the buffer: 4 blocks programmed; the last 88 bytes: 1.
    std::string sent = rig.pcSent();
    std::size_t at = 0;
    // A u command names the buffer address and the byte count less one: FF is 256 bytes, 57 is 88.
    // The second program command starts at flash address 0x20200, and 0x20200 / 128 = 0x404; its
    // 00 means one block, enough for 88 bytes. Each search starts at the previous match, so the
    // order is tested as well as the presence.
    for (const char* step : {"u2600FF", "u2700FF", "b40003", "u260057", "b40400", "t4000"}) {
        at = sent.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    EXPECT_EQ(occurrences(sent, "b40"), 2);

    rig.doc->SetModifiedFlag(false);
    ASSERT_TRUE(rig.transfer->OnReadCalibration().ok());
    const std::string both = rig.controller->controllerTranscript();
    sent = rig.pcSent();
    at = 0;
    // Reading mirrors the write: r loads flash blocks into the buffer with the same block number
    // and count as b, and d fetches the bytes. The first load of four blocks is fetched in two
    // pieces of 256 bytes, the second of one block in a piece of 88.
    for (const char* step : {"r40003", "d2600FF", "d2700FF", "r40400", "d260057"}) {
        at = sent.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    EXPECT_EQ(occurrences(sent, "r40"), 2);
    // The controller confirmed both loads and answered reads of 256, 256 and 88 bytes.
    EXPECT_EQ(occurrences(both, "r40003c"), 1);
    EXPECT_EQ(occurrences(both, "r40400c"), 1);
    EXPECT_EQ(storeImage(*rig.doc), image);
}

// Every EEPROM byte is taken when two reads agree: a reply corrupted on the line (the lowest
// bit of one of its two hex characters flipped) costs more reads, not a wrong byte; a byte
// whose four reads all differ fails the table, and the calibration stays as it was.
TEST(TransferEeprom, AByteIsTakenWhenTwoReadsAgree) {
    using F = SimFault;
    // `character` picks the hex digit of the reply, 0 the high and 1 the low one. `skip` is the
    // number of replies let through first and `times` the number then corrupted. With 0x60, a
    // flipped high digit reads 0x70, a flipped low digit 0x61, and both together 0x71.
    const auto reply = [](int character, int skip, int times = 1) {
        return F::corrupt('e', SimPhase::Reply, character, skip, times);
    };
    struct Case {
        const char* name;
        std::vector<SimFault> faults; // on the reads of byte 0x00 (0x60)
        int reads;                    // of byte 0x00
        bool done;
    };
    // The two equal reads need not follow each other: 0x60, 0x61, 0x60 settles the byte after
    // three. In the fourth case the reads are 0x61, 0x70, 0x60, 0x60. In the last one the low
    // digit is hit in reads 2 and 4 and the high digit in reads 3 and 4, giving 0x60, 0x61, 0x70,
    // 0x71 with no pair.
    const std::vector<Case> cases{
        {"clean", {}, 2, true},
        {"first reply corrupted", {reply(1, 0)}, 3, true},
        {"second reply corrupted", {reply(1, 1)}, 3, true},
        {"three differ, the fourth agrees", {reply(1, 0), reply(0, 1)}, 4, true},
        {"four differ", {reply(1, 1), reply(1, 3), reply(0, 2, 2)}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerDoc rig(SimProfile::pid4());
        ASSERT_TRUE(rig.opened);
        ASSERT_TRUE(rig.useDefinition("4L60E.def"));
        std::vector<std::uint8_t> image = storeImage(*rig.doc);
        // Flipping the lowest bit of a decimal digit's character gives another digit, so a
        // corrupted reply remains well formed and only the comparison of reads can expose it. With
        // the letter a the result would be no hex character at all.
        ASSERT_EQ(image[0], 0x60); // TransCode: both hex characters are digits
        // The values 0x00 and 0xFF are planted so that the counts of e05 and e06 further down can
        // show that they too are read twice.
        image[0x05] = 0x00;
        image[0x06] = 0xFF;
        // Puts the bytes straight into the controller, without a transfer. The document keeps its
        // own values, so a partly loaded calibration would differ from the snapshot taken next.
        ASSERT_TRUE(rig.controller->setTable(1, image));
        const ControllerDoc::Snapshot before = rig.snapshot();
        rig.doc->SetModifiedFlag(false);
        rig.pcSent();
        for (const SimFault& f : c.faults)
            rig.controller->arm(f);
        rig.choices.tableAnswers = {1};
        const TransferSummary s = rig.transfer->OnReadCalibration();
        EXPECT_EQ(s.ok(), c.done);
        // A fault still armed would mean that the case tested fewer corrupted replies than it
        // lists.
        EXPECT_EQ(rig.controller->armedFaults(), 0u) << "every fault fired";
        const std::string sent = rig.pcSent();
        EXPECT_EQ(occurrences(sent, "e00"), c.reads);
        if (!c.done) {
            EXPECT_EQ(rig.captions(),
                      std::vector<std::string>{CalibrationTransfer::EepromByteReadCaption});
            EXPECT_EQ(rig.notifier.messages.back().text,
                      "EEPROM byte 0x00 of controller NVM table 2 read differently 4 times (0x60, "
                      "0x61, 0x70, 0x71): the table was not read.");
            EXPECT_EQ(occurrences(sent, "e01"), 0) << "the read ends at the byte";
            EXPECT_FALSE(rig.doc->IsModified());
            expectSameCalibration(before, rig.snapshot());
            continue;
        }
        EXPECT_TRUE(rig.notifier.messages.empty()) << rig.notifier.messages.front().text;
        // Erased-looking bytes are no exception.
        EXPECT_EQ(occurrences(sent, "e05"), 2);
        EXPECT_EQ(occurrences(sent, "e06"), 2);
        EXPECT_EQ(occurrences(sent, "e07"), 2);
        EXPECT_NE(sent.find("f4401"), std::string::npos) << "page of table 2 selected";
        EXPECT_EQ(storeImage(*rig.doc), image);
    }
}

// A read whose image no signature of TransReadback.sig recognises keeps the current
// definition and says so; one a signature names, or keeps deliberately, says nothing.
TEST(TransferEeprom, AnUnrecognisedImageIsReadWithTheCurrentDefinitionAndSaysSo) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    std::vector<std::uint8_t> image = storeImage(*rig.doc);
    image[1] = 4; // another layout revision than the signatures know
    // The changed byte goes into the controller only. The read itself succeeds below: the missing
    // signature costs a warning, not the transfer.
    ASSERT_TRUE(rig.controller->setTable(0, image));
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnReadCalibration().ok());
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    const auto& m = rig.notifier.messages[0];
    EXPECT_EQ(m.caption, CalibrationTransfer::UnrecognisedCaption);
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_EQ(m.text, "The calibration read from controller NVM table 1 matches no signature of "
                      "TransReadback.sig: its definition could not be recognised, so it is read "
                      "with the current definition (4L60E.def).");
    EXPECT_EQ(rig.doc->identity().definitionFileName, "4L60E.def");
    EXPECT_EQ(storeImage(*rig.doc), image);

    rig.notifier.messages.clear();
    // Compared with the unrecognised image only the first two bytes change, so it is they that
    // lead the read to 4L80E.def. The document switches its definition without a message.
    image[0] = 0x80;
    image[1] = 5; // 4L80E
    ASSERT_TRUE(rig.controller->setTable(0, image));
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnReadCalibration().ok());
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_EQ(rig.doc->identity().definitionFileName, "4L80E.def");
}

TEST(TransferRegions, FlashAndRamRegions) {
    ControllerDoc rig(SimProfile::pid6());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.doc->IdentifyController(0, true));
    // The factor 7 is odd, so the values run through all 256 bytes before they repeat and
    // neighbouring bytes differ.
    std::vector<std::uint8_t> table(1024);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(rig.controller->setTable(2, table));
    for (int i = 0; i < 360; ++i)
        rig.controller->setRam(0x1D40 + i, static_cast<std::uint8_t>(255 - i));
    rig.pcSent();

    // 300 bytes from table 3's flash (0x21000): 3 blocks into the buffer, reads of 256 and 44.
    std::vector<std::uint8_t> flash(300);
    EXPECT_EQ(rig.transfer->ReadFlashRegion(flash, 0x21000, 300), 1);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), table.begin()));
    const std::string sent = rig.pcSent();
    // 300 bytes need three blocks of 128, so the load is r42002: 0x21000 / 128 = 0x420, and 02
    // means three blocks. The second fetch starts 256 bytes into the buffer, at 0x2700, and takes
    // the remaining 44 bytes, written as 2B = 43.
    EXPECT_NE(sent.find("r42002"), std::string::npos);
    EXPECT_NE(sent.find("d2600FF"), std::string::npos);
    EXPECT_NE(sent.find("d27002B"), std::string::npos);

    std::vector<std::uint8_t> ram(360);
    EXPECT_EQ(rig.transfer->ReadRamRegion(ram, 0x1D40, 360), 1);
    for (int i = 0; i < 360; ++i)
        ASSERT_EQ(ram[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(255 - i)) << i;
    EXPECT_TRUE(rig.notifier.messages.empty());

    // A step that fails twice is shown and the walk goes on; the result says so.
    rig.controller->arm(SimFault::corrupt('d', SimPhase::Trailer, 1, 0, 2));
    // The buffer still holds the good bytes of the previous read. Clearing it makes the check of
    // byte 300 prove that the second step delivered data.
    std::fill(ram.begin(), ram.end(), 0);
    EXPECT_EQ(rig.transfer->ReadRamRegion(ram, 0x1D40, 360), 0);
    EXPECT_EQ(rig.captions(), std::vector<std::string>{"Controller Flash Memory Read Error:"});
    EXPECT_EQ(rig.notifier.messages[0].text,
              "Communication error while attempting to read from controller. Please insure that "
              "controller is powered-up and try again.");
    EXPECT_EQ(ram[300], static_cast<std::uint8_t>(255 - 300)) << "the second step was read";
    EXPECT_EQ(rig.monitor().connected(), 0);
}

// --- faults at every phase ------------------------------------------------------------------

struct FaultCase {
    const char* name;
    bool flash; // the six-speed flash product, else the four-speed EEPROM one
    // Either TransferWrite or TransferRead. runCase changes the calibration once more before a
    // write, and FailedReadTouchesNothing picks the reads.
    int direction;
    std::vector<SimFault> faults;
    std::vector<std::string> captions; // the messages shown, in order
    // Can be true although messages were shown: after a recovered second attempt, or when only the
    // disabling of EEPROM writes failed after the bytes were stored.
    bool done;                         // the table counts as transferred
    // Compared with the last error, not with the note of a recovered write that may follow it. A
    // null pointer skips the comparison.
    const char* lastText = nullptr;    // text (or its beginning, ending in '*') of the last one
    // Matched as text within what the PC sent. A case that sets it must have `done` true, because
    // the run without faults that supplies the usual count goes through the same checks in runCase
    // and succeeds.
    const char* retried = nullptr;     // a command the retry sends once more than usual
};

constexpr const char* ReadCommText = CalibrationTransfer::ReadCommText;
constexpr const char* MalformedText = CalibrationTransfer::MalformedPacketText;
constexpr const char* TimeoutText = CalibrationTransfer::WriteTimeoutText;

// Works on a copy, for the faults whose factory function is called without a repeat count, such as
// wrongEcho and missingConfirm.
SimFault times(SimFault f, int n) {
    f.times = n;
    return f;
}

// The number of repetitions decides the outcome of the flash write cases. A command is tried twice
// and a table is attempted twice: one corrupted u is repeated silently, two cost the first attempt
// and show an error and the recovery note, four use up both attempts and fail the table. The flash
// reads get no second attempt at the table, so two failures of a command already end them.
std::vector<FaultCase> faultCases() {
    const int W = TransferWrite, R = TransferRead;
    const std::string cfmw = "Controller Flash Memory Write Error:";
    const std::string cfmr = "Controller Flash Memory Read Error:";
    // After the second attempt of a table wrote it: the earlier messages were recovered.
    const std::string recovered = CalibrationTransfer::RecoveredWriteCaption;
    // The captions are listed in the order shown, with the recovery note last. Skip counts place a
    // fault within the sequence: the disable case lets the first n command, the enabling one, pass
    // and hits the second.
    return {
        // Identity.
        {"identity-write",
         false,
         W,
         {SimFault::wrongEcho('v')},
         {"Calibration Write Error:"},
         false,
         CalibrationTransfer::NoControllerWriteText},
        {"identity-read",
         true,
         R,
         {SimFault::wrongEcho('v')},
         {"Calibration Read Error:"},
         false,
         CalibrationTransfer::NoControllerReadText},
        // EEPROM enable, page select, byte write, disable.
        {"enable-once",
         false,
         W,
         {SimFault::wrongEcho('n')},
         {"EEPROM Write Enable Error:", recovered},
         true,
         nullptr,
         "f4409"},
        {"enable-always",
         false,
         W,
         {times(SimFault::wrongEcho('n'), 2)},
         {"EEPROM Write Enable Error:", "EEPROM Write Enable Error:", "EEPROM Byte Write Error:"},
         false},
        {"page-select",
         false,
         W,
         {SimFault::corrupt('f', SimPhase::Head, 0, 1)},
         {"EEPROM Page Select Error:", recovered},
         true,
         "Error in function CXCU_Monitor::read_wrt_cmd: *",
         "f4409"},
        {"byte-write-once",
         false,
         W,
         {SimFault::corrupt('e', SimPhase::Value, 0, 10)},
         {},
         true,
         nullptr,
         "e"},
        {"byte-write-always",
         false,
         W,
         {SimFault::corrupt('e', SimPhase::Value, 0, 10, 4)},
         {"EEPROM Byte Write Error:"},
         false,
         "Error in function CXCU_Monitor::test_and_write_NVM: Comm. Readback Error: *"},
        {"disable",
         false,
         W,
         {SimFault::corrupt('n', SimPhase::Head, 0, 1)},
         {"EEPROM Write Disable Error:"},
         true},
        {"byte-read",
         false,
         R,
         {SimFault{SimFaultKind::DropByte, 'e', SimPhase::Reply, 1, 5}},
         {"EEPROM Byte Read Error:"},
         false,
         "Error in function CXCU_Monitor::read_NVM: *"},
        // Flash block write, program, trailer.
        {"block-write-once",
         true,
         W,
         {SimFault::corrupt('u', SimPhase::Head, 1)},
         {},
         true,
         nullptr,
         "u2600FF"},
        {"block-write-twice",
         true,
         W,
         {SimFault::corrupt('u', SimPhase::Head, 1, 0, 2)},
         {cfmw, recovered},
         true,
         MalformedText},
        {"block-write-always",
         true,
         W,
         {SimFault::corrupt('u', SimPhase::Head, 1, 0, 4)},
         {cfmw, cfmw, "Flash Write Error:"},
         false,
         MalformedText},
        {"block-write-timeout",
         true,
         W,
         {times(SimFault::missingConfirm('u'), 2)},
         {cfmw, recovered},
         true,
         TimeoutText},
        {"block-trailer",
         true,
         W,
         {SimFault::corrupt('u', SimPhase::Trailer, 0)},
         {},
         true,
         nullptr,
         "u2600FF"},
        {"program-once", true, W, {SimFault::flashVerifyFailure()}, {}, true, nullptr, "b41003"},
        {"program-twice",
         true,
         W,
         {SimFault::corrupt('b', SimPhase::Head, 0, 0, 2)},
         {cfmw, recovered},
         true,
         "Could not invoke flash memory write due to communication error."},
        // Flash buffer load, block read, trailer.
        {"block-read-once", true, R, {SimFault::badBlockSum()}, {}, true, nullptr, "d2600FF"},
        {"block-read-twice",
         true,
         R,
         {SimFault::corrupt('d', SimPhase::Data, 3, 0, 2)},
         {cfmr},
         false,
         ReadCommText},
        {"read-trailer",
         true,
         R,
         {SimFault::corrupt('d', SimPhase::Trailer, 0, 0, 2)},
         {cfmr},
         false,
         ReadCommText},
        {"buffer-load",
         true,
         R,
         {times(SimFault::missingConfirm('r'), 2)},
         {cfmr},
         false,
         "Could not read flash memory due to a communication error."},
    };
}

// A calibration of the product written to table 2 without faults; then the command of the
// case. Returns what the PC sent during the command.
std::string runCase(ControllerDoc& rig, const FaultCase& c, bool armFaults) {
    // Both this identification and the first write run before any fault is armed, so they cannot
    // use up a fault meant for the command under test.
    if (c.flash) {
        EXPECT_TRUE(rig.doc->IdentifyController(0, true));
    }
    EXPECT_TRUE(rig.useDefinition(c.flash ? "6SpeedRWD.def" : "4L60E.def"));
    changeCalibration(*rig.doc, 1);
    rig.choices.tableAnswers = {1};
    EXPECT_TRUE(rig.transfer->OnWriteCalibration().ok());
    rig.doc->SetPathName("/cal/mine.gdc");
    rig.doc->SetModifiedFlag(false);
    // The EEPROM path writes only bytes that differ from the controller's, so a write of the
    // unchanged calibration would send none and its faults would never fire. For a read the
    // document is left equal to the table just written.
    if (c.direction == TransferWrite)
        changeCalibration(*rig.doc, 2);
    // Messages, status texts and the record of sent commands from the preparation are dropped, so
    // the caller sees those of the command under test alone.
    rig.notifier.messages.clear();
    rig.notifier.statusTexts.clear();
    rig.pcSent();
    if (armFaults)
        for (const SimFault& f : c.faults)
            rig.controller->arm(f);
    rig.choices.tableAnswers = {1};
    const TransferSummary s = c.direction == TransferWrite ? rig.transfer->OnWriteCalibration()
                                                           : rig.transfer->OnReadCalibration();
    // One table is transferred, so it has to appear in exactly one of the two lists.
    EXPECT_EQ(s.done.size(), c.done ? 1u : 0u);
    EXPECT_EQ(s.failed.size(), c.done ? 0u : 1u);
    return rig.pcSent();
}

TEST(TransferFaults, EveryPhase) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.name);
        const SimProfile profile = c.flash ? SimProfile::pid6() : SimProfile::pid4();
        int usual = 0;
        // The same command text can occur several times in an undisturbed transfer, since the
        // buffer address is used again for each filling. The usual count is therefore measured on
        // a separate rig without faults, and the retry is expected to add exactly one.
        if (c.retried != nullptr) {
            ControllerDoc baseline(profile);
            usual = occurrences(runCase(baseline, c, false), c.retried);
        }
        ControllerDoc rig(profile);
        ASSERT_TRUE(rig.opened);
        const std::string sent = runCase(rig, c, true);
        EXPECT_EQ(rig.captions(), c.captions);
        // Errors, and the note of a recovered write after them.
        std::string lastError;
        // The loop has to bind by reference: the address comparison below, which shows that the
        // recovery note is the last message, would fail on a copy.
        for (const auto& m : rig.notifier.messages) {
            if (m.caption != CalibrationTransfer::RecoveredWriteCaption) {
                EXPECT_EQ(m.icon, MessageIcon::Error);
                lastError = m.text;
                continue;
            }
            EXPECT_EQ(m.icon, MessageIcon::Information);
            EXPECT_EQ(m.text, "Table 2 was written completely on a second attempt after the first "
                              "one failed: the error was recovered.");
            EXPECT_EQ(&m, &rig.notifier.messages.back());
        }
        if (c.lastText != nullptr && !lastError.empty()) {
            const std::string text = lastError;
            const std::string want = c.lastText;
            // With a trailing '*' the part before it is compared as a prefix. A message shorter
            // than that part still compares unequal, because substr returns only what is there.
            if (!want.empty() && want.back() == '*') {
                EXPECT_EQ(text.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
            } else {
                EXPECT_EQ(text, want);
            }
        }
        if (c.retried != nullptr) {
            EXPECT_EQ(occurrences(sent, c.retried), usual + 1) << c.retried;
        }
        const std::string complete =
            std::string(c.direction == TransferWrite ? "Write to" : "Read of") +
            " controller NVM table 2 complete.";
        // Works in both directions: a failed table must not be reported as complete, and a
        // recovered one must be.
        EXPECT_EQ(contains(rig.notifier.statusTexts, complete), c.done);
        EXPECT_TRUE(rig.monitor().sampling_gate_open());
        EXPECT_EQ(rig.controller->armedFaults(), 0u) << "every fault fired";
    }
}

// The controller is unplugged for good in the middle of a flash write: the link hangs up, and
// the write fails without the retries and time-outs meant for a line that only went quiet.
TEST(TransferFaults, AnUnpluggedControllerFailsTheWriteAtOnce) {
    ControllerDoc rig(SimProfile::pid6());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.identifyAndUse("6SpeedRWD.def"));
    rig.controller->arm(SimFault::unplug('u', SimPhase::Data, 100));
    rig.choices.tableAnswers = {0};
    // The steady clock is used because a change of the system time during the test must not affect
    // the measured duration.
    const auto start = std::chrono::steady_clock::now();
    const TransferSummary s = rig.transfer->OnWriteCalibration();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s.failed, std::vector<int>{0});
    // One write error and the final one: a u command that fails for good on a living line shows
    // the write error twice, once for each attempt at the table. Here the second attempt is left
    // out.
    EXPECT_EQ(rig.captions(), (std::vector<std::string>{"Controller Flash Memory Write Error:",
                                                        "Flash Write Error:"}));
    for (const auto& m : rig.notifier.messages)
        EXPECT_EQ(m.text, CalibrationTransfer::WriteTimeoutText);
    EXPECT_FALSE(rig.monitor().link().IsOpen());
    EXPECT_EQ(rig.monitor().connected(), 0) << "the reconnection takes over";
    EXPECT_TRUE(rig.monitor().sampling_gate_open());
    // A generous cap: a quiet line takes the design's time-outs, about 30 s.
    EXPECT_LT(took, std::chrono::seconds(10));

    // A region read tells the loss once, not once per step.
    rig.notifier.messages.clear();
    // At 256 bytes a step, 1024 bytes take four steps, so a message per step would give four
    // captions instead of one.
    std::vector<std::uint8_t> region(1024);
    EXPECT_EQ(rig.transfer->ReadRamRegion(region, 0x100, 1024), 0);
    EXPECT_EQ(rig.captions(), std::vector<std::string>{"Controller Flash Memory Read Error:"});
}

// A read that fails leaves the calibration as it was: values, tables, definition, name.
TEST(TransferFaults, FailedReadTouchesNothing) {
    for (const FaultCase& c : faultCases()) {
        // Keeps the read cases that fail for good. The read that succeeds after one retry is
        // skipped, as it rightly replaces the calibration.
        if (c.direction != TransferRead || c.done)
            continue;
        SCOPED_TRACE(c.name);
        ControllerDoc rig(c.flash ? SimProfile::pid6() : SimProfile::pid4());
        if (c.flash) {
            ASSERT_TRUE(rig.doc->IdentifyController(0, true));
        }
        ASSERT_TRUE(rig.useDefinition(c.flash ? "6SpeedRWD.def" : "4L60E.def"));
        rig.choices.tableAnswers = {0};
        ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
        // The calibration now differs from the table in the controller.
        changeCalibration(*rig.doc, 3);
        rig.doc->SetPathName("/cal/mine.gdc");
        rig.doc->SetModifiedFlag(false);
        const ControllerDoc::Snapshot before = rig.snapshot();
        for (const SimFault& f : c.faults)
            rig.controller->arm(f);
        rig.choices.tableAnswers = {0};
        EXPECT_FALSE(rig.transfer->OnReadCalibration().ok());
        EXPECT_TRUE(rig.snapshot() == before);
        EXPECT_EQ(rig.doc->GetPathName(), "/cal/mine.gdc");
        EXPECT_FALSE(rig.doc->IsModified());
        // The identity case uses the flash product too but fails before any table data is
        // transferred, so the lost connection is not asserted for it. Its caption tells it apart.
        if (c.flash && c.captions[0] != "Calibration Read Error:") {
            EXPECT_EQ(rig.monitor().connected(), 0) << "the reconnection takes over";
        }
    }
}

// A fresh controller's second table is erased: the read asks before the calibration is
// replaced; No leaves it as it was, Yes loads it.
TEST(TransferRead, AnErasedTableIsLoadedOnlyWhenTheUserSaysSo) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    rig.doc->SetPathName("/cal/mine.gdc");
    rig.doc->SetModifiedFlag(false);
    const ControllerDoc::Snapshot before = rig.snapshot();
    rig.choices.tableAnswers = {1};
    rig.choices.suspectAnswers = {false};
    // Refusing the question counts as a read that is not ok, although the bytes themselves were
    // transferred.
    EXPECT_FALSE(rig.transfer->OnReadCalibration().ok());
    ASSERT_EQ(rig.choices.suspectQuestions.size(), 1u);
    EXPECT_EQ(rig.choices.suspectQuestions[0],
              "Table 2 of the controller is erased: every byte reads 0xFF.");
    EXPECT_TRUE(rig.snapshot() == before);
    EXPECT_EQ(rig.doc->GetPathName(), "/cal/mine.gdc");
    EXPECT_FALSE(rig.doc->IsModified());

    rig.choices.tableAnswers = {1};
    rig.choices.suspectAnswers = {true};
    EXPECT_TRUE(rig.transfer->OnReadCalibration().ok());
    EXPECT_TRUE(rig.doc->IsModified());
    // A table that holds a calibration asks nothing.
    rig.choices.tableAnswers = {0};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    rig.choices.tableAnswers = {0};
    EXPECT_TRUE(rig.transfer->OnReadCalibration().ok());
    EXPECT_EQ(rig.choices.suspectQuestions.size(), 2u);

    // The parentheses make 64 zero bytes; braces would make a list of two elements. In the other
    // vector a single byte that is not 0xFF is enough for no question to be asked.
    const std::vector<std::uint8_t> zeros(64, 0), mixed{0xFF, 0xFF, 0x01};
    EXPECT_EQ(CalibrationTransfer::SuspectImageText(zeros, 2),
              "Table 3 of the controller is blank: every byte reads 0.");
    EXPECT_EQ(CalibrationTransfer::SuspectImageText(mixed, 0), "");
}

// A table whose curves lie outside the limits their definition declares (as the tuning view
// has read them): the read asks, and No puts the calibration back as it was.
TEST(TransferRead, CurvesOutsideTheirLimitsAreKeptOnlyWhenTheUserSaysSo) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    CGraphEngine engine(100, 10);
    rig.doc->SetGraphEngine(&engine);
    GraphControls::Build(*rig.doc, engine); // the curves' conversion and limits
    // The image clamps what it stores: the controller's byte of cell 3 is set behind its back,
    // above MaxShiftRPM / 32 = 175.
    rig.doc->tables().setCell(0, 3, 100);
    // Two images that differ only in the value of cell 3, 100 and 101, are compared, and the first
    // mismatch gives the offset of its byte without any knowledge of the layout. Both values lie
    // below the limit of 175, so neither is clamped and the images do differ.
    const std::vector<std::uint8_t> image = storeImage(*rig.doc);
    rig.doc->tables().setCell(0, 3, 101);
    std::vector<std::uint8_t> raw = storeImage(*rig.doc);
    const auto at = std::mismatch(image.begin(), image.end(), raw.begin()).first - image.begin();
    ASSERT_LT(static_cast<std::size_t>(at), image.size());
    // 200 is above 175, which in engine speed is 200 * 32 = 6400 against a limit of 5600.
    raw[static_cast<std::size_t>(at)] = 200;
    ASSERT_TRUE(rig.controller->setTable(0, raw));

    // A third value tells the outcomes apart: 50 remains after No, 200 arrives after Yes.
    rig.doc->tables().setCell(0, 3, 50);
    rig.doc->SetPathName("/cal/mine.gdc");
    rig.doc->SetModifiedFlag(false);
    const ControllerDoc::Snapshot before = rig.snapshot();
    rig.choices.tableAnswers = {0};
    rig.choices.suspectAnswers = {false};
    EXPECT_FALSE(rig.transfer->OnReadCalibration().ok());
    ASSERT_EQ(rig.choices.suspectQuestions.size(), 1u);
    EXPECT_EQ(rig.choices.suspectQuestions[0],
              "Table 1 of the controller holds curve cells outside the limits its definition "
              "declares: 1, the first Shift12[3] = 200.");
    EXPECT_TRUE(rig.snapshot() == before);
    EXPECT_EQ(rig.doc->tables().cell(0, 3), 50);
    EXPECT_EQ(rig.doc->GetPathName(), "/cal/mine.gdc");
    EXPECT_FALSE(rig.doc->IsModified());

    rig.choices.tableAnswers = {0};
    rig.choices.suspectAnswers = {true};
    EXPECT_TRUE(rig.transfer->OnReadCalibration().ok());
    // After Yes the value is taken as it was read, not clamped to 175.
    EXPECT_EQ(rig.doc->tables().cell(0, 3), 200);
    // The document holds a plain pointer, and `engine`, declared after `rig`, is destroyed first.
    // Detaching it keeps the document from pointing to a dead object during its own destruction.
    rig.doc->SetGraphEngine(nullptr);
}

// Verify after write says so while it reads back, and a write of all tables ends with one
// summary.
TEST(TransferVerify, VerifyingIsShownAndAllTablesEndWithASummary) {
    ControllerDoc rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.useDefinition("4L60E.def"));
    rig.choices.tableAnswers = {TableChoiceAll};
    ASSERT_TRUE(rig.transfer->OnWriteCalibration().ok());
    const std::vector<std::string>& texts = rig.notifier.statusTexts;
    // setVerifyAfterWrite is not called here, so this text also shows that verification is on in a
    // fresh ControllerDoc.
    EXPECT_TRUE(contains(texts, "Verifying table 2..."));
    // The verification reads the table back but must not announce it as a read, which the user did
    // not ask for.
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("Read of controller NVM table"), std::string::npos) << text;
    EXPECT_EQ(texts.back(), "Tables 1 and 2 written and verified.");

    // The text is also tested directly with results that are awkward to provoke. Indexes become
    // table numbers, so done {0, 2} reads "Tables 1 and 3".
    TransferSummary summary;
    summary.done = {0, 2};
    summary.failed = {1, 3};
    EXPECT_EQ(CalibrationTransfer::WriteSummaryText(summary, true),
              "Tables 1 and 3 written and verified; tables 2 and 4 failed.");
    // With nothing done the first clause is dropped and the failure clause opens the sentence with
    // a capital letter. Three tables are still listed one by one.
    summary.done = {};
    summary.failed = {0, 1, 2};
    EXPECT_EQ(CalibrationTransfer::WriteSummaryText(summary, false), "Tables 1, 2 and 3 failed.");
    summary.done = {0};
    summary.failed = {1};
    EXPECT_EQ(CalibrationTransfer::WriteSummaryText(summary, false),
              "Table 1 written; table 2 failed.");
    // Four tables in a row are shortened to "1 to 4", and the empty failure list adds no clause.
    // "and verified" follows the second argument.
    summary.done = {0, 1, 2, 3};
    summary.failed = {};
    EXPECT_EQ(CalibrationTransfer::WriteSummaryText(summary, true),
              "Tables 1 to 4 written and verified.");
}

} // namespace

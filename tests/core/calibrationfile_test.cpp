// Calibration files: the GDC03 layout written byte for byte, GDC03 and GDC02 read back, the
// steps after a load, hostile files and atomic saving.

#include "base/apppaths.h"
#include "calibration/archive.h"
#include "document/calibrationload.h"
#include "support/docfixture.h"
#include "support/gdcbuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Compares stored calibrations with bytes assembled separately by the gdc builder, and loads
// built, patched or shortened files into documents to see what arrives. Most tests define a maker
// document, turn it into bytes with StoreCalibration and open those in a second document. A load
// is judged by its status, by the messages the notifier recorded and, for refused files, by a
// before-and-after snapshot of the document. Scratch application directories decide which package
// letter and definition files a load finds, which in turn decides whether it reports a changed
// revision. The product tests use the real application directory, whose path the build supplies.
const std::string AppDir = TORQUILL_APP_DIR;

// ProdID 4 and firmware 5 lead to the product directory PID4/5, where tests place t.def. MinFWVer
// 5.1 and MinHWVer 3 are where the firmware 5, minor 1 and hardware 3 expected after a load come
// from.
const std::string TestApplicationId = "[ApplicationID]\nLogicalName Logic\nTransmissionType T\n"
                                      "ProdName Prod\nProdID 4\nSchema 5\nMinFWVer 5.1\n"
                                      "MaxFWVer 5.9\nMinHWVer 3\n";

// Four declarations make five rows, since the string Note takes a second row for its text. One
// store and one load formula fill the two lists at the end of the file.
const std::string DeclarationsBody =
    "Rate I16 1:AUTO Def:1200\nGain F32 1:0x8 Def:2.5\n"
    "Note STR 0:AUTO Def:Hi there\nShift T8 10:3 NVM:10:0:1 Def:1,2,3\n"
    "StoreFormulae:\nI@Rate=5\nLoadFormulae:\nF@Gain=I:Rate:/2\n";

std::string testDef(const std::string& applicationId = TestApplicationId,
                    const std::string& body = DeclarationsBody) {
    return testDefinition(body, {}, applicationId);
}

// Binary mode keeps each byte as stored. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where two byte strings first differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "bytes differ at offset " + std::to_string(i);
    // The common part is equal here, so one string is the beginning of the other and the lengths
    // tell them apart.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return "";
}

// Everything a load could change, to check that a failed one changed nothing.
struct Snapshot {
    // The stored bytes cover what a file holds; the path, the modified flag and the product
    // directory are not part of those bytes and are captured beside them.
    explicit Snapshot(const CGDXDoc& doc)
        : bytes(StoreCalibration(doc)), path(doc.GetPathName()), modified(doc.IsModified()),
          productDirectory(doc.productDirectory()) {}
    // Compares member by member, so a field added below joins the check without further work.
    bool operator==(const Snapshot&) const = default;

    std::string bytes;
    std::string path;
    bool modified;
    std::string productDirectory;
};

// An application directory with Package.ver "B".
struct AppWithLetter {
    // The load compares this letter with the one in the calibration, so it has to match for an
    // unchanged revision.
    AppWithLetter() { dir.write("Package.ver", "B"); }
    ScratchDir dir;
};

// A document and a calibration file of the test definition in its application directory.
struct LoadedDoc {
    // Writes the file but does not load it: f stays empty until a test opens path. The maker works
    // in the same application directory and is gone once the constructor ends.
    LoadedDoc() {
        DocFixture maker(app.dir.path());
        maker.define(testDef());
        maker.doc.identity().definitionFileName = "t.def";
        maker.doc.options().setText(":p:c 1; ");
        path = app.dir.write("a.gdc", StoreCalibration(maker.doc));
    }
    // Must stay ahead of f, whose initializer asks it for the directory path; members are built in
    // the order of declaration.
    AppWithLetter app;
    DocFixture f{app.dir.path()};
    std::string path;
};

TEST(ArchiveStrings, LengthFormsAndSixteenBitCharacters) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Up to 254 the length is one byte. From 255 it is 0xFF and 16 bits, and from 0xFFFE it is
    // 0xFF, 0xFFFF and 32 bits, because 0xFFFE in the 16-bit place marks wide characters and
    // 0xFFFF marks the longer form. So 70000, which is 0x11170, ends in 70 11 01 00. Prefixes with
    // a zero byte are given an explicit size, or the literal would end there.
    const Case cases[] = {{0, std::string(1, '\0')},
                          {254, "\xFE"},
                          {255, std::string("\xFF\xFF\x00", 3)},
                          {0xFFFD, "\xFF\xFD\xFF"},
                          {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
                          {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        std::string encoded;
        ArchiveWriter(encoded).string(text);
        EXPECT_EQ(encoded, c.prefix + text);
        // Ties the test builder to the writer, so that files built with gdc::str in later tests
        // use the same encoding.
        EXPECT_EQ(encoded, gdc::str(text));
        ArchiveReader in(encoded);
        std::string back;
        ASSERT_TRUE(in.string(back));
        EXPECT_EQ(back, text);
        // The reader took the prefix and the text and nothing more, so a following field would
        // start in the right place.
        EXPECT_EQ(in.remaining(), 0u);
    }

    // 16-bit characters become single bytes of Windows-1252; others '?'.
    const std::string wide =
        gdc::wide(u"Gr\u00f6\u00dfe \u20ac\u2122 \u4e2d!") + gdc::wide(std::u16string(300, u'w'));
    // Both strings come from one reader, so the second is found only if the first advanced by two
    // bytes per character. Its 300 characters also need the longer length form.
    ArchiveReader in(wide);
    std::string a;
    std::string b;
    ASSERT_TRUE(in.string(a));
    ASSERT_TRUE(in.string(b));
    // The literal is split because a hex escape takes in as many hex digits as follow, and the e
    // after \xDF would become part of it.
    EXPECT_EQ(a, "Gr\xF6\xDF"
                 "e \x80\x99 ?!");
    EXPECT_EQ(b, std::string(300, 'w'));
}

TEST(ArchiveStrings, LengthsBeyondTheBytesLeftFailWithoutReading) {
    // Each prefix promises more than the bytes behind it, or is itself cut short as in the last
    // one. The third uses the 64-bit form, low half 0 and high half 1, which is 2^32 characters.
    // The fifth repeats the wide marker and then asks for 0xFFFE characters with two bytes left.
    const std::string cases[] = {
        "\x05"
        "abc",
        "\xFF" + gdc::le16(0xFFFF) + gdc::le32(0xFFFFFFFE) + "abc", // 4 GB
        "\xFF" + gdc::le16(0xFFFF) + gdc::le32(0xFFFFFFFF) + gdc::le32(0) + gdc::le32(1),
        "\xFF" + gdc::le16(0xFFFE) + "\x02" + "abc", // two 16-bit characters need 4
        "\xFF" + gdc::le16(0xFFFE) + "\xFF" + gdc::le16(0xFFFE) + "ab",
        "\xFF" + gdc::le16(0xFFFF) + gdc::le32(0x7FFFFFFF),
        "\xFF\x01"};
    for (const std::string& bytes : cases) {
        ArchiveReader in(bytes);
        // A marker value: a failed read must leave the output as it was.
        std::string out = "unchanged";
        EXPECT_FALSE(in.string(out)) << testing::PrintToString(bytes);
        EXPECT_EQ(out, "unchanged");
        EXPECT_TRUE(in.failed());
        std::uint8_t b = 0;
        // Failure is remembered, so a caller may read a run of fields and check once at the end.
        EXPECT_FALSE(in.u8(b)); // a failed reader stays failed
    }
}

TEST(CalibrationStore, WritesEveryFieldInItsDocumentedPlace) {
    DocFixture f;
    ASSERT_TRUE(f.define(testDef()));
    CGDXDoc& doc = f.doc;
    ApplicationIdentity& id = doc.identity();
    id.reserved4 = "r4";
    id.definitionFileName = "t.def";
    // 300 characters need the 16-bit length form; the reserved text of 70000 further down needs
    // the 32-bit one.
    id.description = std::string(300, 'd');
    id.reserved14 = "r14";
    IdentificationRecord& r = doc.identification();
    // Raw bytes 0, 104 and 141 lie outside the named fields set below and have to come through
    // unchanged.
    r.raw[0] = 0xAB;
    r.raw[104] = 0x11;
    r.raw[141] = 0xCD;
    // Two different bytes, so a swapped byte order would show.
    r.DeviceType = 0x0102;
    r.HardwareVersion = 3;
    r.FirmwareVersion = 5;
    r.FirmwareVersionMinor = 7;
    r.identityConfirmed2 = 1;
    r.identityConfirmed = 0;
    r.numNvmTables = 2;
    r.packageLetter = 'B';
    // First table with first cell and last table with last cell: a wrong stride or count moves at
    // least one of them.
    doc.tables().setCell(0, 0, -2);
    doc.tables().setCell(99, 9, 1234);
    doc.options().setText(":p:x 5; ");
    doc.reservedText() = std::string(70000, 'r');
    doc.displayState().record1[0] = 1;
    doc.displayState().record1[507] = 2;
    // In memory the pair is the integer and then the float; the file has the float first, as the
    // expected {1.5f, 7} shows.
    doc.traces().at(0).convTable[0] = {7, 1.5f};
    doc.traces().at(99).convTable[19] = {-3, 2.25f};
    doc.reservedBlock()[0] = 9;
    doc.reservedBlock()[1023] = 8;
    doc.variables().layout().calPsvBase = -1;
    doc.variables().layout().flashBlockSize = 64;
    doc.variables().layout().calBufferSize = 512;

    gdc::File file;
    // The order of this list is the order in the file, with the reserved strings in their places.
    // Pointers are taken so that the expected text always matches what the document holds,
    // including strings set by the definition.
    const std::string* strings[] = {&id.logicalName, &id.schema,     &id.transmissionType,
                                    &id.subType,     &id.reserved4,  &id.definitionFileName,
                                    &id.description, &id.reserved7,  &id.prodId,
                                    &id.prodName,    &id.minFwVer,   &id.maxFwVer,
                                    &id.minHwVer,    &id.reserved13, &id.reserved14};
    for (std::size_t i = 0; i < 15; ++i)
        file.identity[i] = gdc::str(*strings[i]);
    file.record[0] = 0xAB;
    file.record[104] = 0x11;
    file.record[141] = 0xCD;
    // Offsets into the identification record. 120 and 122 hold software version 5 and 13, which
    // this test never sets; the store fills them in. identityConfirmed2 sits at 124, ahead of
    // identityConfirmed at 126.
    const std::pair<std::size_t, std::uint16_t> fields[] = {
        {102, 0x0102}, {108, 3}, {116, 5}, {118, 7}, {120, 5},  {122, 13},
        {124, 1},      {126, 0}, {128, 1}, {130, 2}, {132, 'B'}};
    for (const auto& [offset, value] : fields)
        file.setRecord16(offset, value);
    for (int t = 0; t < 100; ++t)
        for (int c = 0; c < 10; ++c)
            file.cells[t * 10 + c] = doc.tables().cell(t, c);
    // The expected cells were copied from the document, so this confirms that the -2 really
    // reached them and the comparison is not between two untouched tables.
    EXPECT_EQ(file.cells[0], -2);
    file.options = gdc::str(":p:x 5; ");
    file.reservedText = gdc::str(std::string(70000, 'r'));
    file.display1[0] = 1;
    file.display1[507] = 2;
    file.display2.assign(doc.displayState().record2.begin(), doc.displayState().record2.end());
    file.conv[0] = {1.5f, 7};
    // Table 99, pair 19 is the last of 2000 pairs: 99 * 20 + 19 = 1999.
    file.conv[99 * 20 + 19] = {2.25f, -3};
    // $NVMType 0 is held with 2 tables in its high half.
    file.layoutHead = {64, 32, 10, 2, 0x20, 0, 1, 0x10, 0x10, 0x20000};
    // The last number is the calPsvBase of -1 set above.
    file.layoutTail = {256, 0x7000, 1024, -1};
    file.flashBlockSize = 64;
    file.calBufferSize = 512;
    file.definition = gdc::str(doc.definition().text());
    file.reservedBlock[0] = 9;
    file.reservedBlock[1023] = 8;
    // Expected rows come from the document: this checks how a row is laid out, not whether its
    // declaration was parsed correctly.
    for (const VariableEntry& row : doc.variables().rows())
        file.rows.push_back({row.value, row.address, static_cast<std::uint8_t>(row.kind), row.count,
                             gdc::str(row.name)});
    ASSERT_EQ(file.rows.size(), 5u); // Rate, Gain, Note + its text row, Shift
    // The row after Note carries the default text in its name field.
    EXPECT_EQ(file.rows[3].name, gdc::str("Hi there"));
    file.store = {gdc::str("I@Rate=5")};
    file.load = {gdc::str("F@Gain=I:Rate:/2")};

    const std::string stored = StoreCalibration(doc);
    // Compared through firstDifference, so a failure names an offset instead of printing both
    // files.
    EXPECT_EQ(firstDifference(stored, file.bytes()), "");
    // Checked against a literal, independent of the builder. These six bytes are what later tests
    // strip or keep as the header.
    EXPECT_EQ(stored.substr(0, 6), "GDC03\n");
}

// A calibration made from each product definition, saved and opened again, with and without
// its definition file in the product directory.
class ProductCalibrationFile : public testing::TestWithParam<const char*> {};

TEST_P(ProductCalibrationFile, ReproducesTheCalibrationAndItsBytes) {
    const std::string defPath = AppDir + "/" + GetParam();
    ScratchDir out;
    DocFixture made(AppDir);
    CGDXDoc& a = made.doc;
    // Order matters: the reset clears the old state, the text is loaded next, and the identity and
    // declarations are then read from that text.
    a.ResetCalibration();
    ASSERT_TRUE(a.LoadDefinitionText(defPath));
    ASSERT_TRUE(a.ReadApplicationID());
    ASSERT_TRUE(a.ParseDeclarations(1));
    // Only the base name is stored; a load looks for the file in the product directory.
    a.identity().definitionFileName = AppPaths::baseName(defPath);
    std::int32_t option = 42;
    // The option, the ratio and the table cell are changed from their defaults, so values taken
    // from the definition instead of the file would show.
    a.ExchangeOptionInt("Page", "Control", option, OptionSet);
    a.ResolveFloat("AxleRatio").set(4.56f);
    a.tables().setCell(3, 4, 77);
    const std::string path = out.path() + "/made.gdc";
    ASSERT_TRUE(SaveCalibrationFile(a, path));
    // A successful save also makes the file the document's path.
    EXPECT_EQ(a.GetPathName(), path);
    const std::string bytes = readFile(path);
    EXPECT_EQ(StoreCalibration(a), bytes); // saving twice gives the same bytes

    ScratchDir bare; // no definitions at all
    // The package letter is copied because a different one would mark the revision as changed.
    // With no definition here, the load has to manage with the text inside the calibration.
    bare.write("Package.ver", readFile(AppDir + "/Package.ver"));
    // First without the definition file, then with it: both loads must give the same document, so
    // merging an identical definition changes nothing.
    for (const std::string& appDir : {bare.path(), AppDir}) {
        SCOPED_TRACE(appDir);
        DocFixture opened(appDir);
        CGDXDoc& b = opened.doc;
        const CalibrationLoadResult result = OpenCalibrationFile(b, path);
        ASSERT_EQ(result.status, CalibrationLoadStatus::Loaded);
        EXPECT_FALSE(result.revisionChanged);
        EXPECT_FALSE(b.IsModified());
        EXPECT_EQ(b.GetPathName(), path);
        EXPECT_TRUE(opened.notifier.messages.empty());
        // Fatal on a mismatch, because the loop below indexes the rows of both documents.
        ASSERT_EQ(b.variables().variableCount(), a.variables().variableCount());
        for (std::size_t i = 0; i < a.variables().variableCount(); ++i) {
            const VariableEntry& x = a.variables().row(i);
            const VariableEntry& y = b.variables().row(i);
            EXPECT_EQ(y.name, x.name);
            EXPECT_EQ(y.value, x.value) << x.name;
            EXPECT_EQ(y.address, x.address) << x.name;
            EXPECT_EQ(y.kind, x.kind) << x.name;
            EXPECT_EQ(y.count, x.count) << x.name;
        }
        EXPECT_TRUE(b.tables() == a.tables());
        EXPECT_EQ(b.variables().storeFormulas(), a.variables().storeFormulas());
        EXPECT_EQ(b.variables().loadFormulas(), a.variables().loadFormulas());
        EXPECT_EQ(b.options().text(), a.options().text());
        EXPECT_EQ(b.variables().layout(), a.variables().layout());
        EXPECT_EQ(b.definition().text(), a.definition().text());
        // Finds the variable by name, which shows that lookup works after a load and not just that
        // the rows are equal. Exact equality holds since the same float bits are stored and read.
        EXPECT_EQ(b.ResolveFloat("AxleRatio").get(), 4.56f);
        // Storing the opened document gives the original bytes again, which also covers fields not
        // compared one by one above.
        EXPECT_EQ(firstDifference(StoreCalibration(b), bytes), "");
    }
}

// Paths are relative to the application directory and follow its layout of product number, then
// firmware version.
INSTANTIATE_TEST_SUITE_P(Definitions, ProductCalibrationFile,
                         testing::Values("PID4/5/4L60E.def", "PID4/5/4L80E.def",
                                         "PID6/3/6SpeedRWD.def", "PID205/1/TransSim.def"));

TEST(CalibrationLoad, VersionTwoFileFillsFiftyTablesAndMapsItsDisplayRecord) {
    // The true selects the older, smaller layout: 500 cells, which is 50 tables of 10, and a
    // second display record of 136 bytes instead of 188.
    gdc::File file(true);
    file.identity[0] = gdc::str("Old");
    file.identity[2] = gdc::str("T2");
    // Mixes both kinds of separator; the load keeps just x.def.
    file.identity[5] = gdc::str("C:\\Tuning\\cals/x.def");
    file.identity[9] = gdc::str("Prod");
    file.setRecord16(102, 4);
    file.setRecord16(116, 5);
    file.setRecord16(120, 5);
    file.setRecord16(122, 13);
    file.setRecord16(124, 1); // identityConfirmed2 is kept, identityConfirmed cleared
    file.setRecord16(126, 1);
    // Cells count up from 1, so cell 9 of table t is t * 10 + 10; for table 3 that is 40.
    for (int i = 0; i < 500; ++i)
        file.cells[i] = static_cast<std::int16_t>(i + 1);
    // Each byte tells its own source position, so the checks below can see where it landed.
    for (std::size_t i = 0; i < 136; ++i)
        file.display2[i] = static_cast<std::uint8_t>(0x80 + i);
    for (int t = 0; t < 50; ++t)
        file.conv[t * 20] = {t + 0.5f, t};
    file.layoutHead = {64, 32, 10, 2, 0x20, 0, 1, 0x10, 0x10, 0};
    file.rows = {{1200, 0, 1, 1, gdc::str("Rate")}};
    file.store = {gdc::str("I@Rate=5")};

    DocFixture f;
    CGDXDoc& doc = f.doc;
    // Tables and traces 50 to 99 do not occur in the older file. They get marks beforehand so the
    // test can see that the load leaves them alone.
    for (int t = 50; t < 100; ++t) {
        doc.tables().setCell(t, 0, static_cast<std::int16_t>(-t));
        doc.traces().at(t).convTable[0] = {-1, 99.0f};
    }
    std::array<std::uint8_t, 188>& d = doc.displayState().record2;
    // A filler that differs from the file's bytes checked below, so untouched positions can be
    // told from copied ones.
    d.fill(0x11);
    const std::array<std::uint8_t, 188> before = d;

    const CalibrationLoadResult result = LoadCalibration(doc, file.bytes());
    ASSERT_EQ(result.status, CalibrationLoadStatus::Loaded);
    EXPECT_EQ(result.format, CalibrationFormat::Gdc02);
    for (int t = 0; t < 50; ++t) {
        EXPECT_EQ(doc.tables().cell(t, 9), t * 10 + 10);
        EXPECT_EQ(doc.traces().at(t).convTable[0], (ConvPair{t, t + 0.5f}));
    }
    for (int t = 50; t < 100; ++t) {
        EXPECT_EQ(doc.tables().cell(t, 0), -t);
        EXPECT_EQ(doc.traces().at(t).convTable[0], (ConvPair{-1, 99.0f}));
    }
    for (std::size_t i = 0; i <= 100; ++i) // header and traces 0..49
        EXPECT_EQ(d[i], 0x80 + i) << i;
    for (std::size_t i = 101; i <= 150; ++i) // traces 50..99 keep theirs
        EXPECT_EQ(d[i], before[i]) << i;
    // Behind the 50 extra traces the old bytes sit further back: 101 and 102 move by 50, and from
    // 104 on the shift is 52, so 104 lands at 156 and 113 at 165.
    EXPECT_EQ(d[151], 0x80 + 101);
    EXPECT_EQ(d[152], 0x80 + 102);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(d[156 + i], 0x80 + 104 + i);
    EXPECT_EQ(d[164], 0x80 + 112);
    EXPECT_EQ(d[165], 0x80 + 113);
    // Positions with no counterpart in the old record keep what the document had; 166 and 187 are
    // the ends of the tail.
    for (const std::size_t i : {153u, 154u, 155u, 166u, 187u})
        EXPECT_EQ(d[i], before[i]) << i;

    EXPECT_EQ(doc.identity().definitionFileName, "x.def");
    EXPECT_EQ(doc.identification().identityConfirmed, 0);
    EXPECT_EQ(doc.identification().identityConfirmed2, 1);
    EXPECT_EQ(doc.variables().variableCount(), 1u);
    EXPECT_EQ(doc.variables().row(0).value, 1200u);
    EXPECT_EQ(doc.variables().storeFormulas(), std::vector<std::string>{"I@Rate=5"});
    // The order of the last two calls is fixed: views are refreshed first, the settings sheet
    // last.
    EXPECT_EQ(f.hooks.calls.back(), "RefreshSettingsSheet");
    EXPECT_EQ(f.hooks.calls[f.hooks.calls.size() - 2], "RefreshViews(full)");
}

TEST(CalibrationLoad, UnknownHeaderIsRefusedWithTheMessageAndChangesNothing) {
    LoadedDoc l;
    ASSERT_TRUE(OpenCalibrationFile(l.f.doc, l.path).ok());
    // Drops the six bytes of "GDC03\n", so each header below stands before an otherwise valid
    // body.
    const std::string body = readFile(l.path).substr(6);
    // The first line must match exactly. The list covers a higher version, an empty file, an empty
    // first line, a trailing space, quotes with text after them, and 5000 characters without a
    // line end.
    const std::string files[] = {"GDC04\n" + body, "",
                                 "\n" + body,      "GDC03 \n" + body,
                                 "\"GDC01\"x\n",   std::string(5000, 'G')};
    for (const std::string& bytes : files) {
        l.f.notifier.messages.clear();
        // Taken anew for each file, so a change is pinned on the file that caused it.
        const Snapshot before(l.f.doc);
        EXPECT_EQ(LoadCalibration(l.f.doc, bytes).status, CalibrationLoadStatus::InvalidHeader);
        EXPECT_TRUE(Snapshot(l.f.doc) == before);
        ASSERT_EQ(l.f.notifier.messages.size(), 1u);
        const RecordingNotifier::Message& m = l.f.notifier.messages[0];
        EXPECT_EQ(m.text, "This file is not recognized as a valid calibration file. Please try "
                          "to load a different file.");
        EXPECT_EQ(m.caption, "Invalid Calibration File Format:");
        EXPECT_EQ(m.icon, MessageIcon::None);
    }
    // Opening such a file keeps the document's path.
    const std::string other = l.app.dir.write("b.gdc", "GDC04\n" + body);
    EXPECT_FALSE(OpenCalibrationFile(l.f.doc, other).ok());
    EXPECT_EQ(l.f.doc.GetPathName(), l.path);
}

TEST(CalibrationLoad, RevisionChangeFollowsVersionsPackageLetterAndDefinition) {
    struct Case {
        const char* name;
        // 5, 13 and B are the running program's own values, as the checks after the load show, so
        // a case that keeps the defaults has no version difference.
        std::uint16_t softwareMajor = 5;
        std::uint16_t softwareMinor = 13;
        std::uint16_t letter = 'B';
        const char* definitionOnDisk = nullptr; // [ApplicationID] of PID4/5/t.def
        const char* transmissionType = "T";
        bool flagged = false;
    };
    // The first "5.9" in the text is the one in MaxFWVer, so one field of the identity changes.
    const std::string changedMax =
        std::string(TestApplicationId).replace(TestApplicationId.find("5.9"), 3, "6.0");
    // The last case differs in version and letter and is still not flagged, because without a
    // transmission type there is nothing to compare.
    const Case cases[] = {
        {"same version", 5, 13, 'B', nullptr, "T", false},
        {"other minor", 5, 12, 'B', nullptr, "T", true},
        {"other major", 4, 13, 'B', nullptr, "T", true},
        {"other package letter", 5, 13, 'A', nullptr, "T", true},
        {"same definition on disk", 5, 13, 'B', TestApplicationId.c_str(), "T", false},
        {"definition with other MaxFWVer", 5, 13, 'B', changedMax.c_str(), "T", true},
        {"no transmission type", 4, 1, 'A', nullptr, "None", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir app;
        app.write("Package.ver", "B");
        DocFixture maker(app.path());
        ASSERT_TRUE(maker.define(testDef()));
        maker.doc.identity().definitionFileName = "t.def";
        maker.doc.identity().transmissionType = c.transmissionType;
        maker.doc.reservedText() = "kept";
        // Differs from the declared 1200, so a load that fell back to the definition's default
        // would be noticed.
        maker.value("Rate") = 1500;
        // These record fields are set before storing and stand for the program that wrote the
        // file.
        IdentificationRecord& r = maker.doc.identification();
        r.softwareMajor = c.softwareMajor;
        r.softwareMinor = c.softwareMinor;
        r.packageLetter = c.letter;
        const std::string bytes = StoreCalibration(maker.doc);
        // Written after the bytes are made, so the maker never sees it; just the load finds it in
        // PID4/5.
        if (c.definitionOnDisk != nullptr)
            app.write("PID4/5/t.def", testDef(c.definitionOnDisk));

        DocFixture f(app.path());
        const std::string path = app.write("c.gdc", bytes);
        const CalibrationLoadResult result = OpenCalibrationFile(f.doc, path);
        ASSERT_EQ(result.status, CalibrationLoadStatus::Loaded);
        EXPECT_EQ(result.revisionChanged, c.flagged);
        // A changed revision leaves the document modified, since it no longer equals the file on
        // disk.
        EXPECT_EQ(f.doc.IsModified(), c.flagged);
        // A changed revision sets the minor version to 0xFFFF; otherwise it is the 1 from MinFWVer
        // 5.1.
        EXPECT_EQ(f.doc.identification().FirmwareVersionMinor, c.flagged ? 0xFFFF : 1);
        // Whatever the file said, the record carries the running program's version and letter
        // after the load.
        EXPECT_EQ(f.doc.identification().softwareMajor, 5);
        EXPECT_EQ(f.doc.identification().softwareMinor, 13);
        EXPECT_EQ(f.doc.identification().packageLetter, 'B');
        EXPECT_EQ(f.value("Rate"), 1500u); // a merge keeps the file's values
        const bool none = std::string(c.transmissionType) == "None";
        // With type "None" the definition text and the reserved text are emptied, although the
        // file contained both.
        EXPECT_EQ(f.doc.definition().text().empty(), none);
        EXPECT_EQ(f.doc.reservedText(), none ? "" : "kept");
    }
}

TEST(CalibrationLoad, SettingsOfTheSameProductChooseFirmwareAndProductDirectory) {
    struct Case {
        const char* name;
        const char* settings;
        int firmware;
        int firmwareMinor;
        int hardware;
    };
    const Case cases[] = {
        {"same product",
         "DeviceType=4\nFirmwareVersion=6\nFirmwareVersionMinor=2\nHardwareVersion=7", 6, 2, 7},
        {"other product",
         "DeviceType=5\nFirmwareVersion=6\nFirmwareVersionMinor=2\nHardwareVersion=7", 5, 1, 3},
        {"a key missing", "DeviceType=4\nFirmwareVersion=6\nFirmwareVersionMinor=2", 5, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir app;
        DocFixture maker(app.path());
        ASSERT_TRUE(maker.define(testDef()));
        maker.doc.identity().definitionFileName = "t.def";
        // Again not the default of 1200, so the last check can tell the file's value from the
        // definition's.
        maker.value("Rate") = 1500;
        const std::string path = app.write("c.gdc", StoreCalibration(maker.doc));
        // Only the firmware 6 directory has the definition, with one more variable.
        app.write("PID4/6/t.def",
                  testDef(TestApplicationId, "Extra I8 1:AUTO Def:9\n" + DeclarationsBody));
        // The settings count if the device type equals the calibration's product 4 and all four
        // keys exist. With one key missing, none of the others is used, and 5, 1 and 3 from the
        // calibration stay.
        const std::string ini = app.write("s.ini", std::string("[HardwareProfile]\n") + c.settings);

        RecordingNotifier notifier;
        IniFile settings(ini);
        // Built directly rather than through DocFixture, so that it reads this settings file.
        CGDXDoc doc(notifier, settings, app.path());
        ASSERT_TRUE(OpenCalibrationFile(doc, path).ok());
        const IdentificationRecord& r = doc.identification();
        EXPECT_EQ(r.DeviceType, 4);
        EXPECT_EQ(r.FirmwareVersion, c.firmware);
        EXPECT_EQ(r.FirmwareVersionMinor, c.firmwareMinor);
        EXPECT_EQ(r.HardwareVersion, c.hardware);
        // The firmware chosen above also picks the directory in which the definition is looked up.
        EXPECT_EQ(doc.productDirectory(), app.path() + "/PID4/" + std::to_string(c.firmware));
        const bool merged = c.firmware == 6;
        // Under firmware 6 the definition on disk is merged and adds a row. Under firmware 5 the
        // directory has no definition, so the five rows of the file remain.
        EXPECT_EQ(doc.variables().variableCount(), merged ? 6u : 5u);
        if (merged) {
            // The definition declares Extra first, yet it comes last: merging keeps the file's
            // rows in place and appends new ones with their default.
            EXPECT_EQ(doc.variables().row(5).name, "Extra");
            EXPECT_EQ(doc.variables().row(5).value, 9u);
        }
        EXPECT_EQ(doc.variables().row(0).value, 1500u); // merged: the file's value stays
    }
}

// Hostile files: each must fail with a clear message and leave the loaded document as it was.
TEST(CalibrationLoad, DamagedFilesFailCleanlyAndChangeNothing) {
    LoadedDoc l;
    CGDXDoc& doc = l.f.doc;
    // A calibration is loaded first, so there is real content that a failed load could overwrite.
    ASSERT_TRUE(OpenCalibrationFile(doc, l.path).ok());
    const Snapshot before(doc);
    const std::string damaged =
        "This calibration file is damaged or incomplete and could not be loaded.";
    // Loads the bytes and checks the status, a single message with its caption and icon, and an
    // unchanged document. The fatal check inside leaves the lambda alone, not the test, so callers
    // in a loop must look for failures themselves.
    const auto expectRefused = [&](const std::string& bytes, const std::string& text) {
        l.f.notifier.messages.clear();
        const CalibrationLoadResult result = LoadCalibration(doc, bytes);
        EXPECT_EQ(result.status, CalibrationLoadStatus::Damaged);
        ASSERT_EQ(l.f.notifier.messages.size(), 1u);
        EXPECT_EQ(l.f.notifier.messages[0].text, text);
        EXPECT_EQ(l.f.notifier.messages[0].caption, "Calibration File Error");
        EXPECT_EQ(l.f.notifier.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(Snapshot(doc) == before);
    };

    // Cut short anywhere: densely at both ends, sparsely across the fixed blocks.
    ScratchDir other;
    DocFixture maker(other.path());
    ASSERT_TRUE(maker.define(testDef()));
    // Differs from the options of the loaded document, so taking over even part of this file would
    // alter the snapshot.
    maker.doc.options().setText(":q:d 2; ");
    const std::string full = StoreCalibration(maker.doc);
    // Starts at 6 because fewer bytes would fail as an unknown header, which is another status.
    // Each length is tried below 400 and within the last 3000 bytes, where strings and counts lie;
    // in between every 61st is enough.
    for (std::size_t n = 6; n < full.size(); n += (n < 400 || n + 3000 > full.size()) ? 1 : 61) {
        SCOPED_TRACE(n);
        expectRefused(full.substr(0, n), damaged);
        // One wrong length tends to bring many more, so the loop ends at the first.
        if (testing::Test::HasFailure())
            return;
    }

    struct Case {
        const char* name;
        // A plain function pointer is enough, since no patch captures anything.
        void (*patch)(gdc::File&);
        bool tooManyVariables = false;
    };
    // Each patch spoils one thing in a small valid file. The last one appends a zero byte, so the
    // load has to end exactly at the end of the data.
    const Case cases[] = {
        {"string of 4 GB",
         [](gdc::File& g) { g.options = "\xFF" + gdc::le16(0xFFFF) + gdc::le32(0xFFFFFFFE); }},
        {"64-bit string length",
         [](gdc::File& g) {
             // The 32-bit place filled with ones announces a 64-bit length, given here as the
             // largest possible value.
             g.options = "\xFF" + gdc::le16(0xFFFF) + gdc::le32(0xFFFFFFFF) +
                         gdc::le32(0xFFFFFFFF) + gdc::le32(0xFFFFFFFF);
         }},
        {"16-bit string longer than the file",
         [](gdc::File& g) {
             // Wide characters take two bytes each, so 0xFFFD of them need about 128 KB.
             g.definition = "\xFF" + gdc::le16(0xFFFE) + "\xFF" + gdc::le16(0xFFFD);
         }},
        {"row name past the end",
         [](gdc::File& g) {
             g.rows = {{1, 0, 1, 1, "\xFF" + gdc::le16(0x8000)}};
         }},
        {"10000 variables",
         [](gdc::File& g) {
             // Above the limit of 4096 rows. The rows themselves are well formed, hence a message
             // of its own instead of the one about damage.
             g.rows.assign(10000, {0, 0, 0, 1, gdc::str("v")});
         },
         true},
        {"negative variable count", [](gdc::File& g) { g.variableCount = 0xFFFFFFFF; }},
        {"store count beyond the strings", [](gdc::File& g) { g.storeCount = 0x7FFFFFFF; }},
        {"load count beyond the strings", [](gdc::File& g) { g.loadCount = 3; }},
        // The header's version must fit the parts that follow it.
        {"GDC03 parts behind a GDC02 header", [](gdc::File& g) { g.header = "GDC02"; }},
        {"GDC02 parts behind a GDC03 header",
         [](gdc::File& g) {
             // Takes over the small file's strings, rows and formulas in the older layout, then
             // puts the newer header in front. Size and header now disagree the other way round.
             gdc::File smaller(true);
             smaller.identity = g.identity;
             smaller.rows = g.rows;
             smaller.store = g.store;
             smaller.header = "GDC03";
             g = smaller;
         }},
        {"a byte after the last formula",
         [](gdc::File& g) { g.load = {gdc::str("I@A=1") + std::string(1, '\0')}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so patches do not add up.
        gdc::File g;
        g.identity[2] = gdc::str("T");
        g.rows = {{1, 0, 1, 1, gdc::str("A")}};
        g.store = {gdc::str("I@A=1")};
        c.patch(g);
        expectRefused(g.bytes(), c.tooManyVariables
                                     ? "This calibration file holds more variables than the "
                                       "program can keep (4096) and could not be loaded."
                                     : damaged);
    }
}

TEST(CalibrationLoad, FormulaCountsAboveFortyKeepFortyAndStayInStep) {
    gdc::File g;
    g.identity[2] = gdc::str("T");
    // One above the limit of 40, the smallest excess, while the load list below exceeds it by
    // five.
    for (int i = 1; i <= 41; ++i)
        g.store.push_back(gdc::str("I@A=" + std::to_string(i)));
    for (int i = 1; i <= 45; ++i)
        g.load.push_back(gdc::str("I@B=" + std::to_string(i)));
    DocFixture f;
    ASSERT_EQ(LoadCalibration(f.doc, g.bytes()).status, CalibrationLoadStatus::Loaded);
    const auto& store = f.doc.variables().storeFormulas();
    const auto& load = f.doc.variables().loadFormulas();
    ASSERT_EQ(store.size(), 40u);
    // The surplus store formulas still have to be read, because the load count follows right
    // behind them in the file.
    ASSERT_EQ(load.size(), 40u);
    EXPECT_EQ(store.back(), "I@A=40");
    EXPECT_EQ(load.front(), "I@B=1"); // the 41st store formula was read past
    EXPECT_EQ(load.back(), "I@B=40");
    // Both errors of the load come in one box, each with its caption.
    ASSERT_EQ(f.notifier.messages.size(), 1u);
    EXPECT_EQ(f.notifier.messages[0].caption, "Messages While Loading the Calibration");
    EXPECT_EQ(f.notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(f.notifier.messages[0].text,
              "Store formula array size exceeded\n"
              "Too many store formulas (41) for array size, truncating to maximum number.\n\n"
              "Load formula array size exceeded\n"
              "Too many load formulas (45) for array size, truncating to maximum number.");
}

TEST(CalibrationLoad, SixteenBitStringsArriveAsSingleBytes) {
    gdc::File g;
    g.identity[2] = gdc::wide(u"6-Speed \u00c9");
    g.identity[6] = gdc::wide(u"Pr\u00fcf \u20ac \u4e2d");
    // Row names take the same conversion as the identity strings.
    g.rows = {{7, 0, 0, 1, gdc::wide(u"Na\u00efve")}};
    DocFixture f;
    ASSERT_EQ(LoadCalibration(f.doc, g.bytes()).status, CalibrationLoadStatus::Loaded);
    EXPECT_EQ(f.doc.identity().transmissionType, "6-Speed \xC9");
    // Split so that the f does not become part of the hex escape before it; the row name below is
    // split before its v as a precaution of the same kind.
    EXPECT_EQ(f.doc.identity().description, "Pr\xFC"
                                            "f \x80 ?");
    EXPECT_EQ(f.doc.variables().row(0).name, "Na\xEF"
                                             "ve");
}

TEST(CalibrationSave, ReplacesTheFileAtomicallyAndKeepsItOnFailure) {
    ScratchDir dir;
    DocFixture f;
    ASSERT_TRUE(f.define(testDef()));
    const std::string path = dir.write("cal.gdc", "old contents");
    // The mode 0640 is set by hand, so finding it after the save shows that the replacement took
    // over the old file's permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(SaveCalibrationFile(f.doc, path));
    EXPECT_EQ(readFile(path), StoreCalibration(f.doc));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(f.doc.GetPathName(), path);
    EXPECT_FALSE(f.doc.IsModified());

    // A write that fails half-way (file size limit) leaves the old file and no temporary.
    const std::string saved = readFile(path);
    // Twice the size limit set below, so the write must break off before its end.
    f.doc.reservedText() = std::string(200000, 'x');
    // Set by hand to show that a failed save does not clear it, as the successful one above did.
    f.doc.SetModifiedFlag(true);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises this signal, which by default ends the process. Ignored, it
    // lets the write return an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit goes down; the hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit and the signal handler must be
    // restored before an assertion can leave the test or write output.
    const bool written = SaveCalibrationFile(f.doc, path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path), saved);
    EXPECT_TRUE(f.doc.IsModified());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++files;
    // Just cal.gdc remains; a temporary left behind would make it two.
    EXPECT_EQ(files, 1u);
    ASSERT_FALSE(f.notifier.messages.empty());
    EXPECT_EQ(f.notifier.messages.back().text,
              "The calibration could not be saved. The file on disk was left unchanged.");

    // A directory that does not exist.
    EXPECT_FALSE(SaveCalibrationFile(f.doc, dir.path() + "/missing/cal.gdc"));
    // A failed save to a new place does not move the document there.
    EXPECT_EQ(f.doc.GetPathName(), path);
}

} // namespace

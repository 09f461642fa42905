// Tune, write, drive, look, end to end over a pseudo-terminal: a calibration written to the
// virtual controller, a drive recorded, every shift of it found on the curve the controller
// drove by; a curve moved and written again moves its shifts and no others; the softest and
// firmest shift settings give the shift times and flare the controller reports.

#include "cliprocess.h"
#include "log/logfile.h"
#include "support/scratchdir.h"
#include "support/simprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace {

const std::string AppDir = TORQUILL_APP_DIR;

// A value of a flat JSON object: the text after "key": up to the next , or }.
std::string field(const std::string& object, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const std::size_t at = object.find(tag);
    if (at == std::string::npos)
        return {};
    std::size_t begin = at + tag.size();
    if (object[begin] == '"') {
        const std::size_t end = object.find('"', begin + 1);
        return object.substr(begin + 1, end - begin - 1);
    }
    return object.substr(begin, object.find_first_of(",}", begin) - begin);
}

std::optional<double> number(const std::string& object, const std::string& key) {
    const std::string text = field(object, key);
    if (text.empty() || text == "null")
        return std::nullopt;
    return std::stod(text);
}

struct Shift {
    std::uint64_t record = 0;
    int from = 0, to = 0;
    std::string kind, curve;
    double throttle = 0, speed = 0;
    std::optional<double> curveSpeed, offset, shiftTimeMs, flareRpm;
};

// The shifts of `log shifts --json`.
std::vector<Shift> shiftsOf(const std::string& json) {
    std::vector<Shift> out;
    const std::size_t end = json.find("],\"lockups\":");
    for (std::size_t at = json.find("{\"record\":"); at < end;
         at = json.find("{\"record\":", at + 1)) {
        const std::string o = json.substr(at, json.find('}', at) - at + 1);
        Shift s;
        s.record = static_cast<std::uint64_t>(*number(o, "record"));
        s.from = static_cast<int>(*number(o, "from"));
        s.to = static_cast<int>(*number(o, "to"));
        s.kind = field(o, "kind");
        s.curve = field(o, "curve");
        s.throttle = number(o, "throttle").value_or(-1);
        s.speed = number(o, "speed").value_or(-1);
        s.curveSpeed = number(o, "curveSpeed");
        s.offset = number(o, "offset");
        s.shiftTimeMs = number(o, "shiftTimeMs");
        s.flareRpm = number(o, "flareRpm");
        out.push_back(s);
    }
    return out;
}

// The curves of `cal curves --json` (those of the calibration's option state) by display name,
// and the throttle of their columns.
struct Curves {
    std::array<double, 10> throttle{};
    std::map<std::string, std::array<double, 10>> values;

    // Linear between the columns, the end columns' values beyond them.
    double at(const std::string& name, double x) const {
        const auto& v = values.at(name);
        if (x <= throttle.front())
            return v.front();
        for (std::size_t c = 1; c < 10; ++c)
            if (x <= throttle[c])
                return v[c - 1] +
                       (x - throttle[c - 1]) / (throttle[c] - throttle[c - 1]) * (v[c] - v[c - 1]);
        return v.back();
    }
};

std::array<double, 10> tenNumbers(const std::string& text, std::size_t at) {
    std::array<double, 10> out{};
    std::istringstream in(text.substr(at));
    char comma = 0;
    for (double& v : out)
        in >> v >> comma;
    return out;
}

Curves curvesOf(const std::string& json) {
    Curves c;
    c.throttle = tenNumbers(json, json.find("\"throttle\":[") + 12);
    for (std::size_t at = json.find("\"name\":\""); at != std::string::npos;
         at = json.find("\"name\":\"", at + 1)) {
        const std::string o = json.substr(at, json.find(']', at) - at + 1);
        c.values.emplace(field(o, "name"), tenNumbers(o, o.find("\"values\":[") + 10));
    }
    return c;
}

// One recorded drive: the analysis' shifts, and per record what the controller sent.
struct Drive {
    std::vector<Shift> shifts;
    std::vector<std::uint64_t> commands;  // records where a shift event begins
    std::vector<std::uint64_t> eventEnds; // the first record without it after each command
    std::vector<double> speed, throttle, reportedMs;
    double recordMs = 0;
    int gaps = 0; // frames the recording missed (log info)
};

struct Product {
    const char* name;
    const char* definition;
    double count;          // one native table count of the 1-2 Up curve, in its units
    std::size_t minShifts; // the shifts of the first 27 s of the product's loop
    // Variables and values that select the alternate schedule (performance, tow/haul).
    std::vector<std::pair<const char*, int>> alternate;
    const char* alternateCurve; // the curve a shift of the alternate schedule names
};

void PrintTo(const Product& p, std::ostream* os) {
    *os << p.name;
}

class TuneLoop : public ::testing::TestWithParam<Product> {
protected:
    void SetUp() override { settings_ = dir_.write("s.ini", ""); }

    CliRun run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--app-dir", AppDir, "--settings", settings_});
        return runCliProgram(args);
    }
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

    // The image offset of a variable, from the definition's listing.
    int offsetOf(const std::string& variable) const {
        const CliRun listing = run({"def", "listing", "--def", definition()});
        std::istringstream in(listing.out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, type, address;
            if (words >> name >> type >> address && name == variable)
                return std::stoi(address, nullptr, 16);
        }
        ADD_FAILURE() << "no variable " << variable;
        return 0;
    }

    // `cal` with image bytes changed, as NAME.
    std::string patched(const std::string& cal, const std::string& name,
                        const std::vector<std::pair<int, int>>& bytes) const {
        const std::string image = path(name + ".bin"), out = path(name + ".gdc");
        EXPECT_EQ(run({"cal", "image", cal, "--out", image}).status, 0);
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        for (const auto& [offset, value] : bytes) {
            f.seekp(offset);
            f.put(static_cast<char>(value));
        }
        f.close();
        const CliRun loaded = run({"cal", "load-image", cal, image, "--out", out});
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        return out;
    }

    Curves curves(const std::string& cal) const {
        const CliRun listed = run({"cal", "curves", cal, "--json"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        return curvesOf(listed.out);
    }

    // Writes `cal` to the controller and records a drive of `seconds` (at --speed 20: 2.2 s
    // hold the first 35 s of the loop, which starts again as the recording connects).
    Drive drive(const SimProcess& sim, const std::string& cal, const std::string& name,
                const char* seconds = "2.2") const {
        Drive d;
        const CliRun written =
            run({"controller", "write", "--port", sim.path(), "--table", "1", cal});
        EXPECT_EQ(written.status, 0) << written.err;
        const std::string log = path(name + ".LOG"), csv = path(name + ".csv");
        const CliRun logged = run({"controller", "log", "--port", sim.path(), "--cal", cal,
                                   "--seconds", seconds, "--out", log});
        // A stream lost on a busy machine ends the recording early but keeps its records.
        EXPECT_TRUE(logged.status == 0 || logged.err.find(" was lost at ") != std::string::npos)
            << logged.err;
        const CliRun shifts = run({"log", "shifts", log, "--cal", cal, "--json"});
        EXPECT_EQ(shifts.status, 0) << shifts.err;
        d.shifts = shiftsOf(shifts.out);
        const CliRun info = run({"log", "info", log, "--json"});
        d.gaps = static_cast<int>(number(info.out, "gaps").value_or(-1));
        const double seconds = number(info.out, "duration").value_or(0);
        const double records = number(info.out, "records").value_or(1);
        d.recordMs = 1000.0 * seconds / std::max(1.0, records - 1);

        // Shift events as the controller sent them: the event word (record offset 4) with its
        // shift bits on, a garage shift (bit 3) left out.
        LogRecordReader reader;
        EXPECT_TRUE(reader.open(log));
        int previous = 0;
        for (std::uint64_t i = 0; const std::uint8_t* rec = reader.next(); ++i) {
            const int word = rec[4] | rec[5] << 8;
            const int key = (word & 0x0B) == 0 || (word & 0x08) != 0 ? 0 : word & 0xFF03;
            if (key != 0 && key != previous)
                d.commands.push_back(i);
            if (key == 0 && previous != 0)
                d.eventEnds.push_back(i);
            previous = key;
        }
        // Speed, throttle and the controller's last shift time per record, in display units.
        EXPECT_EQ(run({"log", "csv", log, "--cal", cal, "--out", csv}).status, 0);
        std::ifstream in(csv);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> heads;
        for (std::istringstream h(line); std::getline(h, line, ',');)
            heads.push_back(line);
        auto column = [&](const std::string& head) {
            return std::find(heads.begin(), heads.end(), head) - heads.begin();
        };
        const auto speed = column("Speed"), throttle = column("Throttle %"),
                   shiftTime = column("Shift Time");
        EXPECT_LT(static_cast<std::size_t>(shiftTime), heads.size());
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            for (std::istringstream c(line); std::getline(c, line, ',');)
                cells.push_back(line);
            d.speed.push_back(std::stod(cells.at(static_cast<std::size_t>(speed))));
            d.throttle.push_back(std::stod(cells.at(static_cast<std::size_t>(throttle))));
            d.reportedMs.push_back(std::stod(cells.at(static_cast<std::size_t>(shiftTime))));
        }
        return d;
    }

    std::string definition() const { return AppDir + "/" + GetParam().definition; }

    ScratchDir dir_;
    std::string settings_;
};

// Every shift event once, on the curve the controller drove by, as long as it reports.
void expectShiftsOnTheirCurves(const Drive& d, const Curves& curves) {
    std::vector<std::uint64_t> found;
    for (const Shift& s : d.shifts)
        found.push_back(s.record);
    EXPECT_EQ(found, d.commands) << "each shift event of the log once";
    for (const Shift& s : d.shifts) {
        SCOPED_TRACE("record " + std::to_string(s.record) + ": " + std::to_string(s.from) + "-" +
                     std::to_string(s.to) + " " + s.curve);
        ASSERT_TRUE(curves.values.count(s.curve)) << "a shown curve governs it";
        ASSERT_GE(s.record, 1u);
        ASSERT_LT(s.record, d.speed.size());
        // The controller shifted as the speed crossed the curve: on its far side at the
        // command (values rounded to 0.1).
        const std::size_t r = s.record;
        const double sign = s.kind == "up" ? 1.0 : -1.0;
        EXPECT_GE(sign * (d.speed[r] - curves.at(s.curve, d.throttle[r])), -0.1);
        ASSERT_TRUE(s.offset && s.curveSpeed);
        EXPECT_NEAR(*s.curveSpeed, curves.at(s.curve, s.throttle), 0.06);
        // One gear at a time: a shift the previous one held back (its event ended less than
        // 200 ms and two records before) comes late; any other on its near side one record
        // before, and the analysis' offset within one record's change.
        const auto ended = std::lower_bound(d.eventEnds.begin(), d.eventEnds.end(), s.record);
        const bool heldBack =
            ended != d.eventEnds.begin() &&
            static_cast<double>(r - *std::prev(ended)) * d.recordMs <= 200 + 2 * d.recordMs;
        if (!heldBack) {
            EXPECT_LE(sign * (d.speed[r - 1] - curves.at(s.curve, d.throttle[r - 1])), 0.1);
            const double change =
                std::abs(d.speed[r] - d.speed[r - 1]) +
                std::abs(curves.at(s.curve, d.throttle[r]) - curves.at(s.curve, d.throttle[r - 1]));
            EXPECT_LE(std::abs(*s.offset), change + 0.15);
        }
        // The measured shift time against the one the controller reports once the event has
        // ended: within 10 % and two records.
        const auto end = std::upper_bound(d.eventEnds.begin(), d.eventEnds.end(), s.record);
        if (end == d.eventEnds.end() || *end + 5 >= d.reportedMs.size())
            continue; // the log ends before the shift does
        const double reported = d.reportedMs[*end + 5];
        ASSERT_TRUE(s.shiftTimeMs);
        EXPECT_NEAR(*s.shiftTimeMs, reported, 0.1 * reported + 2 * d.recordMs);
    }
}

const Shift* nth(const Drive& d, int from, int to, int n) {
    for (const Shift& s : d.shifts)
        if (s.from == from && s.to == to && n-- == 0)
            return &s;
    return nullptr;
}

// The same shifts of two drives: the n-th of each gear change in both.
std::vector<std::pair<const Shift*, const Shift*>> pairs(const Drive& before, const Drive& after) {
    std::vector<std::pair<const Shift*, const Shift*>> out;
    std::map<std::pair<int, int>, int> seen;
    for (const Shift& s : before.shifts)
        if (const Shift* a = nth(after, s.from, s.to, seen[{s.from, s.to}]++))
            out.emplace_back(&s, a);
    return out;
}

struct Quality {
    double shiftMs = 0, flareRpm = 0;
};

Quality upshiftQuality(const Drive& d) {
    Quality q;
    int n = 0;
    for (const Shift& s : d.shifts)
        if (s.kind == "up" && s.shiftTimeMs && s.flareRpm) {
            q.shiftMs += *s.shiftTimeMs;
            q.flareRpm += *s.flareRpm;
            ++n;
        }
    EXPECT_GE(n, 3);
    q.shiftMs /= std::max(1, n);
    q.flareRpm /= std::max(1, n);
    return q;
}

TEST_P(TuneLoop, ShiftsLandOnTheCurvesAndFollowTheirEdits) {
    const Product& p = GetParam();
    const std::string base = path("base.gdc"), moved = path("moved.gdc");
    ASSERT_EQ(run({"cal", "new", "--def", definition(), "--out", base}).status, 0);
    const CliRun set = run({"cal", "set-curve", base, "1-2 Up", "--add", "5", "--out", moved});
    ASSERT_EQ(set.status, 0) << set.err;
    const int firmness = offsetOf("ShiftFirmness");
    const std::string softest = patched(moved, "softest", {{firmness, 0}});
    const std::string firmest = patched(moved, "firmest", {{firmness, 10}});
    std::vector<std::pair<int, int>> bytes;
    for (const auto& [variable, value] : p.alternate) {
        const int at = offsetOf(variable);
        bytes.emplace_back(at, value & 0xFF);
        if (value > 0xFF) // a 16-bit variable, low byte first
            bytes.emplace_back(at + 1, value >> 8);
    }
    const std::string alternate = patched(base, "alternate", bytes);
    const Curves baseCurves = curves(base), movedCurves = curves(moved);

    SimProcess sim({"--product", p.name, "--speed", "20"});
    ASSERT_TRUE(sim.running());
    const Drive before = drive(sim, base, "before");
    const Drive soft = drive(sim, softest, "soft");
    const Drive firm = drive(sim, firmest, "firm", "1.4"); // its first upshifts
    const Drive other = drive(sim, alternate, "alternate");
    for (const auto& [what, d, c] :
         {std::tuple{"default", &before, &baseCurves}, std::tuple{"softest", &soft, &movedCurves},
          std::tuple{"firmest", &firm, &movedCurves},
          std::tuple{"alternate schedule", &other, &baseCurves}}) {
        SCOPED_TRACE(std::string(what) + " drive, " + std::to_string(d->gaps) + " gaps");
        if (d != &firm) {
            EXPECT_GE(d->shifts.size(), p.minShifts);
        }
        expectShiftsOnTheirCurves(*d, what == std::string("alternate schedule") ? curves(alternate)
                                                                                : *c);
    }
    EXPECT_TRUE(std::all_of(other.shifts.begin(), other.shifts.end(), [&](const Shift& s) {
        return s.curve.rfind(p.alternateCurve, 0) == 0;
    })) << "the alternate schedule's curves govern";

    // 1-2 Up moved by 5 (whole table counts: the drag conversion keeps no fraction): the
    // 1-2 upshifts move with it, the others stay.
    const double curveMove = movedCurves.at("1-2 Up", 40) - baseCurves.at("1-2 Up", 40);
    EXPECT_NEAR(curveMove, 5.0, p.count);
    const auto shifted = pairs(before, soft);
    EXPECT_GE(shifted.size(), p.minShifts);
    int oneTwo = 0;
    for (const auto& [b, a] : shifted) {
        SCOPED_TRACE(std::to_string(b->from) + "-" + std::to_string(b->to));
        const double move = a->speed - b->speed;
        if (b->from == 1 && b->to == 2) {
            ++oneTwo;
            EXPECT_NEAR(
                move, movedCurves.at("1-2 Up", a->throttle) - baseCurves.at("1-2 Up", b->throttle),
                0.3);
        } else {
            EXPECT_NEAR(move, 0.0, 0.3);
        }
    }
    EXPECT_GE(oneTwo, 1);

    // Softest and firmest: the same shift points, far apart in shift time and flare.
    for (const auto& [s, f] : pairs(soft, firm))
        EXPECT_NEAR(f->speed, s->speed, 0.3);
    const Quality slow = upshiftQuality(soft), quick = upshiftQuality(firm);
    EXPECT_GT(slow.shiftMs, 2.0 * quick.shiftMs);
    EXPECT_GT(slow.flareRpm, quick.flareRpm + 60.0);
    std::printf("%s upshifts: softest %.0f ms, flare %.0f rpm; firmest %.0f ms, flare %.0f rpm\n",
                p.name, slow.shiftMs, slow.flareRpm, quick.shiftMs, quick.flareRpm);
}

// pid205: DriveCycle 3, the track, runs the performance schedule (SimConfig bit 0 is set by
// default); RevLimit 6500 rpm keeps its wide-open upshifts on the curves. pid6: tow/haul enabled
// (bit 1 added to ShiftConfig's default low byte 0x89) and the drive mode tow/haul. A table count:
// 1 km/h in mph; 1.33 km/h of output rpm / 32.
INSTANTIATE_TEST_SUITE_P(Products, TuneLoop,
                         ::testing::Values(Product{"pid205",
                                                   "PID205/1/TransSim.def",
                                                   0.63,
                                                   6,
                                                   {{"DriveCycle", 3}, {"RevLimit", 6500}},
                                                   "P "},
                                           Product{"pid6",
                                                   "PID6/3/6SpeedRWD.def",
                                                   1.33,
                                                   5,
                                                   {{"ShiftConfig", 0x8B}, {"DriveModeDefault", 2}},
                                                   "T "}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "log/logcsv.h"

#include "app/gdxdoc.h"
#include "app/settingsstore.h"
#include "calibration/calibrationlimits.h"
#include "live/dataitems.h"
#include "live/itemtext.h"
#include "live/livelimits.h"
#include "live/recordformula.h"
#include "log/logformat.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t ReadBlockRecords = 512;      // 64 KiB per read
constexpr std::size_t WriteBlockBytes = 64 * 1024; // CSV text written in blocks

struct Column {
    DataItemBlock item;
    // A formula that cannot be computed on a log record (an unknown name, a memory reference)
    // fails the same way for every record: it is tried once, with its message, and its first
    // result stands for all records.
    bool resolved = true;
    RecordFormula::Value failed;
};

// The items taking part (at most 100) and, of those, the columns.
std::vector<Column> readColumns(CGDXDoc& document) {
    std::vector<Column> columns;
    std::size_t taking = 0;
    ForEachDataItemBlock(document.definition(), [&](const DataItemBlock& block) {
        const int state = DashboardStateOf(document.settings(), block);
        if (state == 0 && block.defLogState == 0 && block.crosshairMode.empty())
            return true;
        if (state != 0)
            columns.push_back({block, true, {}});
        return ++taking < LiveLimits::MaxDataItems;
    });
    return columns;
}

class CsvWriter {
public:
    explicit CsvWriter(std::FILE* file) : file_(file) { text_.reserve(WriteBlockBytes + 4096); }
    void cell(bool first, const std::string& text) {
        if (!first)
            text_ += ',';
        text_ += text;
    }
    void endLine() {
        text_ += "\r\n";
        if (text_.size() >= WriteBlockBytes)
            flush();
    }
    bool flush() {
        if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size())
            ok_ = false;
        text_.clear();
        return ok_;
    }

private:
    std::FILE* file_;
    std::string text_;
    bool ok_ = true;
};

// Reads whole records from the current position of `fd` in blocks; false at the end.
class RecordReader {
public:
    explicit RecordReader(int fd) : fd_(fd), buffer_(ReadBlockRecords * LogFormat::RecordSize) {}
    const std::uint8_t* next() {
        if (position_ + LogFormat::RecordSize > filled_ && !refill())
            return nullptr;
        const std::uint8_t* record = buffer_.data() + position_;
        position_ += LogFormat::RecordSize;
        return record;
    }

private:
    bool refill() {
        const std::size_t rest = filled_ - position_;
        std::copy(buffer_.begin() + static_cast<long>(position_),
                  buffer_.begin() + static_cast<long>(filled_), buffer_.begin());
        filled_ = rest;
        position_ = 0;
        while (filled_ < LogFormat::RecordSize) {
            const ssize_t n = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
            if (n <= 0)
                return false;
            filled_ += static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

} // namespace

bool ExportLogToCsv(CGDXDoc* document, const std::string& csvPath, const std::string& logPath) {
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (document == nullptr ||
        ::lseek(fd, static_cast<off_t>(LogFormat::DataOffset), SEEK_SET) < 0) {
        ::close(fd);
        return false;
    }
    std::FILE* out = std::fopen(csvPath.c_str(), "wb");
    if (out == nullptr) {
        ::close(fd);
        return false;
    }
    if (!document->definition().FindSection("[DataItems]")) {
        std::fclose(out);
        ::close(fd);
        return false;
    }
    std::vector<Column> columns = readColumns(*document);
    RecordFormula formula(document->variables(), document->tables());
    const LogFormat::Record zeros{};
    for (Column& c : columns) {
        c.failed = formula.Compute(c.item.formula, zeros);
        c.resolved = c.failed.raw != NoValue;
    }

    CsvWriter csv(out);
    for (std::size_t i = 0; i < columns.size(); ++i)
        csv.cell(i == 0, columns[i].item.displayName);
    csv.endLine();
    {
        // Names are looked up once for the whole export; the table does not change meanwhile.
        ReferenceSubstituter::LookupCache cache(formula.substituter());
        RecordReader reader(fd);
        while (const std::uint8_t* record = reader.next()) {
            const std::span<const std::uint8_t> bytes(record, LogFormat::RecordSize);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const Column& c = columns[i];
                const RecordFormula::Value v =
                    c.resolved ? formula.Compute(c.item.formula, bytes) : c.failed;
                csv.cell(i == 0, ItemText::LogCell(c.item, v.raw, v.x));
            }
            csv.endLine();
        }
    }
    const bool written = csv.flush();
    const bool closed = std::fclose(out) == 0;
    ::close(fd);
    return written && closed;
}

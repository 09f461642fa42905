/*
 * Moves calibration tables between the document and a connected controller's memory. The two
 * commands ask what is needed, hold the link and pass each chosen table to TransferTable, which
 * identifies the controller, checks the layout and takes the EEPROM path for NVM type 0 or the
 * flash path otherwise. A write builds the image first and can read it back for comparison; a read
 * loads its image only after the whole table has arrived. The steps share monitor_, the progress
 * window (progressBase_, progressSpan_) and verifying_. The diagnostic region reads at the end
 * reuse the flash commands and their retries.
 */
#include "transfer/calibrationtransfer.h"

#include "base/notifier.h"
#include "base/numeric.h"
#include "base/userchoices.h"
#include "calibration/calibrationfile.h"
#include "comm/monitorwire.h"
#include "comm/xcu_monitor.h"
#include "document/calibrationstate.h"
#include "document/controllermatch.h"
#include "document/gdxdoc.h"
#include "document/imagebuild.h"
#include "transfer/transreadbackdecoder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr const char* WritingFormat = "Writing controller NVM table %d";
constexpr const char* ReadingFormat = "Reading controller NVM table %d";
constexpr const char* WriteCompleteFormat = "Write to controller NVM table %d complete.";
constexpr const char* ReadCompleteFormat = "Read of controller NVM table %d complete.";

// Command 't' closes a flash write of NVM type 3 and above.
constexpr const char* CloseAddress = "40";
constexpr const char* CloseValue = "00";
// NVM type 2 is closed with the RAM command 'f' instead, using this address and value.
constexpr int NvmType2CloseAddress = 0x1045;
constexpr int NvmType2CloseValue = 0x40;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The link's device is gone (unplugged, hung up): nothing sent or retried can reach it.
bool linkGone(CXCU_Monitor& monitor) {
    return !monitor.link().IsOpen();
}

// Runs a controller step (0: success) and, when it failed, once more after a purge, unless the
// link is gone.
template <typename Step> int withRetryAfterPurge(CXCU_Monitor& monitor, Step step) {
    // The step may run twice, so it must be repeatable with the same arguments. The second result
    // is returned as it is.
    const int result = step();
    if (result == 0 || linkGone(monitor))
        return result;
    monitor.purge();
    return step();
}

// Blocks of one buffer load or program step: enough for `bytes`, at most a buffer full.
int blockCount(int bytes, int rest, int blockSize, int blocksPerBuffer) {
    // A load of 1000 bytes with 256-byte blocks and 8 blocks to a buffer gives 1000 / 256 = 3, and
    // the remainder adds a fourth. 5000 bytes give 19, which is cut to 8.
    int count = bytes / blockSize;
    if (count >= blocksPerBuffer)
        count = blocksPerBuffer;
    else if (rest % blockSize != 0)
        ++count;
    return count;
}

} // namespace

// A monitor object alone is not enough: its connection state has to be exactly 1.
bool CalibrationTransfer::CanTransfer() const {
    const CXCU_Monitor* monitor = doc_.monitor();
    return monitor != nullptr && monitor->connected() == 1;
}

// --- helpers ------------------------------------------------------------------------------------

void CalibrationTransfer::message(const std::string& text, const char* caption) {
    doc_.notifier().message(text, caption, MessageIcon::Error, MessageButtons::Ok);
}

// Returns true when the write must not go on; the reason has then been shown and is left in
// `text`. An empty mismatch text counts as a match and leaves `text` alone.
bool CalibrationTransfer::refuseForeignWrite(std::string& text) {
    const std::string mismatch = doc_.ControllerMismatchText();
    if (mismatch.empty())
        return false;
    text = ControllerMatch::WriteRefusedPrefix + mismatch;
    message(text, ControllerMatch::WriteRefusedCaption);
    return true;
}

void CalibrationTransfer::status(const std::string& text) {
    doc_.ShowStatusText(text);
}

// The fraction is that of the present step; base and span map it into the whole command. With base
// 0.5 and span 0.5, a fraction of 0.5 is reported as 0.75. The clamp keeps a step inside its own
// share.
void CalibrationTransfer::progress(double fraction) {
    doc_.notifier().progress(progressBase_ + progressSpan_ * std::clamp(fraction, 0.0, 1.0));
}

// Tables count from 0 in the code and from 1 in the texts, so `format` needs one %d and gets the
// number already raised.
std::string CalibrationTransfer::tableText(const char* format, int table) const {
    char text[160];
    std::snprintf(text, sizeof text, format, table + 1);
    return text;
}

// Used between a failed EEPROM command and the next try: the line is purged and a connection
// marked 0 is set to 1 again. Other states are left as they are.
void CalibrationTransfer::resumeAfterFailure() {
    monitor_->purge();
    if (monitor_->connected() == 0)
        monitor_->set_connected(1, false);
}

// Puts the readback beside the open document: "/cal/a" and table 2 give "/cal/", ReadbackBaseName
// and "3". A path without a slash gives a bare file name.
std::string CalibrationTransfer::ReadbackPath(const std::string& path, int table) {
    const std::size_t cut = path.find_last_of('/');
    const std::string directory = cut == std::string::npos ? "" : path.substr(0, cut + 1);
    return directory + ReadbackBaseName + std::to_string(table + 1);
}

// With the calibration at 65536, 256-byte blocks and pages of 8192 bytes, table 2 starts at block
// 256 + 64 = 320. An unusable block size gives 0 instead of a division by zero.
int CalibrationTransfer::FirstFlashBlock(const BlockLayout& layout, int table) {
    const int blockSize = layout.flashBlockSize;
    if (blockSize <= 0)
        return 0;
    // Worked out in 64 bits so that table times page size cannot overflow; the sum is then cut to
    // 16 bits.
    const long long first = static_cast<long long>(layout.calNvmStart) / blockSize +
                            static_cast<long long>(table) * layout.calNvmPageSize / blockSize;
    return static_cast<std::uint16_t>(first);
}

// True guarantees a positive block size and at least one block per buffer, which the divisions
// elsewhere rely on. On false, `g` is only partly filled.
bool CalibrationTransfer::flashGeometry(const BlockLayout& layout, FlashGeometry& g) {
    g.bufferStart = layout.calBufferStart;
    g.bufferSize = static_cast<std::uint16_t>(layout.calBufferSize);
    g.blockSize = layout.flashBlockSize;
    if (g.blockSize <= 0 || g.bufferSize < g.blockSize)
        return false;
    g.blocksPerBuffer = g.bufferSize / g.blockSize;
    return true;
}

// Null means that the layout can be used. The flash geometry is tested for flash types only, so an
// EEPROM definition may leave those fields unset.
const char* CalibrationTransfer::LayoutRefusal(const BlockLayout& layout) {
    const bool eeprom = layout.nvmTypeCode() == 0;
    if (layout.totalBlockSize <= 0)
        return ImageSizeText;
    if (eeprom && layout.totalBlockSize > EepromTableBytes)
        return EepromSizeText;
    FlashGeometry geometry;
    if (!eeprom && !flashGeometry(layout, geometry))
        return FlashLayoutText;
    return nullptr;
}

// --- commands -----------------------------------------------------------------------------------

TransferSummary CalibrationTransfer::OnWriteCalibration() {
    // Refusals and the question about the transmission type come before the link is held. A return
    // before the transfers leaves both `done` and `failed` empty.
    TransferSummary summary;
    monitor_ = doc_.monitor();
    if (monitor_ == nullptr)
        return summary;
    // A calibration made for another controller is never written into this one.
    if (refuseForeignWrite(summary.refused))
        return summary;
    // A calibration without a transmission type leaves the controller without one: ask first,
    // before the stream is touched.
    if (doc_.identity().transmissionType == ApplicationIdentity::NoTransmissionType &&
        !choices_.WriteWithoutTransmissionType())
        return summary;
    // The hold is a local, so it lasts until the command returns and spans all the tables.
    const CXCU_Monitor::LinkHold hold = HoldLink();

    const std::uint16_t word = doc_.variables().layout().nvmTableCount();
    // Table 0 stands when there is nothing to ask.
    int choice = 0;
    if (TableSelection::asks(word)) {
        choice = choices_.SelectTable(word, false);
        // An answer that the selection does not offer counts as a cancel, so no stray index
        // reaches TransferTable.
        if (!TableSelection::describe(word, false).offers(choice))
            choice = TableChoiceCancel;
    }
    summary.choice = choice;

    if (choice != TableChoiceCancel) {
        std::vector<int> tables;
        if (choice == TableChoiceAll)
            for (int t = 0; t < TableSelection::tableCount(word); ++t)
                tables.push_back(t);
        else
            tables.push_back(choice);
        for (std::size_t i = 0; i < tables.size(); ++i) {
            // Each table gets an equal share: with four tables the span is 0.25 and the third
            // starts at 0.5.
            progressSpan_ = 1.0 / static_cast<double>(tables.size());
            progressBase_ = progressSpan_ * static_cast<double>(i);
            // A failed table does not stop the others: each failure has shown its message.
            if (TransferTable(TransferWrite, tables[i]) == 1)
                summary.done.push_back(tables[i]);
            else
                summary.failed.push_back(tables[i]);
        }
        // Back to the full range, because OnReadCalibration uses these two fields as it finds
        // them.
        progressBase_ = 0.0;
        progressSpan_ = 1.0;
        // Sent straight to the notifier, since progress() would clamp the negative value to the
        // start of its range.
        doc_.notifier().progress(-1.0);
        if (tables.size() > 1)
            status(WriteSummaryText(summary, verifyAfterWrite_));
    }
    return summary;
}

TransferSummary CalibrationTransfer::OnReadCalibration() {
    TransferSummary summary;
    monitor_ = doc_.monitor();
    if (monitor_ == nullptr)
        return summary;
    // Asked before the link is held; a refusal ends the command with nothing read and the document
    // unchanged.
    if (doc_.IsModified() && !choices_.SaveModified(doc_.GetTitle()))
        return summary;
    const CXCU_Monitor::LinkHold hold = HoldLink();

    const std::uint16_t word = doc_.variables().layout().nvmTableCount();
    int choice = 0;
    if (TableSelection::asks(word)) {
        choice = choices_.SelectTable(word, true);
        // The document takes one calibration, so a choice of all tables is turned into a cancel
        // when reading.
        if (!TableSelection::describe(word, true).offers(choice) || choice == TableChoiceAll)
            choice = TableChoiceCancel;
    } else {
        sleepMs(SingleTableDelayMs);
    }
    summary.choice = choice;

    if (choice != TableChoiceCancel) {
        // Worked out before the transfer but applied only on success, so a failed read leaves the
        // document under its old path.
        const std::string readbackPath = ReadbackPath(doc_.GetPathName(), choice);
        if (TransferTable(TransferRead, choice) == 1) {
            summary.done.push_back(choice);
            doc_.SetPathName(readbackPath);
        } else {
            summary.failed.push_back(choice);
        }
        doc_.notifier().progress(-1.0);
        // The refresh runs after a failure as well, because TransferTable may have exchanged the
        // definition or put cells back by then. The batch lives to the end of this block and
        // covers both refreshes.
        const NotifierBatch batch(doc_.messages(), CalibrationFileText::LoadMessagesCaption);
        doc_.RefreshViews(true);
        doc_.RefreshSettingsSheet(false);
    }
    return summary;
}

// --- one table ----------------------------------------------------------------------------------

int CalibrationTransfer::TransferTable(int direction, int table) {
    // Returns 1 when the table was transferred and accepted. 0 covers failures and also a user who
    // declines to load what was read.
    monitor_ = doc_.monitor();
    const bool writing = direction == TransferWrite;
    const char* caption = writing ? WriteErrorCaption : ReadErrorCaption;
    // Identification comes first because it may reload the definition, and the layout, memory type
    // and length below are taken from that definition.
    if (monitor_ == nullptr || !doc_.IdentifyController(0, true)) {
        message(writing ? NoControllerWriteText : NoControllerReadText, caption);
        return 0;
    }
    // The controller may have changed since the command began.
    std::string refused;
    if (writing && refuseForeignWrite(refused))
        return 0;
    progress(0.0);

    // The layout as the (possibly reloaded) definition gives it.
    const BlockLayout& layout = doc_.variables().layout();
    const int nvmType = layout.nvmTypeCode();
    const int length = layout.totalBlockSize;
    const bool eeprom = nvmType == 0;
    const char* pathCaption = eeprom ? (writing ? EepromByteWriteCaption : EepromByteReadCaption)
                                     : (writing ? FlashWriteCaption : FlashMemoryReadCaption);
    // Has to come before the image is allocated: a size of zero or less must not reach the cast to
    // size_t.
    if (const char* refusal = LayoutRefusal(layout)) {
        message(refusal, pathCaption);
        return 0;
    }

    // Bytes that no later step sets keep the fill value of this memory type.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(length), ImageFillByte(nvmType));
    std::string errorText;
    // Both paths take the same arguments and return 1 or 0. The direction decides whether `image`
    // is the source or the destination.
    auto transferImage = [&] {
        return eeprom ? TransferEepromTable(image, length, table, errorText, direction)
                      : TransferFlashTable(image, length, table, errorText, direction);
    };

    // A write and, when it failed, a second attempt (unless the link is gone); false when both
    // failed (the message shown).
    auto writeTwice = [&] {
        if (transferImage())
            return true;
        if (linkGone(*monitor_)) {
            message(errorText, pathCaption);
            return false;
        }
        if (eeprom)
            resumeAfterFailure();
        else
            monitor_->purge();
        if (!transferImage()) {
            message(errorText, pathCaption);
            return false;
        }
        // What the first attempt reported stands corrected.
        doc_.notifier().message(tableText(RecoveredWriteFormat, table), RecoveredWriteCaption,
                                MessageIcon::Information, MessageButtons::Ok);
        return true;
    };

    // The image is built once, ahead of both attempts, so a retry sends the same bytes and the
    // verification compares against them.
    if (writing) {
        // The store pass, and the image checksum of a flash table: the bytes `cal image` gives.
        if (BuildStoreImage(doc_, image) != ImageResult::Done) {
            message(StorePassText, caption);
            return 0;
        }
        // With verify, the write fills the first half of the table's progress, the readback
        // the second.
        const double base = progressBase_;
        // For the second of two tables, with base 0.5 and span 0.5, the write covers 0.5 to 0.75
        // and the readback 0.75 to 1.
        const double span = progressSpan_;
        if (verifyAfterWrite_)
            progressSpan_ = span / 2;
        const bool written = writeTwice();
        // Restored before the result is looked at, so a failed write leaves the field as it was.
        progressSpan_ = span;
        if (!written)
            return 0;
        if (verifyAfterWrite_) {
            progressBase_ = base + span / 2;
            progressSpan_ = span / 2;
            const bool verified = verifyWrittenTable(image, table, eeprom);
            progressBase_ = base;
            progressSpan_ = span;
            if (!verified)
                return 0;
        }
        progress(1.0);
        return 1;
    }

    if (!transferImage())
        return 0; // the calibration is untouched: nothing is loaded from a partial image
    // An erased table would replace the calibration with nonsense: only when the user says so.
    const std::string suspect = SuspectImageText(image, table);
    // Declining here costs nothing: neither a definition nor any cell has been applied yet.
    if (!suspect.empty() && !choices_.LoadSuspectTable(table, suspect))
        return 0;
    // Kept to put back when the loaded curves prove implausible and the user says so.
    const CalibrationState before = CalibrationState::Capture(doc_);
    const bool wasModified = doc_.IsModified();

    // The definition goes first, so that the image is loaded with the declarations that belong to
    // it.
    applyReadbackDefinition(image, table);
    const ImageResult loaded = LoadStoreImage(doc_, image); // marks the document modified
    progress(1.0);
    if (loaded != ImageResult::Done)
        return 0;
    // This can be judged only after loading, since it examines the cells in the document and not
    // the image.
    const std::string outside = OutOfRangeText(doc_, table);
    if (!outside.empty() && !choices_.LoadSuspectTable(table, outside)) {
        CalibrationChange::Between(before, CalibrationState::Capture(doc_)).Apply(doc_, false);
        // Loading has marked the document modified; a declined table must not leave that mark on a
        // document that had no changes before.
        doc_.SetModifiedFlag(wasModified);
        return 0;
    }
    return 1;
}

// Sends each checked cell through its native byte and back and counts those that return changed.
// If 300 came back as 255, the difference of 45 would count; 299 would pass as rounding. The text
// gives the number of such cells and names the first one; it is empty when there are none.
std::string CalibrationTransfer::OutOfRangeText(CGDXDoc& doc, int table) {
    int count = 0;
    std::string first;
    for (const VariableEntry& row : doc.variables().rows()) {
        const int t = row.address;
        // Only table rows that have cells and a valid trace number are checked; `address` serves
        // as that number.
        if (!isTableKind(row.kind) || row.count == 0 || !TraceAttributeSet::validTrace(t))
            continue;
        const TraceAttributes& a = doc.traces().at(t);
        if ((a.mode != TraceModeFormulas && a.mode != TraceModeDirect) || a.proxy != 0)
            continue;
        for (int c = 0; c < CellsPerTable; ++c) {
            const std::int16_t stored = doc.tables().cell(t, c);
            // A cell the native limits would move: the curve lies outside what a drag allows.
            const std::uint8_t native =
                doc.TraceValueToNative(t, stored, StoreToIntFormula, 0, 0.0f);
            const std::int16_t back =
                numeric::roundStoreValue(doc.TraceNativeToValue(t, native, IntToStoreFormula));
            if (std::abs(back - stored) <= 1)
                continue;
            if (count++ == 0)
                first = row.name + "[" + std::to_string(c) + "] = " + std::to_string(stored);
        }
    }
    if (count == 0)
        return {};
    char text[240];
    std::snprintf(text, sizeof text, OutOfRangeFormat, table + 1, count, first.c_str());
    return text;
}

// Looks for the definition that fits the image. On a match it is loaded from the product
// directory, and its name is recorded only once the load has succeeded. When nothing matches, the
// current definition stays and the user is warned.
void CalibrationTransfer::applyReadbackDefinition(std::span<const std::uint8_t> image, int table) {
    CTransReadbackDecoder decoder(&choices_);
    std::string name;
    if (decoder.DecodeReadback(doc_.productDirectory(), name, image)) {
        if (doc_.LoadDefinitionText(doc_.productDirectory() + "/" + name)) {
            doc_.identity().definitionFileName = name;
            // The identification and the declarations are read again from the new text before the
            // views are refreshed from them.
            doc_.ReadApplicationID();
            doc_.ParseDeclarations(0);
            doc_.RefreshViews(true);
            doc_.RefreshSettingsSheet(false);
        }
        return;
    }
    if (decoder.outcome() != CTransReadbackDecoder::Outcome::NoMatch)
        return; // no signatures, a line that keeps the definition, or no choice made
    const std::string& current = doc_.identity().definitionFileName;
    char text[512];
    std::snprintf(text, sizeof text, UnrecognisedFormat, table + 1,
                  current.empty() ? "none" : current.c_str());
    doc_.notifier().message(text, UnrecognisedCaption, MessageIcon::Warning, MessageButtons::Ok);
}

// Reads the table back along the same path as an ordinary read, into a buffer of its own, and
// compares. Each way to fail shows its message here, so the caller only has to pass the result on.
bool CalibrationTransfer::verifyWrittenTable(std::span<const std::uint8_t> written, int table,
                                             bool eeprom) {
    const int length = static_cast<int>(written.size());
    std::vector<std::uint8_t> readBack(written.size(), 0);
    // A step after the table's bytes (write disable, table select) may have marked the
    // connection lost: the bytes went through, so the readback runs on a purged line.
    if (linkGone(*monitor_)) {
        message(tableText(VerifyReadFormat, table), VerifyCaption);
        return false;
    }
    if (eeprom)
        resumeAfterFailure();
    std::string errorText;
    status(tableText(VerifyingFormat, table));
    // While set, the transfer shows the verifying text and holds back its completion text. It is
    // cleared before the result is tested; left set, a later read would present itself as a
    // verification.
    verifying_ = true;
    const int read = eeprom ? TransferEepromTable(readBack, length, table, errorText, TransferRead)
                            : TransferFlashTable(readBack, length, table, errorText, TransferRead);
    verifying_ = false;
    if (read != 1) {
        message(tableText(VerifyReadFormat, table), VerifyCaption);
        return false;
    }
    const std::string difference = VerifyDifferenceText(written, readBack, table);
    if (!difference.empty()) {
        message(difference, VerifyCaption);
        return false;
    }
    // The status lines of the readback have replaced the one that ended the write, so it is set
    // again.
    status(tableText(WriteCompleteFormat, table));
    return true;
}

std::string CalibrationTransfer::SuspectImageText(std::span<const std::uint8_t> image, int table) {
    if (image.empty())
        return {};
    // Suspect means that the whole image repeats 0xFF or 0x00. One differing byte is enough to
    // count as data, and so is any other repeated value.
    const std::uint8_t first = image.front();
    if ((first != 0xFF && first != 0x00) ||
        std::any_of(image.begin(), image.end(), [first](std::uint8_t b) { return b != first; }))
        return {};
    char text[160];
    std::snprintf(text, sizeof text, first == 0xFF ? ErasedFormat : BlankFormat, table + 1);
    return text;
}

namespace {

// "1", "1 and 3", "1, 2 and 4" of 0-based tables.
std::string tableList(const std::vector<int>& tables) {
    std::string text;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0)
            text += i + 1 == tables.size() ? " and " : ", ";
        text += std::to_string(tables[i] + 1);
    }
    return text;
}

} // namespace

// With tables 0 and 2 done and table 1 failed, the text is "Tables 1 and 3 written; table 2
// failed."
std::string CalibrationTransfer::WriteSummaryText(const TransferSummary& summary, bool verified) {
    const int count = static_cast<int>(summary.done.size() + summary.failed.size());
    char text[160];
    // The short form needs more than two tables without a failure; two are still listed, as
    // "Tables 1 and 2 written."
    if (summary.failed.empty() && count > 2) {
        std::snprintf(text, sizeof text, verified ? AllWrittenVerifiedFormat : AllWrittenFormat,
                      count);
        return text;
    }
    const std::string written = verified ? " written and verified" : " written";
    std::string result;
    if (!summary.done.empty())
        result =
            (summary.done.size() == 1 ? "Table " : "Tables ") + tableList(summary.done) + written;
    if (summary.failed.empty())
        return result + ".";
    if (!result.empty())
        result += "; ";
    result += (summary.failed.size() == 1 ? "table " : "tables ") + tableList(summary.failed) +
              " failed.";
    // With nothing written the sentence begins at "table" or "tables", so its first letter is
    // raised here.
    if (summary.done.empty())
        result[0] = 'T';
    return result;
}

std::string CalibrationTransfer::VerifyDifferenceText(std::span<const std::uint8_t> written,
                                                      std::span<const std::uint8_t> readBack,
                                                      int table) {
    // Compares the common length only; verifyWrittenTable passes two buffers of the same size.
    const std::size_t length = std::min(written.size(), readBack.size());
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < length; ++i)
        if (written[i] != readBack[i])
            offsets.push_back(i);
    if (offsets.empty())
        return {};
    char part[80];
    std::snprintf(part, sizeof part, VerifyDifferFormat, table + 1);
    std::string text = part;
    // The number is that of all differences, even when fewer are listed. A single byte at offset
    // 16 gives " at 1 offset. First differing offsets: 0x0010 (wrote 0x12, read 0x13)."
    std::snprintf(part, sizeof part, " at %zu %s. First differing offsets:", offsets.size(),
                  offsets.size() == 1 ? "offset" : "offsets");
    text += part;
    // The list is cut at VerifyOffsetsShown and then ends in ", ..." to show that more follow.
    const std::size_t shown = std::min<std::size_t>(offsets.size(), VerifyOffsetsShown);
    for (std::size_t k = 0; k < shown; ++k) {
        const std::size_t at = offsets[k];
        std::snprintf(part, sizeof part, "%s 0x%04zx (wrote 0x%02x, read 0x%02x)", k ? "," : "", at,
                      unsigned{written[at]}, unsigned{readBack[at]});
        text += part;
    }
    return text + (shown < offsets.size() ? ", ..." : ".");
}

// --- EEPROM -------------------------------------------------------------------------------------

int CalibrationTransfer::TransferEepromTable(std::span<std::uint8_t> image, int length, int table,
                                             std::string& errorText, int direction) {
    // Works byte by byte in a fixed order: for a write, enable writing, select the page, send the
    // bytes, then disable writing. A read needs only the page and the bytes.
    monitor_ = doc_.monitor();
    const bool writing = direction == TransferWrite;
    // Keeps the loop inside the image even if the length asked for is larger.
    length = std::min<int>(length, static_cast<int>(image.size()));
    if (writing && !monitor_->eeprom_write_enable())
        return 0; // the monitor has shown why
    std::string progressText = tableText(writing      ? WritingFormat
                                         : verifying_ ? VerifyingFormat
                                                      : ReadingFormat,
                                         table);

    // The byte commands below carry an offset but no table, so the page has to be selected first
    // or they would reach another table's bytes.
    if (!monitor_->ram_cmd('f', MonitorWire::PageRegister, table, errorText)) {
        message(errorText, EepromPageSelectCaption);
        return 0;
    }
    for (int i = 0; i < length; ++i) {
        // Status and progress are refreshed once per ProgressEvery bytes, and each refresh shows
        // one more dot.
        if (i % ProgressEvery == 0) {
            status(progressText);
            progressText += ".";
            progress(static_cast<double>(i) / length);
        }
        std::uint8_t& byte = image[static_cast<std::size_t>(i)];
        if (writing) {
            // A byte that fails gets one more try after a pause and a resumed connection. Giving
            // up shows nothing here: the reason travels up in errorText to writeTwice.
            if (!monitor_->nvm_cmd('e', i, byte, errorText)) {
                if (linkGone(*monitor_))
                    return 0;
                sleepMs(EepromRetryDelayMs);
                resumeAfterFailure();
                if (!monitor_->nvm_cmd('e', i, byte, errorText))
                    return 0;
            }
            continue;
        }
        if (!readEepromByte(i, table, byte, errorText))
            return 0;
    }
    if (writing) {
        // Errors from these closing commands are dropped, as all bytes have been accepted by now.
        // The register takes 1 for table 0 and 0 for the others.
        std::string ignored;
        monitor_->eeprom_write_disable();
        monitor_->ram_cmd('f', MonitorWire::TableSelectRegister, table == 0 ? 1 : 0, ignored);
    }
    if (!verifying_) // the verify ends with its own text
        status(tableText(writing ? WriteCompleteFormat : ReadCompleteFormat, table));
    return 1;
}

bool CalibrationTransfer::readEepromByte(int i, int table, std::uint8_t& byte,
                                         std::string& errorText) {
    // A reply corrupted on the line reads as another valid value: a byte is taken only when
    // two reads agree.
    std::array<std::uint16_t, EepromReadsPerByte> values{};
    // A byte costs at least two reads. If three are allowed, replies of 0x12, 0x13 and 0x12 settle
    // on 0x12, because the third agrees with the first. A read that fails outright ends the
    // attempt at once.
    for (int n = 0; n < EepromReadsPerByte; ++n) {
        std::uint16_t& value = values[static_cast<std::size_t>(n)];
        if (!monitor_->read_NVM('e', i, value, errorText)) {
            message(errorText, EepromByteReadCaption);
            return false;
        }
        // Each reply is compared with all earlier ones, not just the last; the first has nothing
        // to be compared with.
        for (int k = 0; k < n; ++k)
            if (values[static_cast<std::size_t>(k)] == value) {
                byte = static_cast<std::uint8_t>(value);
                return true;
            }
    }
    // No two replies agreed: the message lists them all, as in "0x12, 0x13, 0x14", and `byte`
    // keeps its old value.
    std::string read;
    for (const std::uint16_t value : values) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s0x%02X", read.empty() ? "" : ", ", unsigned{value});
        read += hex;
    }
    char text[256];
    std::snprintf(text, sizeof text, EepromReadsDifferFormat, static_cast<unsigned>(i), table + 1,
                  EepromReadsPerByte, read.c_str());
    errorText = text;
    message(errorText, EepromByteReadCaption);
    return false;
}

// --- flash --------------------------------------------------------------------------------------

int CalibrationTransfer::flashCommand(bool toFlash, int block, int count, std::string& errorText) {
    // Programs flash from the controller's buffer or loads the buffer from flash, starting at
    // `block`. Zero is success, and the retry repeats just this one command, not the steps that
    // filled the buffer.
    return withRetryAfterPurge(*monitor_, [&] {
        return toFlash ? monitor_->buffer_to_flash(block, count, errorText)
                       : monitor_->flash_to_buffer(block, count, errorText);
    });
}

int CalibrationTransfer::blockReadWithRetry(std::span<std::uint8_t> destination, int first,
                                            int ramAddress, int count, std::string& progressText) {
    // `first` is the offset in the destination and `ramAddress` the place in the controller; both
    // stay the same for the second try, which overwrites whatever the first one delivered.
    return withRetryAfterPurge(*monitor_, [&] {
        return monitor_->block_read(destination, first, ramAddress, count, progressText);
    });
}

int CalibrationTransfer::TransferFlashTable(std::span<std::uint8_t> image, int length, int table,
                                            std::string& errorText, int direction) {
    // Flash is reached through a RAM buffer in the controller. A read has the buffer loaded from
    // flash and then fetches it in steps; a write fills the buffer in steps and then has it
    // programmed.
    monitor_ = doc_.monitor();
    const bool writing = direction == TransferWrite;
    const BlockLayout& layout = doc_.variables().layout();
    FlashGeometry g;
    if (!flashGeometry(layout, g)) {
        errorText = FlashLayoutText;
        return 0;
    }
    length = std::min<int>(length, static_cast<int>(image.size()));
    int block = FirstFlashBlock(layout, table);
    std::string progressText = tableText(writing      ? WritingFormat
                                         : verifying_ ? VerifyingFormat
                                                      : ReadingFormat,
                                         table);
    status(progressText);

    // The buffer size has to be a whole multiple of StepBytes, or `pos` would miss the start and
    // end of a buffer, where loading and programming happen. With steps of 128 and a buffer of
    // 1024, offset 1152 is position 128 in the second buffer.
    for (int off = 0; off < length; off += StepBytes) {
        const int rest = length - off;
        const int pos = off % g.bufferSize;
        progress(static_cast<double>(off) / length);
        if (!writing) {
            // Loaded once per buffer, before the first step that fetches from it.
            if (pos == 0) {
                const int count = blockCount(rest, rest, g.blockSize, g.blocksPerBuffer);
                if (flashCommand(false, block, count, errorText) != 0) {
                    monitor_->set_connected(0, true);
                    message(errorText, FlashMemoryReadCaption);
                    return 0;
                }
                block += g.blocksPerBuffer;
            }
            if (blockReadWithRetry(image, off, g.bufferStart + pos, rest, progressText) != 0) {
                errorText = ReadCommText;
                monitor_->set_connected(0, true);
                message(errorText, FlashMemoryReadCaption);
                return 0;
            }
            continue;
        }

        const int result = withRetryAfterPurge(*monitor_, [&] {
            return monitor_->block_write(image, off, g.bufferStart + pos, rest,
                                         monitor_->nvm_type(), progressText);
        });
        // Result 1 is a malformed packet; any other failure is reported as a timeout.
        if (result != 0) {
            errorText = result == 1 ? MalformedPacketText : WriteTimeoutText;
            monitor_->set_connected(0, true);
            message(errorText, FlashMemoryWriteCaption);
            return 0;
        }
        // Programs when this step has filled the buffer or was the last one. Without the second
        // test, a table that does not end on a buffer boundary would leave its tail in RAM.
        if (pos + StepBytes == g.bufferSize || rest <= StepBytes) {
            const int count = blockCount(rest + pos, rest, g.blockSize, g.blocksPerBuffer);
            if (flashCommand(true, block, count, errorText) != 0) {
                monitor_->set_connected(0, true);
                message(errorText, FlashMemoryWriteCaption);
                return 0;
            }
            block += g.blocksPerBuffer;
        }
    }

    if (writing) {
        // Each NVM type is closed by its own command. The outcome is not examined, because the
        // data has been programmed by this point.
        std::string ignored;
        const int nvmType = layout.nvmTypeCode();
        if (nvmType == 1) {
            monitor_->ram_cmd('f', MonitorWire::TableSelectRegister, table == 0 ? 1 : 0, ignored);
        } else if (nvmType == 2) {
            monitor_->ram_cmd('f', NvmType2CloseAddress, NvmType2CloseValue, ignored);
        } else {
            std::string value = CloseValue;
            monitor_->read_wrt_cmd('t', CloseAddress, value, ignored);
        }
    }
    monitor_->set_notify_on_stream_loss(false);
    if (!verifying_) // the verify ends with its own text
        status(tableText(writing ? WriteCompleteFormat : ReadCompleteFormat, table));
    return 1;
}

// --- diagnostic regions -------------------------------------------------------------------------

bool CalibrationTransfer::readRegion(std::span<std::uint8_t> destination, int length,
                                     int flashBlock, int ramAddress, const FlashGeometry* flash,
                                     RegionFailure onFailure) {
    // With `flash` set, the bytes come through the controller's buffer, as in a table read; with
    // null they are fetched straight from RAM at `ramAddress` and `flashBlock` plays no part.
    bool ok = true;
    std::string progressText;
    std::string errorText;
    int block = flashBlock;
    const bool stop = onFailure == RegionFailure::Stop;
    // With RegionFailure::Stop the first failure ends the loop. Otherwise later steps are still
    // tried, and the result is false all the same.
    for (int off = 0; off < length && (ok || !stop); off += StepBytes) {
        const int rest = length - off;
        // Emptied past the limit so that the text cannot keep growing with the length of the
        // region.
        if (progressText.size() > RegionProgressLimit)
            progressText.clear();
        int address = ramAddress + off;
        if (flash != nullptr) {
            const int pos = off % flash->bufferSize;
            if (pos == 0) {
                const int count = blockCount(rest, rest, flash->blockSize, flash->blocksPerBuffer);
                const int loaded = flashCommand(false, block, count, errorText);
                // Advanced before the result is tested, so that a failed load does not shift the
                // block numbers of the buffers after it.
                block += flash->blocksPerBuffer;
                if (loaded != 0) {
                    ok = false;
                    monitor_->set_connected(0, true);
                    message(errorText, FlashMemoryReadCaption);
                    if (linkGone(*monitor_))
                        break; // every further step would fail and say so again
                    continue;
                }
            }
            address = flash->bufferStart + pos;
        }
        if (blockReadWithRetry(destination, off, address, rest, progressText) != 0) {
            ok = false;
            monitor_->set_connected(0, true);
            message(ReadCommText, FlashMemoryReadCaption);
            if (linkGone(*monitor_))
                break;
        }
    }
    return ok;
}

int CalibrationTransfer::ReadFlashRegion(std::span<std::uint8_t> destination, int flashAddress,
                                         int length, RegionFailure onFailure) {
    monitor_ = doc_.monitor();
    FlashGeometry g;
    if (monitor_ == nullptr || !flashGeometry(doc_.variables().layout(), g))
        return 0;
    // A length beyond the destination is cut to fit. A negative one becomes 0, which reads nothing
    // and counts as success.
    length = std::clamp<int>(length, 0, static_cast<int>(destination.size()));
    // Reading starts at a block boundary: address 300 with 256-byte blocks begins at block 1,
    // which is address 256. A negative address is taken as 0.
    return readRegion(destination, length, std::max(flashAddress, 0) / g.blockSize, 0, &g,
                      onFailure)
               ? 1
               : 0;
}

int CalibrationTransfer::ReadRamRegion(std::span<std::uint8_t> destination, int ramAddress,
                                       int length, RegionFailure onFailure) {
    monitor_ = doc_.monitor();
    if (monitor_ == nullptr)
        return 0;
    // The same limit on the length as for flash; the address is used as given, and no flash
    // geometry is needed.
    length = std::clamp<int>(length, 0, static_cast<int>(destination.size()));
    return readRegion(destination, length, 0, ramAddress, nullptr, onFailure) ? 1 : 0;
}

// --- live data around a command sequence ---------------------------------------------------------

CXCU_Monitor::LinkHold CalibrationTransfer::HoldLink() {
    // Without a monitor the hold is empty. Both commands keep the returned object in a local,
    // because the hold is tied to its lifetime; dropping the return value would end it at once.
    monitor_ = doc_.monitor();
    if (monitor_ == nullptr)
        return {};
    status(PurgingText);
    return monitor_->hold_link();
}

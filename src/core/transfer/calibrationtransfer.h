#pragma once

#include "comm/xcu_monitor.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CGDXDoc;
class UserChoices;
struct BlockLayout;

// Directions of TransferTable and the table transfers.
enum TransferDirection : int { TransferRead = 0, TransferWrite = 1 };

// What a region read does after a step that failed twice (and showed its message): go on with
// the next step, or stop there (the caller then treats the whole region as unread).
enum class RegionFailure { GoOn, Stop };

// What a write or read command did, for callers that report it (the command-line front end).
struct TransferSummary {
    int choice = -1;         // the table selection: 0..3, 4 all tables, -1 cancelled
    std::vector<int> done;   // tables transferred, 0-based, in order
    std::vector<int> failed; // tables that failed (each has shown its message)
    // Why nothing was written: the calibration is another controller's (shown as a message).
    std::string refused;

    bool cancelled() const { return choice < 0; }
    bool ok() const { return refused.empty() && !cancelled() && failed.empty() && !done.empty(); }
};

// Moves the calibration image between the document and the controller's NVM tables: the
// write and read commands of the File menu, one table at a time over the EEPROM path (byte by
// byte, verified) or the flash path (escaped blocks through the controller's RAM buffer, flash
// copy and program commands), and the flash and RAM region reads of the diagnostic report.
//
// Messages go through the document's notifier with the design's texts and captions; the
// status text and the progress fraction through Notifier::status and Notifier::progress.
// A step that fails is retried as designed, except when the link's device is gone
// (ByteLink::IsOpen false: unplugged, hung up): then the table fails at once.
// The table choice, the transmission type choice of a readback and the save-modified question
// go through UserChoices.
class CalibrationTransfer {
public:
    static constexpr const char* PurgingText = "Purging Stream Data...";
    static constexpr const char* NoControllerWriteText =
        "Could not write data to memory of controller.  No controller found.\n\nPlease insure "
        "that controller is connected and powered-up.";
    static constexpr const char* NoControllerReadText =
        "Could not read data from memory of controller.  No controller found.\n\nPlease insure "
        "that controller is connected and powered-up.";
    static constexpr const char* WriteErrorCaption = "Calibration Write Error:";
    static constexpr const char* ReadErrorCaption = "Calibration Read Error:";
    static constexpr const char* EepromByteWriteCaption = "EEPROM Byte Write Error:";
    static constexpr const char* EepromByteReadCaption = "EEPROM Byte Read Error:";
    static constexpr const char* EepromPageSelectCaption = "EEPROM Page Select Error:";
    static constexpr const char* FlashWriteCaption = "Flash Write Error:";
    static constexpr const char* FlashMemoryReadCaption = "Controller Flash Memory Read Error:";
    static constexpr const char* FlashMemoryWriteCaption = "Controller Flash Memory Write Error:";
    static constexpr const char* ReadCommText =
        "Communication error while attempting to read from controller. Please insure that "
        "controller is powered-up and try again.";
    static constexpr const char* MalformedPacketText =
        "Malformed packet data received from controller. Please double-check your connections "
        "and try again.";
    static constexpr const char* WriteTimeoutText =
        "Communication timeout while attempting to write to controller. Please insure that "
        "controller is powered-up and try again.";
    // Refusals of a definition whose layout the transfer cannot serve.
    static constexpr const char* ImageSizeText =
        "The definition file gives no usable calibration image size ($TotalBlockSize).";
    static constexpr const char* EepromSizeText =
        "The calibration image is larger than an EEPROM table of 256 bytes.";
    static constexpr const char* FlashLayoutText =
        "The definition file gives no usable flash transfer layout ($CalBufferSize, "
        "$FlashBlockSize).";
    static constexpr const char* StorePassText =
        "The calibration image could not be built from this calibration.";
    static constexpr const char* ReadbackBaseName = "ControllerReadback_Table#";
    // Shown (information icon) when a table's write failed once and its second attempt wrote it:
    // the messages of the failed attempt, already shown, stay true but no longer tell the end.
    static constexpr const char* RecoveredWriteCaption = "Calibration Write Recovered:";
    static constexpr const char* RecoveredWriteFormat =
        "Table %d was written completely on a second attempt after the first one failed: the "
        "error was recovered.";

    // Verify after write: the table read back differs from the image sent, or could not be read.
    static constexpr const char* VerifyCaption = "Calibration Verify Error:";
    static constexpr const char* VerifyReadFormat =
        "Table %d was written but could not be read back to verify it.";
    static constexpr const char* VerifyDifferFormat =
        "Table %d read back from the controller differs from the image written";
    static constexpr int VerifyOffsetsShown = 8;
    static constexpr const char* VerifyingFormat = "Verifying table %d...";
    // A table read back that holds nothing: every byte erased (0xFF) or zero.
    static constexpr const char* ErasedFormat =
        "Table %d of the controller is erased: every byte reads 0xFF.";
    static constexpr const char* BlankFormat =
        "Table %d of the controller is blank: every byte reads 0.";
    // A table read back whose curves lie outside their declared native limits.
    static constexpr const char* OutOfRangeFormat =
        "Table %d of the controller holds curve cells outside the limits its definition "
        "declares: %d, the first %s.";
    // The end of a write of all tables.
    static constexpr const char* AllWrittenVerifiedFormat = "Tables 1 to %d written and verified.";
    static constexpr const char* AllWrittenFormat = "Tables 1 to %d written.";
    // The setting that verifies every written table (on unless set to 0).
    static constexpr const char* VerifySection = "Calibration Transfer";
    static constexpr const char* VerifyKey = "VerifyAfterWrite";

    // An EEPROM byte is read until two reads agree, at most EepromReadsPerByte times; one whose
    // reads all differ fails the table (EepromByteReadCaption) with this text: the address,
    // the table number and the values read.
    static constexpr int EepromReadsPerByte = 4;
    static constexpr const char* EepromReadsDifferFormat =
        "EEPROM byte 0x%02X of controller NVM table %d read differently %d times (%s): the "
        "table was not read.";

    // A read whose image matches no line of the product's TransReadback.sig: the read goes on
    // with the current definition (named by the second %s) and says so.
    static constexpr const char* UnrecognisedCaption = "Calibration Read Warning:";
    static constexpr const char* UnrecognisedFormat =
        "The calibration read from controller NVM table %d matches no signature of "
        "TransReadback.sig: its definition could not be recognised, so it is read with the "
        "current definition (%s).";

    static constexpr int StepBytes = 256; // one block command
    static constexpr int EepromTableBytes = 256;
    static constexpr int EepromRetryDelayMs = 23;
    static constexpr int SingleTableDelayMs = 100;
    static constexpr int ProgressEvery = 10; // EEPROM bytes between progress texts
    static constexpr std::size_t RegionProgressLimit = 128;

    CalibrationTransfer(CGDXDoc& doc, UserChoices& choices) : doc_(doc), choices_(choices) {}

    // Whether each written table is read back and compared with the image sent (default on).
    void setVerifyAfterWrite(bool on) { verifyAfterWrite_ = on; }
    bool verifyAfterWrite() const { return verifyAfterWrite_; }

    // The update handler of both commands: enabled exactly while the controller is connected.
    bool CanTransfer() const;

    // "&Write Calibration to Controller": asks first when the calibration has no transmission
    // type, stops a stream, closes the sampling gate, asks for the table (unless there is
    // one), writes the chosen table or all of them, then restarts the stream and opens the
    // gate.
    TransferSummary OnWriteCalibration();
    // "R&ead Calibration from Controller": asks to save changes, then as above for one table;
    // a successful read renames the document to "ControllerReadback_Table#<n>" in the
    // directory of its path and leaves it modified.
    TransferSummary OnReadCalibration();

    // One table: identifies the controller, then writes the image built from the calibration
    // (with CalChecksum32 for flash) or reads the image, lets the readback decoder choose the
    // definition and loads the calibration from it. 1 done, 0 failed (a message was shown).
    // The calibration is not touched unless the whole image arrived.
    int TransferTable(int direction, int table);
    int TransferEepromTable(std::span<std::uint8_t> image, int length, int table,
                            std::string& errorText, int direction);
    int TransferFlashTable(std::span<std::uint8_t> image, int length, int table,
                           std::string& errorText, int direction);

    // Diagnostic reads: `length` bytes (at most the destination's size) from flash, through
    // the RAM buffer, or from RAM, in 256-byte steps. A step that fails twice shows its
    // message and the walk goes on (or stops, as `onFailure` says), unless the link is gone;
    // 1 when every step succeeded, 0 otherwise.
    int ReadFlashRegion(std::span<std::uint8_t> destination, int flashAddress, int length,
                        RegionFailure onFailure = RegionFailure::GoOn);
    int ReadRamRegion(std::span<std::uint8_t> destination, int ramAddress, int length,
                      RegionFailure onFailure = RegionFailure::GoOn);

    // Shows "Purging Stream Data..." and takes the monitor's hold on the link (which stops the
    // stream, waits for its reader and purges; the stream runs again when the hold goes). An
    // empty hold without a monitor.
    CXCU_Monitor::LinkHold HoldLink();

    // The readback path for table index `table`: the directory part of `path` (through its
    // last '/'), then "ControllerReadback_Table#<table + 1>".
    static std::string ReadbackPath(const std::string& path, int table);

    // Why an image read from table `table` holds no calibration (every byte 0xFF or 0); empty
    // when it may.
    static std::string SuspectImageText(std::span<const std::uint8_t> image, int table);
    // Why the calibration loaded from table `table` is implausible: the cells of its curves
    // (tables whose conversion the tuning view has read) that the native limits would move,
    // counted, the first named; empty when there is none.
    static std::string OutOfRangeText(CGDXDoc& doc, int table);
    // The status text at the end of a write of several tables: "Tables 1 to 4 written and
    // verified." ("Tables 1 and 2 ..." for two) or, with failures, "Tables 1 and 3 written and
    // verified; tables 2 and 4 failed." (without " and verified" when verify is off).
    static std::string WriteSummaryText(const TransferSummary& summary, bool verified);

    // The message of a readback that differs from the image written, naming the first differing
    // offsets with both bytes; empty when the first `length` bytes agree.
    static std::string VerifyDifferenceText(std::span<const std::uint8_t> written,
                                            std::span<const std::uint8_t> readBack, int table);

    // The flash layout of the definition: first block of a table, blocks per buffer.
    static int FirstFlashBlock(const BlockLayout& layout, int table);

    // Why a table transfer refuses the definition's layout: ImageSizeText, EepromSizeText or
    // FlashLayoutText; null when it serves it.
    static const char* LayoutRefusal(const BlockLayout& layout);

private:
    struct FlashGeometry {
        int bufferStart = 0;
        int bufferSize = 0;
        int blockSize = 0;
        int blocksPerBuffer = 0;
    };
    static bool flashGeometry(const BlockLayout& layout, FlashGeometry& g);

    void message(const std::string& text, const char* caption);
    // True (the refusal shown and put in `text`) when the calibration is not the identified
    // controller's.
    bool refuseForeignWrite(std::string& text);
    // EEPROM byte `i` read until two reads agree; false (a message shown) when a read fails or
    // no two agree.
    bool readEepromByte(int i, int table, std::uint8_t& byte, std::string& errorText);
    // After a read: the readback decoder may switch to the definition the image names, or
    // warns that it names none.
    void applyReadbackDefinition(std::span<const std::uint8_t> image, int table);
    // Reads table `table` back and compares it with `written`; false (a message shown) when it
    // could not be read or differs.
    bool verifyWrittenTable(std::span<const std::uint8_t> written, int table, bool eeprom);
    void status(const std::string& text);
    // Progress of the running command: `fraction` of the current table.
    void progress(double fraction);
    std::string tableText(const char* format, int table) const;
    // Before an EEPROM retry: the link purged and, when the failure marked the connection lost,
    // marked established again, so that the retry really sends (the verified NVM commands
    // refuse to send while the connection is marked lost).
    void resumeAfterFailure();
    // A flash_to_buffer / buffer_to_flash step with one retry after a purge; 0 on success.
    int flashCommand(bool toFlash, int block, int count, std::string& errorText);
    int blockReadWithRetry(std::span<std::uint8_t> destination, int first, int ramAddress,
                           int count, std::string& progressText);
    // The region walk of both diagnostic reads; false when a step failed.
    bool readRegion(std::span<std::uint8_t> destination, int length, int flashBlock, int ramAddress,
                    const FlashGeometry* flash, RegionFailure onFailure);

    CGDXDoc& doc_;
    UserChoices& choices_;
    CXCU_Monitor* monitor_ = nullptr;
    // Progress of a command over several tables: the share of the current table.
    double progressBase_ = 0.0;
    double progressSpan_ = 1.0;
    bool verifyAfterWrite_ = true;
    bool verifying_ = false; // a written table is being read back
};

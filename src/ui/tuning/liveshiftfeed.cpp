/*
 * Polls the monitor on a timer and feeds each new live record to a shift analyzer, whose listener
 * turns finished events into marks on the view. The analyzer is built on the first poll that finds
 * a usable connection and dropped when the connection fails the test, so a reconnect starts afresh
 * with newly read curves.
 */
#include "tuning/liveshiftfeed.h"

#include "comm/xcu_monitor.h"
#include "document/gdxdoc.h"
#include "log/logformat.h"
#include "tuning/gdxview.h"

LiveShiftFeed::LiveShiftFeed(CGDXDoc& doc, CGDXView& view, QObject* parent)
    : QObject(parent), doc_(doc), view_(view) {
    timer_.setInterval(PollMs);
    connect(&timer_, &QTimer::timeout, this, &LiveShiftFeed::poll);
    timer_.start();
}

LiveShiftFeed::~LiveShiftFeed() = default;

void LiveShiftFeed::restart() {
    // The analyzer was built on *items_, so it goes first. The next poll with a usable connection
    // builds both anew.
    analyzer_.reset();
    items_.reset();
    haveRecord_ = false;
}

void LiveShiftFeed::poll() {
    CXCU_Monitor* monitor = doc_.monitor();
    // No shift is read with a definition that is not the controller's.
    if (monitor == nullptr || monitor->connected() == 0 || monitor->nvm_type() < 3 ||
        doc_.ControllerMismatch()) {
        if (analyzer_)
            restart();
        return;
    }
    if (!analyzer_) {
        curves_ = ReadShiftCurves(doc_, view_.engine());
        items_ = std::make_unique<ShiftItems>(doc_);
        // Without either role there is nothing to measure; analyzer_ stays null, so the next poll
        // reads curves and items again.
        if (!items_->has(ShiftRole::ShiftEvent) && !items_->has(ShiftRole::ConverterState))
            return;
        analyzer_ = std::make_unique<ShiftAnalyzer>(curves_, *items_, false);
        analyzer_->setListener({[this](const ShiftEvent& e) {
                                    if (paused_)
                                        return;
                                    view_.shiftMarks().add(curves_, e);
                                    view_.shiftMarks().keepNewest(MaxMarks);
                                    view_.update();
                                },
                                [this](const LockupEvent& e) {
                                    if (paused_)
                                        return;
                                    view_.shiftMarks().add(curves_, e);
                                    view_.shiftMarks().keepNewest(MaxMarks);
                                    view_.update();
                                }});
    }
    const LiveFrameBuffer frames = monitor->live_frames();
    const std::uint32_t timestamp = LogFormat::timestampOf(frames.data());
    // haveRecord_ covers the first record after a restart, whose timestamp might happen to equal
    // the old lastTimestamp_.
    if (haveRecord_ && timestamp == lastTimestamp_)
        return; // no new frame since the last look
    haveRecord_ = true;
    lastTimestamp_ = timestamp;
    analyzer_->add({frames.data(), LogFormat::RecordSize});
}

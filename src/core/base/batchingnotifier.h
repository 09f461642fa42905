#pragma once

#include "base/notifier.h"

#include <string>
#include <vector>

// Passes every call on to another notifier. While a batch is open (NotifierBatch) the boxes
// that only inform (an OK button) are held; when the outermost batch closes they are shown in
// their order, except that two or more errors and warnings become one box at the place of the
// first: for each distinct text the captions it came with on one line and the text below it,
// so that nothing said is lost. Questions are asked at once: they need their answer.
//
// One long operation (loading a calibration) can so report a whole list of unresolved names
// in one box instead of one box per name. Calls come from the user-interface thread only.
class BatchingNotifier : public Notifier {
public:
    explicit BatchingNotifier(Notifier& target) : target_(target) {}

    MessageResult message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok) override;
    void status(const std::string& text) override { target_.status(text); }
    void connectionStatus(const std::string& text, bool announce) override {
        target_.connectionStatus(text, announce);
    }
    void progress(double fraction) override { target_.progress(fraction); }

    // Batches nest; the outermost one's caption heads the combined box.
    void beginBatch(const std::string& caption);
    void endBatch();
    bool batching() const { return depth_ > 0; }

    // The combined text of held boxes, as the end of a batch shows it.
    struct Held {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    static std::string combinedText(const std::vector<Held>& held);

private:
    Notifier& target_;
    int depth_ = 0;
    std::string caption_;
    std::vector<Held> held_;
};

// Holds the informing boxes of `notifier` for the life of this object (see BatchingNotifier).
class NotifierBatch {
public:
    NotifierBatch(BatchingNotifier& notifier, const std::string& caption) : notifier_(notifier) {
        notifier_.beginBatch(caption);
    }
    ~NotifierBatch() { notifier_.endBatch(); }
    NotifierBatch(const NotifierBatch&) = delete;
    NotifierBatch& operator=(const NotifierBatch&) = delete;

private:
    BatchingNotifier& notifier_;
};

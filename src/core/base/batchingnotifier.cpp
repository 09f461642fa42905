/*
 * Stands in front of another notifier and turns a burst of message boxes into fewer. Between
 * beginBatch and the matching endBatch, counted by depth_, message stores plain OK boxes in held_
 * instead of showing them. The endBatch that brings the count back to zero replays them in order,
 * with errors and warnings merged by combinedText when there are at least two.
 */
#include "base/batchingnotifier.h"

#include <algorithm>
#include <cstddef>

namespace {

bool listable(MessageIcon icon) {
    return icon == MessageIcon::Error || icon == MessageIcon::Warning;
}

} // namespace

MessageResult BatchingNotifier::message(const std::string& text, const std::string& caption,
                                        MessageIcon icon, MessageButtons buttons) {
    if (depth_ == 0 || buttons != MessageButtons::Ok)
        return target_.message(text, caption, icon, buttons);
    // The caller gets Ok before the user has seen the box, which works because an OK box has no
    // other answer.
    held_.push_back({text, caption, icon});
    return MessageResult::Ok;
}

void BatchingNotifier::beginBatch(const std::string& caption) {
    // Only the step from 0 to 1 sets the caption; nested batches leave it alone.
    if (depth_++ == 0)
        caption_ = caption;
}

void BatchingNotifier::endBatch() {
    // The test for zero comes first, so an unmatched call cannot make the count negative.
    if (depth_ == 0 || --depth_ > 0)
        return;
    std::vector<Held> held;
    // held_ is emptied before the first box is shown, so a call coming back into this object
    // meanwhile cannot change the list being walked.
    held.swap(held_);
    std::vector<Held> listed;
    for (const Held& h : held)
        if (listable(h.icon))
            listed.push_back(h);
    bool combinedShown = false;
    for (const Held& h : held) {
        // Held as warning A, information B, error C: A's turn shows the combined box with the
        // error icon, B follows on its own and C is skipped. With only A and B, both are shown
        // unchanged.
        if (listed.size() < 2 || !listable(h.icon)) {
            target_.message(h.text, h.caption, h.icon);
            continue;
        }
        if (combinedShown)
            continue;
        combinedShown = true;
        const bool anyError = std::any_of(listed.begin(), listed.end(), [](const Held& l) {
            return l.icon == MessageIcon::Error;
        });
        target_.message(combinedText(listed), caption_,
                        anyError ? MessageIcon::Error : MessageIcon::Warning);
    }
}

std::string BatchingNotifier::combinedText(const std::vector<Held>& held) {
    // Distinct texts in the order they first came, each with its distinct captions.
    struct Group {
        std::string text;
        std::vector<std::string> captions;
    };
    std::vector<Group> groups;
    for (const Held& h : held) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.text == h.text; });
        if (group == groups.end()) {
            groups.push_back({h.text, {}});
            // push_back may move the elements, so the iterator is set anew.
            group = groups.end() - 1;
        }
        if (!h.caption.empty() &&
            std::find(group->captions.begin(), group->captions.end(), h.caption) ==
                group->captions.end())
            group->captions.push_back(h.caption);
    }
    // Text "Missing" with captions x and z, and "Bad" with y, give "x, z", "Missing", an empty
    // line, "y" and "Bad", each on its own line.
    std::string out;
    for (const Group& g : groups) {
        if (!out.empty())
            out += "\n\n";
        for (std::size_t i = 0; i < g.captions.size(); ++i)
            out += (i > 0 ? ", " : "") + g.captions[i];
        if (!g.captions.empty())
            out += "\n";
        out += g.text;
    }
    return out;
}

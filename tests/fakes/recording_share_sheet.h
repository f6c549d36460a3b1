#pragma once

// A share sheet that keeps what it was handed and answers as the test says: at once, or once the
// test lets the held answer through.

#include "features/checkout/data/pending_answer.h"
#include "shared/platform/share_sheet.h"

#include <memory>
#include <vector>

namespace glimmerpad::test {

struct RecordingShareSheet final : ShareSheet {
    struct Handed {
        QString text;
        std::vector<SharedFile> files;
        QString subject;
    };
    std::vector<Handed> handed;
    ShareOutcome outcome = ShareOutcome::shared;
    // When set, every share waits for it.
    std::shared_ptr<checkout::PendingAnswer<ShareOutcome>> held;

    QCoro::Task<ShareOutcome> shareText(QString text, QString subject) override {
        Handed h;
        h.text = std::move(text);
        h.subject = std::move(subject);
        handed.push_back(std::move(h));
        const ShareOutcome answer = co_await answered();
        co_return answer;
    }
    QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString subject) override {
        Handed h;
        h.files = std::move(files);
        h.subject = std::move(subject);
        handed.push_back(std::move(h));
        const ShareOutcome answer = co_await answered();
        co_return answer;
    }

private:
    QCoro::Task<ShareOutcome> answered() {
        const std::shared_ptr<checkout::PendingAnswer<ShareOutcome>> gate = held;
        if (!gate)
            co_return outcome;
        const ShareOutcome answer = co_await gate;
        co_return answer;
    }
};

} // namespace glimmerpad::test

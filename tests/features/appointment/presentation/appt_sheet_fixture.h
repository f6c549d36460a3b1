/*
 * Drives an appointment detail sheet without its dialog, with scripted answers standing in for the
 * user. A test builds an item with sheetItem and sheetLine, fills the answer queues, then calls
 * open, which constructs the sheet over the rig's ports. What the sheet sends through those ports
 * and callbacks ends up in the rig's public vectors and counters, where the test reads it. Answers
 * are taken front first, and an empty queue gives a refusal rather than a wait. The ports hold the
 * rig's address, so the rig must stay where it was built.
 */
#pragma once

// A detail sheet without its dialog for the flow tests: the appointment from JSON, ports that
// record what the flows show, ask and file, and answers the test scripts.

#include "core/models/json_read.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_sheet_core.h"
#include "shared/l10n/app_localizations.h"
#include "json_view_of.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::test {

// Takes the inside of a JSON object without its braces, such as "id":7,"services":[...], and sends
// it through the same DTO parsing as any appointment JSON.
inline appointment::ApptItemPtr sheetItem(const std::string& members) {
    return appointment::ApptItem::fromDto(appointment::AppointmentDto::fromJson(test::jsonView("{" + members + "}")));
}

// One line: id, staff, minutes, guest, start offset (none: automatic).
inline std::string sheetLine(int id, int staff, int minutes, int guest = 0, std::optional<int> start = std::nullopt,
                             const std::string& more = {}) {
    // The other fields follow from the arguments: id 3 gives serviceId 103, sortOrder 3 and the
    // name "Service 3", and the base minutes equal the duration.
    std::string s = R"({"id":)" + std::to_string(id) + R"(,"serviceId":)" + std::to_string(100 + id) + R"(,"staffId":)" +
                    std::to_string(staff) + R"(,"durationMin":)" + std::to_string(minutes) + R"(,"serviceBaseMin":)" +
                    std::to_string(minutes) + R"(,"guestIndex":)" + std::to_string(guest) + R"(,"sortOrder":)" +
                    std::to_string(id) + R"(,"serviceName":"Service )" + std::to_string(id) + R"(","staffName":"Staff )" +
                    std::to_string(staff) + "\"";
    // Without an offset the key is left out altogether, which differs from writing 0: an offset of
    // 0 is a set start.
    if (start)
        s += R"(,"startOffsetMin":)" + std::to_string(*start);
    // Extra members are appended as they are, so they must begin with their own comma.
    return s + more + "}";
}

struct ShownToast {
    appointment::SheetToast kind;
    QString text;
};

struct SheetRig {
    std::vector<ShownToast> toasts;
    std::vector<appointment::ApptConflictRequest> conflicts;
    // A queued nullopt and an empty queue both answer with no choice.
    std::deque<std::optional<appointment::ApptConflictChoice>> conflictAnswers;
    std::vector<QString> asked;
    std::deque<bool> askAnswers;
    std::vector<obs::ObsEventDraft> filed;
    std::vector<std::pair<std::string, QString>> actions;
    int changed = 0, staffChanged = 0, resourcesChanged = 0;
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(8, 0));
    appointment::ApptSheetPorts ports;
    std::unique_ptr<appointment::ApptSheetCore> sheet;

    SheetRig() {
        setActiveLanguage(AppLanguage::English);
        ports.toast = [this](appointment::SheetToast kind, QString text, std::optional<int>) {
            toasts.push_back({kind, std::move(text)});
        };
        // The lambda is no coroutine itself: it hands the rig to a static one as a parameter, so
        // the suspended frame keeps its own pointer and does not lean on the lambda's capture.
        ports.showConflict = [this](appointment::ApptConflictRequest r) { return answerConflict(this, std::move(r)); };
        ports.ask = [this](QString title, QString text, QString, QString) { return answerAsk(this, title + " / " + text); };
        ports.report = [this](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };
        ports.recordAction = [this](std::string action, QString sentence, nlohmann::ordered_json) {
            actions.emplace_back(std::move(action), std::move(sentence));
        };
        ports.clock = [this] { return now; };
    }

    // Opening again destroys the earlier sheet, so references from a previous call dangle, while
    // the counters and records carry on.
    appointment::ApptSheetCore& open(appointment::ApptItemPtr item, bool use24h = false) {
        appointment::ApptSheetCallbacks callbacks;
        callbacks.onChanged = [this] { ++changed; };
        callbacks.onStaffChanged = [this] { ++staffChanged; };
        callbacks.onResourcesChanged = [this] { ++resourcesChanged; };
        sheet = std::make_unique<appointment::ApptSheetCore>(std::move(item), ports, callbacks, use24h, false);
        return *sheet;
    }
    appointment::SheetRef ref() { return sheet.get(); }

    QStringList toastTexts() const {
        QStringList out;
        for (const auto& t : toasts)
            out << t.text;
        return out;
    }

private:
    static QCoro::Task<std::optional<appointment::ApptConflictChoice>> answerConflict(SheetRig* rig,
                                                                                      appointment::ApptConflictRequest r) {
        rig->conflicts.push_back(std::move(r));
        std::optional<appointment::ApptConflictChoice> choice;
        if (!rig->conflictAnswers.empty()) {
            choice = rig->conflictAnswers.front();
            rig->conflictAnswers.pop_front();
        }
        co_return choice;
    }
    static QCoro::Task<bool> answerAsk(SheetRig* rig, QString question) {
        rig->asked.push_back(std::move(question));
        bool yes = false;
        if (!rig->askAnswers.empty()) {
            yes = rig->askAnswers.front();
            rig->askAnswers.pop_front();
        }
        co_return yes;
    }
};

} // namespace glimmerpad::test

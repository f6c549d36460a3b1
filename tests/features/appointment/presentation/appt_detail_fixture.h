#pragma once

// Appointments for the detail sheet's tests and a sheet over fake surroundings: what it toasts,
// files and records is kept, its questions answer what the test set.

#include "features/appointment/presentation/appt_detail_flows.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "ready_task.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::test {

inline appointment::ApptServiceDto apptLine(std::int64_t id, QString service, std::int64_t minutes,
                                            std::int64_t guestIndex = 0, QString staff = QStringLiteral("Ana"),
                                            std::int64_t staffId = 1) {
    appointment::ApptServiceDto line;
    line.id = id;
    line.serviceId = 100 + id;
    line.serviceName = std::move(service);
    line.durationMin = minutes;
    line.serviceBaseMin = minutes;
    line.guestIndex = guestIndex;
    line.staffName = std::move(staff);
    line.staffId = staffId;
    line.sortOrder = id;
    return line;
}

inline appointment::ApptGuestDto apptGuest(std::int64_t index, QString name = {}, std::int64_t customerId = 0) {
    appointment::ApptGuestDto g;
    g.guestIndex = index;
    g.customerName = std::move(name);
    g.customerId = customerId;
    g.isGuest = g.customerName.isEmpty();
    return g;
}

// Chloe Tran's appointment on Dec 29, 2026 at 9:05 with one line of an hour.
inline appointment::AppointmentDto apptDto(QString status = QStringLiteral("scheduled")) {
    appointment::AppointmentDto dto;
    dto.id = 41;
    dto.customerId = 7;
    dto.customerName = QStringLiteral("Chloe Tran");
    dto.customerPhone = QStringLiteral("4155550134");
    dto.scheduledAt = QDateTime(QDate(2026, 12, 29), QTime(9, 5));
    dto.status = std::move(status);
    dto.services.push_back(apptLine(1, QStringLiteral("Gel Manicure"), 60));
    return dto;
}

inline appointment::ApptItemPtr apptItem(const appointment::AppointmentDto& dto) {
    return appointment::ApptItem::fromDto(dto);
}

struct ApptSheetRecord {
    std::vector<std::pair<appointment::ApptToastKind, QString>> toasts;
    std::vector<obs::ObsEventDraft> reports;
    std::vector<std::pair<std::string, QString>> actions;
    std::vector<std::string> calls; // the opener's callbacks, in order

    QString lastToast() const { return toasts.empty() ? QString() : toasts.back().second; }
    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const auto& r : reports)
            out.push_back(r.context.value("reason", std::string()));
        return out;
    }
};

// Ports that keep what the sheet shows and files in `record`.
inline appointment::ApptDetailPorts recordingPorts(std::shared_ptr<ApptSheetRecord> record) {
    appointment::ApptDetailPorts p;
    p.toast = [record](appointment::ApptToastKind kind, QString text, std::optional<int>) {
        record->toasts.emplace_back(kind, std::move(text));
    };
    p.report = [record](obs::ObsEventDraft draft) { record->reports.push_back(std::move(draft)); };
    p.recordAction = [record](std::string action, QString sentence, nlohmann::ordered_json) {
        record->actions.emplace_back(std::move(action), std::move(sentence));
    };
    p.clock = [] { return QDateTime(QDate(2026, 12, 29), QTime(8, 0)); };
    return p;
}

inline appointment::ApptDetailCallbacks recordingCallbacks(std::shared_ptr<ApptSheetRecord> record) {
    appointment::ApptDetailCallbacks c;
    c.onCheckedIn = [record] { record->calls.push_back("onCheckedIn"); };
    c.onStaffChanged = [record] { record->calls.push_back("onStaffChanged"); };
    c.onResourcesChanged = [record] { record->calls.push_back("onResourcesChanged"); };
    c.onSeriesCancelled = [record] { record->calls.push_back("onSeriesCancelled"); };
    c.onChanged = [record] { record->calls.push_back("onChanged"); };
    return c;
}

// The program's flows and save frame over the sheet's own ports (no dialogs): a change of lines,
// guests or timing is saved, told, closed and toasted as in the program.
inline appointment::ApptSheetCore* attachSheetFlows(appointment::ApptDetailViewModel& vm) {
    return appointment::attachApptSheetFlows(vm, appointment::apptSheetFlowPorts(vm, appointment::ApptSheetFlowWiring{}));
}

} // namespace glimmerpad::test

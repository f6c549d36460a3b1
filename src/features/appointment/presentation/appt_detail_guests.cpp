// The detail sheet's guests: adding one with its customer and up to three services, filling in a
// placeholder guest's name, pointing a guest at an existing customer, removing a guest, and putting
// lines back in turn.

#include "core/utils/detach.h"
#include "features/appointment/data/appt_guest_labels.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

// Runs the guest edits of an appointment: each public method checks that the edit is allowed now,
// then starts a detached coroutine that asks the user what it needs and sends one repository call.
// The flows don't save directly. They wrap the call in a save function and hand it to
// saveWindowChange through guestChangeFlow, and the activity log is written inside that function,
// after the repository call returns. The view-model can go away while a dialog or a call is open,
// so the flows hold it by QPointer and test it, and that the sheet is still open, after each
// dialog.
std::vector<booking::LineTiming> alignedGuestTiming(std::int64_t start, const std::vector<std::int64_t>& durations) {
    std::vector<booking::LineTiming> out;
    std::int64_t at = start;
    // Each line starts where the one before it ends. A start of 90 with durations 30, 45 and 20
    // gives offsets 90, 120 and 165; no durations give an empty list.
    for (const std::int64_t d : durations) {
        booking::LineTiming t;
        t.startOffsetMin = at;
        out.push_back(t);
        at += d;
    }
    return out;
}

namespace {

// Shared last step of the guest and timing flows. The parameters are taken by value because a
// coroutine frame keeps only copies of them, and a reference could dangle once the caller has
// returned.
QCoro::Task<> guestChangeFlow(QPointer<ApptDetailViewModel> self, std::function<QCoro::Task<>()> save, std::string reason,
                              QString message, std::optional<int> durationMs) {
    if (!self)
        co_return;
    ApptSaveRequest request;
    request.save = std::move(save);
    request.reason = std::move(reason);
    request.successText = std::move(message);
    // Left empty, no duration of its own is asked for; only the removal message passes one.
    request.successDurationMs = durationMs;
    co_await self->saveWindowChange(std::move(request));
}

QString guestsUpdated() { return tr3("Guests updated.", "客人已更新。", "客人已更新。"); }

QCoro::Task<> addGuestSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                           std::optional<std::int64_t> customerId, std::vector<GuestServiceChoice> services,
                           std::optional<std::vector<booking::LineTiming>> timing) {
    // Counted before the vector is moved into the call below, after which its size can't be relied
    // on.
    const auto count = static_cast<std::int64_t>(services.size());
    co_await repo->addGuest(id, customerId, std::move(services), std::move(timing));
    // Reached only when the call did not throw, so a failed save leaves no log entry. If the
    // view-model is gone, the guest is still added but not logged.
    if (self)
        self->logAppt("appointment_guest_added",
                      count == 1 ? QStringLiteral("Added a guest to appointment #%1 (1 service)").arg(id)
                                 : QStringLiteral("Added a guest to appointment #%1 (%2 services)").arg(id).arg(count),
                      std::nullopt, count);
}

// Collects a new guest from the dialog and turns the chosen lines into the repository's form. The
// number, the start and the id come from the item as it was before the dialog opened.
QCoro::Task<> addGuestFlow(QPointer<ApptDetailViewModel> self) {
    if (!self || self->busy())
        co_return;
    // A copy, so the callbacks stay alive across the dialog even if the view-model is destroyed
    // meanwhile.
    const ApptDetailPorts ports = self->ports();
    if (!ports.pickGuest || !ports.appointments)
        co_return;
    const ApptItemPtr item = self->itemPtr();
    const std::int64_t number = apptNextGuestNumber(*item);
    const bool explicitTiming = item->isExplicitTiming();
    // With explicit timing the new guest starts after the whole present timeline: a totalMin of
    // 120 puts the first service at offset 120. With services in turn the dialog gets offset 0.
    const std::int64_t start = explicitTiming ? item->timeline().totalMin : 0;
    // The dialog checks its technicians at Save; a new guest is tested for nothing else.
    const std::optional<ApptNewGuest> choice = co_await ports.pickGuest(number, item->lineMoment(start));
    // A cancelled dialog, a choice without services, or a sheet closed in the meantime ends the
    // flow with nothing sent.
    if (!choice || choice->lines.empty() || !self || !self->isOpen())
        co_return;
    // Both lists are filled in the same order, because the timing built from durations is matched
    // to the services by position.
    std::vector<GuestServiceChoice> services;
    std::vector<std::int64_t> durations;
    for (const auto& line : choice->lines) {
        GuestServiceChoice service;
        service.serviceId = line.serviceId;
        service.staffId = line.staffId;
        services.push_back(service);
        durations.push_back(line.blockMinutes);
    }
    // Stays empty for an appointment whose services run in turn, so that adding a guest does not
    // give it explicit times.
    std::optional<std::vector<booking::LineTiming>> timing;
    if (explicitTiming)
        timing = alignedGuestTiming(start, durations);
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = item->appointmentId;
    const std::optional<std::int64_t> customerId = choice->customerId;
    // The lambda only calls a named coroutine, which copies the values into its own frame. Were
    // the lambda itself a coroutine, its captures would live in the closure and be lost if that
    // were destroyed before the save ended.
    std::function<QCoro::Task<>()> save = [repo, self, id, customerId, services, timing] {
        return addGuestSave(repo, self, id, customerId, services, timing);
    };
    co_await guestChangeFlow(self, std::move(save), "guest_change", guestsUpdated(), std::nullopt);
}

QCoro::Task<> renameGuestSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                              std::int64_t guest, ApptGuestName name) {
    co_await repo->renameGuest(id, guest, name.name, name.phone, name.email);
    // Indexes count from 0, the booker, while the log counts from 1: index 2 is logged as guest 3.
    if (self)
        self->logAppt("appointment_guest_renamed",
                      QStringLiteral("Filled in the name of guest %1 on appointment #%2").arg(guest + 1).arg(id));
}

QCoro::Task<> renameGuestFlow(QPointer<ApptDetailViewModel> self, std::int64_t guest) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    if (!ports.askGuestName || !ports.appointments)
        co_return;
    const std::optional<ApptGuestName> name = co_await ports.askGuestName();
    // A name of spaces alone counts as no name. The trim serves only this test; the name goes on
    // as the dialog gave it.
    if (!name || name->name.trimmed().isEmpty() || !self || !self->isOpen())
        co_return;
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = self->item().appointmentId;
    const ApptGuestName given = *name;
    std::function<QCoro::Task<>()> save = [repo, self, id, guest, given] { return renameGuestSave(repo, self, id, guest, given); };
    co_await guestChangeFlow(self, std::move(save), "guest_change", guestsUpdated(), std::nullopt);
}

QCoro::Task<> linkGuestSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                            std::int64_t guest, std::int64_t customerId) {
    co_await repo->linkGuest(id, guest, customerId);
    if (self)
        self->logAppt("appointment_guest_linked",
                      QStringLiteral("Pointed guest %1 on appointment #%2 at an existing customer").arg(guest + 1).arg(id));
}

// Only the id of the picked customer is sent, so the name and contact details in the picker's
// result are not written to the appointment here.
QCoro::Task<> linkGuestFlow(QPointer<ApptDetailViewModel> self, std::int64_t guest) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    if (!ports.pickCustomer || !ports.appointments)
        co_return;
    const std::optional<models::CustomerDto> customer = co_await ports.pickCustomer();
    if (!customer || !self || !self->isOpen())
        co_return;
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = self->item().appointmentId;
    const std::int64_t customerId = customer->id;
    std::function<QCoro::Task<>()> save = [repo, self, id, guest, customerId] { return linkGuestSave(repo, self, id, guest, customerId); };
    co_await guestChangeFlow(self, std::move(save), "guest_change", guestsUpdated(), std::nullopt);
}

QCoro::Task<> removeGuestSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                              std::int64_t guest) {
    co_await repo->removeGuest(id, guest);
    if (self)
        self->logAppt("appointment_guest_removed", QStringLiteral("Removed guest %1 from appointment #%2").arg(guest + 1).arg(id));
}

// Takes the guest record by value, since its label and index are needed after the confirmation,
// when the list it came from may have been replaced.
QCoro::Task<> removeGuestFlow(QPointer<ApptDetailViewModel> self, ApptGuestDto guest) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    if (!ports.ask || !ports.appointments)
        co_return;
    const QString label = apptGuestLabel(guest, self->language());
    const bool confirmed = co_await ports.ask(tr3("Remove guest", "移除這位", "移除这位"),
                                              tr3(QStringLiteral("Remove %1 from this appointment?").arg(label),
                                                  QStringLiteral("從這張預約移除 %1?").arg(label),
                                                  QStringLiteral("从这张预约移除 %1?").arg(label)),
                                              tr3("Cancel", "取消", "取消"), tr3("Remove guest", "移除這位", "移除这位"), true);
    if (!confirmed || !self || !self->isOpen())
        co_return;
    // The booker is not in the guest list: its size is the number of people left.
    const auto left = static_cast<std::int64_t>(self->item().guests.size());
    const QString n = QString::number(left);
    // Put together before the save, while the list still holds the guest being removed. With the
    // booker and two guests the list size is 2, and two people remain. Only the English text needs
    // a separate form for one.
    const QString message =
        tr3(QStringLiteral("Removed %1 \u00b7 %2 left \u00b7 guest numbers updated")
                .arg(label, left == 1 ? QStringLiteral("1 guest") : QStringLiteral("%1 guests").arg(n)),
            QStringLiteral("已移除 %1 \u00b7 還剩 %2 位 \u00b7 客人編號已重新排列").arg(label, n),
            QStringLiteral("已移除 %1 \u00b7 还剩 %2 位 \u00b7 客人编号已重新排列").arg(label, n));
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = self->item().appointmentId;
    const std::int64_t index = guest.guestIndex;
    std::function<QCoro::Task<>()> save = [repo, self, id, index] { return removeGuestSave(repo, self, id, index); };
    // The message also says that the numbers have changed, and it is the one guest message given
    // its own duration.
    co_await guestChangeFlow(self, std::move(save), "guest_change", message, 4000);
}

QCoro::Task<> timingSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                         std::optional<std::vector<std::pair<std::int64_t, booking::LineTiming>>> timing, QString sentence) {
    co_await repo->setTiming(id, std::move(timing));
    if (self)
        self->logAppt("appointment_service_timing_reset", sentence);
}

// Puts one guest's lines back in turn, or the whole appointment's when guest is empty. The whole
// case sends an empty timing.
QCoro::Task<> backToInTurnFlow(QPointer<ApptDetailViewModel> self, std::optional<std::int64_t> guest) {
    if (!self || self->busy() || !self->ports().appointments)
        co_return;
    const ApptItemPtr item = self->itemPtr();
    std::optional<std::vector<std::pair<std::int64_t, booking::LineTiming>>> timing;
    QString sentence = QStringLiteral("Put the services on appointment #%1 back in turn").arg(item->appointmentId);
    if (guest) {
        // Holds the timing of the lines with this guest back in turn. When it returns nothing,
        // timing stays empty and the request is the same as for the whole appointment.
        if (const auto lines = item->timingWithGuestInTurn(*guest)) {
            std::vector<std::pair<std::int64_t, booking::LineTiming>> pairs;
            for (const auto& l : *lines)
                pairs.emplace_back(l.lineId, l.timing);
            timing = std::move(pairs);
        }
        sentence = QStringLiteral("Put the services of guest %1 on appointment #%2 back in turn").arg(*guest + 1).arg(item->appointmentId);
    }
    const std::shared_ptr<AppointmentRepository> repo = self->ports().appointments;
    const std::int64_t id = item->appointmentId;
    std::function<QCoro::Task<>()> save = [repo, self, id, timing, sentence] { return timingSave(repo, self, id, timing, sentence); };
    co_await guestChangeFlow(self, std::move(save), "service_timing",
                             tr3("Service time updated.", "服務時間已更新。", "服务时间已更新。"), std::nullopt);
}

// Takes exceptions that leave a detached flow, which has no caller to catch them. Busy is cleared
// here because the flow can no longer do it, and only while the sheet is open.
utils::DetachedFailure guestsFailure(QPointer<ApptDetailViewModel> self, std::string reason) {
    return [self, reason](std::exception_ptr failure) {
        if (!self)
            return;
        self->reportError(reason, failure);
        if (self->isOpen())
            self->setBusy(false);
    };
}

} // namespace

void ApptDetailViewModel::addGuest() {
    // The booker counts towards the ten but is not in guests, so nine listed guests already make
    // the group full. rebuildServices uses the same sum for the button's reason; change both
    // together.
    if (busy_ || !isScheduled() || timeLockedReason() || item_->guests.size() + 1 >= 10)
        return;
    utils::detach(addGuestFlow(self()), guestsFailure(self(), "guest_change"));
}

void ApptDetailViewModel::renameGuest(int guestIndex) {
    const std::optional<ApptGuestDto> guest = guestAt(guestIndex);
    // Does not ask for a scheduled appointment, unlike the other guest edits; canNameGuest
    // decides. The guest must still be a placeholder.
    if (busy_ || !canNameGuest() || !guest || !guest->isGuest)
        return;
    utils::detach(renameGuestFlow(self(), guestIndex), guestsFailure(self(), "guest_change"));
}

void ApptDetailViewModel::linkGuest(int guestIndex) {
    // guestAt returns a record for index 0 only while the booker is a placeholder, so a booker who
    // is already a customer can't be pointed elsewhere here.
    if (busy_ || !isScheduled() || !guestAt(guestIndex))
        return;
    utils::detach(linkGuestFlow(self(), guestIndex), guestsFailure(self(), "guest_change"));
}

void ApptDetailViewModel::removeGuest(int guestIndex) {
    const std::optional<ApptGuestDto> guest = guestAt(guestIndex);
    // Index 0 is the booker, whom the appointment can't lose this way.
    if (busy_ || !isScheduled() || guestIndex == 0 || !guest)
        return;
    utils::detach(removeGuestFlow(self(), *guest), guestsFailure(self(), "guest_change"));
}

void ApptDetailViewModel::backToInTurn() {
    // Without explicit timing the services already run in turn, so there is nothing to reset.
    if (!busy_ && canEditTiming() && item_->isExplicitTiming())
        utils::detach(backToInTurnFlow(self(), std::nullopt), guestsFailure(self(), "service_timing"));
}

void ApptDetailViewModel::guestBackToInTurn(int guestIndex) {
    // Offered for groups only; a single person's lines are reset through backToInTurn.
    if (!busy_ && canEditTiming() && item_->isExplicitTiming() && item_->isGroup())
        utils::detach(backToInTurnFlow(self(), static_cast<std::int64_t>(guestIndex)), guestsFailure(self(), "service_timing"));
}

} // namespace glimmerpad::appointment

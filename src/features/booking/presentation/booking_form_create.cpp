// Creation: the walk-in ticket, the series, and the one-off appointment whose unassigned lines get
// staff automatically, trying the next candidate after a staff conflict and finally offering to
// book over it.
//
// A creation whose outcome is unknown (no reply: a time-out, a lost connection) may have been
// booked all the same. Its idempotency key is kept and sent again while the form builds the same
// body, so the primary answers the first booking instead of making a second one; any other body
// gets a fresh key.

#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/utils/contact_normalize.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

#include <algorithm>

namespace glimmerpad::booking {

namespace {

// True when the failure is an ApiError that carries no reply, so nobody can say whether the
// booking was made. An ApiError with a reply is an answer, and any other exception type counts as
// a known outcome. The pointer must not be null, because rethrowing a null one is undefined;
// callers test it first.
bool outcomeUnknown(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return !e.reply;
    } catch (...) {
        return false;
    }
}

QString startText(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace

// Reuses the kept key on an exact match of the serialized body. Say body A timed out under key K1:
// sending A again gives K1, while an edited body B gets a new key. The pair is also noted in
// attempt_, which settleKey needs once the request has ended.
std::string BookingFormViewModel::keyFor(const std::string& body) {
    std::string key = pendingCreate_ && pendingCreate_->body == body ? pendingCreate_->key : network::newIdempotencyKey();
    attempt_ = PendingCreate{key, body};
    return key;
}

// Ends the attempt that keyFor opened. An unknown outcome keeps key and body for a resend; a
// success or an answered refusal drops them, so the same body sent later counts as a new booking.
void BookingFormViewModel::settleKey(bool unknown) {
    if (unknown && attempt_)
        pendingCreate_ = attempt_;
    else
        pendingCreate_.reset();
    attempt_.reset();
}

// Returns one staff id per line, in line order. Staff already set on a line is kept; the others
// come from the candidates, moved on by the line's offset. Each unassigned line needs a non-empty
// candidate list, which createAppointment checks before calling.
std::vector<std::int64_t> BookingFormViewModel::staffForAttempt(const std::map<int, std::vector<staff::StaffDto>>& candidates,
                                                                 const std::map<int, int>& offsets) const {
    std::vector<std::optional<std::int64_t>> own;
    for (const auto& l : lines_)
        own.push_back(l->staff ? std::optional<std::int64_t>(l->staff->id) : std::nullopt);
    std::map<int, std::vector<std::int64_t>> ids;
    for (const auto& [line, list] : candidates)
        for (const auto& s : list)
            ids[line].push_back(s.id);
    // Without explicit timing or a party, each line takes its candidate on its own, with no look
    // at the time windows of the others.
    if (!explicitTiming() && !isParty()) {
        std::vector<std::int64_t> out;
        for (int i = 0; i < int(lines_.size()); ++i) {
            if (own[std::size_t(i)]) {
                out.push_back(*own[std::size_t(i)]);
                continue;
            }
            const auto& list = ids.at(i);
            const int offset = offsets.count(i) ? offsets.at(i) : 0;
            // An offset past the end stays on the last candidate: with three candidates, offset 5
            // gives index min(5, 2) = 2.
            out.push_back(list[std::size_t(std::min<int>(offset, int(list.size()) - 1))]);
        }
        return out;
    }
    // With explicit timing or several guests, lines can run at the same time, so the choice also
    // needs each line's window to keep one person off two overlapping lines. A line without a
    // segment gets a default window.
    const ServiceTimeline timeline = flatTimeline();
    std::vector<TimeWindow> windows;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const LineSegment* seg = timeline.segmentOf(i);
        windows.push_back(seg ? TimeWindow{seg->startMin, seg->endMin} : TimeWindow{});
    }
    return resolveAutoAssignAvoidingOverlap(ids, own, offsets, windows);
}

// Makes one attempt: builds the request, sends it, settles the key and records the activity. It
// needs a customer and one staff id per line. A failure is rethrown for the caller to judge, and
// resourceConflicts is written only after a success with the form still open.
QCoro::Task<std::int64_t> BookingFormViewModel::sendAppointment(std::optional<QString> note, bool force,
                                                                std::vector<std::int64_t> staffIds,
                                                                std::map<std::int64_t, QString> staffNames,
                                                                std::vector<std::int64_t>* resourceConflicts) {
    appointment::NewAppointment b;
    b.customerId = customer_->id;
    b.scheduledAt = scheduledAt();
    // Rebuilt on each attempt and kept parallel to lines_: createAppointment uses it to find the
    // line whose staff member was refused.
    attemptStaffNames_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const BookingLine& l = *lines_[i];
        b.services.push_back({l.service.id, staffIds[i], l.customerPackageId, l.guestIndex});
        const auto name = staffNames.find(staffIds[i]);
        attemptStaffNames_.push_back(name == staffNames.end() ? std::nullopt : std::optional<QString>(name->second));
    }
    if (isParty())
        for (const auto& g : guests_) {
            b.guests.push_back({g.guestIndex, g.customer ? std::optional<std::int64_t>(g.customer->id) : std::nullopt});
            // Typed details go along only for a guest without a customer record and with a name
            // that isn't blank; a phone number alone is not sent.
            if (!g.customer && !g.name.trimmed().isEmpty())
                b.typedGuests[g.guestIndex] = appointment::TypedGuest{g.name.trimmed(), utils::normalizePhone(g.phone)};
        }
    b.notes = note;
    std::vector<std::int64_t> resourceIds;
    for (const auto& l : lines_)
        if (l->resourceId)
            resourceIds.push_back(*l->resourceId);
    if (!resourceIds.empty())
        b.resourceIds = resourceIds;
    b.ignoreStaffConflict = force;
    b.timing = timingPayload();
    // Has to follow the other fields, since a field filled in later would escape the comparison in
    // keyFor. The body is serialized before the key is assigned, so the key itself cannot make two
    // equal bookings look different.
    b.idempotencyKey = keyFor(appointment::newAppointmentBody(b).dump());

    // Copied before the wait because b is moved into the call and the form may change or go away
    // meanwhile. The activity sentence then describes what was sent.
    const QString customerName = customer_->name;
    const std::int64_t customerId = customer_->id;
    const QDateTime at = b.scheduledAt;
    const std::size_t count = lines_.size();
    QStringList names;
    for (const auto& n : attemptStaffNames_)
        if (n && !names.contains(*n))
            names << *n;

    // The form can be destroyed while the request runs. This local copy of the flag outlives it,
    // and the copied port keeps the callable alive as well.
    const std::shared_ptr<bool> alive = alive_;
    const auto create = ports_.createAppointment;
    // The exception is held instead of leaving at once, so that success and failure both pass the
    // alive check and settle the key first.
    std::exception_ptr failure;
    appointment::CreatedAppointment created;
    try {
        created = co_await create(std::move(b));
    } catch (...) {
        failure = std::current_exception();
    }
    // With the form gone no member may be touched, so the key is not settled and nothing is
    // recorded; the caller still gets the id or the exception.
    if (!*alive) {
        if (failure)
            std::rethrow_exception(failure);
        co_return created.id;
    }
    settleKey(failure && outcomeUnknown(failure));
    if (failure)
        std::rethrow_exception(failure);
    // The three texts go into one arg call, which replaces them in a single pass. A customer name
    // that contains "%4" is therefore not taken for a placeholder.
    QString sentence = QStringLiteral("Created appointment #%1 for customer %2 on %3 with %4")
                           .arg(created.id)
                           .arg(customerName, startText(at), names.join(QStringLiteral(", ")));
    if (force)
        sentence += QStringLiteral(" (despite a staff conflict)");
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    ids["appointmentId"] = created.id;
    ids["customerId"] = customerId;
    ids["qty"] = count;
    record("appointment_created", sentence, ids);
    *resourceConflicts = created.resourceConflicts;
    co_return created.id;
}

// Finds candidates for the unassigned lines, sends, and after a staff conflict moves the refused
// line to its next candidate. When a line runs out, it asks whether to book over the conflict.
// Returns the resource conflicts of the booking made; throws NoEligibleStaff, AutoAssignCancelled
// or the failure of the request.
QCoro::Task<std::vector<std::int64_t>> BookingFormViewModel::createAppointment(std::optional<QString> note) {
    const std::shared_ptr<bool> alive = alive_;
    std::map<int, std::vector<staff::StaffDto>> candidates;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const LinePtr line = lines_[std::size_t(i)];
        if (line->staff)
            continue;
        staff::StaffPickerSource source;
        // Asked once per unassigned line, at that line's own start, because lines can start at
        // different times.
        if (ports_.staffSourceAt)
            source = co_await ports_.staffSourceAt(startOf(*line));
        if (!*alive)
            throw AutoAssignCancelled{};
        candidates[i] = autoAssignCandidates(line->service.categoryId, source);
    }
    // Checked before the first request, so a line nobody can take stops the creation with nothing
    // sent.
    for (const auto& [i, list] : candidates)
        if (list.empty())
            throw NoEligibleStaff{lines_[std::size_t(i)]->service.name};

    std::map<int, int> offsets;
    std::map<std::int64_t, QString> names;
    std::size_t total = 0;
    for (const auto& l : lines_)
        if (l->staff)
            names[l->staff->id] = l->staff->name;
    for (const auto& [i, list] : candidates) {
        offsets[i] = 0;
        total += list.size();
        for (const auto& s : list)
            names[s.id] = s.name;
    }

    std::vector<std::int64_t> conflicts;
    // Caps the number of requests. With two unassigned lines of three and two candidates, total is
    // 5 and at most 6 attempts are sent. Only an appointment conflict leads to another round;
    // other exceptions leave the loop.
    for (std::size_t attempt = 0; attempt < 1 + total; ++attempt) {
        std::optional<appointment::AppointmentConflictException> refused;
        try {
            co_await sendAppointment(note, false, staffForAttempt(candidates, offsets), names, &conflicts);
            co_return conflicts;
        } catch (const appointment::AppointmentConflictException& e) {
            refused = e;
        }
        if (!*alive)
            throw AutoAssignCancelled{};
        // The first reported conflict decides, and it is matched by staff name against the names
        // of the last attempt.
        const std::optional<QString> name =
            refused->conflicts.empty() ? std::nullopt : refused->conflicts.front().staffName;
        std::optional<int> lineOf;
        for (const auto& [i, list] : candidates)
            if (i < int(attemptStaffNames_.size()) && attemptStaffNames_[std::size_t(i)] == name) {
                lineOf = i;
                break;
            }
        // No automatically assigned line used that name, as when the conflict is with staff chosen
        // by hand. Such a choice is not swapped, so the refusal goes to the caller.
        if (!lineOf)
            throw *refused;
        const auto& list = candidates[*lineOf];
        // Looks up where the refused person stands in the list instead of adding one to the
        // offset, because staffForAttempt may have picked someone other than the one at the
        // offset. With three candidates, a refusal of the second (k = 1) sets offset 2; a refusal
        // of the third leaves nobody and ends the retries.
        int k = -1;
        for (int p = 0; p < int(list.size()); ++p)
            if (name && list[std::size_t(p)].name == *name) {
                k = p;
                break;
            }
        if (k + 1 >= int(list.size()))
            break;
        offsets[*lineOf] = k + 1;
    }
    if (!*alive)
        throw AutoAssignCancelled{};
    // Back to each line's first choice for booking over the conflict; the question names these
    // first choices, each name once.
    for (auto& [i, o] : offsets)
        o = 0;
    QStringList first;
    for (const auto& [i, list] : candidates)
        if (!first.contains(list.front().name))
            first << list.front().name;
    // Lifted while the question waits for the user, and set again before the forced send.
    submitting_ = false;
    redraw();
    // Without a way to ask, the answer stays no and the creation ends as cancelled.
    bool yes = false;
    if (ports_.ask)
        yes = co_await ports_.ask(
            tr3("Everyone's Fully Booked", "所有員工都滿約了", "所有员工都满约了"),
            tr3(QStringLiteral("Every available staff member is already booked at this time. Create the appointment anyway? It will be "
                               "booked under %1, who already has an appointment then. You can reassign staff later."),
                QStringLiteral("這個時段的每位員工都已經被預約了。仍要建立這筆預約嗎？將會指派給 %1，該員工此時段已有其他預約。之後可以再改指派的員工。"),
                QStringLiteral("这个时段的每位员工都已经被预约了。仍要建立这笔预约吗？将会指派给 %1，该员工此时段已有其他预约。之后可以再改指派的员工。"))
                .arg(first.join(QStringLiteral(", "))),
            tr3("Go Back", "返回修改", "返回修改"), tr3("Create Anyway", "仍要建立", "仍要建立"));
    if (!*alive || !yes)
        throw AutoAssignCancelled{};
    submitting_ = true;
    redraw();
    // Outside the retry loop, so a failure here goes straight to the caller.
    co_await sendAppointment(note, true, staffForAttempt(candidates, offsets), names, &conflicts);
    co_return conflicts;
}

// Books the series with a single request. Unlike createAppointment it looks for no candidates and
// does not retry: a line without staff is sent with id 0. A customer must be set.
QCoro::Task<> BookingFormViewModel::createRecurringSeries(std::optional<QString> note) {
    const std::shared_ptr<bool> alive = alive_;
    appointment::NewSeries s;
    s.customerId = customer_->id;
    s.scheduledAt = scheduledAt();
    s.recurrence = recurrence_;
    s.occurrences = occurrences_;
    for (const auto& l : lines_)
        s.services.push_back({l->service.id, l->staff ? l->staff->id : 0, l->customerPackageId});
    s.timing = timingPayload();
    s.notes = note;
    s.idempotencyKey = keyFor(appointment::newSeriesBody(s).dump());
    const QString customerName = customer_->name;
    const std::int64_t customerId = customer_->id;
    const QDateTime at = s.scheduledAt;
    // The number of appointments asked for; the recorded sentence and qty use it, not the size of
    // the result.
    const int count = occurrences_;

    const auto create = ports_.createSeries;
    std::exception_ptr failure;
    appointment::RecurrenceResult result;
    try {
        result = co_await create(std::move(s));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    settleKey(failure && outcomeUnknown(failure));
    if (failure)
        std::rethrow_exception(failure);
    // Conflicts in single occurrences do not fail the series. They are counted from the result,
    // added to the activity sentence and shown in a toast.
    const auto flagged = std::count_if(result.occurrences.begin(), result.occurrences.end(), [](const auto& o) { return o.hasConflict; });
    QString sentence = QStringLiteral("Created a recurring series of %1 %2 for customer %3 starting %4")
                           .arg(count)
                           .arg(count == 1 ? QStringLiteral("appointment") : QStringLiteral("appointments"), customerName, startText(at));
    if (flagged > 0)
        sentence += QStringLiteral(" (%1 flagged with scheduling conflicts)").arg(flagged);
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    ids["customerId"] = customerId;
    ids["qty"] = count;
    record("recurring_series_created", sentence, ids);
    if (flagged > 0)
        toast(ToastKind::error, tr3("%1 occurrence(s) have scheduling conflicts", "%1 個時段有衝突", "%1 个时段有冲突").arg(flagged));
}

// Builds the ticket twice from the same lines: services goes to the port, while the JSON body
// serves only to choose the idempotency key. A new field that changes the ticket must go into
// both, or a changed ticket could be sent under the old key.
QCoro::Task<> BookingFormViewModel::createTicket(std::optional<QString> note) {
    std::vector<WalkInService> services;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const auto& l : lines_) {
        WalkInService s;
        s.serviceId = l->service.id;
        s.serviceName = l->service.name;
        s.price = l->price();
        if (l->staff)
            s.staffId = l->staff->id;
        s.customerPackageId = l->customerPackageId;
        s.resourceId = l->resourceId;
        // A custom price is passed on only when no package card pays for the line.
        if (!l->customerPackageId)
            s.customPrice = l->customPrice;
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        line["serviceId"] = s.serviceId;
        line["price"] = s.price.cents();
        line["staffId"] = s.staffId ? nlohmann::ordered_json(*s.staffId) : nlohmann::ordered_json();
        line["customerPackageId"] = s.customerPackageId ? nlohmann::ordered_json(*s.customerPackageId) : nlohmann::ordered_json();
        line["resourceId"] = s.resourceId ? nlohmann::ordered_json(*s.resourceId) : nlohmann::ordered_json();
        line["customPrice"] = s.customPrice ? nlohmann::ordered_json(s.customPrice->cents()) : nlohmann::ordered_json();
        lines.push_back(std::move(line));
        services.push_back(std::move(s));
    }
    // A ticket may have no customer, unlike an appointment or a series; it is then recorded as
    // being for a guest.
    const std::optional<std::int64_t> customerId = customer_ ? std::optional<std::int64_t>(customer_->id) : std::nullopt;
    body["customerId"] = customerId ? nlohmann::ordered_json(*customerId) : nlohmann::ordered_json();
    body["services"] = std::move(lines);
    body["notes"] = note ? nlohmann::ordered_json(note->toStdString()) : nlohmann::ordered_json();
    const QString whom = customer_ ? QStringLiteral("customer ") + customer_->name : QStringLiteral("a guest");
    // Taken before services is moved into the call, after which its size can't be relied on.
    const std::size_t count = services.size();
    const std::string key = keyFor(body.dump());

    const std::shared_ptr<bool> alive = alive_;
    const auto create = ports_.createTicket;
    std::exception_ptr failure;
    std::int64_t ticketId = 0;
    try {
        ticketId = co_await create(customerId, std::move(services), note, key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    settleKey(failure && outcomeUnknown(failure));
    if (failure)
        std::rethrow_exception(failure);
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    ids["ticketId"] = ticketId;
    if (customerId)
        ids["customerId"] = *customerId;
    ids["qty"] = count;
    record("walk_in_ticket_created",
           QStringLiteral("Created walk-in ticket #%1 with %2 %3 for %4")
               .arg(ticketId)
               .arg(count)
               .arg(count == 1 ? QStringLiteral("service") : QStringLiteral("services"), whom),
           ids);
}

} // namespace glimmerpad::booking

// Validation and confirmation: what "Confirm" checks, the questions it asks, and what each outcome
// of the creation does to the form. One confirmation runs at a time: from the tap until the run
// ends, whichever way it ends, a further tap does nothing.

#include "core/network/http/api_error.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

namespace glimmerpad::booking {

// Collects every finding first, then marks the form, picks the guest to show and builds the
// messages. An empty result means the form may be submitted. It is more than a query: it
// overwrites the error marks, redraws and may change the selected guest.
std::vector<QString> BookingFormViewModel::validate() {
    const bool noServices = lines_.empty();
    const bool noBooker = isAppointment() && !customer_;
    std::set<LinePtr> withoutStaff;
    // Only a recurring appointment demands staff on every line here; for any other booking the set
    // stays empty and the loop below clears old marks.
    if (isAppointment() && recurring_)
        for (const auto& l : lines_)
            if (!l->staff)
                withoutStaff.insert(l);
    std::vector<std::int64_t> withoutServices;
    std::set<std::int64_t> phoneOnly;
    if (isParty()) {
        for (std::int64_t g : guestIndexes())
            if (std::none_of(lines_.begin(), lines_.end(), [g](const LinePtr& l) { return l->guestIndex == g; }))
                withoutServices.push_back(g);
        phoneOnly = guestsWithPhoneOnly();
    }
    const std::optional<StaffOverlap> overlap = staffOverlap();
    std::vector<std::int64_t> overLimit;
    if (isAppointment())
        for (std::int64_t g : guestIndexes()) {
            // Zero left means exactly full and is accepted; only a negative number is over the
            // limit. No value means there is nothing to check for this guest.
            const std::optional<int> left = servicesLeftFor(g);
            if (left && *left < 0)
                overLimit.push_back(g);
        }

    // Assigned on every run, not only on failure, so that marks from an earlier attempt disappear
    // once the problem is solved.
    servicesError_ = noServices;
    customerError_ = noBooker;
    submitAttempted_ = true;
    for (auto& l : lines_)
        l->staffMissing = withoutStaff.count(l) > 0;
    redraw();

    if (isParty()) {
        // The set is sorted, so its first element is the lowest guest index: with problems at
        // guests 2 and 1 the form turns to 1, and a missing booker, index 0, comes before both.
        std::set<std::int64_t> concerned(withoutServices.begin(), withoutServices.end());
        if (noBooker)
            concerned.insert(0);
        if (overlap)
            concerned.insert(overlap->guests.begin(), overlap->guests.end());
        concerned.insert(phoneOnly.begin(), phoneOnly.end());
        concerned.insert(overLimit.begin(), overLimit.end());
        if (!concerned.empty())
            selectGuestNow(*concerned.begin());
    }

    std::vector<QString> messages;
    if (noServices)
        messages.push_back(tr3("Add at least one service before confirming", "請至少新增一項服務再確認", "请至少新增一项服务再确认"));
    if (noBooker)
        messages.push_back(isParty() ? tr3("%1 needs a customer. The booker must be a real customer.",
                                           "%1 需要選擇顧客（訂位人必須是真實顧客）。", "%1 需要选择顾客（订位人必须是真实顾客）。")
                                           .arg(guestLabel(0))
                                     : tr3("Select a customer before booking an appointment", "預約前請先選擇客戶", "预约前请先选择客户"));
    if (!withoutStaff.empty())
        messages.push_back(tr3("Assign staff to every service before confirming", "請為每項服務指派員工再確認", "请为每项服务指派员工再确认"));
    // A single guest is named, several are only counted. Indexes start at 0 and labels at 1, so
    // index 1 is shown as Guest 2.
    if (withoutServices.size() == 1)
        messages.push_back(tr3("Guest %1: This guest has no service yet", "客人 %1: 這位客人還沒選服務", "客人 %1: 这位客人还没选服务")
                               .arg(withoutServices.front() + 1));
    else if (withoutServices.size() > 1)
        messages.push_back(tr3("%1 guests have no service yet. Add one for each before confirming.",
                               "有 %1 位客人尚未加入服務，請補上後再送出。", "有 %1 位客人尚未加入服务，请补上后再送出。")
                               .arg(withoutServices.size()));
    if (overlap)
        messages.push_back(tr3("%1 is booked twice at the same time", "%1 在同一時間被排了兩次", "%1 在同一时间被排了两次").arg(overlap->staffName));
    for (std::int64_t g : phoneOnly)
        messages.push_back(tr3("Guest %1: Enter a name to go with this phone number", "客人 %1: 請輸入與此電話對應的姓名",
                               "客人 %1: 请输入与此电话对应的姓名")
                               .arg(g + 1));
    for (std::int64_t g : overLimit)
        messages.push_back(isParty() ? guestLabel(g) + QStringLiteral(": ") + servicesPerGuestLimitText() : servicesPerGuestLimitText());
    return messages;
}

std::optional<QString> BookingFormViewModel::overlapStaffName() const {
    // The start offsets read below are dereferenced unchecked and rely on this early return.
    if (!explicitTiming())
        return std::nullopt;
    const auto nameOf = [&](int k) -> std::optional<QString> {
        // The names of the attempt come first, so staff picked automatically can be named as well.
        // An index they cover does not fall back to the staff on the line.
        if (k < int(attemptStaffNames_.size()))
            return attemptStaffNames_[std::size_t(k)];
        const auto& s = lines_[std::size_t(k)]->staff;
        return s ? std::optional<QString>(s->name) : std::nullopt;
    };
    // Visits each pair of lines once and stops at the first overlap, so one name is returned even
    // when several people clash.
    for (int i = 0; i < int(lines_.size()); ++i)
        for (int j = i + 1; j < int(lines_.size()); ++j) {
            const auto a = nameOf(i);
            const auto b = nameOf(j);
            if (!a || !b || *a != *b)
                continue;
            const BookingLine& x = *lines_[std::size_t(i)];
            const BookingLine& y = *lines_[std::size_t(j)];
            const std::int64_t xs = x.timing->startOffsetMin;
            const std::int64_t ys = y.timing->startOffsetMin;
            // Blocks are half-open: 0-45 and 30-60 overlap because 0 < 60 and 30 < 45, while 0-30
            // and 30-60 do not.
            if (xs < ys + blockOf(y) && ys < xs + blockOf(x))
                return a;
        }
    return std::nullopt;
}

// Runs the checks from validation to the questions, then creates the booking and handles its
// outcome. The checks are ordered so that nothing is asked or created while the form itself has
// errors.
QCoro::Task<> BookingFormViewModel::confirmRun() {
    if (confirmRunning_ || !*alive_)
        co_return;
    // A local copy, because the view model can be gone after any co_await. The flag must be tested
    // before a member is touched again, which is why each wait below is followed by that test
    // first.
    const std::shared_ptr<bool> alive = alive_;
    confirmRunning_ = true;
    // Cleared on every way out of the run, the failures included.
    struct RunGuard {
        // The guard owns its share of the flag, so the destructor can tell whether the bool behind
        // the pointer still exists before writing to it.
        std::shared_ptr<bool> alive;
        bool* running;
        ~RunGuard() {
            if (*alive)
                *running = false;
        }
    } guard{alive, &confirmRunning_};

    const std::vector<QString> messages = validate();
    if (!messages.empty()) {
        QStringList joined;
        for (const auto& m : messages)
            joined << m;
        toast(ToastKind::error, joined.join(QLatin1Char('\n')));
        co_return;
    }
    const bool slotAllowed = co_await isSlotAllowed();
    if (!*alive || !slotAllowed)
        co_return;
    const bool leaveAllowed = co_await staffLeaveAllowed();
    if (!*alive || !leaveAllowed)
        co_return;
    if (isAppointment() && outsideStoreHours()) {
        // Without a way to ask, the answer stays no and a booking outside store hours is not
        // created.
        bool yes = false;
        if (ports_.ask)
            yes = co_await ports_.ask(tr3("Outside Store Hours", "非營業時段", "非营业时段"),
                                      tr3("This appointment is scheduled outside store hours. Are you sure you want to save it?",
                                          "此預約時間超出店家營業時段，確定要儲存嗎？", "此预约时间超出店家营业时段，确定要保存吗？"),
                                      tr3("Go Back", "返回修改", "返回修改"), tr3("Save Anyway", "仍然儲存", "仍然保存"));
        if (!*alive || !yes)
            co_return;
    }
    // Set only after the questions are answered, so an earlier return has nothing to undo.
    // Conflicts shown from a previous attempt are dropped at the same point.
    submitting_ = true;
    conflict_.reset();
    redraw();
    std::optional<QString> note;
    if (!note_.trimmed().isEmpty())
        note = note_.trimmed();

    // Copied before the creation starts, since ports_ may no longer exist when a late failure has
    // to be filed.
    const auto report = ports_.report;
    std::vector<std::int64_t> resourceConflicts;
    std::exception_ptr failure;
    try {
        if (!isAppointment()) {
            co_await createTicket(note);
        } else if (recurring_) {
            co_await createRecurringSeries(note);
        } else {
            std::vector<std::int64_t> reported = co_await createAppointment(note);
            resourceConflicts = std::move(reported);
        }
    } catch (...) {
        // The failure is only stored here, because a coroutine may not co_await inside a catch
        // handler and handleCreateFailure has to be awaited.
        failure = std::current_exception();
    }
    if (failure && !*alive) {
        // The form went away meanwhile: only an unexpected failure is filed.
        try {
            // Thrown again only to sort it by type. The four types with empty handlers are
            // ordinary outcomes of a creation, and with the form gone nobody is left to see them.
            std::rethrow_exception(failure);
        } catch (const NoEligibleStaff&) {
        } catch (const AutoAssignCancelled&) {
        } catch (const appointment::AppointmentConflictException&) {
        } catch (const appointment::AppointmentRefusalException&) {
        } catch (...) {
            fileFailure(report, "create_booking", failure);
        }
        co_return;
    }
    if (failure) {
        co_await handleCreateFailure(failure);
        co_return;
    }
    if (!*alive)
        co_return;
    // These conflicts come with a creation that succeeded, so they only warn and the form still
    // closes. Tickets and recurring series leave the list empty.
    if (!resourceConflicts.empty())
        toast(ToastKind::warning,
              tr3("A required resource is fully booked at this time", "此時段所需資源已被預約滿", "此时段所需资源已被预约满"));
    close();
}

// The known outcomes are dealt with in their handlers and return there. Anything else falls
// through the empty catch to the code below, which reports it. Each path on a live form clears
// submitting_ so that the user can try again.
QCoro::Task<> BookingFormViewModel::handleCreateFailure(std::exception_ptr failure) {
    const std::shared_ptr<bool> alive = alive_;
    try {
        std::rethrow_exception(failure);
    } catch (const NoEligibleStaff& e) {
        if (!*alive)
            co_return;
        submitting_ = false;
        redraw();
        toast(ToastKind::error, tr3("No technician is available for %1. Check skills, shifts and time off, or pick a technician yourself.",
                                    "這個時段沒有可以安排「%1」的技師，請檢查技能、排班與請假，或自行指定技師。",
                                    "这个时段没有可以安排「%1」的技师，请检查技能、排班与请假，或自行指定技师。")
                                    .arg(e.serviceName));
        co_return;
    } catch (const AutoAssignCancelled&) {
        if (!*alive)
            co_return;
        submitting_ = false;
        redraw();
        co_return;
    } catch (const appointment::AppointmentConflictException& e) {
        if (!*alive)
            co_return;
        submitting_ = false;
        // A conflict shows no toast: it is kept in conflict_ for the form to draw. For a party,
        // the guest of the first affected line is selected so that the conflict is in view.
        conflict_ = e.conflicts;
        const std::vector<int> concerned = conflictLines();
        if (!concerned.empty() && isParty())
            selectGuestNow(lines_[std::size_t(concerned.front())]->guestIndex);
        redraw();
        co_return;
    } catch (const appointment::AppointmentRefusalException& e) {
        if (!*alive)
            co_return;
        submitting_ = false;
        redraw();
        std::optional<QString> staffName;
        // Only this refusal is given a staff name; for the others the message is built without
        // one.
        if (e.error == u"staff_overlap_in_order")
            staffName = overlapStaffName();
        // Without a use24h port the flag is false.
        toast(ToastKind::error, appointment::appointmentErrorMessage(failure, language(), ports_.use24h && ports_.use24h(),
                                                                     std::nullopt, staffName));
        co_return;
    } catch (...) {
    }
    reportError("create_booking", failure);
    if (!*alive)
        co_return;
    submitting_ = false;
    // Both tests are needed, since a 409 can carry other codes. Those end in the general message
    // at the bottom.
    const bool resourceTaken =
        network::replyStatus(failure) == 409 && network::replyCode(failure) == "resource_conflict";
    if (resourceTaken) {
        std::optional<std::int64_t> resourceId;
        try {
            // The second rethrow is there to reach the reply's body, which the status and code
            // helpers do not hand out.
            std::rethrow_exception(failure);
        } catch (const network::ApiError& e) {
            if (e.reply) {
                // A body that is not JSON gives a discarded value, so resourceId stays empty and
                // no line is changed.
                const auto body = nlohmann::ordered_json::parse(e.reply->body, nullptr, false);
                if (body.is_object() && body.contains("resourceId") && body["resourceId"].is_number_integer())
                    resourceId = body["resourceId"].get<std::int64_t>();
            }
        } catch (...) {
        }
        // Clears only the lines that held the refused resource; other choices stay. Without this
        // the next attempt would send the same resource again.
        if (resourceId)
            for (auto& l : lines_)
                if (l->resourceId == resourceId)
                    l->resourceId.reset();
        redraw();
        // The refresh is started but not awaited, so the message below does not wait for the new
        // list.
        start(refreshResources());
        toast(ToastKind::error, tr3("That resource was just taken — pick another", "該資源剛被使用，請重新選擇", "该资源刚被使用，请重新选择"));
        co_return;
    }
    redraw();
    toast(ToastKind::error, tr3("Couldn't create the ticket. Please try again.", "建立工單失敗，請再試一次", "建立工单失败，请再试一次"));
}

} // namespace glimmerpad::booking

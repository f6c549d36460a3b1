/*
 * Lets tests drive the real form view model with plain data in place of the store and the screen.
 * A test sets the answers on the rig, builds a form from it, runs the form's actions, and then
 * looks at the recorded posts, series, tickets, toasts and questions. The ports read the rig when
 * they are called, so answers changed between two actions count for the next one. They also hold
 * its address, so the rig must stay in place and outlive its forms. Most ports answer at once,
 * while the leave read can be held at a gate.
 */
#pragma once
// A booking form over fake surroundings: a catalogue, a roster on shift, the bodies the form sends,
// and the toasts and questions it shows. A test holds a read or a write at a gate to act while it
// waits.

#include "features/booking/presentation/booking_form_view_model.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::test {

using booking::BookingFormPorts;
using booking::BookingFormViewModel;
using booking::ToastKind;
using booking::ServicePickLimit;

// Something a fake waits on until the test opens it.
class Gate {
public:
    // Shared between the gate and its waiters, so a coroutine that is still waiting keeps the
    // state alive.
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        // An open gate lets the coroutine straight through without suspending it.
        bool await_ready() const noexcept { return state->open; }
        // Keeps the bare handle and doesn't own the coroutine, which must therefore still exist
        // when the gate opens.
        void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<> wait() const {
        Awaiter awaiter{state_};
        co_await awaiter;
    }
    void open() {
        // Set before anyone is resumed, so a coroutine that comes back to the gate at once passes.
        // The gate is never closed again.
        state_->open = true;
        // The list is moved out first because a resumed coroutine may run any code, and the loop
        // must not walk a vector that could change under it.
        auto waiting = std::move(state_->waiting);
        state_->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }
    // How many are held right now. It lets a test confirm that the form has reached the gate
    // before acting.
    int waiting() const { return int(state_->waiting.size()); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Unless told otherwise the service takes 60 minutes at a fixed $45.00, the figures that the
// duration and total checks build on.
inline models::ServiceDto bookingService(std::int64_t id, QString name, std::int64_t category, std::int64_t minutes = 60,
                                         std::int64_t cents = 4500, QString priceType = QStringLiteral("fixed")) {
    models::ServiceDto s;
    s.id = id;
    s.name = std::move(name);
    s.categoryId = category;
    s.estimatedMinutes = minutes;
    s.price = Money::fromCents(cents);
    s.priceType = std::move(priceType);
    return s;
}

inline staff::StaffDto bookingStaff(std::int64_t id, QString name) {
    staff::StaffDto s;
    s.id = id;
    s.name = std::move(name);
    return s;
}

inline models::CustomerDto bookingCustomer(std::int64_t id, QString name) {
    models::CustomerDto c;
    c.id = id;
    c.name = std::move(name);
    return c;
}

struct BookingFormRig {
    // Monday 28 December 2026, 09:00. A default appointment falls on the next day at 10:00, so a
    // weekly series from it crosses into January.
    QDateTime now = QDateTime(QDate(2026, 12, 28), QTime(9, 0), Qt::LocalTime);
    std::vector<staff::StaffDto> roster{bookingStaff(1, "Ana"), bookingStaff(2, "Bo"), bookingStaff(3, "Cy")};
    std::set<std::int64_t> onShift{1, 2, 3};
    std::vector<std::pair<ToastKind, QString>> toasts;
    std::vector<QString> questions;
    bool answerYes = false;
    // One entry answers one opening of the service picker, in order. When none is left the picker
    // answers with nothing chosen.
    std::deque<std::vector<models::ServiceDto>> picks;
    std::vector<appointment::NewAppointment> posts;
    std::vector<appointment::NewSeries> series;
    struct TicketPost {
        std::optional<std::int64_t> customerId;
        std::vector<booking::WalkInService> services;
        std::string key;
    };
    std::vector<TicketPost> tickets;
    // What a create answers, by attempt; a missing entry books it.
    std::function<std::exception_ptr(const appointment::NewAppointment&, int attempt)> refuse;
    // What the leave read answers. It stays unset unless a test fills it.
    std::optional<appointment::StaffLeaveInputs> leave;
    // Borrowed from the test, and null when the leave read should answer without waiting.
    Gate* leaveGate = nullptr;
    // One entry answers one use of the keypad. An empty entry, or none left, means no amount was
    // entered.
    std::deque<std::optional<Money>> amounts;
    // Unset makes the package read fail, while an empty list is a read that succeeds and finds no
    // cards. The risk below fails in the same way when unset.
    std::optional<std::vector<customers::CustomerPackageDto>> cards;
    std::optional<models::CustomerDto> picked;
    std::optional<network::CustomerRisk> risk;

    BookingFormPorts ports() {
        // The tests compare whole English sentences, so the language is fixed before a form is
        // built.
        setActiveLanguage(AppLanguage::English);
        BookingFormPorts p;
        p.clock = [this] { return now; };
        p.toast = [this](ToastKind k, QString t) { toasts.emplace_back(k, t); };
        p.ask = [this](QString title, QString, QString, QString) {
            questions.push_back(title);
            return ready(answerYes);
        };
        p.pickServices = [this](std::optional<ServicePickLimit>) {
            std::optional<std::vector<models::ServiceDto>> out;
            if (!picks.empty()) {
                out = picks.front();
                picks.pop_front();
            }
            return ready(out);
        };
        p.pickCustomer = [this] { return ready(picked); };
        p.activeStaff = [this] { return ready(roster); };
        // Answers the same roster for any time. A test that needs an empty shift changes onShift
        // instead.
        p.staffSourceAt = [this](QDateTime) {
            staff::StaffPickerSource s;
            s.active = roster;
            s.all = roster;
            s.onDuty.inShiftNow = onShift;
            return ready(s);
        };
        p.leaveInputs = [this](std::vector<std::int64_t>) { return leaveRead(this); };
        p.enterAmount = [this](QString) {
            std::optional<Money> a;
            if (!amounts.empty()) {
                a = amounts.front();
                amounts.pop_front();
            }
            return ready(a);
        };
        p.packages = [this](std::int64_t) {
            if (!cards)
                return failed<std::vector<customers::CustomerPackageDto>>(
                    std::make_exception_ptr(std::runtime_error("packages unavailable")));
            return ready(*cards);
        };
        p.customerRisk = [this](std::int64_t) {
            if (!risk)
                return failed<network::CustomerRisk>(std::make_exception_ptr(std::runtime_error("no risk read")));
            return ready(*risk);
        };
        p.createAppointment = [this](appointment::NewAppointment b) {
            // Recorded before the refusal is asked, so refused attempts are kept too and the
            // attempt number starts at 1.
            posts.push_back(b);
            if (refuse)
                if (std::exception_ptr e = refuse(b, int(posts.size())))
                    return failed<appointment::CreatedAppointment>(e);
            appointment::CreatedAppointment created;
            // The first attempt gets id 101, the second 102, refused attempts included.
            created.id = 100 + std::int64_t(posts.size());
            return ready(created);
        };
        p.createSeries = [this](appointment::NewSeries s) {
            series.push_back(s);
            appointment::RecurrenceResult r;
            // Reports as many dates booked as were asked for, so a series succeeds in full.
            r.occurrences.resize(std::size_t(s.occurrences));
            return ready(r);
        };
        p.createTicket = [this](std::optional<std::int64_t> customerId, std::vector<booking::WalkInService> services,
                                std::optional<QString>, std::string key) {
            tickets.push_back({customerId, services, key});
            return ready(std::int64_t(500));
        };
        return p;
    }

    // A static coroutine that takes the rig as a parameter, because parameters are kept in the
    // coroutine's frame. A lambda's captures stay with the lambda and could be gone after the
    // wait.
    static QCoro::Task<std::optional<appointment::StaffLeaveInputs>> leaveRead(BookingFormRig* rig) {
        if (rig->leaveGate)
            co_await rig->leaveGate->wait();
        co_return rig->leave;
    }

    // An appointment without a time gets tomorrow at 10:00, which replaces its date as well. A
    // walk-in's presets are left as they are.
    std::unique_ptr<BookingFormViewModel> form(booking::BookingFormPresets presets = {}) {
        if (!presets.initialTime && presets.mode == booking::FormMode::appointment) {
            presets.initialDate = now.date().addDays(1);
            presets.initialTime = QTime(10, 0);
        }
        return std::make_unique<BookingFormViewModel>(ports(), std::move(presets));
    }

    // Adds the services as the picker answers them, for the selected person.
    void add(BookingFormViewModel& vm, std::vector<models::ServiceDto> services) {
        // Queued before the run, since the form opens the picker while it adds.
        picks.push_back(std::move(services));
        waitFor(vm.addServiceRun());
    }

    std::vector<QString> toastTexts() const {
        std::vector<QString> out;
        for (const auto& t : toasts)
            out.push_back(t.second);
        return out;
    }
};

// Guest 0 is the booker and companions start at 1. Without a member the line is left for the form
// to assign on confirming.
inline booking::LinePtr bookingLine(models::ServiceDto service, std::int64_t guest = 0,
                                    std::optional<staff::StaffDto> member = std::nullopt) {
    auto l = std::make_shared<booking::BookingLine>();
    l->service = std::move(service);
    l->guestIndex = guest;
    l->staff = std::move(member);
    return l;
}

} // namespace glimmerpad::test

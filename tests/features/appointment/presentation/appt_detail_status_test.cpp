// The detail sheet's footer and status flows over the appointment client and an in-process primary:
// what each status offers, the cancel with its reason, series scope and deposit decision, the
// no-show, the check-in with its prices, toast and package notice, refusals and failures, and the
// refund of a kept deposit with the check of one whose outcome is unknown.

#include "appt_detail_fixture.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/presentation/appt_detail_sheet.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Sheets run over real repositories, and their questions are answered from the fields. The status
// change goes through the real writer while the other callbacks are only recorded, so a test can
// read the outcome on the primary or in the requests sent.
struct StatusRig {
    test::ApptClientRig client;
    // This initialiser and the one for series read client.client, so client has to stay declared
    // above both.
    std::shared_ptr<AppointmentRepository> repository =
        std::make_shared<AppointmentRepository>([c = client.client] { return c; });
    std::shared_ptr<RecurringAppointmentRepository> series =
        std::make_shared<RecurringAppointmentRepository>([c = client.client] { return c; });
    std::shared_ptr<test::ApptSheetRecord> record = std::make_shared<test::ApptSheetRecord>();

    // The questions' answers.
    std::optional<QString> reason = QStringLiteral("Customer Request");
    bool noShowConfirmed = true;
    // Empty stands for a dismissed scope question, so cancelling an appointment of a series needs
    // a value here to go on.
    std::optional<QString> scope;
    // Cents to give back on cancelling. 0 keeps the whole deposit and still counts as an answer,
    // while an empty value backs out of the cancel.
    std::optional<std::int64_t> depositAnswer = 0;
    // Cents chosen when a kept deposit is refunded later, a question separate from the one asked
    // during a cancel.
    std::optional<std::int64_t> keptAnswer = 500;
    // holdsRefund says whether the user has the right, and approves whether an elevation is
    // granted, which matters once the right is missing.
    bool holdsRefund = true;
    bool approves = false;
    // An empty map lets the check-in go on with no price entered, while an empty optional means
    // that the user backed out.
    std::optional<std::map<std::int64_t, Money>> prices = std::map<std::int64_t, Money>{};
    // These counters tell a question that was not asked from one that was asked and answered.
    int depositAsks = 0, elevations = 0, fallbackNotices = 0;
    // sheet() copies this function into the ports, so it must be set before the sheet is made,
    // unlike the answers above, which are read when asked. Left unset, it gives the sheet an empty
    // port, which the refund test uses as a case of its own.
    std::function<QCoro::Task<>(QString, std::int64_t)> refund;
    bool checkSettles = true;
    int checks = 0;

    std::int64_t book() {
        const CreatedAppointment made = test::waitFor(repository->create(client.booking(client.store.chloe, 10, client.store.cut, client.store.anna)));
        return made.id;
    }
    AppointmentDto dtoOf(std::int64_t id) { return *test::waitFor(repository->fetchById(id)); }

    std::unique_ptr<ApptDetailViewModel> sheet(const AppointmentDto& dto) {
        ApptDetailPorts p = test::recordingPorts(record);
        p.appointments = repository;
        p.series = series;
        p.confirmCancel = [this](QString, std::int64_t) { return test::ready(reason); };
        p.confirmNoShow = [this](QString, std::int64_t) { return test::ready(noShowConfirmed); };
        p.pickSeriesScope = [this] { return test::ready(scope); };
        p.askDepositRefund = [this](std::int64_t, QString, ApptDepositKind) {
            ++depositAsks;
            return test::ready(depositAnswer);
        };
        p.askKeptDepositRefund = [this](std::int64_t) { return test::ready(keptAnswer); };
        p.holds = [this](Permission) { return holdsRefund; };
        p.elevate = [this](Permission) {
            ++elevations;
            return test::ready(approves);
        };
        p.checkInPrices = [this](std::vector<ApptServiceDto>, std::function<bool()>) { return test::ready(prices); };
        p.showPackageFallbacks = [this](std::vector<ApptPackageFallback>) {
            ++fallbackNotices;
            return test::ready();
        };
        p.refundKeptDeposit = refund;
        p.checkDepositRefund = [this](QString) {
            ++checks;
            return test::ready(checkSettles);
        };
        ApptDetailWiring w;
        w.appointments = repository;
        ApptDetailCallbacks c = apptDetailCallbacks(w, dto.id, false);
        // The writer is taken out before the recording set replaces c and is put back afterwards.
        // Without this, a status change would only be noted and no request would be sent.
        const auto writer = c.onStatusChange;
        const auto rec = record;
        c = test::recordingCallbacks(record);
        c.onStatusChange = writer;
        auto vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), ApptDetailSetup{}, std::move(p), std::move(c));
        vm->start();
        return vm;
    }

    // The bodies of the writes of one appointment, in order.
    std::vector<nlohmann::ordered_json> writesTo(std::int64_t id, const std::string& tail = "") const {
        // The path must match exactly, so a series write is found only with its tail. A write
        // without a body adds a null entry, so the size still equals the number of writes.
        std::vector<nlohmann::ordered_json> out;
        const std::string path = "/api/appointments/" + std::to_string(id) + tail;
        for (const auto& r : client.front->sent)
            if (r.method != "GET" && r.path == path)
                out.push_back(r.body.value_or(nlohmann::ordered_json()));
        return out;
    }
    // Reads the status from the primary, not from the sheet's own copy.
    std::string statusOf(std::int64_t id) { return dtoOf(id).status.toStdString(); }
};

// Waits until the work ends or the sheet closes. A refused or declined action ends the wait
// through busy(), and closing ends it even if busy() is still set.
void settle(ApptDetailViewModel& vm) {
    test::waitUntil([&] { return !vm.busy() || !vm.isOpen(); });
}

} // namespace

// One guest is enough to switch the scheduled labels to the group wording. The last two rows add
// the deposit entry beside the restore label: a refund when it is allowed, or a check when an
// earlier outcome is unsettled.
TEST(ApptDetailStatus, WhatTheFooterOffersFollowsTheStatus) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* status;
        int guests;
        bool canRefund;
        bool unsettled;
        const char* kind;
        const char* labels; // the footer's labels, joined with "|"
        const char* deposit;
    };
    const Case cases[] = {
        {"scheduled", 0, false, false, "scheduled", "Cancel Appointment|No Show|Check In", ""},
        {"scheduled", 1, false, false, "scheduled", "Cancel group|Mark group as no-show|Check in group", ""},
        {"checked_in", 0, false, false, "checkedIn", "Mark Complete", ""},
        {"completed", 0, false, false, "completed", "", ""},
        {"cancelled", 0, false, false, "restore", "Reschedule \u2192 Scheduled", ""},
        {"cancelled", 0, true, false, "restore", "Reschedule \u2192 Scheduled|Refund deposit", "refund"},
        {"no_show", 0, true, true, "restore", "Reschedule \u2192 Scheduled|Check deposit refund", "check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " guests " + std::to_string(c.guests));
        AppointmentDto dto = test::apptDto(c.status);
        for (int g = 1; g <= c.guests; ++g)
            dto.guests.push_back(test::apptGuest(g));
        // The amount and booking id below are the same in all rows, so differences in the deposit
        // entry come from the status and the two flags.
        dto.canRefundDeposit = c.canRefund;
        dto.depositAmountCents = 2000;
        dto.cloudBookingId = QStringLiteral("bk_1");
        ApptDetailViewModel vm(ApptItem::fromDto(dto), {}, test::recordingPorts(std::make_shared<test::ApptSheetRecord>()), {});
        vm.setRefundUnsettled(c.unsettled);
        const QVariantMap f = vm.footer();
        EXPECT_EQ(f.value("kind").toString(), c.kind);
        QStringList labels;
        // Labels are collected in this fixed order and empty ones are skipped, so the joined
        // string also fails when an unexpected button appears.
        for (const char* key : {"cancelLabel", "noShowLabel", "checkInLabel", "completeLabel", "restoreLabel", "depositLabel"})
            if (!f.value(key).toString().isEmpty())
                labels << f.value(key).toString();
        EXPECT_EQ(labels.join('|'), QString::fromUtf8(c.labels));
        EXPECT_EQ(f.value("deposit").toString(), c.deposit);
    }
    AppointmentDto noAmount = test::apptDto("cancelled");
    noAmount.canRefundDeposit = true;
    ApptDetailViewModel vm(ApptItem::fromDto(noAmount), {}, {}, {});
    EXPECT_EQ(vm.footer().value("deposit").toString(), "") << "a refund without a deposit amount is not offered";
}

// The question comes when the flag is true or unknown and an amount above zero is present; a
// refund above zero then needs the right or an approved elevation. Returning 1500 of 2000 without
// the right asks once and elevates once, then sends 1500 if approved or stops the cancel if
// refused.
TEST(ApptDetailStatus, CancelAsksTheDepositOnlyWhenTheDecisionIsOpenAndSendsWhatWasDecided) {
    struct Case {
        const char* name;
        std::optional<bool> needs;
        std::optional<std::int64_t> amount;
        std::optional<QString> depositStatus;
        std::optional<std::int64_t> answer;
        bool holds;
        bool approves;
        int asks;
        int elevations;
        bool sent;
        // Empty means that the field must be absent from the request. That differs from 0, which
        // is sent as the decision to keep the deposit.
        std::optional<std::int64_t> refundSent;
    };
    const Case cases[] = {
        {"no decision needed", false, 2000, QStringLiteral("held"), 2000, true, false, 0, 0, true, std::nullopt},
        {"keep it all: no PIN", true, 2000, QStringLiteral("held"), 0, false, false, 1, 0, true, 0},
        {"refund without the right, refused", true, 2000, QStringLiteral("held"), 1500, false, false, 1, 1, false, std::nullopt},
        {"refund without the right, approved", true, 2000, QStringLiteral("held"), 1500, false, true, 1, 1, true, 1500},
        {"refund with the right", true, 2000, QStringLiteral("held"), 2000, true, false, 1, 0, true, 2000},
        {"backed out of the deposit", true, 2000, QStringLiteral("held"), std::nullopt, true, false, 1, 0, false, std::nullopt},
        {"unknown flag with a deposit", std::nullopt, 2000, QStringLiteral("held"), 0, true, false, 1, 0, true, 0},
        {"unknown flag without an amount", std::nullopt, 0, QStringLiteral("held"), 0, true, false, 0, 0, true, std::nullopt},
        {"needed but no amount sent", true, std::nullopt, QStringLiteral("held"), 0, true, false, 0, 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig rig;
        const std::int64_t id = rig.book();
        AppointmentDto dto = rig.dtoOf(id);
        // These fields are set on the sheet's copy alone, so a row can describe any deposit,
        // including an unknown flag or a missing amount.
        dto.needsDepositDecision = c.needs;
        dto.depositAmountCents = c.amount;
        dto.depositStatus = c.depositStatus;
        rig.depositAnswer = c.answer;
        rig.holdsRefund = c.holds;
        rig.approves = c.approves;
        // The demonstration primary has no deposit to refund: it is told only what the sheet sends.
        rig.client.front->script = [id](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            if (r.method == "PATCH" && r.path == "/api/appointments/" + std::to_string(id))
                return test::apptReply(200, R"({"id":1})");
            // An empty reply means that the script does not apply, and the request goes on to the
            // primary.
            return std::nullopt;
        };
        auto vm = rig.sheet(dto);
        vm->cancel();
        settle(*vm);
        EXPECT_EQ(rig.depositAsks, c.asks);
        EXPECT_EQ(rig.elevations, c.elevations);
        const auto writes = rig.writesTo(id);
        // The count is asserted first because the checks below read writes[0], and a stopped
        // cancel must have sent nothing.
        ASSERT_EQ(writes.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(vm->isOpen(), !c.sent);
        EXPECT_FALSE(vm->busy() && vm->isOpen()) << "backing out leaves the sheet idle";
        if (!c.sent)
            continue;
        EXPECT_EQ(writes[0].value("status", ""), "cancelled");
        EXPECT_EQ(writes[0].value("cancelReason", ""), "Customer Request");
        // Presence is checked apart from the value, and the default of -1 below keeps a missing
        // field from passing as a refund of 0.
        EXPECT_EQ(writes[0].contains("depositRefundCents"), c.refundSent.has_value());
        if (c.refundSent) {
            EXPECT_EQ(writes[0].value("depositRefundCents", -1), *c.refundSent);
        }
        EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Cancelled appointment #" + std::to_string(id));
    }
}

// The scope decides the route. "this" takes the single appointment's path with its deposit
// question, while the two wider scopes send one series request, ask nothing about the deposit and
// report through onSeriesCancelled.
TEST(ApptDetailStatus, ASeriesOccurrenceCancelsAloneOrWithItsSeries) {
    struct Case {
        const char* scope;
        int depositAsks;
        const char* path;
        bool seriesCallback;
    };
    for (const Case c : {Case{"this", 1, "", false}, Case{"this_and_following", 0, "/series-scope", true},
                         Case{"all", 0, "/series-scope", true}}) {
        SCOPED_TRACE(c.scope);
        StatusRig rig;
        const std::int64_t id = rig.book();
        AppointmentDto dto = rig.dtoOf(id);
        dto.seriesId = 3;
        // The decision is open in all three cases, so it is the scope that leaves the question
        // out. The single cancel gets the rig's default answer of 0.
        dto.needsDepositDecision = true;
        dto.depositAmountCents = 1000;
        rig.scope = QString::fromLatin1(c.scope);
        // Just the series route is scripted, so the "this" case reaches the primary and its new
        // status can be read there.
        rig.client.front->script = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            if (r.path.find("/series-scope") != std::string::npos)
                return test::apptReply(200, R"({"cancelled":2})");
            return std::nullopt;
        };
        auto vm = rig.sheet(dto);
        vm->cancel();
        settle(*vm);
        EXPECT_EQ(rig.depositAsks, c.depositAsks);
        const auto writes = rig.writesTo(id, c.path);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_FALSE(vm->isOpen());
        const bool told = std::find(rig.record->calls.begin(), rig.record->calls.end(), "onSeriesCancelled") != rig.record->calls.end();
        EXPECT_EQ(told, c.seriesCallback);
        if (c.seriesCallback) {
            // A series write names its scope at the top and nests the changes under updates, with
            // no deposit amount among them.
            EXPECT_EQ(writes[0].value("scope", ""), c.scope);
            EXPECT_EQ(writes[0]["updates"].value("cancelReason", ""), "Customer Request");
            EXPECT_FALSE(writes[0]["updates"].contains("depositRefundCents"));
        } else {
            EXPECT_EQ(rig.statusOf(id), "cancelled") << "only this appointment, on the primary";
        }
    }
    StatusRig rig;
    AppointmentDto dto = rig.dtoOf(rig.book());
    dto.seriesId = 3;
    rig.scope.reset();
    auto vm = rig.sheet(dto);
    vm->cancel();
    settle(*vm);
    EXPECT_TRUE(vm->isOpen()) << "dismissing the scope question changes nothing";
    EXPECT_TRUE(rig.writesTo(dto.id).empty());
}

// A declined no-show leaves the sheet open, so the same sheet can ask again and go through. The
// second appointment then moves from an abandoned check-in to checked in and on to completed, each
// time on a sheet built from its current state.
TEST(ApptDetailStatus, NoShowCheckInAndCompleteOverThePrimary) {
    StatusRig rig;
    const std::int64_t noShow = rig.book();
    auto first = rig.sheet(rig.dtoOf(noShow));
    rig.noShowConfirmed = false;
    first->noShow();
    settle(*first);
    EXPECT_TRUE(first->isOpen());
    rig.noShowConfirmed = true;
    first->noShow();
    settle(*first);
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(rig.statusOf(noShow), "no_show");
    EXPECT_EQ(rig.record->actions.back().second.toStdString(), "Marked appointment #" + std::to_string(noShow) + " as no show");

    const std::int64_t id = rig.book();
    // The empty optional plays the closed price question, so the check-in must stop before its
    // write.
    rig.prices.reset();
    auto backedOut = rig.sheet(rig.dtoOf(id));
    backedOut->checkIn();
    settle(*backedOut);
    EXPECT_TRUE(backedOut->isOpen()) << "backing out of a price sends nothing";
    EXPECT_TRUE(rig.writesTo(id).empty());

    rig.prices = std::map<std::int64_t, Money>{};
    auto sheet = rig.sheet(rig.dtoOf(id));
    sheet->checkIn();
    settle(*sheet);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(rig.statusOf(id), "checked_in");
    ASSERT_FALSE(rig.record->toasts.empty());
    EXPECT_TRUE(rig.record->lastToast().startsWith("Checked in \u00b7 Ticket #")) << rig.record->lastToast().toStdString();
    EXPECT_EQ(rig.record->calls.back(), "onCheckedIn");
    EXPECT_EQ(rig.record->actions.back().first, "appointment_checked_in");

    // The new fetch gives this sheet the checked-in status, from which the visit can be completed.
    auto done = rig.sheet(rig.dtoOf(id));
    done->complete();
    settle(*done);
    EXPECT_EQ(rig.statusOf(id), "completed");

    // The reply's order number is the ticket's number; fallbacks show their notice after closing.
    StatusRig scripted;
    const std::int64_t other = scripted.book();
    // Every PATCH gets this reply. The ticket id 88 and the order number 12 differ, so the toast
    // shows which of them it uses.
    scripted.client.front->script = [](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
        if (r.method == "PATCH")
            return test::apptReply(200, R"({"ticketId":88,"orderNumber":12,"packageFallbacks":[{"serviceName":"Cut","reason":"expired"}]})");
        return std::nullopt;
    };
    auto withNotice = scripted.sheet(scripted.dtoOf(other));
    withNotice->checkIn();
    // settle() would return as soon as the sheet closes, and the notice comes after that, so the
    // wait is on the notice counter itself.
    test::waitUntil([&] { return scripted.fallbackNotices == 1; });
    EXPECT_EQ(scripted.record->lastToast(), "Checked in \u00b7 Ticket #12 created");
}

// A checked-in customer is paid for on the ticket: the sheet opens the visit's live ticket, and gives
// the visit a new one when its ticket was voided.
TEST(ApptDetailStatus, ACheckedInVisitOpensItsTicket) {
    StatusRig rig;
    const std::int64_t id = rig.book();
    auto checkIn = rig.sheet(rig.dtoOf(id));
    checkIn->checkIn();
    settle(*checkIn);
    // Finds the visit's live ticket, leaving out voided and merged ones. The result is
    // dereferenced, so a live ticket must exist at the call; between the voiding below and the
    // next openTicket() there is none.
    const auto ticketOf = [&] {
        return std::get<std::int64_t>(*rig.client.store.db->selectValue(
            "SELECT id FROM tickets WHERE appointment_id = ? AND status NOT IN ('voided', 'merged')", {id}));
    };
    const std::int64_t ticket = ticketOf();

    // The port captures this list by reference and both later sheets add to it, so it holds the
    // tickets opened over the whole test.
    std::vector<std::int64_t> opened;
    auto vm = rig.sheet(rig.dtoOf(id));
    EXPECT_TRUE(vm->footer().value(QStringLiteral("openTicketLabel")).toString().isEmpty())
        << "a sheet that cannot show a ticket offers none";

    // Takes the rig's ports and adds openTicket, which makes the footer offer the ticket. The
    // sheets below are built directly, because sheet() would leave this port out.
    ApptDetailPorts withTicket = vm->ports();
    withTicket.openTicket = [&](std::int64_t t) { opened.push_back(t); };
    ApptDetailWiring w;
    w.appointments = rig.repository;
    auto open = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(rig.dtoOf(id)), ApptDetailSetup{}, withTicket,
                                                      apptDetailCallbacks(w, id, false));
    open->start();
    EXPECT_EQ(open->footer().value(QStringLiteral("openTicketLabel")).toString(), QStringLiteral("Open Ticket"));
    EXPECT_EQ(open->footer().value(QStringLiteral("completeLabel")).toString(), QStringLiteral("Mark Complete"));
    open->openTicket();
    settle(*open);
    EXPECT_FALSE(open->isOpen());
    EXPECT_EQ(opened, std::vector<std::int64_t>{ticket});
    EXPECT_EQ(ticketOf(), ticket) << "opening the ticket makes no second one";
    EXPECT_EQ(rig.statusOf(id), "checked_in");

    // Voiding the ticket in the store leaves the visit checked in without a live one. Opening must
    // then create a ticket, so the id differs from the first and matches what ticketOf() finds.
    rig.client.store.db->execute("UPDATE tickets SET status = 'voided' WHERE id = ?", {ticket});
    auto again = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(rig.dtoOf(id)), ApptDetailSetup{}, withTicket,
                                                       apptDetailCallbacks(w, id, false));
    again->start();
    again->openTicket();
    settle(*again);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened.back(), ticket);
    EXPECT_EQ(opened.back(), ticketOf()) << "the visit's new ticket";
}

// A known conflict gets a message of its own and is not filed, while a server error gets the
// general text and is filed. In both cases the sheet stays open and idle for another try.
TEST(ApptDetailStatus, ARefusalIsShownAndAFailureFiledTheSheetStaysOpen) {
    struct Case {
        int status;
        const char* body;
        bool filed;
        const char* toast;
    };
    const Case cases[] = {
        {409, R"({"error":"resource_conflict","resourceIds":[1]})", false, "A required resource is fully booked at this time"},
        {500, R"({"error":"internal"})", true, "Couldn't complete that action. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StatusRig rig;
        const std::int64_t id = rig.book();
        const AppointmentDto dto = rig.dtoOf(id);
        // The answer is scripted after the booking and the fetch, so those two still reach the
        // primary.
        rig.client.answer("/api/appointments/" + std::to_string(id), c.status, c.body);
        auto vm = rig.sheet(dto);
        // The three actions start without a wait in between. While the first is running the others
        // must do nothing, so the 500 case files one status_change reason and not three.
        vm->restore();
        vm->complete();
        vm->checkIn();
        settle(*vm);
        EXPECT_TRUE(vm->isOpen());
        EXPECT_FALSE(vm->busy());
        EXPECT_EQ(rig.record->lastToast().toStdString(), c.toast);
        const auto reasons = rig.record->reasons();
        EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "status_change"), c.filed ? 1 : 0);
    }
}

// The blocks cover an empty refund port, an unknown outcome and the refund right. The appointment
// is built by hand and is not on the primary, which no block reads.
TEST(ApptDetailStatus, RefundingAKeptDepositAnswersThePortAndAnUnknownOutcomeOffersTheCheck) {
    setActiveLanguage(AppLanguage::English);
    AppointmentDto dto = test::apptDto("cancelled");
    dto.cloudBookingId = QStringLiteral("bk_9");
    dto.canRefundDeposit = true;
    dto.depositAmountCents = 2500;
    {
        // No refund function is set, so the port is empty. The sheet must then explain itself with
        // a toast, file a reason, keep offering the refund and clear both busy flags.
        StatusRig rig;
        auto vm = rig.sheet(dto);
        vm->refundDeposit();
        settle(*vm);
        EXPECT_EQ(rig.record->lastToast(), "Update the main device to use Online Transactions.");
        EXPECT_EQ(rig.record->reasons(), std::vector<std::string>{"deposit_refund_oldPrimary"});
        EXPECT_EQ(vm->footer().value("deposit").toString(), "refund");
        EXPECT_FALSE(vm->busy());
        EXPECT_FALSE(vm->depositBusy());
    }
    {
        StatusRig rig;
        // Without co_await or co_return this lambda is a plain function, so it throws at the call
        // itself, before any task exists. The sheet must catch that too and offer a check in place
        // of a second refund.
        rig.refund = [](QString, std::int64_t) -> QCoro::Task<> { throw OnlineDepositFailure(OnlineDepositError::ResultUnknown); };
        auto vm = rig.sheet(dto);
        vm->refundDeposit();
        settle(*vm);
        EXPECT_EQ(vm->footer().value("deposit").toString(), "check");
        EXPECT_EQ(rig.record->reasons(), std::vector<std::string>{"deposit_refund_resultUnknown"});
        // The port reads this value when the check runs, so one sheet can meet an unsettled check
        // first and a settled one later. The settled one alone turns the entry back into a refund.
        rig.checkSettles = false;
        vm->checkDepositRefund();
        settle(*vm);
        EXPECT_EQ(vm->footer().value("deposit").toString(), "check") << "an unsettled check keeps offering itself";
        rig.checkSettles = true;
        vm->checkDepositRefund();
        settle(*vm);
        EXPECT_EQ(rig.checks, 2);
        EXPECT_EQ(vm->footer().value("deposit").toString(), "refund");
        EXPECT_TRUE(vm->isOpen());
    }
    {
        StatusRig rig;
        // With neither the right nor an approval the flow must end at the elevation, and the
        // called flag shows whether the refund port was reached.
        rig.holdsRefund = false;
        rig.approves = false;
        bool called = false;
        rig.refund = [&called](QString, std::int64_t) {
            called = true;
            return test::ready();
        };
        auto vm = rig.sheet(dto);
        vm->refundDeposit();
        settle(*vm);
        EXPECT_FALSE(called) << "a refused PIN sends nothing";
        rig.approves = true;
        std::pair<QString, std::int64_t> asked;
        // The first sheet keeps the function it was given, so the new one takes effect only in a
        // sheet made after this point.
        rig.refund = [&asked](QString booking, std::int64_t cents) {
            asked = {booking, cents};
            return test::ready();
        };
        auto again = rig.sheet(dto);
        again->refundDeposit();
        settle(*again);
        EXPECT_EQ(asked.first, "bk_9");
        // The amount is the 500 answered in the question, not the full deposit of 2500.
        EXPECT_EQ(asked.second, 500);
        EXPECT_FALSE(again->isOpen());
        EXPECT_EQ(rig.record->lastToast(), "Refund started. The customer's card is refunded in minutes to days.");
    }
}

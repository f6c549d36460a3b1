/*
 * Drives handleAppointmentCheckIn with a repository that records each send and with scripted
 * replies to the confirmation and price questions. Control runs from the confirmation, through one
 * price question for each open line that no package pays, to a single send of the entered prices.
 * A declined confirmation or a cancelled price ends the flow as stopped, with nothing sent.
 */
#include "features/check_in/data/appointment_check_in_flow.h"
#include "ready_task.h"

#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

struct RecordingRepository : FrontDeskRepository {
    RecordingRepository() : FrontDeskRepository({}) {}
    std::vector<std::map<std::int64_t, Money>> sent;
    QCoro::Task<CheckInReply> checkInAppointment(std::int64_t, std::map<std::int64_t, Money> prices) override {
        sent.push_back(prices);
        CheckInReply reply;
        reply.ticketId = 31;
        co_return reply;
    }
};

QueueAppointment twoOpenLines() {
    QueueAppointment a;
    a.id = 4;
    a.customerId = 0;
    a.customerName = "Mia";
    a.scheduledAt = QDateTime(QDate(2026, 12, 18), QTime(14, 5));
    a.services = {{1, 10, "Colour", "Ann", "open", std::nullopt},
                  {2, 11, "Cut", "", "fixed", std::nullopt},
                  {3, 12, "Treatment", "", "open", std::int64_t{9}},
                  {4, 13, "Toner", "Bo", "open", std::nullopt}};
    return a;
}

// The ports point back into this object through &repo and the captured this, so a Flow must stay
// in place and outlive the check-in that uses them.
struct Flow {
    RecordingRepository repo;
    std::vector<QString> asked;
    std::vector<std::optional<Money>> answers;
    AppointmentCheckInPorts ports() {
        AppointmentCheckInPorts p;
        p.repository = &repo;
        p.confirm = [](const QueueAppointment&) -> QCoro::Task<bool> { co_return true; };
        p.askPrice = [this](const QueueAppointmentLine& l) -> QCoro::Task<std::optional<Money>> {
            asked.push_back(l.serviceName);
            // The question is recorded first, so the first one reads answers[0]. A question beyond
            // the script makes at() throw instead of reading past the end.
            auto answer = answers.at(asked.size() - 1);
            return test::ready<std::optional<Money>>(answer);
        };
        return p;
    }
};

TEST(AppointmentCheckInFlow, CancellingTheSecondOpenPriceSendsNothing) {
    Flow f;
    f.answers = {Money::fromCents(8500), std::nullopt};
    const auto r = test::waitFor(handleAppointmentCheckIn(twoOpenLines(), f.ports()));
    EXPECT_EQ(r.outcome, AppointmentCheckInOutcome::stopped);
    EXPECT_EQ(f.asked, (std::vector<QString>{"Colour", "Toner"})) << "fixed and package-paid lines never ask";
    EXPECT_TRUE(f.repo.sent.empty());
}

TEST(AppointmentCheckInFlow, SendsTheEnteredPricesOnce) {
    Flow f;
    f.answers = {Money::fromCents(8500), Money::fromCents(2000)};
    const auto r = test::waitFor(handleAppointmentCheckIn(twoOpenLines(), f.ports()));
    ASSERT_EQ(r.outcome, AppointmentCheckInOutcome::checkedIn);
    EXPECT_EQ(r.ticketId, 31);
    ASSERT_EQ(f.repo.sent.size(), 1u);
    // Prices are keyed by the line's own id, 1 and 4, not by the service ids 10 and 13.
    EXPECT_EQ(f.repo.sent[0], (std::map<std::int64_t, Money>{{1, Money::fromCents(8500)}, {4, Money::fromCents(2000)}}));
    EXPECT_EQ(formatApptTimeRange(twoOpenLines()), QStringLiteral("2:05 PM"));
}

TEST(AppointmentCheckInFlow, ADeclinedConfirmationAsksNoPrice) {
    Flow f;
    auto p = f.ports();
    // No answers are scripted here, so a price question would also throw in askPrice.
    p.confirm = [](const QueueAppointment&) -> QCoro::Task<bool> { co_return false; };
    EXPECT_EQ(test::waitFor(handleAppointmentCheckIn(twoOpenLines(), p)).outcome, AppointmentCheckInOutcome::stopped);
    EXPECT_TRUE(f.asked.empty());
    EXPECT_TRUE(f.repo.sent.empty());
}

} // namespace
} // namespace glimmerpad::checkin

/*
 * Checks how a completed ticket's tip is divided again among staff, from the offer to the request
 * that goes out. The ticket decides whether there is a tip to split, the view model edits the
 * shares and lets them be confirmed when they add up to the tip, and the repository sends the
 * confirmed result under an idempotency key. A recording transport takes the place of the network,
 * so the path, header and body can be compared as sent. A further test follows staff flags from
 * the working and time-off sets through to the translated tags of the choices.
 */
#include "core/network/client/api_client.h"
#include "features/ticket/presentation/tip_resplit_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// Gives the same reply with status 200 to each request and keeps the requests in the order they
// were sent. The reply can be changed between calls, because it is copied when a request is
// answered.
class TipRecordingTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        co_return network::ApiReply{200, {}, reply, {}};
    }
    std::string reply = "{}";
    std::vector<network::ApiRequest> sent;
};

models::TicketWithDetails tippedTicket(const char* status, std::int64_t tipCents) {
    models::TicketWithDetails t;
    t.ticket.id = 12;
    t.ticket.status = QString::fromLatin1(status);
    t.ticket.tip = Money::fromCents(tipCents);
    return t;
}

} // namespace

// Both conditions are needed: a zero tip on a completed ticket gives no value, and neither does a
// tip of $5.00 on a voided or merged one.
TEST(TipResplit, OnlyACompletedTicketWithATipOffersIt) {
    EXPECT_EQ(resplitTipTotal(tippedTicket("completed", 500)), Money::fromCents(500));
    EXPECT_FALSE(resplitTipTotal(tippedTicket("completed", 0)).has_value());
    EXPECT_FALSE(resplitTipTotal(tippedTicket("voided", 500)).has_value());
    EXPECT_FALSE(resplitTipTotal(tippedTicket("merged", 500)).has_value());
}

TEST(TipResplit, SharesAreCheckedAndSentInWholeCents) {
    // A tip of 13 cents: 0.125 typed is 13 cents (half away from zero), so it covers the tip.
    TipResplitViewModel vm(Money::fromCents(13), {TipShare{4, QStringLiteral("Ana"), Money::fromCents(13)}},
                           {TipStaffOption{4, QStringLiteral("Ana"), true}, TipStaffOption{5, QStringLiteral("Bo"), false}});
    EXPECT_TRUE(vm.canConfirm());
    EXPECT_EQ(vm.staffChoices().size(), 1) << "staff already sharing are not offered again";
    // Bo joins as row 1 with a zero share, so the total stays at 13 cents and the split can still
    // be confirmed.
    vm.addStaff(5);
    EXPECT_TRUE(vm.canConfirm()) << "0.13 + 0.00 still adds up";
    vm.setAmount(0, QStringLiteral("0.125"));
    vm.setAmount(1, QStringLiteral("0.01"));
    EXPECT_FALSE(vm.canConfirm()) << "13 + 1 cents is more than the tip";
    // Row 0 already covers the 13 cents, so text counted as zero would let this pass. Unreadable
    // text has to block the split by itself.
    vm.setAmount(1, QStringLiteral("abc"));
    EXPECT_FALSE(vm.canConfirm());
    vm.removeRow(1);
    ASSERT_TRUE(vm.canConfirm());
    // The spy is attached before the confirm because a signal sent earlier would not be counted.
    // No events are run in between, so the signal has to come during the call itself.
    QSignalSpy closed(&vm, &TipResplitViewModel::closed);
    vm.confirm();
    ASSERT_EQ(closed.count(), 1);
    ASSERT_TRUE(vm.result().has_value());
    EXPECT_EQ(vm.result()->at(0).amount, Money::fromCents(13));
    EXPECT_EQ(tipResplitLogText(12, *vm.result()), "Re-split the $0.13 tip on ticket #12 across 1 staff");

    auto transport = std::make_shared<TipRecordingTransport>();
    auto client = std::make_shared<network::ApiClient>(transport);
    TipAllocationRepository repo([client] { return client; });
    test::waitFor(repo.resplit(12, *vm.result(), "k-1"));
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].path, "/api/tickets/12/tip-allocations");
    // The caller supplies the key and it reaches the header unchanged, so a caller that repeats a
    // request can use the same key again.
    EXPECT_EQ(transport->sent[0].headers.get("Idempotency-Key").value_or(""), "k-1");
    EXPECT_EQ(transport->sent[0].body->dump(), R"({"allocations":[{"staffId":4,"amountCents":13}]})");

    // The second entry has text for an id and no amount. It must be dropped without failing the
    // whole read, so Ana's 700 cents still come back.
    transport->reply = R"({"allocations":[{"staffId":4,"staffName":"Ana","amountCents":700},{"staffId":"x"}]})";
    const auto current = test::waitFor(repo.currentSplit(12));
    ASSERT_EQ(current.size(), 1u) << "an unreadable share is skipped";
    EXPECT_EQ(current[0], (TipShare{4, QStringLiteral("Ana"), Money::fromCents(700)}));
}

TEST(TipResplit, StaffChoicesAreFlaggedByWhoWorksNowAndWhoIsOff) {
    auto member = [](std::int64_t id, const char* name) {
        staff::StaffDto s;
        s.id = id;
        s.name = QString::fromLatin1(name);
        return s;
    };
    const std::vector<staff::StaffDto> active{member(4, "Ana"), member(5, "Bo"), member(6, "Cy"), member(7, "Di")};
    staff::StaffWorkingSets now;
    now.working = {4, 5};
    // Di is put both here and among those who worked on the ticket, to show which of the two wins.
    now.onTimeOff = {6, 7};
    // The last argument holds the ids of staff who worked on the ticket. For Di, id 7, it sets the
    // ticket flag and holds back the time-off flag, while Cy, id 6, stays flagged as off.
    const auto options = tipSplitStaffOptions(now, active, {7});
    ASSERT_EQ(options.size(), 4u);
    struct Expect {
        std::int64_t id;
        bool working;
        bool onTimeOff;
        bool onTicket;
    };
    const Expect expected[] = {{4, true, false, false}, {5, true, false, false}, {6, false, true, false},
                               {7, false, false, true}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i].name.toStdString());
        EXPECT_EQ(options[i].id, expected[i].id) << "in the staff list's order";
        EXPECT_EQ(options[i].working, expected[i].working);
        EXPECT_EQ(options[i].onTimeOff, expected[i].onTimeOff) << "who worked on the ticket is never flagged as off";
        EXPECT_EQ(options[i].onTicket, expected[i].onTicket);
    }

    setActiveLanguage(AppLanguage::English);
    // Ana holds the whole $10.00 and so is not among the choices. That leaves Bo, Cy and Di at
    // positions 0, 1 and 2.
    TipResplitViewModel vm(Money::fromCents(1000), {TipShare{4, QStringLiteral("Ana"), Money::fromCents(1000)}}, options);
    const QVariantList choices = vm.staffChoices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].toMap().value("tag").toString(), "Working");
    EXPECT_EQ(choices[1].toMap().value("tag").toString(), "Time off");
    EXPECT_EQ(choices[2].toMap().value("tag").toString(), "") << "Di is off but worked on the ticket";
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // The same view model is asked again after the switch, so the tag has to be worded at the time
    // of the call and not kept from construction.
    EXPECT_EQ(vm.staffChoices()[1].toMap().value("tag").toString(), QString::fromUtf8("休假中"));
    setActiveLanguage(AppLanguage::English);
}

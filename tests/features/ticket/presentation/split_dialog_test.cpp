/*
 * Exercises the view model of the split dialog on its own, without QML or a network. Parties are
 * built in memory, a guest is picked by index, and the labels, the name field and the split-all
 * choice are read back. The split itself is a callback handed to the constructor, so a test can
 * record what was confirmed and decide how the split ends.
 */
#include "features/ticket/presentation/split_dialog_view_model.h"
#include "ready_task.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

models::TicketPartyGuest partyMember(std::int64_t index, std::optional<QString> name, bool isGuest, std::int64_t lines) {
    models::TicketPartyGuest g;
    g.guestIndex = index;
    g.customerId = 100 + index;
    g.customerName = std::move(name);
    g.isGuest = isGuest;
    g.lineCount = lines;
    return g;
}

} // namespace

TEST(SplitDialog, LabelsNameFieldAndSplitAllFollowTheParty) {
    const std::vector<models::TicketPartyGuest> party{partyMember(1, QStringLiteral("Mia"), false, 2),
                                                      partyMember(2, std::nullopt, true, 1)};
    SplitDialogViewModel vm(party, true, {}, {});
    EXPECT_EQ(vm.guests().at(0).toMap().value("label").toString(), "Mia · 2 items");
    // An unnamed guest is labelled by index plus one, so index 2 reads as Guest 3.
    EXPECT_EQ(vm.guests().at(1).toMap().value("label").toString(), "Guest 3 · 1 items");
    EXPECT_TRUE(vm.showSplitAll());
    EXPECT_FALSE(vm.canSplit()) << "nothing picked yet";
    vm.select(1);
    EXPECT_FALSE(vm.offerName()) << "a named customer keeps their name";
    vm.select(2);
    EXPECT_TRUE(vm.offerName());

    SplitDialogViewModel noBooking(party, false, {}, {});
    noBooking.select(2);
    EXPECT_FALSE(noBooking.offerName()) << "only a booking's guest can be named";
    SplitDialogViewModel single({partyMember(1, std::nullopt, true, 1)}, true, {}, {});
    EXPECT_FALSE(single.showSplitAll());
}

TEST(SplitDialog, ConfirmSendsTheGuestAndClosesAfterTheSplitWhateverItsOutcome) {
    std::vector<std::pair<std::int64_t, QString>> split;
    SplitDialogViewModel vm({partyMember(1, QStringLiteral("Mia"), false, 2), partyMember(2, std::nullopt, true, 1)}, true,
                            [&split](models::TicketPartyGuest g, QString name) -> QCoro::Task<> {
                                // The lambda is no coroutine: it records the call at once and
                                // returns a task that has failed, which stands for a refused
                                // split.
                                split.emplace_back(g.guestIndex, name);
                                return test::failed(std::make_exception_ptr(std::runtime_error("refused")));
                            },
                            {});
    QSignalSpy closed(&vm, &SplitDialogViewModel::closed);
    vm.select(2);
    vm.setNameText(QStringLiteral("Lily"));
    vm.confirm();
    // The dialog closes from the event loop once the failed task is handled, so events must run
    // before the counts are read.
    test::detail::runEventsUntil([&] { return closed.count() > 0; }, 1000);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0], std::make_pair(std::int64_t{2}, QStringLiteral("Lily")));
    EXPECT_EQ(closed.count(), 1);
}

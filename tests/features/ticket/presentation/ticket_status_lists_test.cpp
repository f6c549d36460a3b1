// The fixed status groups as the ticket reads, the status tabs and the poll see them.

#include "core/utils/ticket_status.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The comparisons are on whole strings, so they pin the order of the statuses as well as their
// membership: moving a status within a group changes its key and fails here.
TEST(TicketStatusLists, GroupsKeysTabsAndPolling) {
    EXPECT_EQ(utils::ticketStatusKey(utils::activeTicketStatuses()), "waiting,in_service,ready");
    EXPECT_EQ(utils::ticketStatusKey(utils::inServiceTicketStatuses()), "in_service,ready");
    EXPECT_EQ(utils::ticketStatusKey(utils::waitingTicketStatuses()), "waiting");
    EXPECT_EQ(utils::ticketStatusKey(utils::checkoutQueueStatuses()), "ready");
    EXPECT_EQ(utils::ticketStatusKey(utils::allTicketStatuses()), "waiting,in_service,ready,completed,voided,merged");
    EXPECT_EQ(utils::ticketStatusesOfKey(",waiting,,ready,"), (QStringList{"waiting", "ready"})) << "empty pieces dropped";
    // An empty key must give an empty list. A plain split on commas would give one empty piece,
    // which would then pass for a status.
    EXPECT_TRUE(utils::ticketStatusesOfKey("").isEmpty());

    // Every tab in order: its statuses, and whether its list is read again on the poll.
    setActiveLanguage(AppLanguage::English);
    struct Tab {
        const char* key;
        const char* label;
        const char* statuses;
        bool polls;
    };
    const Tab tabs[] = {
        {"active", "Active", "waiting,in_service,ready", true},
        {"waiting", "Waiting", "waiting", true},
        {"in_service", "In Service", "in_service", true},
        {"ready", "Ready", "ready", true},
        {"completed", "Completed", "completed", false},
        {"voided", "Voided", "voided", false},
        {"merged", "Merged", "merged", false},
    };
    const auto filters = ticketStatusFilters(true);
    // This has to stop the test on a mismatch, because the loop below indexes the expected rows
    // with the position of each filter and would run past them if there were more filters.
    ASSERT_EQ(filters.size(), std::size(tabs));
    for (std::size_t i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(tabs[i].key);
        EXPECT_EQ(filters[i].key, tabs[i].key);
        EXPECT_EQ(filters[i].label, tabs[i].label);
        EXPECT_EQ(filters[i].statusKey(), tabs[i].statuses);
        EXPECT_EQ(shouldPoll(tabs[i].key), tabs[i].polls);
        for (const auto& status : filters[i].statuses)
            EXPECT_TRUE(utils::allTicketStatuses().contains(status)) << "a tab asks only for known statuses";
    }
    EXPECT_EQ(ticketStatusFilters(false).size(), std::size(tabs) - 1) << "Merged only when asked for";
    EXPECT_FALSE(shouldPoll("nothing"));
    EXPECT_FALSE(shouldPoll(""));

    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Labels are looked up in the language active at the call, so a list built earlier would not
    // show the switch.
    EXPECT_EQ(ticketStatusFilters().front().label, QString::fromUtf8("進行中"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // The last tab of the default call is the voided one, which shows that Merged is left out
    // unless the caller passes true.
    EXPECT_EQ(ticketStatusFilters().back().label, QString::fromUtf8("已作废"));
    // The active language outlives this test, so it is put back for tests that compare English
    // text.
    setActiveLanguage(AppLanguage::English);
}

} // namespace

/*
 * Checks the text keys and the reads behind the card journal. The first test builds a range key
 * and takes it apart again. The second opens four reads on one journal against the rig's
 * demonstration primary, gives three of them their argument and waits until none is loading. It
 * then holds their figures against one another instead of against fixed numbers, and ends by
 * announcing a change of tickets on the rig's bus and waiting for a fresh read.
 */
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

TEST(CardJournalKeys, TheSearchOfARangeKeyComesBackWhole) {
    // The search is the second argument but goes last in the text. What follows the second bar is
    // then the search, so bars and spaces typed into it survive the split.
    const QString key = cardTxKey("2026-03-01", " a|b|", "2026-03-02");
    EXPECT_EQ(key, "2026-03-01|2026-03-02| a|b|");
    const CardTxKeyParts parts = splitCardTxKey(key);
    EXPECT_EQ(parts.from, "2026-03-01");
    EXPECT_EQ(parts.to, "2026-03-02");
    EXPECT_EQ(parts.search, " a|b|");
    EXPECT_EQ(splitCardTxKey("2026-03-01|2026-03-02").search, "");
}

// The four reads over the demonstration store's primary: what it sends, the device reads; a write
// of the card journal's domain makes them read again.
TEST(CardJournalQueries, ReadTheDemonstrationStoresJournal) {
    test::ScreenRig rig;
    // The card journal needs its own permission: a manager signed in on this device.
    const std::string token =
        rig.demo().fx.tokens.mint({Permission::accessCCtransaction}, true, 1, std::chrono::hours(1)).token;
    auto client = test::ScreenRig::connect(test::signedInPrimary(rig.demo(), token), {});
    auto repo = std::make_shared<CardTransactionRepository>(client);
    CardJournal journal{[repo] { return repo; }};
    QObject owner;
    const ScreenServices services = rig.services();
    auto* open = journal.openBatch(&owner, services);
    auto* range = journal.range(&owner, services);
    auto* all = journal.allUnsettled(&owner, services);
    auto* mine = journal.unsettledSummary(&owner, services);
    open->setSearch(QString());
    const QDate today = QDate::currentDate();
    range->setKey(cardTxKey(today.addDays(-30).toString(Qt::ISODate), QString(), today.toString(Qt::ISODate)));
    mine->setScope(QString());
    ASSERT_TRUE(test::waitUntil([&] { return !open->loading() && !range->loading() && !all->loading() && !mine->loading(); }));
    ASSERT_TRUE(open->ready()) << open->errorText().toStdString();
    ASSERT_TRUE(range->ready()) << range->errorText().toStdString();
    ASSERT_TRUE(all->ready()) << all->errorText().toStdString();
    ASSERT_TRUE(mine->ready()) << mine->errorText().toStdString();

    std::int64_t openRows = 0;
    // Settled rows stay out of the tally, because the figure it is held against counts the
    // unsettled ones.
    for (const auto& row : open->value()->transactions)
        openRows += row.settled ? 0 : 1;
    EXPECT_EQ(openRows, all->value()->count);
    ASSERT_TRUE(range->value()->rangeTotal) << "a range read carries its total";
    const CardTxCounts counts = countListedCardTx(range->value()->transactions);
    EXPECT_GT(counts.salesCount, 0) << "sixty days of card sales";
    std::int64_t sum = 0;
    for (const auto& line : all->value()->byTerminal)
        sum += line.count;
    EXPECT_EQ(sum, all->value()->count);

    int reads = 0;
    // Connected after the first load has settled, so the count starts at zero and the next settle
    // is the one the announcement caused.
    QObject::connect(all, &Query::settled, &owner, [&] { ++reads; });
    rig.bus.invalidateDomains({models::DataDomain::tickets});
    ASSERT_TRUE(test::waitUntil([&] { return reads == 1; }));
    EXPECT_TRUE(all->ready());
}

// The turn sheet's saves of the store-wide order: drops saved one after another in their order,
// what the sheet shows while they are in flight and after one failed, one roll of the rotation per
// day, and a roll made while a drop is being saved, which keeps the drop.

#include "features/dashboard/data/turn_sheet_saver.h"

#include "manual_timers.h"
#include "wait.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::dashboard;

namespace {

TurnColumn saverColumn(std::int64_t id, std::int64_t roster, bool worked = true) {
    TurnColumn c;
    c.staff.id = id;
    c.staff.name = QStringLiteral("Staff %1").arg(id);
    c.rosterIndex = roster;
    if (worked) {
        TurnCell cell;
        cell.lineId = id * 10;
        cell.kind = TurnCellKind::done;
        c.cells.push_back(cell);
    }
    return c;
}

QCoro::Task<> saverAwaitAnswer(QFuture<bool> answer, std::shared_ptr<std::size_t> settled) {
    const bool ok = co_await answer;
    ++*settled;
    if (!ok)
        throw std::runtime_error("the primary refused");
}

// A primary that stores what it was sent only when the test answers, and a settings provider that
// delivers the stored value when the test says so.
const QDate kSaverToday(2026, 3, 5);
std::vector<TurnColumn> kWorkingColumns() { return {saverColumn(1, 0), saverColumn(2, 1), saverColumn(3, 2)}; }

struct SaverPrimary {
    std::vector<std::string> sent;
    std::vector<std::shared_ptr<QPromise<bool>>> answers;
    TurnSheetSettings stored;
    TurnSheetSettings delivered;
    std::vector<QString> failures;
    std::vector<TurnColumn> oldDay;
    int sheetReads = 0;
    std::shared_ptr<std::size_t> settled = std::make_shared<std::size_t>(0);
    test::ManualTimers timers;
    // When set, the old day's sheet answers only when the test finishes this promise.
    std::shared_ptr<QPromise<std::vector<TurnColumn>>> heldSheet;
    std::shared_ptr<int> sheetAnswered = std::make_shared<int>(0);
    std::unique_ptr<TurnSheetSaver> saver;

    SaverPrimary() {
        TurnSheetSaverPorts p;
        p.settings = [this] { return delivered; };
        p.write = [this](std::string json) {
            sent.push_back(json);
            auto promise = std::make_shared<QPromise<bool>>();
            promise->start();
            answers.push_back(promise);
            return saverAwaitAnswer(promise->future(), settled);
        };
        p.sheetOf = [this](QDate) {
            ++sheetReads;
            if (heldSheet)
                return [](QFuture<std::vector<TurnColumn>> later,
                          std::shared_ptr<int> answered) -> QCoro::Task<std::vector<TurnColumn>> {
                    const std::vector<TurnColumn> columns = co_await later;
                    ++*answered;
                    co_return columns;
                }(heldSheet->future(), sheetAnswered);
            return [](std::vector<TurnColumn> columns) -> QCoro::Task<std::vector<TurnColumn>> { co_return columns; }(oldDay);
        };
        p.timers = timers.factory();
        p.failed = [this](const QString& kind) { failures.push_back(kind); };
        saver = std::make_unique<TurnSheetSaver>(std::move(p));
    }
    // A write left unanswered is refused, so that nothing waits on it once the test is over.
    ~SaverPrimary() {
        if (heldSheet && !heldSheet->future().isFinished()) {
            heldSheet->addResult(std::vector<TurnColumn>{});
            heldSheet->finish();
        }
        for (auto& promise : answers)
            if (!promise->future().isFinished()) {
                promise->addResult(false);
                promise->finish();
            }
    }
    // Answers the n-th write; a good answer stores what it carried.
    void answer(std::size_t n, bool ok) {
        if (ok)
            stored = TurnSheetSettings::parse(sent.at(n));
        answers.at(n)->addResult(ok);
        answers.at(n)->finish();
        // The saver goes on in the same turn of the event loop as the answer arrives.
        EXPECT_TRUE(test::waitUntil([&] { return *settled > n; }));
    }
    // The working columns as the sheet of `day` shows them now.
    std::vector<TurnColumn> onScreen(const QDate& day) const {
        return orderTurnColumns(kWorkingColumns(), day, saver->shown(), kSaverToday, 0);
    }
    void deliver() {
        delivered = stored;
        saver->settingsChanged();
    }
};

} // namespace

TEST(TurnSheetSaver, TwoQuickDropsAreSavedInOrderAndTheSecondStaysShownUntilStored) {
    SaverPrimary primary;
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday), 3, 1, kSaverToday, kSaverToday));
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{3, 1, 2}));
    // The second drop starts from the first.
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday), 2, 3, kSaverToday, kSaverToday));
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{2, 3, 1}));
    ASSERT_EQ(primary.sent.size(), 1u) << "the second waits for the first";

    primary.answer(0, true);
    ASSERT_EQ(primary.sent.size(), 2u);
    EXPECT_EQ(primary.sent[0], R"({"mode":"manual","order":[3,1,2]})");
    EXPECT_EQ(primary.sent[1], R"({"mode":"manual","order":[2,3,1]})");
    // The first's value arrives while the second is in flight: the second order stays shown.
    primary.deliver();
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{2, 3, 1}));
    ASSERT_TRUE(primary.saver->dropped());

    primary.answer(1, true);
    EXPECT_EQ(primary.saver->pendingSaves(), 0);
    ASSERT_TRUE(primary.saver->dropped()) << "the stored value has not caught up";
    primary.deliver();
    EXPECT_FALSE(primary.saver->dropped());
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{2, 3, 1}));
    EXPECT_TRUE(primary.failures.empty());
}

TEST(TurnSheetSaver, AfterAFailedFirstSaveAGoodSecondKeepsTheDroppedOrder) {
    SaverPrimary primary;
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday), 3, 1, kSaverToday, kSaverToday));
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday), 2, 3, kSaverToday, kSaverToday));
    primary.answer(0, false);
    EXPECT_EQ(primary.failures, (std::vector<QString>{"save"}));
    ASSERT_TRUE(primary.saver->dropped()) << "a save is still in flight: the display keeps the drop";
    ASSERT_EQ(primary.sent.size(), 2u);
    EXPECT_EQ(primary.sent[1], R"({"mode":"manual","order":[2,3,1]})");
    primary.answer(1, true);
    primary.deliver();
    EXPECT_EQ(primary.stored.order, (std::vector<std::int64_t>{2, 3, 1}));
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{2, 3, 1}));

    // The last save in flight failing puts the stored order back on screen.
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday), 1, 2, kSaverToday, kSaverToday));
    primary.answer(2, false);
    EXPECT_FALSE(primary.saver->dropped());
    EXPECT_EQ(primary.saver->shown().order, (std::vector<std::int64_t>{2, 3, 1}));
}

TEST(TurnSheetSaver, RefusedDropsSaveNothing) {
    SaverPrimary primary;
    const std::vector<TurnColumn> mixed{saverColumn(1, 0), saverColumn(2, 1), [] {
                                            TurnColumn c = saverColumn(4, 2, false);
                                            c.onLeave = true;
                                            return c;
                                        }()};
    EXPECT_FALSE(primary.saver->reorder(mixed, 1, 4, kSaverToday, kSaverToday)) << "across rank groups";
    primary.delivered.mode = TurnSortMode::load;
    EXPECT_FALSE(primary.saver->reorder(mixed, 1, 2, kSaverToday, kSaverToday)) << "today sorts by load";
    EXPECT_TRUE(primary.saver->reorder(mixed, 2, 1, kSaverToday.addDays(1), kSaverToday)) << "another day drags the manual order";
    EXPECT_EQ(primary.sent, (std::vector<std::string>{R"({"mode":"load","order":[2,1,4]})"}));
}

TEST(TurnSheetSaver, RollsOncePerDayAndARollDuringADropsSaveKeepsTheDrop) {
    SaverPrimary primary;
    TurnSheetSettings rotating;
    rotating.mode = TurnSortMode::rotate;
    rotating.rotation = TurnRotation{kSaverToday.addDays(-3), {1, 2, 3}};
    primary.stored = primary.delivered = rotating;
    primary.oldDay = kWorkingColumns();

    // A drop on tomorrow's sheet is being saved when today's sheet first shows.
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday.addDays(1)), 3, 1, kSaverToday.addDays(1), kSaverToday));
    primary.saver->scheduleRoll(kSaverToday, kSaverToday);
    primary.saver->scheduleRoll(kSaverToday, kSaverToday);
    ASSERT_TRUE(test::waitUntil([&] { return primary.saver->rolled().has_value(); }));
    EXPECT_EQ(primary.sheetReads, 1) << "one roll per day";
    EXPECT_EQ(primary.saver->shown().rotation, (TurnRotation{kSaverToday, {2, 3, 1}}));
    ASSERT_EQ(primary.sent.size(), 1u) << "the roll waits for the drop's save";

    primary.answer(0, true);
    ASSERT_EQ(primary.sent.size(), 2u);
    primary.answer(1, true);
    primary.deliver();
    EXPECT_EQ(primary.stored.order, (std::vector<std::int64_t>{3, 1, 2})) << "the roll did not write the old order back";
    EXPECT_EQ(primary.stored.rotation, (TurnRotation{kSaverToday, {2, 3, 1}}));
    EXPECT_FALSE(primary.saver->dropped());

    // Stored today: a new sheet does not roll again.
    SaverPrimary reopened;
    reopened.stored = reopened.delivered = primary.stored;
    reopened.saver->scheduleRoll(kSaverToday, kSaverToday);
    EXPECT_EQ(reopened.sheetReads, 0);
    EXPECT_TRUE(reopened.sent.empty());
}

TEST(TurnSheetSaver, ADropAfterARollKeepsTheRolledRotation) {
    SaverPrimary primary;
    TurnSheetSettings rotating;
    rotating.mode = TurnSortMode::rotate;
    rotating.rotation = TurnRotation{kSaverToday.addDays(-1), {1, 2, 3}};
    primary.stored = primary.delivered = rotating;
    primary.oldDay = kWorkingColumns();
    primary.saver->scheduleRoll(kSaverToday, kSaverToday);
    ASSERT_TRUE(test::waitUntil([&] { return primary.sent.size() == 1; }));
    // Before the roll is stored, a drop on yesterday's sheet.
    ASSERT_TRUE(primary.saver->reorder(primary.onScreen(kSaverToday.addDays(-1)), 3, 1, kSaverToday.addDays(-1), kSaverToday));
    primary.answer(0, true);
    ASSERT_EQ(primary.sent.size(), 2u);
    EXPECT_EQ(TurnSheetSettings::parse(primary.sent[1]).rotation, (TurnRotation{kSaverToday, {2, 3, 1}}));
    EXPECT_EQ(TurnSheetSettings::parse(primary.sent[1]).order, (std::vector<std::int64_t>{3, 1, 2}));
}

TEST(TurnSheetSaver, ARollThatCannotReadTheOldDayIn15SecondsGivesUp) {
    SaverPrimary primary;
    TurnSheetSettings rotating;
    rotating.mode = TurnSortMode::rotate;
    rotating.rotation = TurnRotation{kSaverToday.addDays(-1), {1, 2, 3}};
    primary.stored = primary.delivered = rotating;
    primary.heldSheet = std::make_shared<QPromise<std::vector<TurnColumn>>>();
    primary.heldSheet->start();
    primary.saver->scheduleRoll(kSaverToday, kSaverToday);
    primary.timers.advance(std::chrono::milliseconds(14999));
    EXPECT_TRUE(primary.failures.empty());
    primary.timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(primary.failures, (std::vector<QString>{"rollLoad"}));
    // The old day answers late: nothing is rolled or saved, and the day is not tried again.
    primary.heldSheet->addResult(kWorkingColumns());
    primary.heldSheet->finish();
    // The roll goes on in the same turn of the event loop as the answer arrives.
    ASSERT_TRUE(test::waitUntil([&] { return *primary.sheetAnswered == 1; }));
    EXPECT_FALSE(primary.saver->rolled());
    EXPECT_TRUE(primary.sent.empty());
    primary.saver->scheduleRoll(kSaverToday, kSaverToday);
    EXPECT_EQ(primary.sheetReads, 1);
}

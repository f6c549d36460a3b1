/*
 * Queues the sheet's writes and works out what to show while they are under way. reorder() puts
 * the new order on screen and queues an order save; scheduleRoll() loads the sheet of the
 * rotation's date, derives the next rotation and queues a roll save. runChain() takes the jobs one
 * at a time, and the values shown are laid over the stored settings until those catch up. All of
 * this lives in one shared State, which the coroutines hold themselves, so they can finish after
 * the saver is gone.
 */
#include "features/dashboard/data/turn_sheet_saver.h"

#include "core/utils/detach.h"

#include <QDebug>

#include <chrono>

#include <exception>
#include <utility>

namespace glimmerpad::dashboard {

// Held by shared_ptr in the saver and in each running coroutine. A coroutine must go through this
// and never through the saver, which may be destroyed during any co_await.
struct TurnSheetSaver::State {
    TurnSheetSaverPorts ports;
    bool alive = true; // false once the sheet closed: nothing is shown or set after that
    std::optional<std::vector<std::int64_t>> dropped;
    int pendingSaves = 0;
    // The values this sheet started from or queued since no save was pending. They tell a lagging
    // stored value from one somebody else wrote.
    std::vector<TurnSheetSettings> known;
    std::optional<TurnRotation> rolled;
    std::optional<QDate> rollTriedFor;
    std::deque<Job> queue;
    bool running = false;

    TurnSheetSettings current() const { return ports.settings ? ports.settings() : TurnSheetSettings{}; }
    void tell() const {
        if (alive && ports.changed)
            ports.changed();
    }
    void fail(const char* kind) const {
        if (alive && ports.failed)
            ports.failed(QString::fromLatin1(kind));
    }
    TurnSheetSettings withDropped(TurnSheetSettings s) const {
        if (dropped)
            s.order = *dropped;
        return s;
    }
    // Lays the rolled rotation over a strictly older one: stored yesterday and rolled today,
    // daysTo gives 1 and the rolled one is used; with equal dates it gives 0 and the stored one
    // stays.
    TurnSheetSettings effective(TurnSheetSettings s) const {
        if (rolled && s.mode == TurnSortMode::rotate && s.rotation && s.rotation->date.daysTo(rolled->date) > 0)
            s.rotation = rolled;
        return s;
    }
};

TurnSheetSaver::TurnSheetSaver(TurnSheetSaverPorts ports) : state_(std::make_shared<State>()) {
    state_->ports = std::move(ports);
}

TurnSheetSaver::~TurnSheetSaver() {
    // Saves under way still reach the primary; their outcomes change nothing on screen.
    state_->alive = false;
}

const std::optional<std::vector<std::int64_t>>& TurnSheetSaver::dropped() const { return state_->dropped; }
int TurnSheetSaver::pendingSaves() const { return state_->pendingSaves; }
const std::optional<TurnRotation>& TurnSheetSaver::rolled() const { return state_->rolled; }

TurnSheetSettings TurnSheetSaver::withDropped(TurnSheetSettings settings) const { return state_->withDropped(std::move(settings)); }
TurnSheetSettings TurnSheetSaver::effective(TurnSheetSettings settings) const { return state_->effective(std::move(settings)); }
TurnSheetSettings TurnSheetSaver::shown() const { return state_->effective(state_->withDropped(state_->current())); }

bool TurnSheetSaver::reorder(const std::vector<TurnColumn>& columns, std::int64_t moved, std::int64_t target, const QDate& day,
                             const QDate& today) {
    // Starts from the drop already on screen, so a second drop made before the first is stored
    // builds on it instead of losing it.
    const TurnSheetSettings s = state_->withDropped(state_->current());
    if (effectiveSortMode(s, day, today) != TurnSortMode::manual)
        return false;
    const std::optional<std::vector<std::int64_t>> order = reorderedTurnOrder(moved, s, columns, target);
    if (!order)
        return false;
    const TurnSheetSettings next = s.copyWith(std::nullopt, *order, std::nullopt);
    // The first drop of a run starts the list afresh with the stored value; later drops only add
    // to it. With A stored and B and C dropped quickly, it holds A, B, C.
    if (state_->pendingSaves == 0)
        state_->known = {state_->current()};
    state_->known.push_back(next);
    state_->dropped = *order;
    ++state_->pendingSaves;
    state_->tell();
    Job job;
    job.next = next;
    enqueue(std::move(job));
    return true;
}

// Does nothing while a save is pending, since the value delivered may belong to an earlier drop.
// The last order save makes its own comparison when it ends.
void TurnSheetSaver::settingsChanged() {
    if (state_->dropped && state_->pendingSaves == 0) {
        state_->dropped.reset();
        state_->tell();
    }
}

void TurnSheetSaver::scheduleRoll(const QDate& day, const QDate& today) {
    const TurnSheetSettings s = state_->current();
    if (s.mode != TurnSortMode::rotate || !s.rotation || day != today || s.rotation->date.daysTo(today) <= 0 ||
        state_->rollTriedFor == today)
        return;
    // Tried once per day: a failed roll waits for the next opening of the sheet.
    state_->rollTriedFor = today;
    utils::detach(roll(state_, today), {});
}

// A QCoro task runs at once up to its first suspension, so runChain has set running before this
// returns, and a second job joins the queue instead of starting a second chain.
void TurnSheetSaver::enqueue(Job job) {
    state_->queue.push_back(std::move(job));
    if (!state_->running)
        utils::detach(runChain(state_), {});
}

QCoro::Task<> TurnSheetSaver::runChain(std::shared_ptr<State> state) {
    state->running = true;
    while (!state->queue.empty()) {
        Job job = std::move(state->queue.front());
        state->queue.pop_front();
        if (job.roll)
            co_await runRollSave(state, std::move(job));
        else
            co_await runOrderSave(state, std::move(job));
    }
    state->running = false;
}

QCoro::Task<> TurnSheetSaver::runOrderSave(std::shared_ptr<State> state, Job job) {
    // A rotation rolled here while this save waited stays in what it writes.
    const TurnSheetSettings next = state->effective(job.next);
    bool ok = true;
    try {
        co_await state->ports.write(next.encode());
    } catch (const std::exception& e) {
        ok = false;
        qDebug().noquote() << "[TurnSheetSaver] order save failed:" << e.what();
    } catch (...) {
        ok = false;
    }
    // Only the last pending save may clear the drop; an earlier one would uncover an older order
    // while a newer drop still waits. The count therefore goes down only after this check.
    if (state->alive && state->pendingSaves == 1) {
        if (ok) {
            const TurnSheetSettings cur = state->current();
            bool ours = false;
            // After drops B and C on a stored A, a stored B here is merely late and the drop
            // stays; a stored D is in no entry, so it came from elsewhere and replaces the drop.
            for (const auto& k : state->known)
                ours = ours || k == cur;
            // Ours but not caught up yet: the settings listener clears it when it does.
            if (cur == job.next || !ours)
                state->dropped.reset();
        } else {
            state->dropped.reset();
        }
    }
    if (!ok)
        state->fail("save");
    --state->pendingSaves;
    state->tell();
}

QCoro::Task<> TurnSheetSaver::roll(std::shared_ptr<State> state, QDate today) {
    const TurnSheetSettings s = state->current();
    // Read from the stored settings, whose rotation date also names the sheet to load below.
    if (s.mode != TurnSortMode::rotate || !s.rotation || s.rotation->date.daysTo(today) <= 0)
        co_return;
    // Past the limit the roll gives up: a late answer then changes nothing.
    auto timedOut = std::make_shared<bool>(false);
    // The timer cannot cancel the load; it only raises the flag and reports. The flag is tested
    // before the load's own failure, so a load that fails late is not reported twice.
    std::unique_ptr<utils::Timer> limit = utils::orEventLoopTimers(state->ports.timers)();
    limit->start(std::chrono::seconds(15), [state, timedOut] {
        *timedOut = true;
        state->fail("rollLoad");
    });
    std::vector<TurnColumn> columns;
    bool loaded = true;
    try {
        columns = co_await state->ports.sheetOf(s.rotation->date);
    } catch (...) {
        loaded = false;
    }
    limit->stop();
    if (*timedOut)
        co_return;
    if (!loaded) {
        // Today keeps the last rotation.
        state->fail("rollLoad");
        co_return;
    }
    const std::optional<TurnRotation> rolled = rollTurnRotation(*s.rotation, columns, today);
    if (!rolled || !state->alive)
        co_return;
    // The settings may have changed during the load, so the earlier check no longer counts and is
    // made again on a fresh copy.
    const TurnSheetSettings again = state->current();
    // A roll stored meanwhile elsewhere, or another mode, wins.
    if (again.mode != TurnSortMode::rotate || !again.rotation || again.rotation->date.daysTo(today) <= 0)
        co_return;
    // Shown before it is saved. A failed save does not clear it, so this sheet keeps showing the
    // new rotation as long as the stored one is older.
    state->rolled = rolled;
    state->tell();
    Job job;
    job.roll = true;
    job.rotation = *rolled;
    job.today = today;
    state->queue.push_back(std::move(job));
    if (!state->running)
        utils::detach(runChain(state), {});
}

QCoro::Task<> TurnSheetSaver::runRollSave(std::shared_ptr<State> state, Job job) {
    // Built when its turn comes: from the value stored now, with the drop on screen, so a drop
    // saved or being shown is never undone.
    const TurnSheetSettings s = state->withDropped(state->current());
    // Jobs ahead in the queue may have changed the stored value. If its rotation is already dated
    // today or later, there is nothing left to write and the job ends without a failure message.
    if (s.mode != TurnSortMode::rotate || !s.rotation || s.rotation->date.daysTo(job.today) <= 0)
        co_return;
    bool ok = true;
    try {
        co_await state->ports.write(s.copyWith(std::nullopt, std::nullopt, job.rotation).encode());
    } catch (...) {
        ok = false;
    }
    if (!ok)
        state->fail("save");
}

} // namespace glimmerpad::dashboard

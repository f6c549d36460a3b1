/*
 * Holds one snapshot of the store settings row, reads and patches it through the repository, and
 * schedules its re-reads by timer, health reply and link change. Reads run in coroutines that end
 * in a SharedOutcome, so several callers can wait for one request. Two guards decide whether an
 * answer is applied: the shared alive flag, which outlives the store, and the generation, which a
 * build or an applied patch raises. StoreSettingsFreshness holds no settings; it calls the store,
 * and needs build() before it acts.
 */
#include "features/settings/data/store_settings_store.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"

#include <QDebug>

namespace glimmerpad::settings {

// ---- SharedOutcome ----

void SharedOutcome::finish(std::exception_ptr error) const {
    // A later finish is ignored: once the time limit has ended an outcome, the read that completes
    // afterwards cannot change it.
    if (state_->done)
        return;
    state_->done = true;
    state_->error = std::move(error);
    // The handles are taken out before the first is resumed, because a resumed coroutine may wait
    // again or release the last owner of this outcome. The loop touches the local list alone.
    const std::vector<std::coroutine_handle<>> waiting = std::move(state_->waiting);
    state_->waiting.clear();
    for (std::coroutine_handle<> h : waiting)
        h.resume();
}

bool SharedOutcome::Awaiter::await_ready() const noexcept { return state->done; }
void SharedOutcome::Awaiter::await_suspend(std::coroutine_handle<> h) const { state->waiting.push_back(h); }
void SharedOutcome::Awaiter::await_resume() const {
    if (state->error)
        std::rethrow_exception(state->error);
}

// ---- StoreSettingsStore ----

namespace {

obs::ObsEventDraft refreshFailedEvent(const std::exception_ptr& failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "store settings refresh failed (" + obs::errorTypeName(failure) + ")";
    draft.context = models::Json::object();
    draft.context["reason"] = "store_settings_refresh_failed";
    draft.context["screen"] = "settings";
    draft.error = failure;
    return draft;
}

} // namespace

StoreSettingsStore::StoreSettingsStore(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    deps_.timers = utils::orEventLoopTimers(std::move(deps_.timers));
}

StoreSettingsStore::~StoreSettingsStore() { dispose(); }

// Running coroutines hold their own pointer to this flag, so they can test it after the store is
// destroyed. Requests already sent are not cancelled.
void StoreSettingsStore::dispose() { *alive_ = false; }

std::shared_ptr<SettingsRepository> StoreSettingsStore::repository() const {
    std::shared_ptr<SettingsRepository> repo = deps_.repository ? deps_.repository() : nullptr;
    if (!repo || !repo->client())
        throw network::ApiError(network::ApiErrorKind::connectionError, network::ApiRequest{}, std::nullopt, "no primary");
    return repo;
}

void StoreSettingsStore::setData(StoreSettingsSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    status_ = Status::data;
    error_ = nullptr;
    emit changed();
}

void StoreSettingsStore::build() {
    if (!*alive_)
        return;
    // Reads already under way belong to the old generation, and their answers are dropped.
    // Forgetting the shared re-read below makes the next refresh() send its own request instead of
    // joining a stale one.
    ++generation_;
    inFlight_.reset();
    status_ = Status::loading;
    error_ = nullptr;
    emit changed();
    SharedOutcome outcome;
    load_ = outcome;
    utils::detach(runBuild(this, alive_, outcome, generation_), {});
}

QCoro::Task<> StoreSettingsStore::runBuild(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                           std::uint64_t generation) {
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SettingsRepository> repo = self->repository();
        ++self->requests_;
        const std::optional<StoreSettingsSnapshot> result = co_await repo->fetchStoreSettings(std::nullopt, false);
        if (*alive && self->generation_ == generation) {
            // No revision was sent, so an empty answer cannot mean "unchanged" and counts as a
            // failure.
            if (!result)
                throw std::runtime_error("the store settings read gave no settings");
            self->setData(*result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed build that a newer one replaced must not turn the newer state into an error; its
    // waiters still get the failure below.
    if (failure && *alive && self->generation_ == generation) {
        self->status_ = Status::error;
        self->error_ = failure;
        emit self->changed();
    }
    outcome.finish(failure);
}

QCoro::Task<> StoreSettingsStore::fetchOnce(StoreSettingsStore* self, std::shared_ptr<bool> alive, bool force,
                                            bool background) {
    if (!*alive)
        co_return;
    // Taken before the request: a read started under generation 4 is dropped if a patch makes it 5
    // before the answer arrives.
    const std::uint64_t generation = self->generation_;
    // A store in error sends no revision: its answer must be the whole row.
    std::optional<std::string> revision;
    if (!force && self->snapshot_ && self->status_ != Status::error)
        revision = self->snapshot_->revision;
    const std::shared_ptr<SettingsRepository> repo = self->repository();
    ++self->requests_;
    const std::optional<StoreSettingsSnapshot> result = co_await repo->fetchStoreSettings(revision, background);
    if (!*alive || self->generation_ != generation || !result)
        co_return;
    self->setData(*result);
}

QCoro::Task<> StoreSettingsStore::runShared(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                            bool force, bool background) {
    std::exception_ptr failure;
    try {
        co_await fetchOnce(self, alive, force, background);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the waiters resume, so one that refreshes again starts a new request. The
    // comparison protects a newer re-read started after a build, and does not match when values()
    // started this run.
    if (*alive && self->inFlight_ == outcome)
        self->inFlight_.reset();
    outcome.finish(failure);
}

QCoro::Task<> StoreSettingsStore::refresh(bool force, bool background) {
    if (force) {
        co_await fetchOnce(this, alive_, true, background);
        co_return;
    }
    // The local copy stays valid even if the run ends and clears inFlight_ before the wait begins.
    // A caller that joins takes the first caller's background choice.
    std::optional<SharedOutcome> current = inFlight_;
    if (!current) {
        const SharedOutcome started;
        inFlight_ = started;
        current = started;
        utils::detach(runShared(this, alive_, started, false, background), {});
    }
    auto wait = current->wait();
    co_await wait;
}

QCoro::Task<Json> StoreSettingsStore::values(bool fresh) {
    const std::shared_ptr<bool> alive = alive_;
    if (fresh)
        co_await refresh(true, false);
    if (!*alive)
        throw std::runtime_error("the store settings store is gone");
    if (snapshot_ && status_ != Status::error) {
        const Json copy = snapshot_->values;
        co_return copy;
    }
    std::optional<SharedOutcome> load = load_;
    // Reached when there is no snapshot or the store is in error. An unfinished load is joined; a
    // finished one, such as a failed build, is replaced by a new read that later readers can join.
    if (!load || load->done()) {
        const SharedOutcome reread;
        load_ = reread;
        load = reread;
        utils::detach(runShared(this, alive_, reread, status_ == Status::error, false), {});
    }
    auto wait = load->wait();
    co_await wait;
    if (!*alive || !snapshot_)
        throw std::runtime_error("the store settings could not be read");
    if (status_ == Status::error && error_)
        std::rethrow_exception(error_);
    const Json copy = snapshot_->values;
    co_return copy;
}

QCoro::Task<> StoreSettingsStore::patch(Json changes, std::optional<std::string> scope) {
    const std::shared_ptr<bool> alive = alive_;
    // A build under way is allowed to end first, so its answer is dealt with before the write is
    // sent. Its failure does not stop the write.
    if (status_ == Status::loading && load_ && !load_->done()) {
        const SharedOutcome load = *load_;
        try {
            auto wait = load.wait();
            co_await wait;
        } catch (...) {
        }
    }
    if (!*alive)
        throw std::runtime_error("the store settings store is gone");
    const std::uint64_t generation = generation_;
    const std::shared_ptr<SettingsRepository> repo = repository();
    ++requests_;
    std::optional<StoreSettingsSnapshot> reply;
    std::exception_ptr failure;
    try {
        reply = co_await repo->patchStoreSettings(std::move(changes), std::move(scope));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever the primary did store comes back with the next read.
        if (*alive)
            startBackground(true);
        std::rethrow_exception(failure);
    }
    if (!*alive || generation_ != generation)
        co_return;
    // Without a row in the reply the store reads it again; a failure of that read does not reach
    // the caller, since the write itself succeeded.
    if (!reply) {
        co_await refreshInBackground(true);
        co_return;
    }
    // Raised so a read sent before this reply cannot overwrite it: begun under 7, it ends under 8
    // and is dropped.
    ++generation_;
    setData(*reply);
}

void StoreSettingsStore::startBackground(bool force) { utils::detach(refreshInBackground(force), {}); }

QCoro::Task<> StoreSettingsStore::runInto(StoreSettingsStore* self, std::shared_ptr<bool> alive, SharedOutcome outcome,
                                          bool force) {
    std::exception_ptr failure;
    try {
        if (*alive)
            co_await self->refresh(force, true);
    } catch (...) {
        failure = std::current_exception();
    }
    outcome.finish(failure);
}

// Runs the read and a timer against one outcome. With the default limit of 3000 ms, a read that
// takes 5 seconds counts as a failure after 3, but its data can still be applied when it arrives.
QCoro::Task<> StoreSettingsStore::refreshInBackground(bool force) {
    const std::shared_ptr<bool> alive = alive_;
    const SharedOutcome outcome;
    std::unique_ptr<utils::Timer> limit = deps_.timers();
    limit->start(deps_.backgroundLimit,
                 [outcome] { outcome.finish(std::make_exception_ptr(StoreSettingsTimeout())); });
    utils::detach(runInto(this, alive, outcome, force), {});
    std::exception_ptr failure;
    try {
        auto wait = outcome.wait();
        co_await wait;
    } catch (...) {
        failure = std::current_exception();
    }
    limit->stop();
    if (!*alive)
        co_return;
    if (!failure) {
        failures_ = 0;
        co_return;
    }
    // Failing, failing, succeeding, failing files two events: the count goes to 1, 2, back to 0,
    // then 1, and a failure is filed when it finds 0.
    if (failures_++ > 0)
        co_return;
    qDebug().noquote() << "[StoreSettingsStore] refresh failed:" << QString::fromStdString(obs::errorTypeName(failure));
    if (deps_.report)
        deps_.report(refreshFailedEvent(failure));
}

void StoreSettingsStore::onPrimaryRevision(const std::string& revision) {
    if (!*alive_)
        return;
    // A matching revision needs no read unless the store is in error, where the snapshot is merely
    // the previous one.
    if (snapshot_ && status_ != Status::error && snapshot_->revision == revision)
        return;
    startBackground(false);
}

// ---- StoreSettingsFreshness ----

StoreSettingsFreshness::StoreSettingsFreshness(Inputs inputs) : StoreSettingsFreshness(std::move(inputs), Options()) {}

StoreSettingsFreshness::StoreSettingsFreshness(Inputs inputs, Options options)
    : in_(std::move(inputs)), options_(options) {
    in_.timers = utils::orEventLoopTimers(std::move(in_.timers));
}

StoreSettingsFreshness::~StoreSettingsFreshness() { dispose(); }

// Clearing secondary_ makes onHealth() and onLink() start nothing until the next build().
// lastLink_ is kept, so a lost link is remembered across a rebuild.
void StoreSettingsFreshness::dispose() {
    for (auto& timer : timers_)
        timer->stop();
    timers_.clear();
    secondary_ = false;
}

int StoreSettingsFreshness::activeTimers() const {
    int n = 0;
    for (const auto& timer : timers_)
        n += timer->isActive() ? 1 : 0;
    return n;
}

void StoreSettingsFreshness::backgroundRead() {
    if (StoreSettingsStore* store = in_.store ? in_.store() : nullptr)
        utils::detach(store->refreshInBackground(false), {});
}

void StoreSettingsFreshness::build() {
    dispose();
    const device::DeviceRole role = in_.role ? in_.role() : device::DeviceRole::primary;
    std::unique_ptr<utils::Timer> timer = in_.timers();
    if (role == device::DeviceRole::primary) {
        timer->start(options_.primaryInterval, [this] { backgroundRead(); }, true);
    } else {
        secondary_ = true;
        timer->start(
            options_.legacyInterval,
            [this] {
                // Only for a primary whose last health reply carried no revision; nothing before
                // the first successful probe.
                const std::optional<network::PrimaryHealth> health = in_.lastHealth ? in_.lastHealth() : std::nullopt;
                // A reply that carries a revision is handled by onHealth(), so this timer leaves
                // it alone.
                if (health && !health->settingsRevision)
                    backgroundRead();
            },
            true);
    }
    timers_.push_back(std::move(timer));
}

void StoreSettingsFreshness::onHealth(const network::PrimaryHealth& health) {
    if (!secondary_ || !health.settingsRevision)
        return;
    if (StoreSettingsStore* store = in_.store ? in_.store() : nullptr)
        store->onPrimaryRevision(*health.settingsRevision);
}

void StoreSettingsFreshness::onLink(network::PrimaryLink link) {
    // Recorded before the role is checked, so the history is right after a role change. A first
    // report of connected has no earlier state and starts no read; disconnected followed by
    // connected does.
    const std::optional<network::PrimaryLink> before = lastLink_;
    lastLink_ = link;
    if (secondary_ && link == network::PrimaryLink::connected && before == network::PrimaryLink::disconnected)
        backgroundRead();
}

} // namespace glimmerpad::settings

// The restore half of the sign-in: bind this device to the chosen store as its primary, then page
// the store's whole data set down from the cloud into this device's store while the cloud tick and
// the other cloud workers stand still, and settle on finished, owner needed, failed or blocked.

#include "features/onboarding/data/sign_in_controller.h"

#include "core/cloud/cloud_sync_client.h"
#include "core/cloud_sync/restore/restore_applier.h"
#include "core/observability/error_summary.h"
#include "core/storage/secure_credential_store.h"
#include "features/onboarding/data/cloud_sign_in.h"
#include "features/settings/data/settings_repository.h"

#include <QLoggingCategory>
#include <QPointer>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcSignInRestore, "glimmerpad.onboarding.signin.restore")

namespace {

// Holds the cloud tick and the other cloud workers back for as long as it lives.
class SignInCloudHold {
public:
    // Either port may be empty and is then skipped. The functions are kept as copies, so the
    // release works even after the controller that supplied them is gone.
    SignInCloudHold(std::function<void(bool)> suspend, std::function<void(bool)> restoring)
        : suspend_(std::move(suspend)), restoring_(std::move(restoring)) {
        if (suspend_)
            suspend_(true);
        if (restoring_)
            restoring_(true);
    }
    ~SignInCloudHold() {
        if (suspend_)
            suspend_(false);
        if (restoring_)
            restoring_(false);
    }
    // A copy would release on its own destruction and let the workers run while the first hold
    // still lives.
    SignInCloudHold(const SignInCloudHold&) = delete;
    SignInCloudHold& operator=(const SignInCloudHold&) = delete;

private:
    std::function<void(bool)> suspend_;
    std::function<void(bool)> restoring_;
};

// The fallback page source of runRestore, for services that supply no restorePages. The returned
// function shares ownership of one client, so the client lives as long as the fetch or a copy of
// it, and the cursor is handed on unchanged.
cloudsync::RestorePageFetch plainRestorePages(std::string endpoint, std::string storeId, std::string token) {
    auto client = std::make_shared<network::CloudSyncClient>();
    return [client, endpoint, storeId, token](std::optional<std::string> cursor) {
        return client->getRestoreRows(std::move(cursor), endpoint, storeId, token);
    };
}

} // namespace

void SignInController::reportRestoreFailure(const std::string& reason, std::exception_ptr error) {
    if (!services_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "restore failed: " + reason;
    draft.context = {{"reason", reason}};
    draft.error = error;
    services_.report(std::move(draft));
}

QCoro::Task<> SignInController::confirmRestoreStore() {
    // A second tap while the first is under way ends here: busy is set below before the first
    // co_await, so no other call gets in between the check and the flag.
    if (!state_.pendingStore || state_.busy)
        co_return;
    // The controller may be destroyed during an await, so afterwards it is reached through this
    // guarded pointer, which turns null with it. The store and the services are copied into the
    // coroutine for the same reason, and because the pending store may be reset meanwhile.
    QPointer<SignInController> self(this);
    const network::StoreSummary store = *state_.pendingStore;
    SignInState starting = next();
    starting.busy = true;
    starting.step = SignInStep::restoring;
    starting.restorePhase = RestorePhase::verifying;
    starting.error.reset();
    setState(std::move(starting));
    const Services s = services_;

    bool bound = false;
    std::exception_ptr failure;
    try {
        co_await s.markPartialCopy(store.storeId);
        const std::string endpoint = co_await s.endpoint();
        if (!self)
            co_return;
        const std::unique_ptr<CloudSignIn> cloud = self->signIn(endpoint);
        // False means the bind was refused without an exception. Since bound also stays false when
        // something throws earlier, failure is tested before it below.
        bound = co_await cloud->adopt(store.storeCode, store.storeId);
        if (bound && self)
            co_await self->publishPrimaryCertBestEffort();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCDebug(lcSignInRestore).noquote() << "[SignInController] confirmRestoreStore failed:"
                                           << QString::fromStdString(obs::summarizeError(failure));
        self->reportSignInFailure("pickStore", failure);
        SignInState failed = self->next();
        failed.busy = false;
        failed.step = SignInStep::email;
        failed.error = "signInError";
        self->setState(std::move(failed));
        co_return;
    }
    if (!bound) {
        SignInState refused = self->next();
        refused.busy = false;
        refused.step = SignInStep::email;
        refused.error = "signInError";
        self->setState(std::move(refused));
        co_return;
    }
    // busy must drop before runRestore is called: the step is already restoring, and runRestore
    // returns at once when it finds both together. Left set, the device would be bound with no
    // data downloaded and the state would stay busy.
    SignInState adopted = self->next();
    adopted.adoptedName = store.name;
    adopted.busy = false;
    self->setState(std::move(adopted));
    co_await self->runRestore();
}

QCoro::Task<> SignInController::retryRestore() {
    if (state_.busy)
        co_return;
    co_await runRestore();
}

// Leaves the confirmation without binding. With two or more bindable stores the user goes back to
// the picker; with one or none there is nothing to choose between, so a list of three stores of
// which one is bindable leads to the e-mail step.
void SignInController::cancelRestoreConfirm() {
    if (state_.busy)
        return;
    int bindable = 0;
    for (const auto& store : state_.stores)
        if (store.canBindDevice())
            ++bindable;
    SignInState back = next();
    back.step = bindable > 1 ? SignInStep::pickStore : SignInStep::email;
    if (bindable > 1)
        back.creating = false;
    back.pendingStore.reset();
    back.error.reset();
    setState(std::move(back));
}

// Reads the bound store id and the token anew on each run, so a retry needs nothing from the
// earlier attempt. After the try block missing and thrown are judged before result, which is
// therefore only dereferenced when it holds a value.
QCoro::Task<> SignInController::runRestore() {
    if (state_.busy && state_.step == SignInStep::restoring)
        co_return;
    QPointer<SignInController> self(this);
    SignInState starting = next();
    starting.busy = true;
    starting.step = SignInStep::restoring;
    starting.restorePhase = RestorePhase::verifying;
    starting.error.reset();
    setState(std::move(starting));
    const Services s = services_;
    // Held through a pointer so that it can be released at a chosen point, before the final state
    // is set; an early co_return releases it with the other locals.
    auto hold = std::make_unique<SignInCloudHold>(s.suspendCloudSync, s.setRestoreInProgress);

    const auto phase = [](SignInController* c, RestorePhase p) {
        SignInState moved = c->next();
        moved.restorePhase = p;
        c->setState(std::move(moved));
    };

    std::optional<cloudsync::RestoreResult> result;
    std::optional<std::string> missing;
    std::exception_ptr thrown;
    try {
        const std::optional<std::string> storeId = co_await s.boundStoreId();
        const std::optional<std::string> token = s.secrets->deviceToken();
        const bool noStore = !storeId || storeId->empty();
        const bool noToken = !token || token->empty();
        // An empty string counts as missing, just like no value. With a store id but no token the
        // reason reads "missing_credentials:storeId=false,token=true", where true marks the
        // missing one.
        if (noStore || noToken) {
            missing = std::string("missing_credentials:storeId=") + (noStore ? "true" : "false") +
                      ",token=" + (noToken ? "true" : "false");
        } else {
            const std::string endpoint = co_await s.endpoint();
            if (!self)
                co_return;
            phase(self, RestorePhase::downloading);
            cloudsync::RestorePageFetch pages = s.restorePages ? s.restorePages(endpoint, *storeId, *token)
                                                               : plainRestorePages(endpoint, *storeId, *token);
            cloudsync::RestorePageFetch fetch = cloudsync::withTransientFailureRetry(std::move(pages), s.pageRetry);
            result = co_await s.applyRestore(*storeId, std::move(fetch));
            if (!self)
                co_return;
            phase(self, RestorePhase::syncing);
            cloudsync::reportRestoreDataBypassed(s.logger, *result);
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    if (!self)
        co_return;
    if (missing || thrown) {
        hold.reset();
        if (missing) {
            self->reportRestoreFailure(*missing);
        } else {
            qCDebug(lcSignInRestore).noquote() << "[SignInController] _runRestore failed:"
                                               << QString::fromStdString(obs::summarizeError(thrown));
            self->reportRestoreFailure("exception", thrown);
        }
        SignInState failed = self->next();
        failed.busy = false;
        failed.step = SignInStep::restoreFailed;
        self->setState(std::move(failed));
        co_return;
    }

    // The order of the tests matters: a schema that is too new ends in blocked even if the result
    // is also marked failed. A good result without restored staff keeps ownerPin; with ok true,
    // failed false and staffRestored true the step becomes restoredDone.
    SignInStep outcome = SignInStep::ownerPin;
    if (result->schemaTooNew) {
        outcome = SignInStep::blocked;
    } else if (result->failed || !result->ok) {
        outcome = SignInStep::restoreFailed;
        self->reportRestoreFailure(result->reason.value_or("unknown"), result->error);
    } else if (result->staffRestored) {
        outcome = SignInStep::restoredDone;
    }

    if (outcome == SignInStep::restoredDone) {
        std::exception_ptr finishFailure;
        try {
            // The hold still lives here, so the workers stay back until completion is written. A
            // throw turns the restore into restoreFailed, from which retryRestore can start again.
            co_await self->completeRestored();
        } catch (...) {
            finishFailure = std::current_exception();
        }
        hold.reset();
        if (!self)
            co_return;
        if (finishFailure) {
            qCDebug(lcSignInRestore).noquote() << "[SignInController] _runRestore failed:"
                                               << QString::fromStdString(obs::summarizeError(finishFailure));
            self->reportRestoreFailure("exception", finishFailure);
            SignInState failed = self->next();
            failed.busy = false;
            failed.step = SignInStep::restoreFailed;
            self->setState(std::move(failed));
            co_return;
        }
        self->pollImportsIfPrimary();
        co_return;
    }
    hold.reset();
    SignInState settled = self->next();
    settled.busy = false;
    settled.step = outcome;
    // The network flag counts only with a failed restore; any other outcome clears it, whatever
    // the result carries.
    settled.restoreNetworkError = outcome == SignInStep::restoreFailed && result->network;
    self->setState(std::move(settled));
}

void SignInController::releaseRestoreFinishHold() {
    if (services_.holdRestoreFinish)
        services_.holdRestoreFinish(false);
}

// The finish hold is raised before completion is written, since a redirect after that write could
// otherwise take the user off the finish screen. The stored flag comes before markOnboarded, so a
// write that throws goes to runRestore with the running program not yet told. Only the state
// change needs the controller to be alive still.
QCoro::Task<> SignInController::completeRestored() {
    QPointer<SignInController> self(this);
    const Services s = services_;
    if (s.holdRestoreFinish)
        s.holdRestoreFinish(true);
    co_await s.settings()->setOnboardingComplete();
    if (s.markOnboarded)
        s.markOnboarded();
    if (!self)
        co_return;
    SignInState finished = self->next();
    finished.busy = false;
    finished.step = SignInStep::restoredDone;
    self->setState(std::move(finished));
}

} // namespace glimmerpad::onboarding

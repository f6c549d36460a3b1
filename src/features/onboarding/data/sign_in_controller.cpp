/*
 * Runs the sign-in wizard as a chain of published states. A method takes a copy of the state from
 * next(), changes it and hands it to setState, which tells the listeners. An e-mailed code leads
 * through submitCode to routeAfterCode, which picks the road: confirm a restore, create a store,
 * choose from a list or enrol an extra device; a created store goes on to the owner's PIN and
 * finalize. The coroutines work on a copy of the services and watch the controller through a
 * QPointer, because it can be destroyed while they wait.
 */
#include "features/onboarding/data/sign_in_controller.h"

#include "core/cloud/accounts_session.h"
#include "core/observability/error_summary.h"
#include "core/storage/secure_credential_store.h"
#include "features/onboarding/data/cloud_sign_in.h"
#include "features/onboarding/data/onboarding_draft.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/staff/data/role_repository.h"
#include "features/staff/data/staff_repository.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

#include <stdexcept>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcSignIn, "glimmerpad.onboarding.signin")

namespace {

// Goes through QString, so Unicode blanks around the text are removed too, not just the ASCII
// ones.
std::string signInTrimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// Maps a failure class to the error key kept in the state. The class "other", and a value outside
// the enum, fall through to the general "signInError".
const char* codeOfFailure(SignInFailure failure) {
    switch (failure) {
    case SignInFailure::endpointInvalid:
        return "signInEndpointInvalid";
    case SignInFailure::offline:
        return "signInErrorOffline";
    case SignInFailure::tls:
        return "signInErrorTls";
    case SignInFailure::rateLimited:
        return "signInErrorRateLimited";
    case SignInFailure::server:
        return "signInErrorServer";
    case SignInFailure::other:
        break;
    }
    return "signInError";
}

// Counts the stores this device could be bound to; routeAfterCode skips the list when there is
// exactly one.
int bindableCount(const std::vector<network::StoreSummary>& stores) {
    int count = 0;
    for (const auto& store : stores)
        if (store.canBindDevice())
            ++count;
    return count;
}

std::string randomNonce() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

// Counts down from the last successful sending and is 0 when no code was sent. If the wait were 60
// seconds and 12 had passed, it would give 48; once it has run out the result stays 0.
int SignInState::resendWaitSecondsAt(const QDateTime& now) const {
    if (!codeSentAt)
        return 0;
    const qint64 passed = codeSentAt->secsTo(now);
    const qint64 wait = kSignInResendWait.count() - passed;
    return wait > 0 ? static_cast<int>(wait) : 0;
}

// The lock test comes first because the end time is dereferenced below it.
int SignInState::lockSecondsLeftAt(const QDateTime& now) const {
    if (!otpLockedAt(now))
        return 0;
    const qint64 msLeft = now.msecsTo(*otpLockedUntil);
    // Rounds up, so the count shows 0 only when the lock has ended: 1 ms left gives 1, 1000 ms
    // gives 1 and 1001 ms gives 2.
    return static_cast<int>((msLeft + 999) / 1000);
}

// Each name equals its enumerator. The return after the switch serves a value outside the enum.
const char* signInStepName(SignInStep step) {
    switch (step) {
    case SignInStep::email:
        return "email";
    case SignInStep::otp:
        return "otp";
    case SignInStep::pickStore:
        return "pickStore";
    case SignInStep::confirmRestore:
        return "confirmRestore";
    case SignInStep::ownerPin:
        return "ownerPin";
    case SignInStep::enrollDone:
        return "enrollDone";
    case SignInStep::done:
        return "done";
    case SignInStep::restoring:
        return "restoring";
    case SignInStep::restoredDone:
        return "restoredDone";
    case SignInStep::blocked:
        return "blocked";
    case SignInStep::restoreFailed:
        return "restoreFailed";
    case SignInStep::chooseStoreType:
        return "chooseStoreType";
    case SignInStep::pickOrganization:
        return "pickOrganization";
    }
    return "email";
}

SignInController::SignInController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

SignInController::~SignInController() = default;

// The supplied clock when there is one, else the system's. The times in the state and the checks
// against them both come from here, so they agree.
QDateTime SignInController::now() const {
    return services_.now ? services_.now() : QDateTime::currentDateTime();
}

// The starting point for each change that keeps the rest of the state. A network error of the
// restore is cleared, so it lasts for one published state unless set again; busy and error are
// carried over, and the caller has to reset them.
SignInState SignInController::next() const {
    SignInState copy = state_;
    copy.restoreNetworkError = false;
    return copy;
}

// The one place that assigns state_. The assignment comes before the signal, so a slot that runs
// at once already reads the new state.
void SignInController::setState(SignInState next) {
    state_ = std::move(next);
    emit stateChanged();
}

// A default state drops the mode flags, the chosen stores and the saved nonce of an unfinished
// creation as well.
void SignInController::reset() {
    setState(SignInState());
}

// Starts from an empty state, not from next(), so nothing of an earlier run, such as
// createStoreMode, is left beside the new mode.
void SignInController::startSecondaryMode() {
    SignInState fresh;
    fresh.secondaryMode = true;
    setState(std::move(fresh));
}

void SignInController::startCreateStoreMode() {
    SignInState fresh;
    fresh.createStoreMode = true;
    setState(std::move(fresh));
}

// Builds a helper for one operation from the endpoint just looked up; the caller awaits its
// requests. The caller has to hold the returned pointer until those requests have ended, because
// they run on the helper. Without a store info provider the helper gets null.
std::unique_ptr<CloudSignIn> SignInController::signIn(const std::string& endpoint) const {
    CloudSignIn::Inputs in;
    in.endpoint = endpoint;
    in.accounts = services_.accounts;
    in.secrets = services_.secrets;
    in.storeInfo = services_.storeInfo ? services_.storeInfo() : nullptr;
    in.writeLocalTimezone = services_.writeLocalTimezone;
    in.deviceId = services_.deviceId;
    in.publicKey = services_.publicKey;
    in.timezone = services_.timezone;
    in.report = services_.report;
    return std::make_unique<CloudSignIn>(std::move(in));
}

// The operation name doubles as the reason and as part of the message. Of the endpoint, just what
// endpointHostForLog returns goes into the context.
void SignInController::reportSignInFailure(const std::string& operation, std::exception_ptr error,
                                           std::optional<std::string> endpoint) {
    if (!services_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "sign-in: " + operation + " failed";
    draft.context = {{"reason", operation}};
    if (endpoint)
        draft.context["endpointHost"] = endpointHostForLog(*endpoint);
    // An exception_ptr shows its type only when rethrown. The status is added for an
    // AccountsException that has one above 0; other types are swallowed here and still travel in
    // draft.error.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const network::AccountsException& e) {
            if (e.status() > 0)
                draft.context["status"] = std::to_string(e.status());
        } catch (...) {
        }
    }
    draft.error = error;
    services_.report(std::move(draft));
}

// Also called without an error, when the enrolment was refused and nothing was thrown; the reason
// then carries all that is known.
void SignInController::reportEnrollFailure(const std::string& reason, std::exception_ptr error) {
    if (!services_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "secondary enroll failed: " + reason;
    draft.context = {{"reason", reason}};
    draft.error = error;
    services_.report(std::move(draft));
}

// ---- the code ------------------------------------------------------------------------------

QCoro::Task<> SignInController::requestCode(std::string email) {
    // Becomes null when the controller is destroyed during a wait. It has to be tested after each
    // co_await before the controller is touched again.
    QPointer<SignInController> self(this);
    SignInState starting = next();
    starting.busy = true;
    starting.error.reset();
    starting.email = signInTrimmed(email);
    setState(std::move(starting));
    // Read after setState, so this is the trimmed address, and copied, because the state can
    // change during the waits below.
    const std::string address = state_.email;
    // The copy keeps the callbacks alive while they are awaited. A lambda that is itself a
    // coroutine reads its captures from the function object, which would otherwise die with the
    // controller.
    const Services s = services_;

    // Declared outside the try so that the failure report can name the host once the endpoint is
    // known.
    std::string endpoint;
    std::exception_ptr failure;
    try {
        endpoint = co_await s.endpoint();
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have gone during the lookup, and signIn is called through the pointer.
    if (!failure && self) {
        try {
            // Thrown, not returned, so a bad endpoint is reported and shown on the same path as a
            // failed request.
            if (!isValidCloudEndpoint(endpoint))
                throw std::invalid_argument("the cloud endpoint is not a valid http(s) URL");
            const std::unique_ptr<CloudSignIn> cloud = self->signIn(endpoint);
            co_await cloud->requestCode(address);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure) {
        qCDebug(lcSignIn).noquote() << "[SignInController] requestCode failed:"
                                    << QString::fromStdString(obs::summarizeError(failure));
        self->reportSignInFailure("requestCode", failure, endpoint);
        // The step is left as it was, with the address kept in the state, so the owner can try
        // again from there.
        SignInState failed = self->next();
        failed.busy = false;
        failed.error = codeOfFailure(classifySignInFailure(failure));
        self->setState(std::move(failed));
        co_return;
    }
    SignInState sent = self->next();
    sent.busy = false;
    sent.step = SignInStep::otp;
    // This time feeds both the resend wait and the lifetime test in submitCode. A new code gets a
    // fresh count of attempts, but otpLockedUntil is not touched, so a running lock goes on.
    sent.codeSentAt = self->now();
    sent.otpFailedAttempts = 0;
    self->setState(std::move(sent));
}

// Sends another code to the address already in the state. Unlike requestCode it shows one fixed
// error for every kind of failure and does not change the step.
QCoro::Task<> SignInController::resendCode() {
    if (state_.busy)
        co_return;
    QPointer<SignInController> self(this);
    SignInState starting = next();
    starting.busy = true;
    starting.error.reset();
    setState(std::move(starting));
    const std::string address = state_.email;
    const Services s = services_;

    std::exception_ptr failure;
    try {
        const std::string endpoint = co_await s.endpoint();
        if (!isValidCloudEndpoint(endpoint))
            throw std::invalid_argument("the cloud endpoint is not a valid http(s) URL");
        if (!self)
            co_return;
        const std::unique_ptr<CloudSignIn> cloud = self->signIn(endpoint);
        co_await cloud->requestCode(address);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCDebug(lcSignIn).noquote() << "[SignInController] resend failed:"
                                    << QString::fromStdString(obs::summarizeError(failure));
        self->reportSignInFailure("resendCode", failure);
        // codeSentAt keeps its old value here, so the earlier code's age and the resend wait go on
        // counting from the sending that worked.
        SignInState failed = self->next();
        failed.busy = false;
        failed.error = "signInResendFailed";
        self->setState(std::move(failed));
        co_return;
    }
    SignInState sent = self->next();
    sent.busy = false;
    // Counts successful resends, so two of them in a row give two different states.
    sent.resendNonce += 1;
    sent.codeSentAt = self->now();
    sent.otpFailedAttempts = 0;
    self->setState(std::move(sent));
}

// Checks the code, then loads the account's stores and routes by them. The outcomes are tested in
// a fixed order: rate limit, failure, wrong code, accepted code.
QCoro::Task<> SignInController::submitCode(std::string code) {
    if (state_.busy)
        co_return;
    // Tested before anything is sent, so a locked owner costs no request and uses up no attempt.
    if (state_.otpLockedAt(now())) {
        SignInState locked = next();
        locked.error = "signInOtpLocked";
        setState(std::move(locked));
        co_return;
    }
    QPointer<SignInController> self(this);
    SignInState starting = next();
    starting.busy = true;
    starting.error.reset();
    setState(std::move(starting));
    const std::string address = state_.email;
    const Services s = services_;

    bool accepted = false;
    bool rateLimited = false;
    std::optional<network::MeResult> me;
    std::exception_ptr failure;
    try {
        const std::string endpoint = co_await s.endpoint();
        if (!self)
            co_return;
        const std::unique_ptr<CloudSignIn> cloud = self->signIn(endpoint);
        accepted = co_await cloud->verify(address, code);
        // Loaded only after the code was accepted. If the answer were missing, failure or
        // rateLimited would be set, so me has a value wherever the accepted path below reads it.
        if (accepted)
            me = co_await cloud->loadStores();
    } catch (const network::AccountsException& e) {
        // Status 429, from the check or from loading the stores, is treated as a lock and not as a
        // failure: the step stays and nothing is reported.
        if (e.status() == 429)
            rateLimited = true;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QDateTime moment = self->now();
    if (rateLimited) {
        SignInState locked = self->next();
        locked.busy = false;
        locked.error = "signInOtpLocked";
        locked.otpLockedUntil = moment.addSecs(kSignInCodeLock.count());
        self->setState(std::move(locked));
        co_return;
    }
    if (failure) {
        qCDebug(lcSignIn).noquote() << "[SignInController] submitCode failed:"
                                    << QString::fromStdString(obs::summarizeError(failure));
        self->reportSignInFailure("submitCode", failure);
        SignInState failed = self->next();
        failed.busy = false;
        // This also covers a failed loadStores after an accepted code. The owner goes back to the
        // e-mail step and asks for a new code.
        failed.step = SignInStep::email;
        failed.error = "signInError";
        self->setState(std::move(failed));
        co_return;
    }
    if (!accepted) {
        SignInState wrong = self->next();
        // Includes the attempt just refused; it is not yet stored in the state.
        const int count = wrong.otpFailedAttempts + 1;
        wrong.busy = false;
        // Age is tested before the count, so a code past its lifetime is called expired and does
        // not lock, however many attempts were made. With too old a code, further guesses say
        // nothing about the owner's typing.
        if (wrong.codeSentAt && wrong.codeSentAt->secsTo(moment) >= kSignInCodeLifetime.count()) {
            wrong.error = "signInOtpExpired";
            wrong.otpFailedAttempts = count;
        } else if (count < kSignInCodeAttempts) {
            // If the limit were 5, refusals one to four would end here and the fifth would lock.
            wrong.error = "signInOtpInvalid";
            wrong.otpFailedAttempts = count;
        } else {
            wrong.error = "signInOtpLocked";
            // Back to 0, so the owner has the full number of attempts when the lock ends.
            wrong.otpFailedAttempts = 0;
            wrong.otpLockedUntil = moment.addSecs(kSignInCodeLock.count());
        }
        self->setState(std::move(wrong));
        co_return;
    }
    // The state is already published at this point. A store comes back only for an extra device
    // with exactly one bindable store, and its enrolment is awaited here because routeAfterCode is
    // not a coroutine.
    const std::optional<network::StoreSummary> enrolNow = self->routeAfterCode(*me);
    if (enrolNow)
        co_await self->enrollForSecondary(*enrolNow);
}

// Chooses the next step from the account's stores and organizations and publishes it once.
// Creating a store is decided first; then an account with organizations but no stores; then a
// single bindable store; the list is what remains. The result is set only when the caller must go
// on to enrol this device.
std::optional<network::StoreSummary> SignInController::routeAfterCode(const network::MeResult& me) {
    SignInState routed = next();
    routed.busy = false;
    const bool hasStores = !me.stores.empty();
    if (state_.createStoreMode) {
        // An unset list means the answer did not tell the organizations, which differs from an
        // empty list. Ownership is then judged from the stores, and organizationsKnown is not set,
        // so createStore will not ask which organization to use.
        if (!me.organizations) {
            routed.stores = me.stores;
            if (hasStores && ownsAnyOrganization(me.stores)) {
                routed.step = SignInStep::chooseStoreType;
            } else {
                routed.step = SignInStep::pickStore;
                routed.creating = true;
                routed.createKind = hasStores ? CreateStoreKind::newBusiness : CreateStoreKind::firstStore;
            }
        } else {
            routed.organizationsKnown = true;
            const std::vector<OrganizationChoice> choices = organizationChoicesFromMe(me);
            routed.stores = me.stores;
            // Example: no organizations and no stores skips the choice and becomes firstStore.
            // Organizations that give no choices, or stores without any, become newBusiness.
            if ((!me.organizations->empty() || hasStores) && !choices.empty()) {
                routed.step = SignInStep::chooseStoreType;
                routed.organizations = choices;
            } else {
                routed.step = SignInStep::pickStore;
                routed.creating = true;
                routed.createKind =
                    (me.organizations->empty() && !hasStores) ? CreateStoreKind::firstStore : CreateStoreKind::newBusiness;
            }
        }
        setState(std::move(routed));
        return std::nullopt;
    }

    const int bindable = bindableCount(me.stores);
    // A member of an organization that has no stores yet gets the choice of store type instead of
    // an empty list.
    if (!state_.secondaryMode && !hasStores && me.organizations) {
        const std::vector<OrganizationChoice> choices = organizationChoicesFromMe(me);
        if (!choices.empty()) {
            routed.step = SignInStep::chooseStoreType;
            routed.creating = false;
            routed.stores.clear();
            routed.organizations = choices;
            routed.organizationsKnown = true;
            setState(std::move(routed));
            return std::nullopt;
        }
    }
    // Counts bindable stores, not all: with three stores of which one can be bound, the list is
    // skipped and that one is taken.
    if (hasStores && bindable == 1) {
        network::StoreSummary only;
        for (const auto& store : me.stores)
            if (store.canBindDevice()) {
                only = store;
                break;
            }
        if (state_.secondaryMode) {
            // The enrolment runs at once; busy stays set until it ends.
            routed.busy = true;
            routed.stores = me.stores;
            setState(std::move(routed));
            return only;
        }
        // A main device does not act yet; the store is kept as pending until the owner confirms.
        routed.step = SignInStep::confirmRestore;
        routed.pendingStore = only;
        routed.stores = me.stores;
        routed.creating = false;
        setState(std::move(routed));
        return std::nullopt;
    }
    routed.step = SignInStep::pickStore;
    routed.stores = me.stores;
    // Offers creation only when the account has no stores at all. With two stores that cannot be
    // bound, the list is shown and creating stays false.
    routed.creating = !hasStores && !state_.secondaryMode;
    setState(std::move(routed));
    return std::nullopt;
}

// ---- moves between the steps ---------------------------------------------------------------

void SignInController::backToEmail() {
    // Refused while a request runs, since its end would publish its own result over the step
    // chosen here.
    if (state_.busy)
        return;
    SignInState back = next();
    back.step = SignInStep::email;
    back.error.reset();
    setState(std::move(back));
}

// Goes back one step on the road to a new store: from the organization to the store name, from
// there to the store type. On other steps it returns without publishing a state.
void SignInController::backInCreateFlow() {
    if (state_.busy)
        return;
    SignInState back = next();
    if (state_.step == SignInStep::pickOrganization) {
        back.step = SignInStep::pickStore;
        back.creating = true;
    } else if (state_.step == SignInStep::pickStore && state_.typeChosen) {
        back.step = SignInStep::chooseStoreType;
        back.creating = false;
        back.typeChosen = false;
    } else {
        return;
    }
    back.error.reset();
    setState(std::move(back));
}

// The step pickStore serves both roads; creating turns it from the list into the new store.
// typeChosen opens the way back in backInCreateFlow.
void SignInController::chooseStoreType(CreateStoreKind kind) {
    if (state_.busy)
        return;
    SignInState chosen = next();
    chosen.step = SignInStep::pickStore;
    chosen.creating = true;
    chosen.createKind = kind;
    chosen.typeChosen = true;
    chosen.error.reset();
    setState(std::move(chosen));
}

// A store that cannot be bound is ignored without an error. A main device moves on to the
// confirmation; an extra device enrols at once.
QCoro::Task<> SignInController::pickStore(network::StoreSummary store) {
    if (state_.busy || !store.canBindDevice())
        co_return;
    if (state_.secondaryMode) {
        SignInState starting = next();
        // enrollForSecondary clears busy at its end but does not set it, so its callers do so
        // first.
        starting.busy = true;
        starting.error.reset();
        setState(std::move(starting));
        co_await enrollForSecondary(std::move(store));
        co_return;
    }
    SignInState picked = next();
    picked.step = SignInStep::confirmRestore;
    picked.pendingStore = std::move(store);
    picked.error.reset();
    setState(std::move(picked));
}

// ---- a new store ---------------------------------------------------------------------------

QCoro::Task<> SignInController::createStore(std::string name) {
    // With the organizations known, a single one that this person owns is used without asking.
    // Several, or one owned by somebody else, lead to pickOrganization, and the trimmed name waits
    // in the state.
    if (state_.createKind == CreateStoreKind::branch && state_.organizationsKnown) {
        if (state_.organizations.size() == 1 && state_.organizations.front().isOwner) {
            const std::string organization = state_.organizations.front().organizationId;
            co_await createStoreInOrg(std::move(name), false, organization);
            co_return;
        }
        SignInState choose = next();
        choose.step = SignInStep::pickOrganization;
        choose.pendingStoreName = signInTrimmed(name);
        choose.error.reset();
        setState(std::move(choose));
        co_return;
    }
    // Only newBusiness asks for a new organization. A first store, or a branch whose organizations
    // are unknown, is sent without an organization id; the cloud may then answer that the choice
    // is ambiguous.
    const bool newOrganization = state_.createKind == CreateStoreKind::newBusiness;
    co_await createStoreInOrg(std::move(name), newOrganization, std::nullopt);
}

// Continues a creation that stopped for the choice, with the name kept in pendingStoreName.
QCoro::Task<> SignInController::pickOrganization(OrganizationChoice choice) {
    const std::string name = state_.pendingStoreName;
    co_await createStoreInOrg(name, false, choice.organizationId);
}

// Registers the store with the cloud and adopts it on this device, in this order: fix the nonce,
// clear what a restore left, register, publish the certificate, move to the PIN. Each failure
// clears busy and keeps the nonce, so trying again with the same input repeats the same request.
QCoro::Task<> SignInController::createStoreInOrg(std::string name, bool createNewOrganization,
                                                 std::optional<std::string> organizationId) {
    if (state_.busy)
        co_return;
    QPointer<SignInController> self(this);
    const std::string trimmed = signInTrimmed(name);
    // Names the request by all that defines it, for example "Main St|false|org7". The same key
    // reuses the nonce; another name or organization is another request and gets a new one.
    const std::string key = trimmed + "|" + (createNewOrganization ? "true" : "false") + "|" +
                            organizationId.value_or("");
    std::string nonce;
    if (state_.createNonceKey && *state_.createNonceKey == key && state_.createNonce)
        nonce = *state_.createNonce;
    else
        nonce = services_.newNonce ? services_.newNonce() : randomNonce();
    SignInState starting = next();
    starting.busy = true;
    starting.error.reset();
    starting.pendingStoreName = trimmed;
    // Stored before the first wait, so the nonce is already in the state if the registration
    // reaches the cloud but its answer is lost.
    starting.createNonce = nonce;
    starting.createNonceKey = key;
    setState(std::move(starting));
    const Services s = services_;

    // Runs before the cloud is asked, so a failed cleanup ends this call with no store registered.
    // The store id it may answer is not used here.
    std::exception_ptr residueFailure;
    try {
        if (s.clearRestoreResidue)
            (void)co_await s.clearRestoreResidue();
    } catch (...) {
        residueFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (residueFailure) {
        self->reportSignInFailure("createStore:residue_cleanup", residueFailure);
        SignInState failed = self->next();
        failed.busy = false;
        failed.error = "createStoreRejected";
        self->setState(std::move(failed));
        co_return;
    }

    bool ambiguous = false;
    std::exception_ptr failure;
    std::optional<network::MeResult> reloaded;
    std::string endpoint;
    try {
        endpoint = co_await s.endpoint();
        if (!self)
            co_return;
        const std::unique_ptr<CloudSignIn> cloud = self->signIn(endpoint);
        StoreRegistrationProfile profile;
        profile.name = trimmed;
        try {
            (void)co_await cloud->createAndAdopt(profile, createNewOrganization, nonce, organizationId);
        } catch (const network::AmbiguousOrganizationException&) {
            // A flag is set because C++ does not allow co_await inside a catch handler; the reload
            // follows after it.
            ambiguous = true;
        }
        if (ambiguous)
            reloaded = co_await cloud->loadStores();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure && ambiguous && reloaded) {
        // The cloud could not tell which organization is meant. The choices come from the fresh
        // answer, and busy must be cleared, or createStoreInOrg would return at once when
        // pickOrganization calls it.
        SignInState choose = self->next();
        choose.busy = false;
        choose.step = SignInStep::pickOrganization;
        choose.stores = reloaded->stores;
        choose.organizations = organizationChoicesFromMe(*reloaded);
        choose.organizationsKnown = reloaded->organizations.has_value();
        self->setState(std::move(choose));
        co_return;
    }
    if (!failure) {
        // The store exists by now, so a failure here is reported inside and does not undo the
        // success. busy stays set until it ends.
        co_await self->publishPrimaryCertBestEffort();
        if (!self)
            co_return;
        // True only when an organization id was given and the matching choice is not owned by this
        // person; without an id it stays false.
        bool othersBusiness = false;
        for (const auto& choice : self->state_.organizations)
            if (organizationId && choice.organizationId == *organizationId && !choice.isOwner)
                othersBusiness = true;
        SignInState made = self->next();
        made.busy = false;
        made.step = SignInStep::ownerPin;
        made.adoptedName = trimmed;
        // Cleared on success, so another store, even with the same name, is a new request and not
        // a repeat of this one.
        made.createNonce.reset();
        made.createNonceKey.reset();
        made.createdInOthersBusiness = othersBusiness;
        self->setState(std::move(made));
        co_return;
    }

    SignInState failed = self->next();
    failed.busy = false;
    // Rethrown to sort the failure by type. Handlers are tried from the top, so the particular
    // types must stand before AccountsException and the catch-all.
    try {
        std::rethrow_exception(failure);
    } catch (const network::NotAMemberOfOrganizationException&) {
        self->reportSignInFailure("createStore:not_a_member", failure);
        failed.step = SignInStep::chooseStoreType;
        failed.error = "createStoreOrgUnlinked";
    } catch (const network::OrganizationOwnerNotRegisteredException&) {
        failed.error = "createStoreOwnerUnverified";
    } catch (const network::NeedReloginException&) {
        self->reportSignInFailure("createStore:relogin", failure);
        failed.step = SignInStep::email;
        failed.error = "signInError";
    } catch (const network::AccountsException& e) {
        const int status = e.status();
        // A 4xx answer is final for this input, except 408 and 429, which may pass when tried
        // again. So 409 gives "createStoreRejected", while 429, 503 or no status gives
        // "createStoreNetworkError".
        if (status >= 400 && status <= 499 && status != 408 && status != 429) {
            self->reportSignInFailure("createStore:rejected", failure);
            failed.error = "createStoreRejected";
        } else {
            qCDebug(lcSignIn).noquote() << "[SignInController] createStoreInOrg failed:"
                                        << QString::fromStdString(obs::summarizeError(failure));
            self->reportSignInFailure("createStore", failure);
            failed.error = "createStoreNetworkError";
        }
    } catch (...) {
        qCDebug(lcSignIn).noquote() << "[SignInController] createStoreInOrg failed:"
                                    << QString::fromStdString(obs::summarizeError(failure));
        self->reportSignInFailure("createStore", failure);
        failed.error = "createStoreNetworkError";
    }
    self->setState(std::move(failed));
}

// ---- an extra device -----------------------------------------------------------------------

QCoro::Task<> SignInController::enrollForSecondary(network::StoreSummary store) {
    // Enrols this device into a store that already has its main device. Expects busy to be set by
    // the caller, and clears it on each path that still finds the controller.
    QPointer<SignInController> self(this);
    const Services s = services_;
    // Ends a failed enrolment. The step is left alone, so the owner stays where the enrolment was
    // started. All failures show the same key; the exact reason goes into the report.
    const auto fail = [](SignInController* c) {
        SignInState failed = c->next();
        failed.busy = false;
        failed.error = "enrollFailed";
        c->setState(std::move(failed));
    };

    std::exception_ptr residueFailure;
    try {
        if (s.clearRestoreResidue)
            (void)co_await s.clearRestoreResidue();
    } catch (...) {
        residueFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (residueFailure) {
        qCDebug(lcSignIn).noquote() << "[SignInController] residue cleanup failed:"
                                    << QString::fromStdString(obs::summarizeError(residueFailure));
        self->reportEnrollFailure("residue_cleanup", residueFailure);
        fail(self);
        co_return;
    }

    // Set means refused, with the reason as its text; unset means success. It is read after
    // noToken and thrown, because it is also unset when the enrolment did not run to its end.
    std::optional<std::string> outcome;
    std::exception_ptr thrown;
    bool noToken = false;
    try {
        const std::optional<std::string> access = s.secrets->accessToken();
        if (!access || access->empty()) {
            noToken = true;
        } else {
            const std::string endpoint = co_await s.endpoint();
            CloudSecondaryEnroll::Inputs in;
            in.accounts = s.accounts;
            in.secrets = s.secrets;
            in.roster = s.roster;
            in.endpoint = endpoint;
            in.deviceId = s.deviceId;
            in.publicKey = s.publicKey;
            in.deviceName = s.deviceModel;
            in.deviceModel = s.deviceModel;
            in.report = s.report;
            CloudSecondaryEnroll enrol(std::move(in));
            outcome = co_await enrol.enroll(*access, store.storeId);
            // The store's code and id are written only after the enrolment succeeded, so a refused
            // device does not take on the store's identity.
            if (!outcome) {
                const std::shared_ptr<settings::StoreInfoRepository> info = s.storeInfo();
                co_await info->setCloudIdentity(store.storeCode, store.storeId);
            }
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    if (!self)
        co_return;
    if (noToken) {
        qCDebug(lcSignIn) << "[SignInController] _enrollForSecondary: no access token";
        self->reportEnrollFailure("missing_access_token");
        fail(self);
        co_return;
    }
    if (thrown) {
        qCDebug(lcSignIn).noquote() << "[SignInController] _enrollForSecondary threw:"
                                    << QString::fromStdString(obs::summarizeError(thrown));
        self->reportEnrollFailure("exception", thrown);
        fail(self);
        co_return;
    }
    if (outcome) {
        qCDebug(lcSignIn).noquote() << "[SignInController] _enrollForSecondary failed:"
                                    << QString::fromStdString(*outcome);
        self->reportEnrollFailure(*outcome);
        fail(self);
        co_return;
    }
    // Called after the identity is written, so whoever reads the store profile again finds it.
    if (s.storeInfoChanged)
        s.storeInfoChanged();
    SignInState enrolled = self->next();
    enrolled.busy = false;
    enrolled.step = SignInStep::enrollDone;
    self->setState(std::move(enrolled));
}

// ---- the end of a road ---------------------------------------------------------------------

QCoro::Task<> SignInController::publishPrimaryCertBestEffort() {
    // Works on this copy alone and touches no member after the wait, so it can finish even when
    // the controller is gone. Exceptions are reported and swallowed; the claim's true or false
    // answer is not looked at.
    const Services s = services_;
    if (!s.publishPrimaryClaim)
        co_return;
    std::exception_ptr failure;
    try {
        (void)co_await s.publishPrimaryClaim();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    qCDebug(lcSignIn).noquote() << "[SignInController] primary cert publish failed:"
                                << QString::fromStdString(obs::summarizeError(failure));
    if (!s.report)
        co_return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    // The message names just the type of the error; the error itself goes along in draft.error.
    draft.message = "sign-in: primary cert publish failed (" + obs::errorTypeName(failure) + ")";
    draft.context["reason"] = "primary_cert_publish_failed";
    draft.error = failure;
    s.report(std::move(draft));
}

// An extra device is left out, and so is a setup without the callback.
void SignInController::pollImportsIfPrimary() {
    if (state_.secondaryMode || !services_.pollImportsNow)
        return;
    try {
        services_.pollImportsNow();
    } catch (...) {
        // The poll is a courtesy; its failures never touch the sign-in.
    }
}

// Writes the store's last data and the owner, then signs the owner in. After the start it needs
// the controller only to publish states, to report and to poll, so the writing goes on if the
// controller is destroyed. It can run again after a failure: an active owner is updated, not added
// a second time.
QCoro::Task<std::optional<std::string>> SignInController::finalize(std::string ownerName, std::string pin) {
    QPointer<SignInController> self(this);
    SignInState starting = next();
    starting.busy = true;
    starting.error.reset();
    setState(std::move(starting));
    const Services s = services_;
    const std::string adopted = state_.adoptedName;

    bool signedIn = false;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<settings::StoreInfoRepository> info = s.storeInfo();
        const settings::StoreInfo before = co_await info->get();
        // Works on the profile as stored, handing over the default hours and the adopted name for
        // its blanks. saveChanges gets both versions, before and after.
        const settings::StoreInfo after = before.withBlanksFilled(defaultStoreHours(), adopted);
        co_await info->saveChanges(before, after);
        if (s.storeInfoChanged)
            s.storeInfoChanged();
        co_await ensureStoreTimezone(s.settings(), s.timezone);
        // Has to come before the roles are read: on a new store the owner role looked up below
        // comes from these rows.
        if (s.seedFirstRunDefaults)
            co_await s.seedFirstRunDefaults();

        const std::shared_ptr<network::ApiClient> client = s.client();
        staff::RoleRepository roles(client);
        const std::vector<staff::RoleDto> all = co_await roles.getAll();
        std::optional<std::int64_t> ownerRole;
        for (const auto& role : all)
            if (role.isOwner) {
                ownerRole = role.id;
                break;
            }
        // Without an owner role no owner can be written, so this ends as "finish_failed".
        if (!ownerRole)
            throw std::runtime_error("the store has no owner role");

        staff::StaffRepository staffRepository(client);
        const std::vector<staff::StaffDto> active = co_await staffRepository.getAllActive();
        // The first active member with the owner role is taken as the owner of an earlier run. Its
        // name and PIN are replaced by the ones just entered.
        std::optional<std::int64_t> existing;
        for (const auto& member : active)
            if (member.roleId == ownerRole) {
                existing = member.id;
                break;
            }
        const QString name = QString::fromStdString(signInTrimmed(ownerName));
        if (existing) {
            staff::StaffChanges changes;
            changes.name = name;
            changes.pin = QString::fromStdString(pin);
            co_await staffRepository.update(*existing, std::move(changes));
        } else {
            staff::NewStaffMember owner;
            owner.name = name;
            owner.pin = QString::fromStdString(pin);
            owner.roleId = *ownerRole;
            owner.defaultCommissionRate = 0;
            (void)co_await staffRepository.create(std::move(owner));
        }
        if (s.staffChanged)
            s.staffChanged();

        // Comes after the owner is written, because it signs in with the PIN stored a moment ago.
        signedIn = co_await s.signInStaff(pin);
        if (self) {
            SignInState finished = self->next();
            finished.busy = false;
            // The step becomes done whether or not the PIN signed in; the caller tells the two
            // apart by the returned text.
            finished.step = SignInStep::done;
            self->setState(std::move(finished));
        }
        // Onboarding counts as complete only after a real sign-in. The setting is stored first and
        // the running program told second, so the program does not move on when the storing
        // throws.
        if (signedIn) {
            co_await s.settings()->setOnboardingComplete();
            if (s.markOnboarded)
                s.markOnboarded();
        }
    } catch (...) {
        // Whatever the steps above throw ends here and becomes "finish_failed" for the caller.
        // What they had already written stays in the store.
        failure = std::current_exception();
    }
    if (failure) {
        qCDebug(lcSignIn).noquote() << "[SignInController] finalize failed:"
                                    << QString::fromStdString(obs::summarizeError(failure));
        if (self) {
            self->reportSignInFailure("finalize", failure);
            SignInState failed = self->next();
            failed.busy = false;
            self->setState(std::move(failed));
        }
        co_return std::string("finish_failed");
    }
    if (!signedIn)
        co_return std::string("login_failed");
    // Reached only when everything worked, and does not change the result.
    if (self)
        self->pollImportsIfPrimary();
    co_return std::nullopt;
}

} // namespace glimmerpad::onboarding

/*
 * Holds the wizard's draft and turns it into a working store when the wizard finishes. The local
 * finish writes the profile, settings, defaults and owner, signs in with the owner's PIN and only
 * then marks onboarding complete. The online finish puts cleanup, cloud registration and the
 * primary claim in front and then runs the same local finish. An empty result means success and a
 * text is the failure's code. The coroutines work on copies of the draft and services, and reach
 * the controller again after a wait only through a guarded pointer, since it may be destroyed
 * meanwhile.
 */
#include "features/onboarding/data/onboarding_controller.h"

#include "core/observability/error_summary.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_info.h"
#include "features/staff/data/role_repository.h"
#include "features/staff/data/staff_repository.h"

#include <QLoggingCategory>
#include <QPointer>

#include <stdexcept>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcOnboardingController, "glimmerpad.onboarding.controller")

namespace {

std::optional<QString> qtextOrNone(const std::string& text) {
    const std::string t = trimmedText(text);
    return t.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(t));
}

// The store's blank phone and e-mail stay empty strings here, unlike the owner's, which become
// absent. The hours count as configured whatever the draft holds, since finishing the wizard
// settles them.
settings::StoreInfo profileOf(const OnboardingDraft& d) {
    settings::StoreInfo info;
    info.storeName = trimmedText(d.storeName);
    info.storeAddress = trimmedText(d.storeAddress);
    info.storePhone = trimmedText(d.storePhone);
    info.storeEmail = trimmedText(d.storeEmail);
    info.weeklyHours = d.hours;
    info.hoursConfigured = true;
    return info;
}

staff::NewStaffMember ownerOf(const OnboardingDraft& d, std::int64_t ownerRole) {
    staff::NewStaffMember owner;
    owner.name = QString::fromStdString(trimmedText(d.ownerName));
    // The PIN is taken as typed while the other texts are trimmed; finishMain signs in with the
    // same untrimmed draft value, so the two must be changed together.
    owner.pin = QString::fromStdString(d.ownerPin);
    owner.roleId = ownerRole;
    owner.defaultCommissionRate = 0;
    owner.phone = qtextOrNone(d.ownerPhone);
    owner.email = qtextOrNone(d.ownerEmail);
    return owner;
}

// Used when the store already has an owner. It sets neither the role nor the commission rate, so
// those are not part of the update.
staff::StaffChanges ownerChangesOf(const OnboardingDraft& d) {
    staff::StaffChanges changes;
    changes.name = QString::fromStdString(trimmedText(d.ownerName));
    changes.pin = QString::fromStdString(d.ownerPin);
    changes.phone = qtextOrNone(d.ownerPhone);
    changes.email = qtextOrNone(d.ownerEmail);
    return changes;
}

} // namespace

OnboardingController::OnboardingController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// The change works on a copy that replaces the draft only when it returns: if it throws, the draft
// stays as it was and no signal goes out. The signal is sent even when nothing differs.
void OnboardingController::update(const std::function<void(OnboardingDraft&)>& change) {
    OnboardingDraft next = draft_;
    change(next);
    draft_ = std::move(next);
    emit draftChanged();
}

void OnboardingController::replace(OnboardingDraft draft) {
    draft_ = std::move(draft);
    emit draftChanged();
}

// The debug line is written before the sink is tested, so a failure leaves a trace even without a
// reporter. The reason is a fixed code; the screen is added only when asked for.
void OnboardingController::reportFailure(const char* debugPrefix, std::string message, const char* reason,
                                         std::exception_ptr error, bool withScreen) {
    qCDebug(lcOnboardingController).noquote() << debugPrefix << QString::fromStdString(obs::failureText(error));
    if (!services_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = std::move(message);
    draft.context = {{"reason", reason}};
    if (withScreen)
        draft.context["screen"] = "onboarding";
    draft.error = error;
    services_.report(std::move(draft));
}

// Takes the draft by value so edits made during the waits cannot mix into the write. The steps are
// separate requests with no rollback: an exception leaves the earlier ones in place, and a
// repeated finish writes them again.
QCoro::Task<> OnboardingController::writeStore(OnboardingDraft draft) {
    // Services tested before use may be empty; the ones called directly, such as storeInfo,
    // settings, client and seedFirstRunDefaults, must be set.
    const Services s = services_;
    const std::shared_ptr<settings::StoreInfoRepository> storeInfo = s.storeInfo();
    co_await storeInfo->save(profileOf(draft));
    if (s.storeInfoChanged)
        s.storeInfoChanged();

    const std::shared_ptr<settings::SettingsRepository> settings = s.settings();
    co_await ensureStoreTimezone(settings, s.timezone);
    co_await settings->setAutoAssignStaff(draft.autoAssignStaff);
    co_await settings->setAutoStartService(draft.autoStartService);
    co_await settings->setOperatingMode(draft.operatingMode);

    // Comes before the role lookup below, which cannot go on without an owner role.
    co_await s.seedFirstRunDefaults();

    const std::shared_ptr<network::ApiClient> client = s.client();
    staff::RoleRepository roles(client);
    const std::vector<staff::RoleDto> all = co_await roles.getAll();
    // The first role flagged as owner wins: with ids 1, 4 and 7, where 4 and 7 are flagged, 4 is
    // taken.
    std::optional<std::int64_t> ownerRole;
    for (const auto& role : all)
        if (role.isOwner) {
            ownerRole = role.id;
            break;
        }
    if (!ownerRole)
        throw std::runtime_error("the store has no owner role");

    staff::StaffRepository staffRepository(client);
    const std::vector<staff::StaffDto> active = co_await staffRepository.getAllActive();
    // Looks for an active member who already holds that role, as after a finish that wrote the
    // owner and then failed to sign in. That member is updated, so a second attempt makes no
    // second owner.
    std::optional<std::int64_t> existing;
    for (const auto& member : active)
        if (member.roleId == ownerRole) {
            existing = member.id;
            break;
        }
    if (existing)
        co_await staffRepository.update(*existing, ownerChangesOf(draft));
    else
        (void)co_await staffRepository.create(ownerOf(draft, *ownerRole));
    if (s.staffChanged)
        s.staffChanged();
}

// Safe to repeat is not promised for every service, but the completion mark is written last, so an
// attempt that stops earlier leaves onboarding open.
QCoro::Task<std::optional<std::string>> OnboardingController::finishMain() {
    QPointer<OnboardingController> self(this);
    const OnboardingDraft draft = draft_;
    const Services s = services_;
    try {
        co_await writeStore(draft);
        const bool signedIn = co_await s.signIn(QString::fromStdString(draft.ownerPin));
        // A refused sign-in is a result and not an error, so nothing is reported; the store data
        // written above stays.
        if (!signedIn)
            co_return std::string("login_failed");
        co_await s.settings()->setOnboardingComplete();
        if (s.markOnboarded)
            s.markOnboarded();
    } catch (const std::exception& e) {
        // The code is returned even when the controller is gone; only the report is lost, since it
        // goes through the object.
        if (self)
            self->reportFailure("[OnboardingController] finishMain failed:",
                                "onboarding finish: finish_failed (" + obs::errorTypeName(e) + ")", "finish_failed",
                                std::current_exception(), true);
        co_return std::string("finish_failed");
    }
    co_return std::nullopt;
}

// Each stage has its own try because each failure weighs differently: a failed cleanup or
// registration ends the finish, while a failed primary claim is only reported.
QCoro::Task<std::optional<std::string>> OnboardingController::finishMainOnline() {
    QPointer<OnboardingController> self(this);
    const OnboardingDraft draft = draft_;
    const Services s = services_;
    try {
        // Runs before anything is sent to the cloud, so when it fails no store has been
        // registered.
        if (s.clearRestoreResidue)
            (void)co_await s.clearRestoreResidue();
    } catch (const std::exception&) {
        if (self)
            self->reportFailure("[OnboardingController] residue cleanup failed:",
                                "onboarding: residue cleanup failed before register", "residue_cleanup_failed",
                                std::current_exception(), false);
        co_return std::string("finish_failed");
    }

    std::optional<std::string> registered;
    try {
        const std::unique_ptr<CloudStoreRegistrar> registrar = s.registrar();
        registered = co_await registrar->registerStore(
            StoreRegistrationProfile::of(draft.storeName, draft.storeAddress, draft.storeEmail, draft.storePhone));
    } catch (const std::exception& e) {
        if (self)
            self->reportFailure("[OnboardingController] finishMain failed:",
                                "onboarding finish: finish_failed (" + obs::errorTypeName(e) + ")", "finish_failed",
                                std::current_exception(), true);
        co_return std::string("finish_failed");
    }
    // The registrar has already reported a failed cloud call, so its code is passed on without a
    // second report. Nothing of the draft has been written locally yet.
    if (registered)
        co_return registered;

    try {
        if (s.publishPrimaryClaim)
            (void)co_await s.publishPrimaryClaim();
    } catch (const std::exception& e) {
        if (self)
            self->reportFailure("[OnboardingController] primary cert publish failed:",
                                "onboarding: primary cert publish failed (" + obs::errorTypeName(e) + ")",
                                "primary_cert_publish_failed", std::current_exception(), false);
    }
    // finishMain is a member and copies the draft and services from the object, so the controller
    // must still exist here.
    if (!self)
        co_return std::string("finish_failed");

    const std::optional<std::string> finished = co_await self->finishMain();
    // An empty result is the success case, so the poll runs only after a completed finish.
    if (!finished && s.pollImportsNow) {
        try {
            s.pollImportsNow();
        } catch (...) {
            // The import poll is a courtesy: its failures never touch the finish.
        }
    }
    co_return finished;
}

} // namespace glimmerpad::onboarding

/*
 * Turns the store's snapshot into single watched settings, and keeps the display language. A
 * change of the store runs evaluate in each watch, which applies the setting's reader through
 * select and emits changed when the value, status or error moved. LocaleNotifier works apart from
 * that snapshot: it reads and writes the language through a SettingsRepository, and its generation
 * counter makes a newer build or a finished write win over an older read.
 */
#include "features/settings/data/settings_providers.h"

#include "core/utils/detach.h"

#include <QStringList>

namespace glimmerpad::settings {

// ---- StoreSettingWatch ----

StoreSettingWatch::StoreSettingWatch(StoreSettingsStore& store, QObject* parent) : QObject(parent), store_(store) {
    // Only connects. select is pure virtual at this point, so the first evaluate is left to the
    // constructor of StoreSetting, once its reader is in place.
    connect(&store_, &StoreSettingsStore::changed, this, &StoreSettingWatch::evaluate);
}

void StoreSettingWatch::evaluate() {
    const Status before = status_;
    bool moved = false;
    // An error of the store counts before any snapshot it still holds. Exception pointers compare
    // by the exception object, so a new failure is announced even when the status was failed
    // already.
    if (store_.status() == StoreSettingsStore::Status::error) {
        status_ = Status::failed;
        moved = error_ != store_.error();
        error_ = store_.error();
    } else if (!store_.snapshot()) {
        status_ = Status::loading;
    } else {
        ++evaluations_;
        try {
            moved = select(store_.snapshot()->values);
            status_ = Status::ready;
            error_ = nullptr;
        } catch (...) {
            // A reader that refuses its value fails this setting alone. select throws before it
            // assigns, so the last good value stays held, and the failure is announced on each
            // evaluation.
            status_ = Status::failed;
            error_ = std::current_exception();
            moved = true;
        }
    }
    if (moved || status_ != before)
        emit changed();
}

// ---- SettingsProviders ----

namespace {
using R = SettingsRepository;

models::TurnSheetSettings turnSheetSettingsFrom(const Json& s) {
    return models::TurnSheetSettings::parse(R::turnSheetJsonOf(s));
}

// A missing key is vertical, because dashboardLayoutOf supplies that text; a stored empty text is
// horizontal.
DashboardLayout dashboardLayoutFrom(const Json& s) {
    return R::dashboardLayoutOf(s) == "vertical" ? DashboardLayout::vertical : DashboardLayout::horizontal;
}

} // namespace

// Each setting evaluates itself while it is constructed, so a store that already has a snapshot
// gives usable values at once. The settings hold a reference to the store, which must outlive
// them.
SettingsProviders::SettingsProviders(StoreSettingsStore& store, utils::TimerFactory timers)
    : serviceTaxRate(store, &R::serviceTaxRateOf), productTaxRate(store, &R::productTaxRateOf),
      pricingAdjustmentMode(store, &R::pricingAdjustmentModeOf), surchargeRate(store, &R::surchargeRateOf),
      cashDiscountRate(store, &R::cashDiscountRateOf), tipBaseIncludesTax(store, &R::tipBaseIncludesTaxOf),
      commissionMode(store, &R::commissionModeOf), loyaltyEnabled(store, &R::loyaltyEnabledOf),
      giftCardSaleEnabled(store, &R::giftCardSaleEnabledOf), onlineGiftCardEnabled(store, &R::onlineGiftCardEnabledOf),
      appointmentModuleEnabled(store, &R::appointmentModuleEnabledOf),
      apptSlotInterval(store, &R::apptSlotIntervalMinutesOf), apptTimeFormat24h(store, &R::apptTimeFormat24hOf),
      allowBookingDuringProcessing(store, &R::allowBookingDuringProcessingOf),
      idleTimeout(store, &R::idleTimeoutMinutesOf), shiftMode(store, &R::shiftModeOf),
      operatingMode(store, &R::operatingModeOf), autoAssignStaff(store, &R::autoAssignStaffOf),
      autoStartService(store, &R::autoStartServiceOf), promptStaffOnServiceAdd(store, &R::promptStaffOnServiceAddOf),
      staffLoadUnitMinutes(store, &R::staffLoadUnitMinutesOf),
      sessionCashReconciliation(store, &R::sessionCashReconciliationOf),
      sessionBlindClose(store, &R::sessionBlindCloseOf), sessionVarianceThreshold(store, &R::sessionVarianceThresholdOf),
      menuPrimaryLocale(store, &R::menuPrimaryLocaleOf), menuAltLocale(store, &R::menuAltLocaleOf),
      bookingDepositSettings(store, &booking::BookingDepositSettings::fromJson),
      turnSheetSettings(store, &turnSheetSettingsFrom),
      dashboardLayout(store, &dashboardLayoutFrom), timers_(utils::orEventLoopTimers(std::move(timers))) {}

QCoro::Task<bool> SettingsProviders::readApptTimeFormat24h(std::chrono::milliseconds limit) {
    using S = StoreSettingWatch::Status;
    if (apptTimeFormat24h.status() == S::ready)
        co_return apptTimeFormat24h.valueOr(false);
    if (apptTimeFormat24h.status() == S::failed)
        co_return false;
    // The signal and the timer hold copies of this outcome and finish the same wait, so whichever
    // comes first ends it.
    const SharedOutcome outcome;
    // Context object of the connection: its destruction with the coroutine frame disconnects the
    // lambda.
    QObject guard;
    QObject::connect(&apptTimeFormat24h, &StoreSettingWatch::changed, &guard, [this, outcome] {
        if (apptTimeFormat24h.status() != StoreSettingWatch::Status::loading)
            outcome.finish(nullptr);
    });
    std::unique_ptr<utils::Timer> timer = timers_();
    timer->start(limit, [outcome] { outcome.finish(nullptr); });
    auto wait = outcome.wait();
    co_await wait;
    timer->stop();
    // valueOr gives the stored value only when ready, so a timeout and a failure both end as
    // false.
    co_return apptTimeFormat24h.valueOr(false);
}

// ---- locale ----

AppLocale parseLocaleTag(const std::string& tag) {
    // "zh-Hans-CN" gives language "zh" and script "Hans"; "en" gives no script. An empty tag gives
    // an empty language.
    const QStringList parts = QString::fromStdString(tag).split(QLatin1Char('-'));
    AppLocale locale;
    locale.language = parts.value(0).toStdString();
    if (parts.size() >= 2)
        locale.script = parts.at(1).toStdString();
    return locale;
}

LocaleNotifier::LocaleNotifier(std::function<std::shared_ptr<SettingsRepository>()> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

// Coroutines still waiting share this flag and check it before they touch the notifier again.
LocaleNotifier::~LocaleNotifier() { *alive_ = false; }

void LocaleNotifier::build() {
    // Raised first, so that the answer of a build still reading no longer matches and is dropped.
    ++generation_;
    status_ = Status::loading;
    error_ = nullptr;
    emit changed();
    const SharedOutcome outcome;
    build_ = outcome;
    utils::detach(runBuild(this, alive_, generation_, outcome), {});
}

// Static, with the flag held by value, because the read can outlast the notifier. self is used
// before the first suspension and afterwards only once alive has been checked.
QCoro::Task<> LocaleNotifier::runBuild(LocaleNotifier* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                       SharedOutcome outcome) {
    std::exception_ptr failure;
    std::optional<std::string> tag;
    try {
        const std::shared_ptr<SettingsRepository> repo = self->repository_ ? self->repository_() : nullptr;
        if (!repo || !repo->client())
            throw std::runtime_error("no primary");
        tag = co_await repo->getLocaleCode();
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag has to be tested first: reading generation_ through a destroyed notifier would be
    // invalid.
    if (*alive && self->generation_ == generation) {
        if (failure) {
            self->status_ = Status::error;
            self->error_ = failure;
        } else {
            self->status_ = Status::data;
            self->locale_ = parseLocaleTag(*tag);
        }
        emit self->changed();
    }
    // Runs for a superseded or orphaned build too, or those awaiting settled would hang. It
    // reports the end of the build, not its success; the failure is in error().
    outcome.finish(nullptr);
}

QCoro::Task<> LocaleNotifier::settled() {
    // A copy, so the wait stays with this build even if a later one replaces build_.
    const std::optional<SharedOutcome> current = build_;
    if (!current)
        co_return;
    auto wait = current->wait();
    co_await wait;
}

QCoro::Task<> LocaleNotifier::setLocale(AppLocale locale) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SettingsRepository> repo = repository_ ? repository_() : nullptr;
    if (!repo || !repo->client())
        throw std::runtime_error("no primary");
    co_await repo->setLocaleCode(locale.tag());
    // The notifier may have been destroyed during the write; the language is stored on the primary
    // all the same.
    if (!*alive)
        co_return;
    ++generation_;   // a build still reading answers for the language before this one
    status_ = Status::data;
    error_ = nullptr;
    locale_ = std::move(locale);
    emit changed();
}

} // namespace glimmerpad::settings

/*
 * Feeds a settings page with the gift cards found by a search, two gift card switches and the
 * promotion rules, and carries out the changes staff make there. The getters build their answers
 * afresh from the shared queries and settings, and the changed signal tells the page to read them
 * again. Switch changes and rule toggles run as detached coroutines that pass a privilege check,
 * write, and then end the grant if the check gave one. Coroutines that need members after a wait
 * hold a copy of alive_, which the destructor sets to false, because the page can close while they
 * are suspended.
 */
#include "features/gift_cards/presentation/gift_cards_screen_view_model.h"

#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "features/gift_cards/presentation/promo_rule_form_view_model.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::gift_cards {

// Absent optionals leave their key out instead of writing null. The test is for presence, so an
// amount of zero still produces amountCents 0. The keys keep the order in which they are inserted.
nlohmann::ordered_json giftCardActionData(const std::string& action, std::optional<std::int64_t> giftCardId,
                                          std::optional<Money> amount) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["action"] = action;
    data["screen"] = "settings";
    if (giftCardId)
        data["giftCardId"] = *giftCardId;
    if (amount)
        data["amountCents"] = amount->cents();
    return data;
}

namespace {

nlohmann::ordered_json onlineSettingContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "online_gift_card_setting_save_failed";
    c["screen"] = "settings";
    return c;
}

// What the program's handler of uncaught failures files, for a failure the page passes on.
void fileUncaught(const ScreenServices& screen, std::exception_ptr failure) {
    // Logged locally as a summary and then filed at fatal severity, unlike the promotion rule and
    // online switch failures, which are filed as warnings.
    qDebug().noquote() << "[GiftCardsScreen] sale setting save failed:" << QString::fromStdString(obs::summarizeError(failure));
    obs::ObsEventDraft d;
    d.type = "crash";
    d.severity = obs::ObsSeverity::fatal;
    d.message = obs::failureText(failure);
    d.error = failure;
    screen.file(std::move(d));
}

QString promoStatusText(PromoStatus status) {
    switch (status) {
    case PromoStatus::live: return tr3("Live", "進行中", "进行中");
    case PromoStatus::scheduled: return tr3("Scheduled", "已排程", "已排程");
    case PromoStatus::disabled: return tr3("Disabled", "已停用", "已停用");
    case PromoStatus::ended: return tr3("Ended", "已結束", "已结束");
    }
    // Reached only by a value outside the four cases. With no default label, a compiler can warn
    // when a new status is added without a text.
    return {};
}

// Stays the same in every language, so the page can branch on it while promoStatusText supplies
// the wording.
QString promoStatusKey(PromoStatus status) {
    switch (status) {
    case PromoStatus::live: return QStringLiteral("live");
    case PromoStatus::scheduled: return QStringLiteral("scheduled");
    case PromoStatus::disabled: return QStringLiteral("disabled");
    case PromoStatus::ended: return QStringLiteral("ended");
    }
    return {};
}

nlohmann::ordered_json promoToggleBody(bool enabled) {
    nlohmann::ordered_json b = nlohmann::ordered_json::object();
    b["enabled"] = enabled;
    return b;
}

nlohmann::ordered_json promoContext(const char* reason, std::optional<std::int64_t> ruleId) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = reason;
    c["screen"] = "settings";
    if (ruleId)
        c["ruleId"] = *ruleId;
    return c;
}

// The message gets the error's type name in brackets after the given text, while reason is the
// fixed code stored in the context. A refresh of the whole list passes no ruleId, and the key is
// then left out.
void filePromoFailure(const ScreenServices& screen, const std::string& what, const char* reason, std::optional<std::int64_t> ruleId,
                      std::exception_ptr failure) {
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = what + " (" + obs::errorTypeName(failure) + ")";
    d.context = promoContext(reason, ruleId);
    d.error = failure;
    screen.file(std::move(d));
}

} // namespace

GiftCardsScreenViewModel::GiftCardsScreenViewModel(GiftCardScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Row and status texts are translated when a getter runs, so a language change needs only the
    // signal for the page to fetch them in the new language.
    services_.screen().onLanguageChange(this, [this] { emit changed(); });
    if (services_.onSettingsChanged)
        services_.onSettingsChanged(this, [this] { emit changed(); });
    watchList();
    rulesWatch_ = services_.queries->allPromoRules().watch(GiftCardAdminQueries::wholeStore(), [this] { emit changed(); });
    poll_ = services_.screen().makeTimer();
    // The timer's re-read goes straight to the query and shows no toast when it fails. The return
    // to the foreground uses refreshPromoRules, which does report a failure.
    poll_->start(std::chrono::seconds(20), [this] { pollPromoRules(); }, true);
    // Back in the foreground: one re-read at once.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshPromoRules();
        });
}

// Suspended coroutines share this flag through their own pointer copies, so it stays readable
// after the object is gone. They must test it after each wait before touching a member.
GiftCardsScreenViewModel::~GiftCardsScreenViewModel() { *alive_ = false; }

void GiftCardsScreenViewModel::watchList() {
    // The new key's watch first, so a list shared with the old key is not dropped and read again.
    auto fresh = services_.queries->cards().watch(query_, [this] { emit changed(); });
    watch_ = std::move(fresh);
    // Emitted at once because the getters now answer for the new key, whose list may still be
    // loading.
    emit changed();
}

void GiftCardsScreenViewModel::setSearch(const QString& text) {
    // Trimming comes before the comparison, so typing a space after "abc" starts no new search.
    const QString trimmed = text.trimmed();
    if (trimmed == query_)
        return;
    query_ = trimmed;
    watchList();
}

QString GiftCardsScreenViewModel::listState() const {
    const auto& cards = services_.queries->cards();
    // A held list wins over a failure for the same key, so rows stay on show if both are present.
    // The failure counts only when there is no list, and with neither the state is loading.
    if (const auto list = cards.value(query_))
        return list->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return cards.failure(query_) ? QStringLiteral("error") : QStringLiteral("loading");
}

QString GiftCardsScreenViewModel::errorText() const {
    const auto& cards = services_.queries->cards();
    // Follows the same precedence as listState, so a text appears only in the error state.
    if (cards.value(query_))
        return {};
    const std::exception_ptr failure = cards.failure(query_);
    return failure ? errorTextForStaff(failure) : QString();
}

QVariantList GiftCardsScreenViewModel::rows() const {
    QVariantList out;
    const auto list = services_.queries->cards().value(query_);
    // A list not yet read and an empty one both give no rows; listState is what tells them apart.
    if (!list)
        return out;
    for (const GiftCardAdminDto& card : *list) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(card.id));
        row.insert(QStringLiteral("code"), card.code);
        row.insert(QStringLiteral("balanceText"), utils::formatCents(card.balance.cents()));
        row.insert(QStringLiteral("active"), card.active);
        out.append(row);
    }
    return out;
}

QString GiftCardsScreenViewModel::detailLocation(qint64 id) const {
    return QStringLiteral("/settings/gift-cards/") + QString::number(id);
}

bool GiftCardsScreenViewModel::saleEnabled() const {
    // While a save is running the switch shows the value being saved. Otherwise the stored setting
    // applies, and a missing setting or reader counts as off.
    if (pendingSale_)
        return *pendingSale_;
    const std::optional<bool> stored = services_.saleEnabled ? services_.saleEnabled() : std::nullopt;
    return stored.value_or(false);
}

bool GiftCardsScreenViewModel::onlineEnabled() const {
    if (pendingOnline_)
        return *pendingOnline_;
    const std::optional<bool> stored = services_.onlineEnabled ? services_.onlineEnabled() : std::nullopt;
    return stored.value_or(false);
}

// Allowed when the role holds the right, or a PIN that holds it was given: its grant lasts until
// the write has answered.
QCoro::Task<GiftCardSettingsGate> GiftCardsScreenViewModel::mayChangeSettings() {
    GiftCardSettingsGate gate;
    if (services_.admin.can(Permission::manageGiftCards)) {
        gate.allowed = true;
        co_return gate;
    }
    if (!services_.admin.elevate)
        co_return gate;
    // Copied into the coroutine because the view model may be destroyed while the PIN is awaited.
    // Nothing after the wait touches a member, so callers do the alive check themselves.
    const staff::PrivilegeElevation elevate = services_.admin.elevate;
    const QString anywhere;
    gate.grant = co_await elevate(Permission::manageGiftCards, anywhere);
    gate.allowed = gate.grant.has_value();
    co_return gate;
}

void GiftCardsScreenViewModel::toggleSale(bool value) {
    const ScreenServices screen = services_.screen();
    // The handler captures the screen services by value, since the failure can arrive after the
    // view model has gone.
    utils::detach(runSaleToggle(value), [screen](std::exception_ptr failure) { fileUncaught(screen, failure); });
}

void GiftCardsScreenViewModel::toggleOnline(bool value) {
    if (pendingOnline_)
        return;
    utils::detach(runOnlineToggle(value), {});
}

// One save per change, none awaiting another; a failure passes on to the caller, and the switch
// shows the stored value again.
QCoro::Task<> GiftCardsScreenViewModel::runSaleToggle(bool value) {
    const auto alive = alive_;
    const GiftCardSettingsGate gate = co_await mayChangeSettings();
    if (!gate.allowed || !*alive)
        co_return;
    pendingSale_ = value;
    emit changed();
    // The writer is copied before the wait so that the call does not depend on the view model's
    // lifetime.
    const auto write = services_.setSaleEnabled;
    std::exception_ptr failure;
    try {
        co_await write(value);
    } catch (...) {
        // The exception is kept rather than handled here, so that the grant ends and the switch is
        // released on success and failure alike.
        failure = std::current_exception();
    }
    if (gate.grant)
        gate.grant->end();
    if (*alive) {
        pendingSale_.reset();
        emit changed();
    }
    // Rethrown last, once the grant has ended and the pending value is cleared; toggleSale's
    // handler then files it.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> GiftCardsScreenViewModel::runOnlineToggle(bool value) {
    if (pendingOnline_)
        co_return;
    const auto alive = alive_;
    const GiftCardSettingsGate gate = co_await mayChangeSettings();
    // pendingOnline_ is tested again because two toggles can both be waiting for a PIN, neither
    // having set it yet. The first to get through sets it, and the other then leaves without
    // writing.
    if (!gate.allowed || !*alive || pendingOnline_)
        co_return;
    pendingOnline_ = value;
    emit changed();
    const auto write = services_.setOnlineEnabled;
    const ScreenServices screen = services_.screen();
    std::exception_ptr failure;
    try {
        co_await write(value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (gate.grant)
        gate.grant->end();
    // Handled completely here, with a report and a toast, because toggleOnline passes no failure
    // handler. The report is filed even if the page has closed; the toast is not shown then.
    if (failure) {
        obs::ObsEventDraft d;
        d.type = "error";
        d.severity = obs::ObsSeverity::warning;
        d.message = "online gift card setting save failed (" + obs::errorTypeName(failure) + ")";
        d.context = onlineSettingContext();
        d.error = failure;
        screen.file(std::move(d));
        if (*alive && screen.toast)
            screen.toast->error(tr3("Could not save this setting. Check the connection and try again.",
                                    "無法儲存此設定。請檢查網路連線後再試一次。", "无法保存此设置。请检查网络连接后再试一次。"));
    }
    if (*alive) {
        pendingOnline_.reset();
        emit changed();
    }
}

QString GiftCardsScreenViewModel::promoState() const {
    const auto& rules = services_.queries->allPromoRules();
    const QString key = GiftCardAdminQueries::wholeStore();
    if (const auto list = rules.value(key))
        return list->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return rules.failure(key) ? QStringLiteral("error") : QStringLiteral("loading");
}

QString GiftCardsScreenViewModel::promoErrorText() const {
    const auto& rules = services_.queries->allPromoRules();
    const QString key = GiftCardAdminQueries::wholeStore();
    if (rules.value(key) || !rules.failure(key))
        return {};
    return errorTextForStaff(rules.failure(key));
}

// Splits one list in two: live and scheduled rules are active, disabled and ended ones are
// inactive. Each rule therefore lands in exactly one half as long as both halves are read at the
// same instant.
QVariantList GiftCardsScreenViewModel::ruleRows(bool active) const {
    QVariantList out;
    const auto list = services_.queries->allPromoRules().value(GiftCardAdminQueries::wholeStore());
    if (!list)
        return out;
    // One present instant for the whole split.
    const QDateTime now = services_.screen().now();
    std::vector<std::pair<PromoStatus, GiftCardPromoRuleDto>> rows;
    for (const auto& rule : *list) {
        const PromoStatus status = models::promoStatusOf(rule, now);
        const bool isActive = status == PromoStatus::live || status == PromoStatus::scheduled;
        if (isActive == active)
            rows.emplace_back(status, rule);
    }
    // Active rules are grouped by status in the enum's order and then by rising threshold.
    // Inactive ones ignore status, so a disabled rule at 5000 cents comes before an ended one at
    // 10000. The stable sort leaves rules with equal keys in list order.
    std::stable_sort(rows.begin(), rows.end(), [active](const auto& a, const auto& b) {
        if (active && a.first != b.first)
            return a.first < b.first;
        return a.second.threshold < b.second.threshold;
    });
    for (const auto& [status, rule] : rows) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), qint64(rule.id));
        row.insert(QStringLiteral("name"), rule.name);
        // A threshold of 10000 cents with a bonus of 1000 shows the formatted amounts for 10000,
        // 1000 and their sum, 11000.
        row.insert(QStringLiteral("amountsText"), utils::formatCents(rule.threshold.cents()) + QStringLiteral(" + ") +
                                                      utils::formatCents(rule.bonus.cents()) + QStringLiteral(" → ") +
                                                      utils::formatCents((rule.threshold + rule.bonus).cents()));
        row.insert(QStringLiteral("status"), promoStatusKey(status));
        row.insert(QStringLiteral("statusText"), promoStatusText(status));
        row.insert(QStringLiteral("enabled"), rule.enabled);
        out.append(row);
    }
    return out;
}

QVariantList GiftCardsScreenViewModel::activeRules() const { return ruleRows(true); }
QVariantList GiftCardsScreenViewModel::inactiveRules() const { return ruleRows(false); }

void GiftCardsScreenViewModel::setInactiveExpanded(bool on) {
    if (on == inactiveExpanded_)
        return;
    inactiveExpanded_ = on;
    emit changed();
}

// Returns a copy, so a caller can keep the rule across a wait while the shared list is replaced.
// An unread list and an unknown id both give nullopt.
std::optional<GiftCardPromoRuleDto> GiftCardsScreenViewModel::ruleById(qint64 id) const {
    const auto list = services_.queries->allPromoRules().value(GiftCardAdminQueries::wholeStore());
    if (list)
        for (const auto& rule : *list)
            if (rule.id == id)
                return rule;
    return std::nullopt;
}

void GiftCardsScreenViewModel::pollPromoRules() {
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    // Only suspended and hidden skip the read. An inactive application, such as a visible window
    // without focus, keeps polling.
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
        return;
    services_.queries->allPromoRules().refresh(GiftCardAdminQueries::wholeStore());
}

void GiftCardsScreenViewModel::refreshPromoRules() { utils::detach(runRefreshPromoRules(), {}); }

QCoro::Task<> GiftCardsScreenViewModel::runRefreshPromoRules() {
    const auto alive = alive_;
    auto& rules = services_.queries->allPromoRules();
    const QString key = GiftCardAdminQueries::wholeStore();
    rules.refresh(key);
    const ScreenServices screen = services_.screen();
    std::exception_ptr failure;
    try {
        // The list itself is discarded, because the watch set up in the constructor signals new
        // data. The read is awaited only to learn whether it failed.
        const PromoRuleList fresh = co_await rules.read(key);
        (void)fresh;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    filePromoFailure(screen, "promo rules refresh failed", "promo_rules_refresh_failed", std::nullopt, failure);
    if (*alive && screen.toast)
        screen.toast->error(tr3("Load failed: ", "載入失敗：", "载入失败：") + errorTextForStaff(failure));
}

void GiftCardsScreenViewModel::toggleRule(qint64 id) { utils::detach(runToggleRule(id), {}); }

QCoro::Task<> GiftCardsScreenViewModel::runToggleRule(qint64 id) {
    // Taken before the privilege check, so the toggle reverses the state held when staff pressed
    // it, even if the list changes during PIN entry.
    const std::optional<GiftCardPromoRuleDto> rule = ruleById(id);
    if (!rule)
        co_return;
    const auto alive = alive_;
    const GiftCardSettingsGate gate = co_await mayChangeSettings();
    if (!gate.allowed || !*alive)
        co_return;
    const std::shared_ptr<GiftCardPromoRuleRepository> repository = services_.promoRules;
    const ScreenServices screen = services_.screen();
    const nlohmann::ordered_json body = promoToggleBody(!rule->enabled);
    // Empty when the role itself holds the right, since only a PIN produces a grant.
    const std::optional<std::string> token = gate.grant ? gate.grant->token() : std::nullopt;
    std::exception_ptr failure;
    try {
        co_await repository->update(rule->id, body, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (gate.grant)
        gate.grant->end();
    // The refresh reports its own failure, so a saved toggle followed by a failed re-read is not
    // reported as a failed toggle.
    if (!failure) {
        if (*alive)
            co_await runRefreshPromoRules();
        co_return;
    }
    qDebug().noquote() << "[GiftCardsScreen] promo rule toggle failed:" << QString::fromStdString(obs::failureText(failure));
    filePromoFailure(screen, "promo rule toggle failed", "promo_rule_toggle_failed", rule->id, failure);
    if (*alive && screen.toast)
        screen.toast->error(errorTextForStaff(failure));
}

void GiftCardsScreenViewModel::openRuleForm(qint64 id) { utils::detach(runOpenRuleForm(id), {}); }

QCoro::Task<> GiftCardsScreenViewModel::runOpenRuleForm(qint64 id) {
    // An id of zero or below opens the form without a rule, for a new one. A positive id missing
    // from the list opens nothing, so an edit cannot turn into a creation.
    const std::optional<GiftCardPromoRuleDto> rule = id > 0 ? ruleById(id) : std::nullopt;
    if (id > 0 && !rule)
        co_return;
    const auto alive = alive_;
    GiftCardsScreenViewModel* self = this;
    const settings::StaffAdminServices admin = services_.admin;
    // The inner lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures live in the closure object and would dangle if
    // it were destroyed while the dialog is open.
    settings::StaffAdminServices::Action action = [self, alive, rule](staff::PrivilegeGrant grant) -> QCoro::Task<> {
        return [](GiftCardsScreenViewModel* self, std::shared_ptr<bool> alive, std::optional<GiftCardPromoRuleDto> rule,
                  staff::PrivilegeGrant grant) -> QCoro::Task<> {
            KitDialogs* dialogs = self->services_.screen().dialogs;
            if (!*alive || !dialogs)
                co_return;
            auto* form = new PromoRuleFormViewModel(self->services_.screen(), self->services_.promoRules, rule, grant.token(), self);
            // The form is a child of the view model and is deleted with it, possibly while the
            // dialog is still open. The guarded pointer then turns null and the deletion below is
            // skipped.
            QPointer<PromoRuleFormViewModel> guard(form);
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/gift_cards/presentation/PromoRuleFormDialog.qml"));
            QVariantMap properties;
            properties.insert(QStringLiteral("vm"), QVariant::fromValue(form));
            const QVariant answer = co_await dialogs->showSettings(url, properties);
            if (guard)
                guard->deleteLater();
            // Only a real boolean true triggers the re-read. The type test matters because toBool
            // would also convert other values, such as a non-zero number.
            if (*alive && answer.userType() == QMetaType::Bool && answer.toBool())
                self->refreshPromoRules();
        }(self, alive, rule, std::move(grant));
    };
    co_await admin.withPrivilege(Permission::manageGiftCards, std::move(action));
}

} // namespace glimmerpad::gift_cards

/*
 * Backs the dialog that adds or changes one promotion rule. The fields hold raw text as typed, and
 * promoPositiveAmount turns it into money on demand, both for the card value preview and for the
 * save. One changed signal serves the properties, so a single emit refreshes the dialog. Picking a
 * day and saving run as detached coroutines that copy alive_ before they suspend and test the copy
 * before touching members again. A successful save emits saved; a failed one files an event and
 * frees the form for another try.
 */
#include "features/gift_cards/presentation/promo_rule_form_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QLocale>

namespace glimmerpad::gift_cards {

namespace {

// Only the placeholder follows the app language. A chosen day is formatted in US English, so 5
// March 2025 reads "Mar 5, 2025".
QString promoDayText(const std::optional<QDate>& day) {
    if (!day)
        return tr3("Select date", "選擇日期", "选择日期");
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*day, QStringLiteral("MMM d, yyyy"));
}

nlohmann::ordered_json promoSaveContext() {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = "promo_rule_save_failed";
    c["screen"] = "settings";
    return c;
}

} // namespace

std::optional<Money> promoPositiveAmount(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Written as a negation because a NaN fails every comparison: `value <= 0` would let it
    // through.
    if (!ok || !(value > 0))
        return std::nullopt;
    // A positive double can be worth less than a cent, such as 0.001, so the sign is tested again
    // on the converted amount.
    const std::optional<Money> m = Money::fromDollars(value);
    if (!m || *m <= Money::zero())
        return std::nullopt;
    return m;
}

// ruleId_ stays empty when no rule is given, and that is what later makes runSave create instead
// of update.
PromoRuleFormViewModel::PromoRuleFormViewModel(ScreenServices services, std::shared_ptr<GiftCardPromoRuleRepository> repository,
                                               std::optional<GiftCardPromoRuleDto> rule, std::optional<std::string> token,
                                               QObject* parent)
    : QObject(parent), services_(std::move(services)), repository_(std::move(repository)), token_(std::move(token)) {
    if (rule) {
        ruleId_ = rule->id;
        name_ = rule->name;
        // Plain digits with two decimals and no currency sign, for example "100.00", so that
        // promoPositiveAmount can read the text back unchanged.
        threshold_ = QString::number(rule->threshold.dollars(), 'f', 2);
        bonus_ = QString::number(rule->bonus.dollars(), 'f', 2);
        enabled_ = rule->enabled;
        // Converted to local time before the date is taken, since the day can differ: 02:00 UTC on
        // 2 March is still 1 March in New York.
        if (rule->startsAt)
            start_ = rule->startsAt->toLocalTime().date();
        if (rule->endsAt)
            end_ = rule->endsAt->toLocalTime().date();
    }
    // The day and card value texts are translated inside their getters, so emitting changed is
    // enough to have them read again in the new language.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// Emitting only on a real difference keeps a field bound in both directions from setting itself
// off again.
void PromoRuleFormViewModel::setName(const QString& v) {
    if (v != name_) {
        name_ = v;
        emit changed();
    }
}
void PromoRuleFormViewModel::setThreshold(const QString& v) {
    if (v != threshold_) {
        threshold_ = v;
        emit changed();
    }
}
void PromoRuleFormViewModel::setBonus(const QString& v) {
    if (v != bonus_) {
        bonus_ = v;
        emit changed();
    }
}
void PromoRuleFormViewModel::setEnabled(bool v) {
    if (v != enabled_) {
        enabled_ = v;
        emit changed();
    }
}
// Takes none to clear the day. The order of start and end is not checked here but in runSave, so
// the two can be set in either order.
void PromoRuleFormViewModel::setStart(std::optional<QDate> day) {
    start_ = day;
    emit changed();
}
void PromoRuleFormViewModel::setEnd(std::optional<QDate> day) {
    end_ = day;
    emit changed();
}

QString PromoRuleFormViewModel::startText() const { return promoDayText(start_); }
QString PromoRuleFormViewModel::endText() const { return promoDayText(end_); }

// With "100" and "20" typed this gives $120.00. It is worked out from the raw text on each call,
// so nothing has to be kept in step.
QString PromoRuleFormViewModel::cardValueText() const {
    const auto t = promoPositiveAmount(threshold_);
    const auto b = promoPositiveAmount(bonus_);
    if (!t || !b)
        return {};
    return tr3("Card value: ", "卡片面額：", "卡片面额：") + utils::formatCents((*t + *b).cents());
}

void PromoRuleFormViewModel::pickStart() { utils::detach(pick(true), {}); }
void PromoRuleFormViewModel::pickEnd() { utils::detach(pick(false), {}); }

QCoro::Task<> PromoRuleFormViewModel::pick(bool start) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    // The form can be destroyed while the date dialog is open; this copy of the pointer keeps the
    // flag readable afterwards.
    const auto alive = alive_;
    const std::optional<QDate> chosen = start ? start_ : end_;
    const QDate initial = chosen ? *chosen : services_.now().date();
    const QDate first(2020, 1, 1);
    const QDate last(2099, 1, 1);
    const std::optional<QDate> picked = co_await dialogs->pickDate(initial, first, last);
    // The flag must be tested before either setter runs. No picked day keeps the present one;
    // clearing goes through clearStart and clearEnd.
    if (!*alive || !picked)
        co_return;
    if (start)
        setStart(picked);
    else
        setEnd(picked);
}

void PromoRuleFormViewModel::save() { utils::detach(runSave(), {}); }

QCoro::Task<bool> PromoRuleFormViewModel::runSave() {
    // saving_ is set before the first suspension, so a second call made while the request runs
    // stops here.
    if (saving_)
        co_return false;
    const QString required = tr3("This field is required.", "此欄位為必填。", "此栏位为必填。");
    const QString positive = tr3("Must be greater than zero.", "必須大於零。", "必须大于零。");
    const std::optional<Money> threshold = promoPositiveAmount(threshold_);
    const std::optional<Money> bonus = promoPositiveAmount(bonus_);
    // All three messages are set before returning, so the user sees every bad field at once, and
    // an empty string removes a message from an earlier try.
    nameError_ = name_.trimmed().isEmpty() ? required : QString();
    thresholdError_ = threshold ? QString() : positive;
    bonusError_ = bonus ? QString() : positive;
    emit changed();
    if (!nameError_.isEmpty() || !threshold || !bonus)
        co_return false;
    // Equal days pass, as a rule may last one day, and a missing day leaves that side unchecked.
    if (start_ && end_ && *end_ < *start_) {
        if (services_.toast)
            services_.toast->error(tr3("End date can't be before start date", "結束日期不能早於開始日期", "结束日期不能早于开始日期"));
        co_return false;
    }
    saving_ = true;
    emit changed();
    // The form may be gone when the request completes, so what is needed during and after the wait
    // is copied into the coroutine first.
    const auto alive = alive_;
    const models::Json body = models::promoRuleBody(name_, *threshold, *bonus, enabled_, start_, end_);
    const std::shared_ptr<GiftCardPromoRuleRepository> repository = repository_;
    const std::optional<std::string> token = token_;
    const ScreenServices services = services_;
    std::exception_ptr failure;
    try {
        if (ruleId_) {
            co_await repository->update(*ruleId_, body, token);
        } else {
            const std::int64_t created = co_await repository->create(body, token);
            (void)created;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // saving_ stays true after a success, so calling save again on this form cannot create the
        // rule a second time.
        if (*alive)
            emit saved();
        co_return true;
    }
    qDebug().noquote() << "[GiftCardsScreen] promo rule save failed:" << QString::fromStdString(obs::failureText(failure));
    // The event is filed through the copied services even when the form is gone; only the flag and
    // the toast depend on the form being alive.
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = "promo rule save failed (" + obs::errorTypeName(failure) + ")";
    d.context = promoSaveContext();
    d.error = failure;
    services.file(std::move(d));
    if (*alive) {
        saving_ = false;
        emit changed();
        if (services.toast)
            services.toast->error(errorTextForStaff(failure));
    }
    co_return false;
}

} // namespace glimmerpad::gift_cards

/*
 * Loads, edits and stores the general settings through one map of page values. loadNow fills a
 * copy of the map and puts it in place only when every read has succeeded; set and
 * setStaffLoadByDuration change the map in memory; saveNow takes a snapshot and writes it setting
 * by setting. Rates are fractions in the store and percent texts on the page, so both directions
 * must convert alike. The cutoff and the notification sound skip the save and are written at once.
 * The coroutines share a flag that the destructor clears, and check it after waiting before they
 * touch the object.
 */
#include "features/settings/presentation/general_settings_view_model.h"

#include "core/device/notification_sound_service.h"
#include "core/utils/detach.h"
#include "core/utils/input_validation.h"
#include "core/utils/staff_load.h"
#include "core/utils/suggested_tip_percents.h"
#include "features/settings/data/settings_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace glimmerpad::settings {

namespace {

// The field's text as a number; a text that is none counts as `empty`.
double typedNumber(const QString& text, double empty = 0.0) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : empty;
}

QString twoDecimals(double v) {
    return QString::number(v, 'f', 2);
}

// A load of half units: the whole number alone, else one decimal.
QString loadText(std::int64_t halves) {
    return utils::formatStaffLoad(static_cast<double>(halves) / 2.0);
}

std::int64_t halvesOf(int minutes, int unit) {
    return utils::staffLoadHalves(minutes, unit);
}

QString tipErrorText(utils::SuggestedTipPercentsInputError e) {
    using E = utils::SuggestedTipPercentsInputError;
    // There is no default case, so compilers that check switches over enums can point out an
    // enumerator added later.
    switch (e) {
    case E::overMax:
        return tr3("Each percentage must be 100 or less", "每個比例不得超過 100", "每个比例不得超过 100");
    case E::tooManyDecimals:
        return tr3("Use at most 2 decimal places, e.g. 15.5 or 18.25", "小數最多只能 2 位，例如 15.5 或 18.25",
                   "小数最多只能 2 位，例如 15.5 或 18.25");
    case E::tooMany:
        return tr3("Enter at most 4 percentages", "最多只能輸入 4 組比例", "最多只能输入 4 组比例");
    }
    return {};
}

// The minutes text as a unit of 5 to 480; none otherwise.
std::optional<int> staffLoadUnit(const QString& text) {
    // Only whole numbers parse: "45" gives 45, while "45.5", a blank text, "4" and "481" give
    // none.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < 5 || v > 480)
        return std::nullopt;
    return v;
}

} // namespace

QString formatTaxRatePercent(double rate) {
    const double p = rate * 100.0;
    // The rounded text decides, not the number itself: 8.99996 becomes "9.000", ends in 0 and is
    // shown as "9.00".
    const QString three = QString::number(p, 'f', 3);
    return three.endsWith(u'0') ? QString::number(p, 'f', 2) : three;
}

StaffLoadExamples staffLoadExamples(int unit) {
    StaffLoadExamples out;
    const QString u = QString::number(unit);
    out.title = tr3(QStringLiteral("Examples (1 service = ") + u + QStringLiteral(" min)"),
                    QString::fromUtf8("範例（1 個服務 = ") + u + QString::fromUtf8(" 分鐘）"),
                    QString::fromUtf8("示例（1 个服务 = ") + u + QString::fromUtf8(" 分钟）"));
    const QString per = tr3(" min = ", " 分鐘 = ", " 分钟 = ");
    for (int i = 1; i <= 3; ++i) {
        // Each row spans half a unit and starts one minute after the row before. Both bounds use
        // the same integer division, so odd units leave no gap: 45 gives 1–22, 23–45 and 46–67,
        // and 60 gives 1–30, 31–60 and 61–90.
        const int lower = i == 1 ? 1 : (i - 1) * unit / 2 + 1;
        const int upper = i * unit / 2;
        out.rows << QString::number(lower) + QString::fromUtf8("–") + QString::number(upper) + per +
                        loadText(halvesOf(upper, unit));
    }
    const QString h = QString::number(unit / 2);
    // Halves are counted for one service and then doubled, which is the rule the note explains.
    // For a unit of 60, one 30-minute service is one half, so two make 1.
    const QString l = loadText(2 * halvesOf(unit / 2, unit));
    out.note = tr3(QStringLiteral("Each service is counted on its own, then added up: two ") + h +
                       QStringLiteral("-min services = ") + l + QStringLiteral("."),
                   QString::fromUtf8("每個服務各自計算再加總：兩個 ") + h + QString::fromUtf8(" 分鐘的服務 = ") + l +
                       QString::fromUtf8("。"),
                   QString::fromUtf8("每个服务各自计算再相加：两个 ") + h + QString::fromUtf8(" 分钟的服务 = ") + l +
                       QString::fromUtf8("。"));
    return out;
}

GeneralSettingsViewModel::GeneralSettingsViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // What the page holds before the store has answered.
    values_ = {
        {QStringLiteral("staffLoadByDuration"), false}, {QStringLiteral("tipBaseIncludesTax"), false},
        {QStringLiteral("allowBookingDuringProcessing"), false}, {QStringLiteral("cashReconciliation"), false},
        {QStringLiteral("blindClose"), false}, {QStringLiteral("cutoff"), QStringLiteral("04:00")},
        {QStringLiteral("commissionByService"), false}, {QStringLiteral("pricingAdjustmentMode"), QStringLiteral("none")},
        {QStringLiteral("commissionOnDiscounted"), true}, {QStringLiteral("autoAssignStaff"), false},
        {QStringLiteral("autoStartService"), false}, {QStringLiteral("promptStaffOnServiceAdd"), false},
        {QStringLiteral("operatingMode"), QStringLiteral("appointmentOnly")},
        {QStringLiteral("productCommissionType"), QStringLiteral("percent")},
        {QStringLiteral("menuPrimaryLocale"), QStringLiteral("en")}, {QStringLiteral("menuAltLocale"), QString()},
        {QStringLiteral("staffLoadMinutes"), QStringLiteral("60")},
    };
    // The typed amounts and percentages stay blank until a load fills them.
    for (const char* key : {"serviceTax", "productTax", "surcharge", "cashDiscount", "discountLimit", "tips", "variance",
                            "commissionRate", "commissionFlat"})
        values_.insert(QLatin1String(key), QString());
    // This one comes from the device and not from the store, so it is read here and loadNow leaves
    // it alone.
    values_.insert(QStringLiteral("notificationSound"), deps_.sound ? deps_.sound->enabled() : true);
    // loadError() picks its words when it is read, so the signal makes the page fetch it again in
    // the new language.
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// A coroutine still waiting holds its own reference to the flag, so it can read it after this
// object is gone.
GeneralSettingsViewModel::~GeneralSettingsViewModel() {
    *alive_ = false;
}

QString GeneralSettingsViewModel::loadError() const {
    return loadFailure_ ? errorTextForStaff(loadFailure_) : QString();
}

void GeneralSettingsViewModel::load() {
    utils::detach(loadNow(), {});
}

QCoro::Task<> GeneralSettingsViewModel::loadNow() {
    const std::shared_ptr<bool> alive = alive_;
    // Must be read before the next line clears the failure, as a kept failure is the only sign
    // that this is a retry.
    const bool retry = static_cast<bool>(loadFailure_);
    loadFailure_ = nullptr;
    emit changed();
    // The reads fill a copy, so one that fails halfway leaves the page's values as they were. Keys
    // without a read below, such as notificationSound, pass through unchanged.
    QVariantMap v = values_;
    try {
        const std::shared_ptr<SettingsRepository> r = deps_.repository();
        // A retry reads the row again: the store keeps a failed read until someone forces one.
        if (retry)
            co_await r->storeSettings(true);
        const double serviceTax = co_await r->getServiceTaxRate();
        const double productTax = co_await r->getProductTaxRate();
        const double commissionRate = co_await r->getProductCommissionRate();
        const std::string commissionType = co_await r->getProductCommissionType();
        const double commissionFlat = co_await r->getProductCommissionFlat();
        const double surcharge = co_await r->getSurchargeRate();
        const double cashDiscount = co_await r->getCashDiscountRate();
        const std::string adjustment = co_await r->getPricingAdjustmentMode();
        const double discountLimit = co_await r->getDiscountPinThreshold();
        const bool tipTax = co_await r->getTipBaseIncludesTax();
        const std::vector<double> tips = co_await r->getSuggestedTipRates();
        const bool duringProcessing = co_await r->getAllowBookingDuringProcessing();
        const bool reconciliation = co_await r->getSessionCashReconciliation();
        const double variance = co_await r->getSessionVarianceThreshold();
        const bool blindClose = co_await r->getSessionBlindClose();
        const std::string cutoff = co_await r->getSessionCutoffTime();
        const std::string commissionMode = co_await r->getCommissionMode();
        const bool onDiscounted = co_await r->getCommissionOnDiscounted();
        const bool autoAssign = co_await r->getAutoAssignStaff();
        const bool autoStart = co_await r->getAutoStartService();
        const bool promptStaff = co_await r->getPromptStaffOnServiceAdd();
        const std::string operatingMode = co_await r->getOperatingMode();
        const std::string primaryLocale = co_await r->getMenuPrimaryLocale();
        const std::optional<std::string> altLocale = co_await r->getMenuAltLocale();
        const std::int64_t unit = co_await r->getStaffLoadUnitMinutes();
        // The reads above use only locals and the repository this frame holds, so one check after
        // the last of them is enough before members are written.
        if (!*alive)
            co_return;
        // A unit of 0 means the switch is off. The minutes text then keeps what it had, at first
        // "60", so turning the switch on starts from a usable unit.
        v[QStringLiteral("staffLoadByDuration")] = unit > 0;
        if (unit > 0)
            v[QStringLiteral("staffLoadMinutes")] = QString::number(unit);
        // Tax rates keep a third decimal: 0.08875 shows as "8.875". The next save parses this text
        // back, so a digit dropped here would be lost from the store too.
        v[QStringLiteral("serviceTax")] = formatTaxRatePercent(serviceTax);
        v[QStringLiteral("productTax")] = formatTaxRatePercent(productTax);
        v[QStringLiteral("commissionRate")] = twoDecimals(commissionRate * 100.0);
        v[QStringLiteral("productCommissionType")] = QString::fromStdString(commissionType);
        // Zero is shown as a blank field, which saveNow reads back as 0.
        v[QStringLiteral("commissionFlat")] = commissionFlat > 0 ? twoDecimals(commissionFlat) : QString();
        v[QStringLiteral("surcharge")] = twoDecimals(surcharge * 100.0);
        v[QStringLiteral("cashDiscount")] = twoDecimals(cashDiscount * 100.0);
        v[QStringLiteral("pricingAdjustmentMode")] = QString::fromStdString(adjustment);
        v[QStringLiteral("tips")] = utils::suggestedTipPercentsToCsv(tips);
        v[QStringLiteral("discountLimit")] = twoDecimals(discountLimit * 100.0);
        v[QStringLiteral("tipBaseIncludesTax")] = tipTax;
        v[QStringLiteral("allowBookingDuringProcessing")] = duringProcessing;
        v[QStringLiteral("cashReconciliation")] = reconciliation;
        // An amount and not a rate, so it is not multiplied by 100 here nor divided by 100 in
        // saveNow.
        v[QStringLiteral("variance")] = twoDecimals(variance);
        v[QStringLiteral("blindClose")] = blindClose;
        v[QStringLiteral("cutoff")] = QString::fromStdString(cutoff);
        // Any mode other than "service_rate" shows the switch off, and saving it off writes
        // "staff_rate".
        v[QStringLiteral("commissionByService")] = commissionMode == "service_rate";
        v[QStringLiteral("commissionOnDiscounted")] = onDiscounted;
        v[QStringLiteral("autoAssignStaff")] = autoAssign;
        v[QStringLiteral("autoStartService")] = autoStart;
        v[QStringLiteral("promptStaffOnServiceAdd")] = promptStaff;
        v[QStringLiteral("operatingMode")] = QString::fromStdString(operatingMode);
        v[QStringLiteral("menuPrimaryLocale")] = QString::fromStdString(primaryLocale);
        v[QStringLiteral("menuAltLocale")] = altLocale ? QString::fromStdString(*altLocale) : QString();
    } catch (...) {
        if (*alive) {
            // Kept as the exception itself: loadError() words it later, and the next load sees it
            // and forces a fresh read. loaded_ is not reset, so a failed reload keeps the page's
            // earlier state.
            loadFailure_ = std::current_exception();
            emit changed();
        }
        co_return;
    }
    // Values and flag change together before the signal, so the page does not see itself loaded
    // with the old values.
    values_ = std::move(v);
    loaded_ = true;
    emit changed();
}

void GeneralSettingsViewModel::set(const QString& key, const QVariant& value) {
    // An equal value sends no signal, so a field that writes back what it was just given does not
    // start another round of updates.
    if (values_.value(key) == value)
        return;
    values_[key] = value;
    emit changed();
}

// Signals even when the switch does not move, because the error may have been cleared.
void GeneralSettingsViewModel::setStaffLoadByDuration(bool byDuration) {
    values_[QStringLiteral("staffLoadByDuration")] = byDuration;
    staffLoadError_.clear();
    emit changed();
}

QVariantMap GeneralSettingsViewModel::staffLoadExamplesFor(const QString& minutesText) const {
    // The same check as in saveNow, so examples appear for exactly the texts a save would accept.
    const std::optional<int> unit = staffLoadUnit(minutesText);
    if (!unit)
        return {};
    const StaffLoadExamples e = staffLoadExamples(*unit);
    return {{QStringLiteral("title"), e.title}, {QStringLiteral("rows"), e.rows}, {QStringLiteral("note"), e.note}};
}

void GeneralSettingsViewModel::save() {
    // QCoro tasks start running when called, so saveNow has set saving_ before save returns and a
    // second press stops here. A direct call to saveNow does not pass this check.
    if (saving_)
        return;
    utils::detach(saveNow(), {});
}

// A bad tip list or load unit does not stop the save: that one setting is skipped and keeps its
// stored value, the others are written, and the field's error takes the place of the success
// toast.
QCoro::Task<> GeneralSettingsViewModel::saveNow() {
    const std::shared_ptr<bool> alive = alive_;
    const QString tipsText = text("tips");
    const std::optional<utils::SuggestedTipPercentsInputError> tipProblem = utils::validateSuggestedTipPercentsInput(tipsText);
    const bool byDuration = flag("staffLoadByDuration");
    const std::optional<int> unit = staffLoadUnit(text("staffLoadMinutes"));
    // The minutes matter only while the switch is on; with it off, a bad text raises no error.
    const bool staffLoadInvalid = byDuration && !unit;
    saving_ = true;
    // Both errors are set afresh on each save, so a corrected field loses its message.
    staffLoadError_ = staffLoadInvalid ? tr3("Enter 5 to 480", "請輸入 5 到 480", "请输入 5 到 480") : QString();
    tipError_ = tipProblem ? tipErrorText(*tipProblem) : QString();
    emit changed();

    // What the page holds now: a text changed while the save runs waits for the next save.
    const QVariantMap v = values_;
    // These read the snapshot, whereas text() and flag() read the live map. Using those after an
    // await could store a mix of older and newer edits.
    const auto t = [&v](const char* key) { return v.value(QLatin1String(key)).toString(); };
    const auto f = [&v](const char* key) { return v.value(QLatin1String(key)).toBool(); };
    AppToast* toast = deps_.services.toast;
    try {
        const std::shared_ptr<SettingsRepository> r = deps_.repository();
        // Percent texts become fractions: "8.875" is stored as 0.08875. Each write waits for the
        // one before it, and a failure skips all that follow.
        co_await r->setServiceTaxRate(typedNumber(t("serviceTax")) / 100.0);
        co_await r->setProductTaxRate(typedNumber(t("productTax")) / 100.0);
        co_await r->setProductCommissionRate(typedNumber(t("commissionRate")) / 100.0);
        co_await r->setSurchargeRate(typedNumber(t("surcharge")) / 100.0);
        co_await r->setCashDiscountRate(typedNumber(t("cashDiscount")) / 100.0);
        co_await r->setPricingAdjustmentMode(t("pricingAdjustmentMode").toStdString());
        if (!tipProblem) {
            // Parsing and formatting again stores the list in the same form that loadNow shows. It
            // works from the text validated above.
            const Json tips = utils::suggestedTipPercentsToCsv(utils::parseSuggestedTipPercents(tipsText)).toStdString();
            co_await r->patchStore("suggestedTipPercents", tips);
        }
        // The one field whose blank is not 0: without a number the limit is stored as 0.10.
        co_await r->setDiscountPinThreshold(typedNumber(t("discountLimit"), 10.0) / 100.0);
        co_await r->setTipBaseIncludesTax(f("tipBaseIncludesTax"));
        co_await r->setAllowBookingDuringProcessing(f("allowBookingDuringProcessing"));
        co_await r->setSessionCashReconciliation(f("cashReconciliation"));
        co_await r->setSessionVarianceThreshold(typedNumber(t("variance")));
        co_await r->setSessionBlindClose(f("blindClose"));
        const std::string commissionMode = f("commissionByService") ? "service_rate" : "staff_rate";
        co_await r->setCommissionMode(commissionMode);
        co_await r->setCommissionOnDiscounted(f("commissionOnDiscounted"));
        co_await r->setAutoAssignStaff(f("autoAssignStaff"));
        co_await r->setAutoStartService(f("autoStartService"));
        co_await r->setPromptStaffOnServiceAdd(f("promptStaffOnServiceAdd"));
        co_await r->setOperatingMode(t("operatingMode").toStdString());
        co_await r->setProductCommissionType(t("productCommissionType").toStdString());
        // Rate and flat amount are both stored whichever type is chosen, so changing the type
        // keeps the other figure.
        co_await r->setProductCommissionFlat(typedNumber(t("commissionFlat")));
        co_await r->setMenuPrimaryLocale(t("menuPrimaryLocale").toStdString());
        const QString alt = t("menuAltLocale");
        // No second menu language is sent as JSON null and not as an empty text.
        const Json altValue = alt.isEmpty() ? Json(nullptr) : Json(alt.toStdString());
        co_await r->patchStore("menuAltLocale", altValue);
        // 0 is the stored form of "off". Switch on with "45" writes 45, switch off with "45"
        // writes 0, and switch on with "3" writes nothing, so the stored unit stays.
        const int loadUnit = byDuration && unit ? *unit : 0;
        if (!staffLoadInvalid)
            co_await r->setStaffLoadUnitMinutes(loadUnit);
    } catch (...) {
        // The keys before this one stay stored; this one and the rest keep their stored values.
        const std::exception_ptr failure = std::current_exception();
        if (*alive) {
            // Cleared on failure as well as on success, or save() would turn away every later
            // attempt.
            saving_ = false;
            emit changed();
            showSaveFailedToast(toast, errorTextForStaff(failure));
        }
        co_return;
    }
    // The store's snapshot was replaced by each reply: every watched setting has its new value.
    if (!*alive)
        co_return;
    saving_ = false;
    emit changed();
    // With a field error the other settings are stored by now, but the page shows that error and
    // no success toast.
    if (!tipProblem && !staffLoadInvalid && toast)
        toast->success(tr3("Settings saved", "設定已儲存", "设置已保存"));
}

void GeneralSettingsViewModel::pickCutoff() {
    utils::detach(pickCutoffNow(), {});
}

QCoro::Task<> GeneralSettingsViewModel::pickCutoffNow() {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QStringList parts = text("cutoff").split(u':');
    bool ok = false;
    // An hour that is no number opens the picker at 4 and such a minute at 0. Numbers out of range
    // are clamped below, so "25:70" opens at 23:59 and QTime stays valid.
    int hour = parts.value(0).trimmed().toInt(&ok);
    if (!ok)
        hour = 4;
    int minute = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : 0;
    if (!ok)
        minute = 0;
    const std::optional<QTime> picked =
        co_await dialogs->pickTime(QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)), KitDialogs::Clock::Force24Hour);
    // Nothing changes when the picker is cancelled or the page has gone meanwhile.
    if (!picked || !*alive)
        co_return;
    // Both parts are padded to two digits, so five past four gives "04:05", the same shape as the
    // starting "04:00".
    const QString cutoff = QStringLiteral("%1:%2").arg(picked->hour(), 2, 10, QLatin1Char('0')).arg(picked->minute(), 2, 10, QLatin1Char('0'));
    values_[QStringLiteral("cutoff")] = cutoff;
    emit changed();
    AppToast* toast = deps_.services.toast;
    try {
        co_await deps_.repository()->setSessionCutoffTime(cutoff.toStdString());
    } catch (...) {
        // The new time stays shown; the stored one is the old.
        if (*alive)
            showSaveFailedToast(toast, errorTextForStaff(std::current_exception()));
    }
}

void GeneralSettingsViewModel::setNotificationSound(bool enabled) {
    // Without the service the switch keeps its value and nothing is stored.
    if (!deps_.sound)
        return;
    try {
        deps_.sound->setEnabled(enabled);
    } catch (...) {
        showSaveFailedToast(deps_.services.toast, errorTextForStaff(std::current_exception()));
    }
    // Read back from the service and not taken from the argument, so after a failed write the
    // switch returns to what the service holds. The signal goes out either way, as the control on
    // the page may have moved already.
    values_[QStringLiteral("notificationSound")] = deps_.sound->enabled();
    emit changed();
}

} // namespace glimmerpad::settings

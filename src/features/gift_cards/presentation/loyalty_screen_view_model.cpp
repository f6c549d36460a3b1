/*
 * Backs the loyalty page with two independent halves that share one changed signal: the points
 * settings and the membership tiers. The constructor starts both reads; tiers arrive through the
 * tiers_ query, points through loadPoints. Edits land in text fields first and reach the store
 * only through runSavePoints or runSaveTier, which parse them. The work runs in detached
 * coroutines that copy the ports they need and the shared alive_ flag before the first co_await,
 * because the page can be destroyed while they are suspended. After a tier write succeeds the
 * query is reloaded; rows are not patched locally.
 */
#include "features/gift_cards/presentation/loyalty_screen_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace glimmerpad::gift_cards {

namespace {

// Order matters: openAdd preselects the first entry for a new tier.
QStringList loyaltyPalette() {
    return {QStringLiteral("#A8B2C0"), QStringLiteral("#C9A96E"), QStringLiteral("#B06060"), QStringLiteral("#7B9ED9"),
            QStringLiteral("#7DC4A0"), QStringLiteral("#C47BB0"), QStringLiteral("#E08A5A"), QStringLiteral("#6BB5C4")};
}

// Shortest decimal form with at least one digit after the point: 1 → "1.0", 1.25 → "1.25".
QString loyaltyRateText(double v) {
    // Fifteen significant digits hide binary noise, so 0.1 stays "0.1". A whole rate such as 100
    // comes out as "100" and gets ".0" added, while an exponent form such as "1e+15" is left
    // alone, since a suffix there would spoil the number.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

nlohmann::ordered_json loyaltyTierContext(const char* reason) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["reason"] = reason;
    return c;
}

nlohmann::ordered_json loyaltyDeleteContext(std::int64_t id) {
    nlohmann::ordered_json c = nlohmann::ordered_json::object();
    c["tierId"] = id;
    return c;
}

} // namespace

QString loyaltyShortAmount(double x) {
    if (x < 1000)
        return QString::number(x, 'f', 0);
    // Exact thousands drop the decimal; any other amount keeps one, so 1200 has remainder 200 and
    // becomes 1.2 plus "k".
    const bool whole = std::fmod(x, 1000.0) == 0;
    return QString::number(x / 1000.0, 'f', whole ? 0 : 1) + QStringLiteral("k");
}

// The rate is a fraction: 1200 dollars at 0.15 reads "$1.2k+ spend · 15% discount". Rounding to no
// decimals also absorbs products such as 0.29 * 100, which is slightly below 29 in binary.
QString loyaltyTierDetail(Money minSpend, double discountRate) {
    return QStringLiteral("$") + loyaltyShortAmount(minSpend.dollars()) + QStringLiteral("+ spend · ") +
           QString::number(discountRate * 100, 'f', 0) + QStringLiteral("% discount");
}

QString loyaltyRateFilter(const QString& text) {
    // Every part of the pattern is optional, so text with no usable start matches as empty rather
    // than failing. "12.345" gives "12.34", "1.2.3" gives "1.2", ".5" stays as it is and "abc"
    // gives an empty string. The regex is static, so it is built once and not at each keystroke.
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

LoyaltyScreenViewModel::LoyaltyScreenViewModel(settings::StaffAdminServices services, LoyaltyPorts ports, QObject* parent)
    : QObject(parent), services_(std::move(services)), ports_(std::move(ports)),
      tiers_(new QueryOf<std::vector<models::MembershipTierDto>>(QStringLiteral("membershipTiers"), this)) {
    // The fetch is set and the membership watch is in place before the reload below, so the first
    // read has its source and a change during it is not missed for want of a watch.
    tiers_->setFetch(ports_.fetchTiers);
    tiers_->watch(services_.screen, {models::DataDomain::membership});
    connect(tiers_, &Query::changed, this, &LoyaltyScreenViewModel::changed);
    // Nothing in the data changes with the language, but re-emitting makes the page's bindings
    // read their texts again.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    tiers_->reload();
    utils::detach(loadPoints(), {});
}

LoyaltyScreenViewModel::~LoyaltyScreenViewModel() {
    *alive_ = false;
    endGrant();
}

QCoro::Task<> LoyaltyScreenViewModel::loadPoints() {
    const auto alive = alive_;
    // Copied into the coroutine frame so that the callable outlives the await even if the page,
    // and ports_ with it, is destroyed meanwhile.
    const auto read = ports_.readPoints;
    LoyaltyPoints points;
    try {
        points = co_await read();
    } catch (...) {
        // A failed read leaves the fields as they were, pointsLoading_ included. This path touches
        // no member, so it needs no alive check.
        qDebug().noquote() << "[LoyaltyScreen] points settings read failed:" << QString::fromStdString(obs::failureText(std::current_exception()));
        co_return;
    }
    if (!*alive)
        co_return;
    pointsEnabled_ = points.enabled;
    earn_ = loyaltyRateText(points.earnPerDollar);
    redeem_ = loyaltyRateText(points.redeemPerDollar);
    min_ = QString::number(points.minRedeem);
    pointsLoading_ = false;
    emit changed();
}

void LoyaltyScreenViewModel::setEarnText(const QString& v) {
    const QString f = loyaltyRateFilter(v);
    earn_ = f;
    emit changed();
}
// The signal goes out even when the filter drops the typed character and the stored text stays the
// same.
void LoyaltyScreenViewModel::setRedeemText(const QString& v) {
    redeem_ = loyaltyRateFilter(v);
    emit changed();
}
// Keeps digits only, so "1,500" becomes "1500" and a minus sign cannot get in.
void LoyaltyScreenViewModel::setMinText(const QString& v) {
    QString digits;
    for (const QChar c : v)
        if (c.isDigit())
            digits += c;
    min_ = digits;
    emit changed();
}

// Safe to call with no grant held: the reset makes a second call do nothing, so each stored grant
// is ended once.
void LoyaltyScreenViewModel::endGrant() {
    if (grant_)
        grant_->end();
    grant_.reset();
}

void LoyaltyScreenViewModel::togglePoints(bool value) { utils::detach(runTogglePoints(value), {}); }

// Changes only the switch on the page; the store is written by runSavePoints. Without the
// permission an elevation is asked for first, and with no way to ask, or a refusal, the value
// stays as it was.
QCoro::Task<> LoyaltyScreenViewModel::runTogglePoints(bool value) {
    if (!services_.can(Permission::manageLoyalty)) {
        if (!services_.elevate)
            co_return;
        const auto alive = alive_;
        const staff::PrivilegeElevation elevate = services_.elevate;
        const QString anywhere;
        const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::manageLoyalty, anywhere);
        if (!grant)
            co_return;
        if (!*alive) {
            // The destructor has already run and cannot end a grant that arrives now, so it is
            // ended here.
            grant->end();
            co_return;
        }
        // Ends an earlier grant before it is overwritten, so at most one is held. The new one
        // stays until the save finishes, another replaces it or the page is destroyed.
        endGrant();
        grant_ = grant;
    }
    pointsEnabled_ = value;
    emit changed();
}

void LoyaltyScreenViewModel::savePoints() { utils::detach(runSavePoints(), {}); }

// The four writes one after the other; a failure stops the rest, and the page reads back what the
// store holds.
QCoro::Task<> LoyaltyScreenViewModel::runSavePoints() {
    // The flag is tested and set with no co_await between, so a second press during a save returns
    // here.
    if (pointsSaving_)
        co_return;
    const auto alive = alive_;
    pointsSaving_ = true;
    emit changed();
    bool ok = false;
    // All four values are taken before the first await, so typing during the save cannot mix old
    // and new settings. Text that does not parse falls back: an empty or "." earn rate becomes
    // 1.0, an empty redeem rate 100.0 and an empty minimum 0.
    const bool enabled = pointsEnabled_;
    const double earn = earn_.trimmed().toDouble(&ok);
    const double earnRate = ok ? earn : 1.0;
    const double redeem = redeem_.trimmed().toDouble(&ok);
    const double redeemRate = ok ? redeem : 100.0;
    const qlonglong min = min_.trimmed().toLongLong(&ok);
    const std::int64_t minRedeem = ok ? min : 0;
    const LoyaltyPorts ports = ports_;
    std::exception_ptr failure;
    try {
        co_await ports.setEnabled(enabled);
        co_await ports.setEarn(earnRate);
        co_await ports.setRedeem(redeemRate);
        co_await ports.setMinRedeem(minRedeem);
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch handler, and the
        // failure path ends by awaiting loadPoints.
        failure = std::current_exception();
    }
    // The grant is released only once the writes are over, whether they succeeded or not. If the
    // page is gone, its destructor has released it.
    if (*alive)
        endGrant();
    // Called after a failure too, since earlier writes may have been stored: if setRedeem throws,
    // the switch and the earn rate are already changed. It goes through the local copy, so it also
    // works once the page is gone.
    if (ports.pointsSaved)
        ports.pointsSaved();
    if (!*alive)
        co_return;
    pointsSaving_ = false;
    emit changed();
    if (!failure) {
        toastSuccess(tr3("Points settings saved", "點數設定已儲存", "点数设置已保存"));
        co_return;
    }
    qDebug().noquote() << "[LoyaltyScreen] points save failed:" << QString::fromStdString(obs::failureText(failure));
    toastError(tr3("Couldn't save. Check the connection to the main device and try again.", "無法儲存。請檢查與主裝置的連線後再試一次。",
                   "无法保存。请检查与主设备的连接后再试一次。"));
    co_await loadPoints();
}

QString LoyaltyScreenViewModel::tiersState() const {
    // A list in hand wins over a failure, so a failed re-read does not replace visible rows with
    // an error. "error" and "loading" appear only while there is no list.
    if (const auto* l = tierList())
        return l->empty() ? QStringLiteral("empty") : QStringLiteral("rows");
    return tiers_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString LoyaltyScreenViewModel::tiersErrorText() const { return tiers_->failed() && !tierList() ? tiers_->errorText() : QString(); }

// Points into the value tiers_ holds. Use it before the next co_await or reload, and copy out what
// must last longer.
const std::vector<models::MembershipTierDto>* LoyaltyScreenViewModel::tierList() const {
    return tiers_->value() ? &*tiers_->value() : nullptr;
}

QVariantList LoyaltyScreenViewModel::tiers() const {
    QVariantList out;
    if (const auto* l = tierList())
        for (const auto& t : *l) {
            QVariantMap row;
            row.insert(QStringLiteral("id"), qint64(t.id));
            row.insert(QStringLiteral("name"), t.name);
            row.insert(QStringLiteral("color"), t.colorHex);
            row.insert(QStringLiteral("detail"), loyaltyTierDetail(t.minSpend, t.discountRate));
            // formOpen_ is needed here because closeForm and a successful save leave editing_ set;
            // without it the last edited row would stay marked.
            row.insert(QStringLiteral("editing"), formOpen_ && editing_ && editing_->id == t.id);
            out.append(row);
        }
    return out;
}

QStringList LoyaltyScreenViewModel::palette() const { return loyaltyPalette(); }

void LoyaltyScreenViewModel::setFormName(const QString& v) {
    formName_ = v;
    emit changed();
}
void LoyaltyScreenViewModel::setFormMinSpend(const QString& v) {
    QString digits;
    for (const QChar c : v)
        if (c.isDigit())
            digits += c;
    formMin_ = digits;
    emit changed();
}
void LoyaltyScreenViewModel::setFormDiscount(const QString& v) {
    QString digits;
    for (const QChar c : v)
        if (c.isDigit())
            digits += c;
    formDiscount_ = digits;
    emit changed();
}
void LoyaltyScreenViewModel::setFormColor(const QString& v) {
    formColor_ = v;
    emit changed();
}

void LoyaltyScreenViewModel::openAdd() {
    editing_.reset();
    formName_.clear();
    formMin_.clear();
    formDiscount_.clear();
    formColor_ = loyaltyPalette().front();
    formSaving_ = nameInvalid_ = minInvalid_ = discountInvalid_ = false;
    formOpen_ = true;
    // Raised at each opening, so the page can tell a fresh form from changes within one, even when
    // formOpen_ was already true.
    ++formSerial_;
    emit changed();
}

// Fills the form from the loaded list. With no list, or an id that is not in it, nothing opens or
// changes.
void LoyaltyScreenViewModel::openEdit(qint64 id) {
    const auto* l = tierList();
    if (!l)
        return;
    for (const auto& t : *l)
        if (t.id == id) {
            // A copy, so the form does not depend on the list, which a reload may replace while it
            // is open.
            editing_ = t;
            formName_ = t.name;
            formMin_ = QString::number(t.minSpend.dollars(), 'f', 0);
            formDiscount_ = QString::number(t.discountRate * 100, 'f', 0);
            formColor_ = t.colorHex;
            formSaving_ = nameInvalid_ = minInvalid_ = discountInvalid_ = false;
            formOpen_ = true;
            ++formSerial_;
            emit changed();
            return;
        }
}

void LoyaltyScreenViewModel::closeForm() {
    formOpen_ = false;
    emit changed();
}

void LoyaltyScreenViewModel::saveTier() { utils::detach(runSaveTier(), {}); }

QCoro::Task<> LoyaltyScreenViewModel::runSaveTier() {
    if (!formOpen_ || formSaving_)
        co_return;
    bool minOk = false;
    const double minSpend = formMin_.trimmed().toDouble(&minOk);
    bool discountOk = false;
    const int discount = formDiscount_.trimmed().toInt(&discountOk);
    // All three flags are worked out before any return, so every wrong field is marked at once.
    // Empty text fails to parse and counts as invalid; 0 is accepted for both numbers, and 100 is
    // the highest discount.
    nameInvalid_ = formName_.trimmed().isEmpty();
    minInvalid_ = !minOk || minSpend < 0;
    discountInvalid_ = !discountOk || discount < 0 || discount > 100;
    emit changed();
    if (nameInvalid_ || minInvalid_ || discountInvalid_)
        co_return;
    const QString name = formName_.trimmed();
    const Money min = Money::fromDollarsChecked(minSpend);
    // Whole percent to fraction: 15 becomes 0.15.
    const double rate = discount / 100.0;
    const std::optional<std::int64_t> editingId = editing_ ? std::optional<std::int64_t>(editing_->id) : std::nullopt;
    if (const auto* l = tierList())
        for (const auto& t : *l)
            if (t.id != editingId.value_or(0) && t.minSpend == min && std::abs(t.discountRate - rate) < 1e-9) {
                toastError(tr3("A tier with this Spend threshold and Discount already exists — adjust one of them.",
                               "已有相同消費門檻與折扣的等級 — 請調整其中一項。", "已有相同消费门槛与折扣的等级 — 请调整其中一项。"));
                co_return;
            }
    const auto alive = alive_;
    formSaving_ = true;
    emit changed();
    const LoyaltyPorts ports = ports_;
    const QString color = formColor_;
    std::exception_ptr failure;
    try {
        if (editingId) {
            co_await ports.updateTier(*editingId, name, min, rate, color);
        } else {
            const std::int64_t id = co_await ports.createTier(name, min, rate, color);
            (void)id;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qDebug().noquote() << "TierForm save error:" << QString::fromStdString(obs::failureText(failure));
        obs::ObsEventDraft d;
        d.type = "error";
        d.severity = obs::ObsSeverity::warning;
        d.message = "loyalty tier save failed (" + obs::errorTypeName(failure) + ")";
        d.context = loyaltyTierContext("loyalty_tier_save_failed");
        d.error = failure;
        services_.screen.file(std::move(d));
        if (*alive) {
            formSaving_ = false;
            emit changed();
        }
        co_return;
    }
    if (!*alive)
        co_return;
    formSaving_ = false;
    formOpen_ = false;
    tiers_->reload();
    emit changed();
    toastSuccess(tr3("Tier saved", "等級已儲存", "等级已保存"));
}

void LoyaltyScreenViewModel::deleteTier(qint64 id) { utils::detach(runDeleteTier(id), {}); }

QCoro::Task<> LoyaltyScreenViewModel::runDeleteTier(qint64 id) {
    const auto* l = tierList();
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!l || !dialogs)
        co_return;
    QString name;
    // The name is copied before the dialog is awaited, because the list behind l may be replaced
    // while it is open.
    for (const auto& t : *l)
        if (t.id == id)
            name = t.name;
    const auto alive = alive_;
    const QString title = tr3("Delete Tier", "刪除等級", "删除等级");
    const QString message = tr3(QStringLiteral("Delete the \"%1\" tier? Customers who qualified will lose their tier status."),
                                QStringLiteral("要刪除「%1」等級嗎？符合資格的顧客將失去此等級。"),
                                QStringLiteral("要删除「%1」等级吗？符合资格的顾客将失去此等级。"))
                                .arg(name);
    const QString cancel;
    const QString icon = QStringLiteral("trash");
    const bool confirmed = co_await dialogs->confirmSettings(title, message, title, cancel, true, icon);
    if (!confirmed || !*alive)
        co_return;
    const LoyaltyPorts ports = ports_;
    const ScreenServices screen = services_.screen;
    GuardedMutation m;
    // These callbacks capture copies, never this, so they stay valid if the page closes during the
    // delete.
    m.mutation = [ports, id] { return ports.deleteTier(id); };
    m.failureMessage = tr3("Couldn't delete the tier. Please try again.", "無法刪除等級，請再試一次。", "无法删除等级，请再试一次。");
    m.eventContext = loyaltyDeleteContext(id);
    // QPointer turns null if the toast object is destroyed before a failure has to be shown.
    QPointer<AppToast> toast = screen.toast;
    m.show = [toast](const QString& text) {
        if (toast)
            toast->error(text);
    };
    m.reason = "membership_tier_delete";
    m.mounted = [alive] { return *alive; };
    m.report = mutationReportOn(screen);
    const bool ok = co_await runGuardedMutation(std::move(m));
    // The failure text was handed over in m, so a failed delete adds no toast of its own here.
    if (!ok || !*alive)
        co_return;
    tiers_->reload();
    toastSuccess(tr3("Tier deleted", "等級已刪除", "等级已删除"));
}

void LoyaltyScreenViewModel::toastError(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->error(text);
}

void LoyaltyScreenViewModel::toastSuccess(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->success(text);
}

} // namespace glimmerpad::gift_cards

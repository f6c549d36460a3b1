/*
 * Parses the refund payout preview and decides which way of giving the money back is offered and
 * selected: card, cash or a custom method. A method travels as one string, with custom ones marked
 * by a prefix that is cut off only for display. The user's choice is kept apart from the effective
 * one, which falls back to cash when the choice can't be used. The choice model turns that into
 * options for the view and reports a pick by signal, without storing it itself.
 */
#include "features/terminal/presentation/refund_payout.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QVariantMap>

#include <stdexcept>

namespace glimmerpad {

// The catalogue is a child of this object. Its language signal is passed on as changed, so
// headings and options are built again in the new language.
RefundPayoutChoiceModel::RefundPayoutChoiceModel(QObject* parent) : QObject(parent) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &RefundPayoutChoiceModel::changed);
}

namespace {

// These strings are compared with methods that arrive in the preview and are sent out again by
// pick(), so changing one here breaks the match with the other side.
const QString kPayoutCard = QStringLiteral("credit_card");
const QString kPayoutCash = QStringLiteral("cash");
const QString kPayoutCustomPrefix = QStringLiteral("custom:");

// Reads a list of texts leniently within the list but strictly about its type: a missing or null
// field gives an empty list, another type throws, and elements that are not text are skipped. With
// customOnly, ["cash", 5, "custom:Voucher"] gives just "custom:Voucher".
QStringList payoutTextList(models::JsonView obj, const char* name, bool customOnly) {
    QStringList out;
    const auto list = obj.find(name);
    if (!list || list->isNull())
        return out;
    if (!list->isList())
        throw std::invalid_argument(std::string(name) + " is not a list");
    for (const models::JsonView element : list->elements()) {
        if (!element.isText())
            continue;
        const std::string_view raw = element.asText();
        // The view need not end in a zero byte, so the length is passed along with the pointer.
        const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        if (customOnly && !text.startsWith(kPayoutCustomPrefix))
            continue;
        out << text;
    }
    return out;
}

// Record only counts as usable: the card can still be picked on a device without a terminal, where
// the refund is just written down.
bool payoutCardUsable(RefundPayoutCardState s) {
    return s == RefundPayoutCardState::available || s == RefundPayoutCardState::recordOnly;
}

} // namespace

// A value that is not an object gives nullopt, while an object with a wrongly typed moneyTotal or
// method list throws invalid_argument. Callers have to expect both.
std::optional<RefundPayoutPreview> RefundPayoutPreview::fromJson(models::JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    RefundPayoutPreview p;
    // A missing or null total leaves the struct's default amount in place.
    if (const auto total = value.find("moneyTotal"); total && !total->isNull()) {
        if (!total->isNumber())
            throw std::invalid_argument("moneyTotal is not a number");
        p.moneyTotal = Money::fromDollarsChecked(total->asDouble());
    }
    p.methods = payoutTextList(value, "methods", false);
    const auto card = value.find("cardAvailable");
    // Only a real boolean true makes the card available. A missing field or another type counts as
    // false and does not throw.
    p.cardAvailable = card && card->isBoolean() && card->asBool();
    p.customMethods = payoutTextList(value, "customMethods", true);
    return p;
}

// "custom:Voucher" gives "Voucher" and "cash" gives nullopt. The bare prefix gives an empty name,
// not nullopt.
std::optional<QString> RefundPayoutMethod::customName() const {
    if (!method.startsWith(kPayoutCustomPrefix))
        return std::nullopt;
    return method.mid(kPayoutCustomPrefix.size());
}

// The selection before the user picks anything: card whenever it can be used, including record
// only, otherwise cash.
QString defaultRefundPayoutMethod(RefundPayoutCardState state) {
    return payoutCardUsable(state) ? kPayoutCard : kPayoutCash;
}

// Corrects a choice that no longer fits the current state. For example, credit_card chosen while
// the card was available becomes cash once the state is pending, and custom:Voucher becomes cash
// if it is missing from customMethods. Other values come back unchanged.
QString effectiveRefundPayoutMethod(const QString& chosen, RefundPayoutCardState state,
                                    const QStringList& customMethods) {
    if (chosen == kPayoutCard && !payoutCardUsable(state))
        return kPayoutCash;
    if (chosen.startsWith(kPayoutCustomPrefix) && !customMethods.contains(chosen))
        return kPayoutCash;
    return chosen;
}

// One line for each custom total, in the given order; card and cash totals are left out and equal
// methods are not merged. A total of 1250 cents under "custom:Voucher" gives a line asking staff
// to return that amount by Voucher.
QStringList customGiveBackLines(const std::vector<std::pair<Money, QString>>& customTotals) {
    QStringList out;
    for (const auto& [total, method] : customTotals) {
        if (!method.startsWith(kPayoutCustomPrefix))
            continue;
        const QString name = method.mid(kPayoutCustomPrefix.size());
        const QString amount = utils::formatCents(total.cents());
        out << tr3(QStringLiteral("Give back ") + amount + QStringLiteral(" by ") + name +
                       QStringLiteral(". Recorded only — the system will not send this refund automatically. Please "
                                      "return this amount to the customer directly."),
                   QStringLiteral("以 ") + name + QStringLiteral(" 退還 ") + amount +
                       QStringLiteral("。僅作記錄——系統不會自動退款，請直接向客戶退還此金額。"),
                   QStringLiteral("以 ") + name + QStringLiteral(" 退还 ") + amount +
                       QStringLiteral("。仅作记录——系统不会自动退款，请直接向客户退还此金额。"));
    }
    return out;
}

// An empty chosen_ means the user has not picked yet, so the default follows the card state as it
// changes. A stored choice is left as it is, so a card choice replaced by cash shows again once
// the card is usable.
QString RefundPayoutChoiceModel::effective() const {
    const QString chosen = chosen_.isEmpty() ? defaultRefundPayoutMethod(state_) : chosen_;
    return effectiveRefundPayoutMethod(chosen, state_, custom_);
}

QString RefundPayoutChoiceModel::heading() const {
    return tr3(QStringLiteral("Refund by"), QStringLiteral("退款方式"), QStringLiteral("退款方式"));
}

// Card comes first, then cash, then the custom methods in their order. The card is listed even
// when it can't be used, disabled and with the reason as its explanation, so staff see why.
QVariantList RefundPayoutChoiceModel::options() const {
    const QString eff = effective();
    const QString amount = utils::formatMoney(amount_);
    QString cardText;
    // There is no default case, so the compiler can warn when a new card state has no text.
    // Without one, its explanation would stay empty.
    switch (state_) {
    case RefundPayoutCardState::available:
        cardText =
            tr3(QStringLiteral("Guest taps, inserts or swipes a card on the terminal. The money goes to that card."),
                QStringLiteral("客人在終端機上感應、插入或刷卡，款項會退到該張卡。"),
                QStringLiteral("客人在终端机上感应、插入或刷卡，款项会退到该张卡。"));
        break;
    case RefundPayoutCardState::recordOnly:
        cardText = tr3(QStringLiteral("No terminal on this device: recorded only. Hand the refund over yourself."),
                       QStringLiteral("此裝置沒有終端機：僅作記錄，請自行把退款交給客人。"),
                       QStringLiteral("此设备没有终端机：仅作记录，请自行把退款交给客人。"));
        break;
    case RefundPayoutCardState::needsUpdate:
        cardText =
            tr3(QStringLiteral("Update the main device to refund to a card."),
                QStringLiteral("請先更新主機，才能退到信用卡。"), QStringLiteral("请先更新主机，才能退到信用卡。"));
        break;
    case RefundPayoutCardState::pending:
        cardText = tr3(QStringLiteral("Finish the pending refund first."), QStringLiteral("請先完成待處理的退款。"),
                       QStringLiteral("请先完成待处理的退款。"));
        break;
    case RefundPayoutCardState::aboveCollected:
        cardText = tr3(
            QStringLiteral(
                "This amount is more than the sale collected on the card, so it cannot go back to a card. Use cash."),
            QStringLiteral("此金額超過這筆交易刷卡收到的金額，無法退回信用卡，請改用現金。"),
            QStringLiteral("此金额超过这笔交易刷卡收到的金额，无法退回信用卡，请改用现金。"));
        break;
    }
    // The view finds these values by name, so a renamed key has to be renamed there as well.
    auto option = [](QString key, QString method, QString label, QString explanation, bool selected, bool enabled) {
        QVariantMap m;
        m[QStringLiteral("key")] = key;
        m[QStringLiteral("method")] = method;
        m[QStringLiteral("label")] = label;
        m[QStringLiteral("explanation")] = explanation;
        m[QStringLiteral("selected")] = selected;
        m[QStringLiteral("enabled")] = enabled;
        return m;
    };
    QVariantList out;
    // The card needs both enabled_ and a usable state; cash and custom methods depend on enabled_
    // alone.
    out << option(QStringLiteral("refundPayoutCard"), kPayoutCard,
                  tr3(QStringLiteral("Card"), QStringLiteral("信用卡"), QStringLiteral("信用卡")), cardText,
                  eff == kPayoutCard, enabled_ && payoutCardUsable(state_));
    out << option(QStringLiteral("refundPayoutCash"), kPayoutCash,
                  tr3(QStringLiteral("Cash"), QStringLiteral("現金"), QStringLiteral("现金")),
                  tr3(QStringLiteral("Hand ") + amount + QStringLiteral(" to the guest."),
                      QStringLiteral("請將 ") + amount + QStringLiteral(" 交給客人。"),
                      QStringLiteral("请将 ") + amount + QStringLiteral(" 交给客人。")),
                  eff == kPayoutCash, enabled_);
    for (const QString& entry : custom_) {
        if (!entry.startsWith(kPayoutCustomPrefix))
            continue;
        const QString name = entry.mid(kPayoutCustomPrefix.size());
        // The key and label use the bare name, but method keeps the full prefixed entry, because
        // that is what the comparison with eff and a later pick() need.
        out << option(QStringLiteral("refundPayoutCustom-") + name, entry, name,
                      tr3(QStringLiteral("Send ") + amount + QStringLiteral(" back by ") + name +
                              QStringLiteral(" yourself. Recorded only."),
                          QStringLiteral("請自行用 ") + name + QStringLiteral(" 退還 ") + amount +
                              QStringLiteral("，這裡只做記錄。"),
                          QStringLiteral("请自行用 ") + name + QStringLiteral(" 退还 ") + amount +
                              QStringLiteral("，这里只做记录。")),
                      eff == entry, enabled_);
    }
    return out;
}

// Repeats the card and enabled_ conditions from options(), so a call that arrives after the state
// changed is ignored. It only emits: chosen_ stays as it was, and the selection moves when the
// listener sets the new choice. Custom methods are not checked against the list here; effective()
// shows cash for one that is not listed.
void RefundPayoutChoiceModel::pick(const QString& method) {
    if (!enabled_)
        return;
    if (method == kPayoutCard && !payoutCardUsable(state_))
        return;
    emit methodPicked(method);
}

} // namespace glimmerpad

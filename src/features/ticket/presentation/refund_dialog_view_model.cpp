/*
 * Runs the refund dialog, either by chosen lines or by a typed amount, on top of a shared preview
 * dialog base. Each accepted change of mode, amount or selection calls selectionChanged, and
 * askPreview sends the current choice out to be priced. The answer's figures then feed the total,
 * the remaining amount, the error texts and the breakdown. canConfirm and currentResult accept an
 * answer only while it matches what is on screen and carries both figures. The amount to refund is
 * thus never computed here from line prices.
 */
#include "features/ticket/presentation/refund_dialog_view_model.h"

#include "features/ticket/presentation/reversal_commit.h"

#include "core/models/payment_method_label.h"
#include "core/network/http/api_error.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/refund_rules.h"
#include "shared/l10n/app_localizations.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

QString rdRefundedWord() { return tr3(QStringLiteral("Refunded"), QStringLiteral("已退款"), QStringLiteral("已退款")); }
QString rdExchangedWord() { return tr3(QStringLiteral("Exchanged"), QStringLiteral("已換貨"), QStringLiteral("已换货")); }

// selectable and enabled are separate: a refunded service is selectable but disabled, while gift
// cards and packages are neither, because they cannot be refunded from this dialog.
QVariantMap rdRow(const QString& key, const QString& title, const QString& subtitle, Money price, bool checked,
                bool enabled, bool selectable, const QString& note) {
    QVariantMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("subtitle"), subtitle);
    m.insert(QStringLiteral("price"), logDollars(price));
    m.insert(QStringLiteral("checked"), checked);
    m.insert(QStringLiteral("enabled"), enabled);
    m.insert(QStringLiteral("selectable"), selectable);
    m.insert(QStringLiteral("note"), note);
    return m;
}

QString rdOverRemaining() {
    return tr3(QStringLiteral("Exceeds the remaining refundable amount"), QStringLiteral("超過可退款金額"),
               QStringLiteral("超过可退款金额"));
}

} // namespace

// The cast moves only the ReversalPreviewPorts part of inputs into the base, which is constructed
// first. preview and payout are then moved out of what remains of inputs.
RefundDialogViewModel::RefundDialogViewModel(RefundDialogInputs inputs, QObject* parent)
    : PreviewedReversalDialog(std::move(static_cast<ReversalPreviewPorts&>(inputs)), "refund",
                              "refund_allocation_preview_failed", false,
                              [](const std::exception_ptr& e) { return refundPreviewRefusalMessage(e); }, parent),
      preview_(std::move(inputs.preview)), payout_(std::move(inputs.payout)) {}

// The typed amount and the selected lines are not cleared here when the mode changes; the other
// methods simply read the ones that fit byLine_.
void RefundDialogViewModel::setByLine(bool v) {
    if (byLine_ == v || submitting_)
        return;
    byLine_ = v;
    selectionChanged();
}

void RefundDialogViewModel::setAmountText(const QString& v) {
    if (amountText_ == v || submitting_)
        return;
    amountText_ = v;
    selectionChanged();
}

// Takes the row keys that rows hands out. "refundService_42" loses its 14-character prefix and
// gives service 42; "refundUnit_7_2" loses 11 characters and splits into 7 and 2. Keys of gift
// cards and packages match neither prefix and do nothing. The prefix lengths must change together
// with the keys.
void RefundDialogViewModel::toggle(const QString& key) {
    if (submitting_ || !byLine_)
        return;
    const auto& t = ports_.ticket;
    if (key.startsWith(QLatin1String("refundService_"))) {
        const Id id = key.mid(14).toLongLong();
        const bool known = std::any_of(t.services.begin(), t.services.end(), [id](const auto& s) { return s.id == id; });
        // An unparsable number becomes 0, so checking the id against the ticket's services also
        // rejects malformed keys. Services already refunded cannot be selected again.
        if (!known || t.refundedServiceIds().contains(id))
            return;
        const auto it = std::find(selectedServiceIds_.begin(), selectedServiceIds_.end(), id);
        if (it == selectedServiceIds_.end())
            selectedServiceIds_.push_back(id);
        else
            selectedServiceIds_.erase(it);
        selectionChanged();
        return;
    }
    const QStringList parts = key.startsWith(QLatin1String("refundUnit_")) ? key.mid(11).split(QLatin1Char('_')) : QStringList();
    if (parts.size() == 2 && units_.toggleShown(t, parts[0].toLongLong(), parts[1].toLongLong()))
        selectionChanged();
}

// Rows come in a fixed order: services, product units, gift cards, packages. Only the first two
// kinds can be toggled; the others are listed with a hint on where to reverse them.
QVariantList RefundDialogViewModel::rows() const {
    const auto& t = ports_.ticket;
    QVariantList out;
    const QSet<Id> refunded = t.refundedServiceIds();
    for (const auto& s : t.services) {
        const bool done = refunded.contains(s.id);
        const bool checked = std::find(selectedServiceIds_.begin(), selectedServiceIds_.end(), s.id) != selectedServiceIds_.end();
        out << rdRow(QStringLiteral("refundService_%1").arg(s.id), s.serviceName, QString(), s.price, checked && !done, !done,
                   true, done ? rdRefundedWord() : QString());
    }
    out << units_.rows(t, QStringLiteral("refundUnit_"), logDollars,
                       [](bool refunded) { return refunded ? rdRefundedWord() : rdExchangedWord(); });
    const QString giftReason =
        t.vouchers.empty()
            ? tr3(QStringLiteral("Not refundable here — void the order instead"), QStringLiteral("此處無法退款，請改用「作廢」"),
                  QStringLiteral("此处无法退款，请改用「作废」"))
            : tr3(QStringLiteral("Not refundable here — void the sale under Settings → Gift Certificate Records"),
                  QStringLiteral("此處無法退款，請到「設定 → 服務券記錄」作廢銷售單"),
                  QStringLiteral("此处无法退款，请到「设置 → 服务券记录」作废销售单"));
    for (const auto& g : t.giftCards) {
        const QString title = g.type == QLatin1String("topup")
                                  ? tr3(QStringLiteral("Gift Card Top-up"), QStringLiteral("禮品卡儲值"), QStringLiteral("礼品卡储值"))
                                  : tr3(QStringLiteral("Gift Card Purchase"), QStringLiteral("購買禮品卡"), QStringLiteral("购买礼品卡"));
        out << rdRow(QStringLiteral("refundGiftCard_%1").arg(g.id), title,
                   utils::maskGiftCardCode(g.code, QStringLiteral("•")) + QStringLiteral(" · ") + giftReason, g.amount, false,
                   false, false, QString());
    }
    // Packages sold together share one row, keyed by the first one's id and priced at the sum.
    // Three at 50.00 show as " ×3" with 150.00, and a single one gets no count.
    for (const auto& group : models::groupSoldPackages(t.packages)) {
        if (group.empty())
            continue;
        Money sum;
        for (const auto& p : group)
            sum = sum + p.price;
        QString title = group.front().name;
        if (group.size() >= 2)
            title += QStringLiteral(" ×%1").arg(group.size());
        out << rdRow(QStringLiteral("refundPackage_%1").arg(group.front().id), title,
                   tr3(QStringLiteral("Refund in Customers → Packages & Credit"), QStringLiteral("請到「顧客 → 套餐與儲值」退款"),
                       QStringLiteral("请到「顾客 → 套餐与储值」退款")),
                   sum, false, false, false, QString());
    }
    return out;
}

// Describes the current choice as text, so that equal choices give equal keys. The ids are sorted,
// which makes picking 8 then 3 the same as 3 then 8: both give "original|1|3,8|" followed by the
// units key. In amount mode blanks around the text are ignored, so "12.50 " gives
// "original|0|12.50|".
QString RefundDialogViewModel::selectionKey() const {
    if (!byLine_)
        return target() + QStringLiteral("|0|") + amountText_.trimmed() + QStringLiteral("|");
    std::vector<Id> services = selectedServiceIds_;
    std::sort(services.begin(), services.end());
    QStringList s;
    for (Id id : services)
        s << QString::number(id);
    return target() + QStringLiteral("|1|") + s.join(QLatin1Char(',')) + QStringLiteral("|") + units_.key();
}

// No value means amount mode, while an empty list means line mode with nothing chosen. Services go
// out with quantity 1, products with their number of selected units, and products with none are
// left out.
std::optional<std::vector<RefundLineInput>> RefundDialogViewModel::selectedLines() const {
    if (!byLine_)
        return std::nullopt;
    std::vector<RefundLineInput> out;
    for (Id id : selectedServiceIds_)
        out.push_back(RefundLineInput{QStringLiteral("service"), id, 1});
    for (const auto& p : ports_.ticket.products)
        if (const std::int64_t n = units_.count(p.id))
            out.push_back(RefundLineInput{QStringLiteral("product"), p.id, n});
    return out;
}

std::optional<std::int64_t> RefundDialogViewModel::typedCents() const { return utils::parseDollarsToCents(amountText_); }

// The dereference relies on byLine_, since selectedLines has no value only in amount mode. Text
// that does not parse, zero and negative amounts all count as nothing selected.
bool RefundDialogViewModel::nothingSelected() const {
    if (byLine_)
        return selectedLines()->empty();
    const auto c = typedCents();
    return !c || *c <= 0;
}

bool RefundDialogViewModel::answerIsForScreen() const {
    return answerOnScreen() && !previewPending();
}

// This and previewLacksFigures split the answers that fit the screen: both figures present, or at
// least one missing. While a preview is pending both are false.
bool RefundDialogViewModel::previewAnswered() const {
    return answerIsForScreen() && refundAmount_ && refundableRemaining_;
}

bool RefundDialogViewModel::previewLacksFigures() const {
    return answerIsForScreen() && (!refundAmount_ || !refundableRemaining_);
}

// Until a usable answer arrives, the figure stored on the ticket stands in. That one may be
// missing too, so callers must handle an empty result.
std::optional<Money> RefundDialogViewModel::remainingShown() const {
    if (previewAnswered())
        return refundableRemaining_;
    return ports_.ticket.ticket.refundableRemaining;
}

// previewAnswered has to be tested first, as it ensures that both optionals hold a value. A refund
// of 1001 cents against 1000 remaining is over; 1000 against 1000 is not.
bool RefundDialogViewModel::previewOverRemaining() const {
    // Whole cents: a refund above what is left by any cent is over it.
    return previewAnswered() && refundAmount_->cents() > refundableRemaining_->cents();
}

// True when a paid ticket has a redeemed service among the selected lines. This is what lets
// showTotal and canConfirm accept a refund that moves no money.
bool RefundDialogViewModel::restoresRedemption() const {
    if (!byLine_ || !ports_.ticket.isPaid())
        return false;
    for (const auto& s : ports_.ticket.services)
        if (s.isRedeemed() && std::find(selectedServiceIds_.begin(), selectedServiceIds_.end(), s.id) != selectedServiceIds_.end())
            return true;
    return false;
}

QString RefundDialogViewModel::remainingText() const {
    const auto r = remainingShown();
    return tr3(QStringLiteral("Remaining refundable: "), QStringLiteral("可退款餘額："), QStringLiteral("可退款余额：")) + moneyText(r);
}

// An empty selection shows zero at once, without waiting for a preview. A selection that is not
// yet answered shows the dash.
QString RefundDialogViewModel::totalText() const {
    QString figure = QStringLiteral("—");
    if (nothingSelected())
        figure = moneyText(Money());
    else if (previewAnswered())
        figure = moneyText(*refundAmount_);
    return tr3(QStringLiteral("Refund total: "), QStringLiteral("退款總額："), QStringLiteral("退款总额：")) + figure;
}

// An unknown remaining amount still shows the total; only a known amount of zero or less hides it,
// unless a redemption would be restored.
bool RefundDialogViewModel::showTotal() const {
    const auto r = remainingShown();
    return !r || r->isPositive() || restoresRedemption();
}

QString RefundDialogViewModel::nothingText() const {
    const auto reason = refundNothingReasonOf(ports_.ticket, remainingShown());
    return reason ? refundNothingReasonText(*reason, ports_.ticket) : QString();
}

// Reports what blocks the refund as such. Going over the remaining amount is reported here only in
// line mode, since amountError shows it in amount mode. Missing figures are split with
// problemText: here when the main device is too old, there otherwise.
QString RefundDialogViewModel::blockText() const {
    if (byLine_ && previewOverRemaining())
        return rdOverRemaining();
    if (previewLacksFigures() && primaryTooOld())
        return tr3(QStringLiteral("Update the main device to refund this order. It cannot work out the refund amount yet."),
                   QStringLiteral("請先更新主機才能退款此訂單。主機目前無法計算退款金額。"),
                   QStringLiteral("请先更新主机才能退款此订单。主机目前无法计算退款金额。"));
    return {};
}

// An excess can show up in two ways: as figures in an answer, or as a refused preview with the
// code over_refund. Both give the same text, and a blank field gives none.
QString RefundDialogViewModel::amountError() const {
    const bool overRefund = previewRefusal() && network::replyCode(previewRefusal()) == "over_refund";
    if (byLine_ || amountText_.trimmed().isEmpty() || !(previewOverRemaining() || overRefund))
        return {};
    return rdOverRemaining();
}

QString RefundDialogViewModel::problemText() const {
    if (previewFailed())
        return previewFailureText(tr3(QStringLiteral("Could not check the refund amount with the main device."),
                                      QStringLiteral("無法向主機確認退款金額。"), QStringLiteral("无法向主机确认退款金额。")));
    if (previewLacksFigures() && !primaryTooOld())
        return tr3(QStringLiteral("The main device could not work out this refund. Change the selection or try again."),
                   QStringLiteral("主機無法計算此筆退款。請變更選擇或重試。"), QStringLiteral("主机无法计算此笔退款。请变更选择或重试。"));
    return {};
}

// Shown where the split tells staff something: several allocations, a custom method, or a single
// allocation on a ticket paid by several methods. With one cash allocation, a ticket paid by cash
// and card shows it, while a ticket paid only in cash does not. Payments that are not positive are
// not counted as methods.
bool RefundDialogViewModel::showBreakdown() const {
    if (target() != QLatin1String("original"))
        return false;
    if (previewLoading())
        return true;
    const bool custom = std::any_of(allocations_.begin(), allocations_.end(),
                                    [](const auto& a) { return a.method.startsWith(QLatin1String("custom:")); });
    if (custom || allocations_.size() >= 2)
        return true;
    if (allocations_.size() == 1) {
        QSet<QString> methods;
        for (const auto& p : ports_.ticket.payments)
            if (p.amount.isPositive())
                methods.insert(p.method);
        return methods.size() >= 2;
    }
    return false;
}

QVariantList RefundDialogViewModel::breakdown() const {
    QVariantList out;
    const auto state = offerCardState();
    // The chosen payout method is passed on for relabelling only while offerCardState has a value.
    const auto entries = relabelPayoutAllocations(allocations_, state ? std::optional<QString>(payoutMethod()) : std::nullopt);
    for (const auto& e : entries) {
        QVariantMap m;
        m.insert(QStringLiteral("label"), utils::paymentMethodLabel(activeLanguage(), e.method));
        m.insert(QStringLiteral("amount"), logDollars(e.amount));
        out << m;
    }
    return out;
}

bool RefundDialogViewModel::showPayoutChoice() const {
    const auto r = remainingShown();
    return offerCardState().has_value() && (!r || r->isPositive());
}

// previewAnswered is tested before the figures are dereferenced. A refund of 0 is refused unless
// the selection restores a redemption, in which case it can be confirmed.
bool RefundDialogViewModel::canConfirm() const {
    if (submitting_ || isClosed() || !previewAnswered() || previewOverRemaining())
        return false;
    return (refundAmount_->isPositive() && refundableRemaining_->isPositive()) || restoresRedemption();
}

QVariantMap RefundDialogViewModel::texts() const {
    QVariantMap m = previewTexts(tr3(QStringLiteral("Issue refund"), QStringLiteral("辦理退款"), QStringLiteral("办理退款")),
                                 tr3(QStringLiteral("Confirm refund"), QStringLiteral("確認退款"), QStringLiteral("确认退款")));
    m.insert(QStringLiteral("byLine"), tr3(QStringLiteral("Select lines"), QStringLiteral("選擇項目"), QStringLiteral("选择项目")));
    m.insert(QStringLiteral("byAmount"), tr3(QStringLiteral("Enter amount"), QStringLiteral("輸入金額"), QStringLiteral("输入金额")));
    m.insert(QStringLiteral("amount"), tr3(QStringLiteral("Amount"), QStringLiteral("金額"), QStringLiteral("金额")));
    m.insert(QStringLiteral("breakdown"), tr3(QStringLiteral("Refund breakdown"), QStringLiteral("退款分配明細"), QStringLiteral("退款分配明细")));
    return m;
}

// Clears all the parts of an answer together, so that figures from one selection are never
// combined with the allocations of another.
void RefundDialogViewModel::dropAnswer() {
    allocations_.clear();
    payoutPreview_.reset();
    refundAmount_.reset();
    refundableRemaining_.reset();
}

// Returns a function that stores the answer instead of storing it directly, so the caller decides
// whether the answer is still wanted. In amount mode the typed text must parse, because typedCents
// is dereferenced; nothingSelected has to be false beforehand.
QCoro::Task<std::function<void()>> RefundDialogViewModel::askPreview() {
    RefundPreviewRequest request;
    request.ticketId = ports_.ticket.ticket.id;
    request.kind = QStringLiteral("refund");
    request.target = target();
    if (byLine_)
        request.lines = selectedLines();
    else
        request.amount = Money::fromCents(*typedCents());
    // Read before the await, so the answer is interpreted by the target it was asked for even if
    // the target changes during the wait.
    const bool original = target() == QLatin1String("original");
    const ReversalPreviewResult answer = co_await preview_(std::move(request));
    std::function<void()> take = [this, answer, original] {
        allocations_ = original ? answer.allocations : std::vector<models::RefundAllocationPreviewEntry>{};
        // Cleared first, so an answer without a positive payout total does not leave an earlier
        // payout preview standing.
        payoutPreview_.reset();
        if (original && answer.payout && answer.payout->moneyTotal.isPositive())
            payoutPreview_ = payoutPreviewOf(*answer.payout);
        refundAmount_ = answer.refundAmount;
        refundableRemaining_ = answer.refundableRemaining;
    };
    co_return take;
}

// Gives a result only from an answer that fits the screen. In line mode amount is the previewed
// refund; in amount mode it is what was typed, so "50" gives 5000 cents, while refundTotal holds
// the previewed figure in both modes.
std::optional<RefundResult> RefundDialogViewModel::currentResult() const {
    if (!previewAnswered())
        return std::nullopt;
    RefundResult r;
    r.kind = byLine_ ? QStringLiteral("line") : QStringLiteral("amount");
    r.target = target();
    if (byLine_) {
        r.lines = selectedLines();
        r.amount = refundAmount_;
    } else {
        r.amount = Money::fromCents(typedCents().value_or(0));
    }
    r.refundTotal = *refundAmount_;
    r.reason = trimmedReason();
    return r;
}

} // namespace glimmerpad::ticket

#include "features/ticket/presentation/refund_dialog_view_model.h"

#include "features/ticket/presentation/reversal_dialog_run.h"

#include "core/models/payment_method_label.h"
#include "core/network/http/api_error.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/refund_rules.h"
#include "shared/l10n/app_localizations.h"
#include "core/observability/error_summary.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace glimmerpad::ticket {

namespace {

constexpr auto rdPreviewPause = std::chrono::milliseconds(400);

// "$" and two decimals, from whole cents.
QString rdCents2(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return QString::asprintf("%s$%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(a / 100),
                             static_cast<long long>(a % 100));
}

QString rdRefundedWord() { return tr3(QStringLiteral("Refunded"), QStringLiteral("已退款"), QStringLiteral("已退款")); }
QString rdExchangedWord() { return tr3(QStringLiteral("Exchanged"), QStringLiteral("已換貨"), QStringLiteral("已换货")); }

QVariantMap rdRow(const QString& key, const QString& title, const QString& subtitle, Money price, bool checked,
                bool enabled, bool selectable, const QString& note) {
    QVariantMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("subtitle"), subtitle);
    m.insert(QStringLiteral("price"), rdCents2(price));
    m.insert(QStringLiteral("checked"), checked);
    m.insert(QStringLiteral("enabled"), enabled);
    m.insert(QStringLiteral("selectable"), selectable);
    m.insert(QStringLiteral("note"), note);
    return m;
}


} // namespace

RefundDialogViewModel::RefundDialogViewModel(RefundDialogInputs inputs, QObject* parent)
    : QObject(parent), in_(std::move(inputs)), timer_(utils::orEventLoopTimers(in_.timers)()),
      choice_(new RefundPayoutChoiceModel(this)) {
    in_.services.onLanguageChange(this, [this] { emit changed(); });
    connect(choice_, &RefundPayoutChoiceModel::methodPicked, this, [this](const QString& method) {
        if (submitting_)
            return;
        chosenPayoutMethod_ = method;
        syncChoice();
        emit changed();
    });
}

RefundDialogViewModel::~RefundDialogViewModel() {
    *alive_ = false;
    if (timer_)
        timer_->stop();
}

void RefundDialogViewModel::setByLine(bool v) {
    if (byLine_ == v || submitting_)
        return;
    byLine_ = v;
    selectionChanged();
}

void RefundDialogViewModel::setTarget(const QString& v) {
    if (submitting_ || target_ == v)
        return;
    if (v != QLatin1String("original") && v != QLatin1String("store_credit"))
        return;
    if (v == QLatin1String("store_credit") && !storeCreditEnabled())
        return;
    target_ = v;
    selectionChanged();
}

void RefundDialogViewModel::setAmountText(const QString& v) {
    if (amountText_ == v || submitting_)
        return;
    amountText_ = v;
    selectionChanged();
}

void RefundDialogViewModel::setReasonText(const QString& v) {
    if (reasonText_ == v)
        return;
    reasonText_ = v;
    emit changed();
}

void RefundDialogViewModel::toggle(const QString& key) {
    if (submitting_ || !byLine_)
        return;
    if (key.startsWith(QLatin1String("refundService_"))) {
        const Id id = key.mid(14).toLongLong();
        const auto& t = in_.ticket;
        const bool known = std::any_of(t.services.begin(), t.services.end(), [id](const auto& s) { return s.id == id; });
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
    if (key.startsWith(QLatin1String("refundUnit_"))) {
        const QStringList parts = key.mid(11).split(QLatin1Char('_'));
        if (parts.size() != 2)
            return;
        const Id lineId = parts[0].toLongLong();
        const std::int64_t i = parts[1].toLongLong();
        for (const auto& p : in_.ticket.products) {
            if (p.id != lineId)
                continue;
            const auto [exchanged, refunded] = consumedProductQty(in_.ticket.exchanges, p.id, in_.ticket.refunds);
            const std::int64_t consumed = std::clamp<std::int64_t>(exchanged + refunded, 0, p.quantity);
            if (i < consumed || i >= p.quantity)
                return;
            auto& set = selectedUnits_[lineId];
            const std::int64_t position = i - consumed;
            if (!set.erase(position))
                set.insert(position);
            if (set.empty())
                selectedUnits_.erase(lineId);
            selectionChanged();
            return;
        }
    }
}

QVariantList RefundDialogViewModel::rows() const {
    const auto& t = in_.ticket;
    QVariantList out;
    const QSet<Id> refunded = t.refundedServiceIds();
    for (const auto& s : t.services) {
        const bool done = refunded.contains(s.id);
        const bool checked = std::find(selectedServiceIds_.begin(), selectedServiceIds_.end(), s.id) != selectedServiceIds_.end();
        out << rdRow(QStringLiteral("refundService_%1").arg(s.id), s.serviceName, QString(), s.price, checked && !done, !done,
                   true, done ? rdRefundedWord() : QString());
    }
    for (const auto& p : t.products) {
        const auto [exchanged, refundedQty] = consumedProductQty(t.exchanges, p.id, t.refunds);
        const std::int64_t consumed = std::clamp<std::int64_t>(exchanged + refundedQty, 0, p.quantity);
        const auto sel = selectedUnits_.find(p.id);
        for (std::int64_t i = 0; i < p.quantity; ++i) {
            const QString key = QStringLiteral("refundUnit_%1_%2").arg(p.id).arg(i);
            const QString title = p.name + QStringLiteral(" ×1");
            if (i < consumed) {
                out << rdRow(key, title, QString(), p.price, false, false, true, i < refundedQty ? rdRefundedWord() : rdExchangedWord());
                continue;
            }
            const bool checked = sel != selectedUnits_.end() && sel->second.count(i - consumed) > 0;
            out << rdRow(key, title, QString(), p.price, checked, true, true, QString());
        }
    }
    const QString giftReason =
        t.vouchers.empty()
            ? tr3(QStringLiteral("Not refundable here — void the order instead"), QStringLiteral("此處無法退款，請改用「作廢」"),
                  QStringLiteral("此处无法退款，请改用「作废」"))
            : tr3(QStringLiteral("Not refundable here — void the sale under Settings → Gift Certificate Records"),
                  QStringLiteral("此處無法退款，請到「設定 → 服務券記錄」作廢銷售單"),
                  QStringLiteral("此处无法退款，请到「设定 → 服务券记录」作废销售单"));
    for (const auto& g : t.giftCards) {
        const QString title = g.type == QLatin1String("topup")
                                  ? tr3(QStringLiteral("Gift Card Top-up"), QStringLiteral("禮品卡儲值"), QStringLiteral("礼品卡储值"))
                                  : tr3(QStringLiteral("Gift Card Purchase"), QStringLiteral("購買禮品卡"), QStringLiteral("购买礼品卡"));
        out << rdRow(QStringLiteral("refundGiftCard_%1").arg(g.id), title,
                   utils::maskGiftCardCode(g.code, QStringLiteral("•")) + QStringLiteral(" · ") + giftReason, g.amount, false,
                   false, false, QString());
    }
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

QString RefundDialogViewModel::selectionKey() const {
    if (!byLine_)
        return target_ + QStringLiteral("|0|") + amountText_.trimmed() + QStringLiteral("|");
    std::vector<Id> services = selectedServiceIds_;
    std::sort(services.begin(), services.end());
    QStringList s;
    for (Id id : services)
        s << QString::number(id);
    QStringList units;
    for (const auto& [line, set] : selectedUnits_)
        if (!set.empty())
            units << QStringLiteral("%1x%2").arg(line).arg(set.size());
    units.sort();
    return target_ + QStringLiteral("|1|") + s.join(QLatin1Char(',')) + QStringLiteral("|") + units.join(QLatin1Char(','));
}

std::optional<std::vector<RefundLineInput>> RefundDialogViewModel::selectedLines() const {
    if (!byLine_)
        return std::nullopt;
    std::vector<RefundLineInput> out;
    for (Id id : selectedServiceIds_)
        out.push_back(RefundLineInput{QStringLiteral("service"), id, 1});
    for (const auto& p : in_.ticket.products) {
        const auto it = selectedUnits_.find(p.id);
        if (it != selectedUnits_.end() && !it->second.empty())
            out.push_back(RefundLineInput{QStringLiteral("product"), p.id, static_cast<std::int64_t>(it->second.size())});
    }
    return out;
}

std::optional<std::int64_t> RefundDialogViewModel::typedCents() const { return utils::parseDollarsToCents(amountText_); }

bool RefundDialogViewModel::nothingSelected() const {
    if (byLine_)
        return selectedLines()->empty();
    const auto c = typedCents();
    return !c || *c <= 0;
}

bool RefundDialogViewModel::previewPending() const { return previewLoading_ || timerPending_; }

bool RefundDialogViewModel::answerIsForScreen() const {
    return hasAnswer_ && !previewPending() && answerKey_ == selectionKey();
}

bool RefundDialogViewModel::previewAnswered() const {
    return answerIsForScreen() && refundAmount_ && refundableRemaining_;
}

bool RefundDialogViewModel::previewLacksFigures() const {
    return answerIsForScreen() && (!refundAmount_ || !refundableRemaining_);
}

std::optional<Money> RefundDialogViewModel::remainingShown() const {
    if (previewAnswered())
        return refundableRemaining_;
    return in_.ticket.ticket.refundableRemaining;
}

bool RefundDialogViewModel::previewOverRemaining() const {
    // Whole cents: a refund above what is left by any cent is over it.
    return previewAnswered() && refundAmount_->cents() > refundableRemaining_->cents();
}

bool RefundDialogViewModel::restoresRedemption() const {
    if (!byLine_ || !in_.ticket.isPaid())
        return false;
    for (const auto& s : in_.ticket.services)
        if (s.isRedeemed() && std::find(selectedServiceIds_.begin(), selectedServiceIds_.end(), s.id) != selectedServiceIds_.end())
            return true;
    return false;
}

std::optional<RefundPayoutCardState> RefundDialogViewModel::payoutCardState() const {
    if (!payoutPreview_ || target_ != QLatin1String("original"))
        return std::nullopt;
    return in_.cardState ? in_.cardState(*payoutPreview_) : RefundPayoutCardState::needsUpdate;
}

QString RefundDialogViewModel::payoutMethod() const {
    const RefundPayoutCardState state = payoutCardState().value_or(RefundPayoutCardState::needsUpdate);
    const QString chosen = chosenPayoutMethod_.isEmpty() ? defaultRefundPayoutMethod(state) : chosenPayoutMethod_;
    return effectiveRefundPayoutMethod(chosen, state, payoutPreview_ ? payoutPreview_->customMethods : QStringList());
}

void RefundDialogViewModel::syncChoice() {
    QSignalBlocker block(choice_);
    choice_->setAmount(payoutPreview_ ? payoutPreview_->moneyTotal.dollars() : 0.0);
    choice_->setChosen(payoutMethod());
    choice_->setCardState(payoutCardState().value_or(RefundPayoutCardState::needsUpdate));
    choice_->setCustomMethods(payoutPreview_ ? payoutPreview_->customMethods : QStringList());
    choice_->setEnabled(!submitting_);
    block.unblock();
    emit choice_->changed();
}

QString RefundDialogViewModel::remainingText() const {
    const auto r = remainingShown();
    return tr3(QStringLiteral("Remaining refundable: "), QStringLiteral("可退款餘額："), QStringLiteral("可退款余额：")) +
           (r ? utils::formatMoney(r->dollars()) : QStringLiteral("—"));
}

QString RefundDialogViewModel::totalText() const {
    QString figure = QStringLiteral("—");
    if (nothingSelected())
        figure = utils::formatMoney(0.0);
    else if (previewAnswered())
        figure = utils::formatMoney(refundAmount_->dollars());
    return tr3(QStringLiteral("Refund total: "), QStringLiteral("退款總額："), QStringLiteral("退款总额：")) + figure;
}

bool RefundDialogViewModel::showTotal() const {
    const auto r = remainingShown();
    return !r || r->isPositive() || restoresRedemption();
}

QString RefundDialogViewModel::nothingText() const {
    const auto reason = refundNothingReasonOf(in_.ticket, remainingShown());
    return reason ? refundNothingReasonText(*reason, in_.ticket) : QString();
}

QString RefundDialogViewModel::blockText() const {
    if (byLine_ && previewOverRemaining())
        return tr3(QStringLiteral("Exceeds the remaining refundable amount"), QStringLiteral("超過可退款金額"),
                   QStringLiteral("超过可退款金额"));
    if (previewLacksFigures() && primaryTooOld())
        return tr3(QStringLiteral("Update the main device to refund this order. It cannot work out the refund amount yet."),
                   QStringLiteral("請先更新主機才能退款此訂單。主機目前無法計算退款金額。"),
                   QStringLiteral("请先更新主机才能退款此订单。主机目前无法计算退款金额。"));
    return {};
}

QString RefundDialogViewModel::amountError() const {
    if (byLine_ || amountText_.trimmed().isEmpty() || !(previewOverRemaining() || previewOverRefund_))
        return {};
    return tr3(QStringLiteral("Exceeds the remaining refundable amount"), QStringLiteral("超過可退款金額"),
               QStringLiteral("超过可退款金额"));
}

QString RefundDialogViewModel::problemText() const {
    if (previewFailed_) {
        if (previewRefusal_)
            if (const auto text = refundPreviewRefusalMessage(previewRefusal_))
                return *text;
        if (previewError_)
            return *previewError_;
        return tr3(QStringLiteral("Could not check the refund amount with the main device."),
                   QStringLiteral("無法向主機確認退款金額。"), QStringLiteral("无法向主机确认退款金额。"));
    }
    if (previewLacksFigures() && !primaryTooOld())
        return tr3(QStringLiteral("The main device could not work out this refund. Change the selection or try again."),
                   QStringLiteral("主機無法計算此筆退款。請變更選擇或重試。"), QStringLiteral("主机无法计算此笔退款。请变更选择或重试。"));
    return {};
}

bool RefundDialogViewModel::showBreakdown() const {
    if (target_ != QLatin1String("original"))
        return false;
    if (previewLoading_)
        return true;
    const bool custom = std::any_of(allocations_.begin(), allocations_.end(),
                                    [](const auto& a) { return a.method.startsWith(QLatin1String("custom:")); });
    if (custom || allocations_.size() >= 2)
        return true;
    if (allocations_.size() == 1) {
        QSet<QString> methods;
        for (const auto& p : in_.ticket.payments)
            if (p.amount.isPositive())
                methods.insert(p.method);
        return methods.size() >= 2;
    }
    return false;
}

QVariantList RefundDialogViewModel::breakdown() const {
    QVariantList out;
    const auto state = payoutCardState();
    const auto entries = relabelPayoutAllocations(allocations_, state ? std::optional<QString>(payoutMethod()) : std::nullopt);
    for (const auto& e : entries) {
        QVariantMap m;
        m.insert(QStringLiteral("label"), utils::paymentMethodLabel(activeLanguage(), e.method));
        m.insert(QStringLiteral("amount"), rdCents2(e.amount));
        out << m;
    }
    return out;
}

bool RefundDialogViewModel::showPayoutChoice() const {
    const auto r = remainingShown();
    return payoutCardState().has_value() && payoutPreview_ && (!r || r->isPositive());
}

bool RefundDialogViewModel::canConfirm() const {
    if (submitting_ || closed_ || !previewAnswered() || previewOverRemaining())
        return false;
    return (refundAmount_->isPositive() && refundableRemaining_->isPositive()) || restoresRedemption();
}

QVariantMap RefundDialogViewModel::texts() const {
    QVariantMap m;
    m.insert(QStringLiteral("title"), tr3(QStringLiteral("Issue refund"), QStringLiteral("辦理退款"), QStringLiteral("办理退款")));
    m.insert(QStringLiteral("byLine"), tr3(QStringLiteral("Select lines"), QStringLiteral("選擇項目"), QStringLiteral("选择项目")));
    m.insert(QStringLiteral("byAmount"), tr3(QStringLiteral("Enter amount"), QStringLiteral("輸入金額"), QStringLiteral("输入金额")));
    m.insert(QStringLiteral("amount"), tr3(QStringLiteral("Amount"), QStringLiteral("金額"), QStringLiteral("金额")));
    m.insert(QStringLiteral("original"), tr3(QStringLiteral("Original method"), QStringLiteral("原付款方式"), QStringLiteral("原付款方式")));
    m.insert(QStringLiteral("storeCredit"), tr3(QStringLiteral("Store credit"), QStringLiteral("店內信用"), QStringLiteral("店内信用")));
    m.insert(QStringLiteral("noCustomer"),
             tr3(QStringLiteral("This ticket has no linked customer — store credit can't be issued. Refund to the original "
                                "payment method instead."),
                 QStringLiteral("此單未綁定顧客，無法退款至店內儲值，請改退回原付款方式"),
                 QStringLiteral("此单未绑定顾客，无法退款至店内储值，请改退回原付款方式")));
    m.insert(QStringLiteral("reason"), tr3(QStringLiteral("Reason (optional)"), QStringLiteral("原因（選填）"), QStringLiteral("原因（选填）")));
    m.insert(QStringLiteral("retry"), tr3(QStringLiteral("Retry"), QStringLiteral("重試"), QStringLiteral("重试")));
    m.insert(QStringLiteral("breakdown"), tr3(QStringLiteral("Refund breakdown"), QStringLiteral("退款分配明細"), QStringLiteral("退款分配明细")));
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("confirm"), tr3(QStringLiteral("Confirm refund"), QStringLiteral("確認退款"), QStringLiteral("确认退款")));
    return m;
}

void RefundDialogViewModel::clearPreview() {
    answerKey_.reset();
    allocations_.clear();
    payoutPreview_.reset();
    refundAmount_.reset();
    refundableRemaining_.reset();
    previewError_.reset();
    previewRefusal_ = nullptr;
    hasAnswer_ = false;
    previewFailed_ = false;
    previewOverRefund_ = false;
}

void RefundDialogViewModel::selectionChanged() {
    const QString key = selectionKey();
    if (scheduledKey_ != key) {
        scheduledKey_ = key;
        clearPreview();
        ++previewSeq_;
        timerPending_ = true;
        timer_->start(rdPreviewPause, [this] {
            timerPending_ = false;
            fetchPreview();
        });
    }
    syncChoice();
    emit changed();
}

void RefundDialogViewModel::retry() {
    if (submitting_)
        return;
    scheduledKey_.reset();
    selectionChanged();
}

obs::ObsEventDraft RefundDialogViewModel::failureDraft(const std::exception_ptr& error) const {
    obs::ObsEventDraft draft;
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "refund preview failed: " + obs::errorTypeName(error);
    draft.context = nlohmann::ordered_json{
        {"reason", "refund_allocation_preview_failed"}, {"screen", "ticket_detail"}, {"ticketId", in_.ticket.ticket.id}};
    draft.error = error;
    return draft;
}

QCoro::Task<> RefundDialogViewModel::fetchPreview() {
    if (closed_)
        co_return;
    if (nothingSelected()) {
        clearPreview();
        // Nothing is asked for an empty selection, and nothing is loading for it either.
        previewLoading_ = false;
        syncChoice();
        emit changed();
        co_return;
    }
    const std::uint64_t seq = ++previewSeq_;
    previewLoading_ = true;
    previewFailed_ = false;
    previewError_.reset();
    const QString key = selectionKey();
    emit changed();

    RefundPreviewRequest request;
    request.ticketId = in_.ticket.ticket.id;
    request.kind = QStringLiteral("refund");
    request.target = target_;
    if (byLine_)
        request.lines = selectedLines();
    else
        request.amount = Money::fromCents(*typedCents());
    const auto alive = alive_;
    std::exception_ptr failure;
    ReversalPreviewResult answer;
    try {
        answer = co_await in_.preview(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (closed_ || previewSeq_ != seq) {
        if (failure && in_.report)
            in_.report(failureDraft(failure));
        co_return;
    }
    if (failure) {
        const std::optional<QString> text = refundPreviewRefusalMessage(failure);
        if (!text) {
            if (in_.moneyFailure)
                in_.moneyFailure(failure);
        } else {
            if (in_.report)
                in_.report(failureDraft(failure));
            if (in_.toast)
                in_.toast(QStringLiteral("error"), *text);
        }
        clearPreview();
        previewFailed_ = true;
        previewError_ = text;
        previewRefusal_ = text ? failure : nullptr;
        previewOverRefund_ = text && network::replyCode(failure) == "over_refund";
        previewLoading_ = false;
        syncChoice();
        emit changed();
        co_return;
    }
    const bool original = target_ == QLatin1String("original");
    allocations_ = original ? answer.allocations : std::vector<models::RefundAllocationPreviewEntry>{};
    payoutPreview_.reset();
    if (original && answer.payout && answer.payout->moneyTotal.isPositive()) {
        RefundPayoutPreview p;
        p.moneyTotal = answer.payout->moneyTotal;
        for (const auto& m : answer.payout->methods)
            p.methods << m;
        p.cardAvailable = answer.payout->cardAvailable;
        for (const auto& m : answer.payout->customMethods)
            p.customMethods << m;
        payoutPreview_ = p;
    }
    refundAmount_ = answer.refundAmount;
    refundableRemaining_ = answer.refundableRemaining;
    answerKey_ = key;
    hasAnswer_ = true;
    previewLoading_ = false;
    syncChoice();
    emit changed();
}

std::optional<RefundResult> RefundDialogViewModel::currentResult() const {
    if (!previewAnswered())
        return std::nullopt;
    RefundResult r;
    r.kind = byLine_ ? QStringLiteral("line") : QStringLiteral("amount");
    r.target = target_;
    if (byLine_) {
        r.lines = selectedLines();
        r.amount = refundAmount_;
    } else {
        r.amount = Money::fromCents(typedCents().value_or(0));
    }
    r.refundTotal = *refundAmount_;
    const QString reason = reasonText_.trimmed();
    if (!reason.isEmpty())
        r.reason = reason;
    return r;
}

void RefundDialogViewModel::confirm() {
    if (!canConfirm())
        return;
    const auto r = currentResult();
    if (!r)
        return;
    if (payoutPreview_ && target_ == QLatin1String("original") && in_.payout) {
        submitting_ = true;
        syncChoice();
        emit changed();
        runPayout(*r, RefundPayoutMethod{payoutMethod()}, payoutPreview_->moneyTotal);
        return;
    }
    finish(r);
}

QCoro::Task<> RefundDialogViewModel::runPayout(RefundResult result, RefundPayoutMethod method, Money amount) {
    const auto alive = alive_;
    auto pay = in_.payout;
    // Named first: GCC mishandles a lambda converted in a co_await expression.
    std::function<QCoro::Task<terminal::RefundPayoutEnd>()> run = [pay, result = std::move(result),
                                                                    method = std::move(method), amount] {
        return pay(result, method, amount);
    };
    std::function<bool()> present = [this, alive] { return *alive && !closed_; };
    std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr error) {
        if (in_.report) {
            obs::ObsEventDraft draft;
            draft.severity = obs::ObsSeverity::error;
            draft.message = "refund payout failed: " + obs::errorTypeName(error);
            draft.context = nlohmann::ordered_json{
                {"reason", "refund_payout_failed"}, {"screen", "ticket_detail"}, {"ticketId", in_.ticket.ticket.id}};
            draft.error = error;
            in_.report(std::move(draft));
        }
        if (in_.toast)
            in_.toast(QStringLiteral("error"), refundPreviewRefusalMessage(error).value_or(ticketEditErrorMessage(error)));
    };
    const PayoutDialogNext next = co_await runDialogPayout(std::move(run), std::move(present), std::move(failed));
    if (next == PayoutDialogNext::gone)
        co_return;
    submitting_ = false;
    if (next == PayoutDialogNext::close) {
        finish(std::nullopt);
        co_return;
    }
    if (next == PayoutDialogNext::toCash)
        chosenPayoutMethod_ = QStringLiteral("cash");
    syncChoice();
    emit changed();
}

void RefundDialogViewModel::cancel() {
    if (submitting_)
        return;
    finish(std::nullopt);
}

void RefundDialogViewModel::finish(std::optional<RefundResult> result) {
    if (!closeDialogOnce(closed_, *timer_, timerPending_, result_, std::move(result)))
        return;
    emit changed();
    emit closed();
}

} // namespace glimmerpad::ticket

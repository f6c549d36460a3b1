#include "features/ticket/presentation/exchange_dialog_view_model.h"

#include "core/utils/detach.h"
#include "features/ticket/presentation/reversal_dialog_run.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"
#include "core/observability/error_summary.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace glimmerpad::ticket {

namespace {

// The primary is asked once a pause in editing, not on every tick.
constexpr auto xdPreviewPause = std::chrono::milliseconds(400);

QString xdMoney(Money m) { return utils::formatMoney(m.dollars()); }
QString xdMoneyOr(const std::optional<Money>& m) { return m ? xdMoney(*m) : QStringLiteral("—"); }


std::optional<std::pair<Money, Money>> xdOptionOf(const ExchangePreview& p, const QString& method) {
    if (!p.collectOptions)
        return std::nullopt;
    const auto it = p.collectOptions->find(method);
    if (it == p.collectOptions->end())
        return std::nullopt;
    return it->second;
}

} // namespace

ExchangeDialogViewModel::ExchangeDialogViewModel(ExchangeDialogInputs inputs, QObject* parent)
    : QObject(parent), in_(std::move(inputs)), timer_(utils::orEventLoopTimers(in_.timers)()),
      choice_(new RefundPayoutChoiceModel(this)) {
    in_.services.onLanguageChange(this, [this] { emit changed(); });
    connect(choice_, &RefundPayoutChoiceModel::methodPicked, this, [this](const QString& method) {
        if (busy_)
            return;
        chosenPayoutMethod_ = method;
        syncChoice();
        emit changed();
    });
}

ExchangeDialogViewModel::~ExchangeDialogViewModel() {
    *alive_ = false;
    if (timer_)
        timer_->stop();
}

void ExchangeDialogViewModel::start() {
    if (!in_.products)
        return;
    // Without the list the exchange offers no products.
    utils::detach(
        [](ExchangeDialogViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            std::vector<ExchangeProductOption> list = co_await self->in_.products();
            if (!*alive)
                co_return;
            self->products_ = std::move(list);
            emit self->changed();
        }(this, alive_),
        {});
}

QVariantList ExchangeDialogViewModel::returnRows() const {
    QVariantList out;
    const auto& t = in_.ticket;
    for (const auto& p : t.products) {
        const auto [exchanged, refunded] = consumedProductQty(t.exchanges, p.id, t.refunds);
        const std::int64_t consumed = std::clamp<std::int64_t>(exchanged + refunded, 0, p.quantity);
        const auto sel = returned_.find(p.id);
        for (std::int64_t i = 0; i < p.quantity; ++i) {
            QVariantMap m;
            m.insert(QStringLiteral("key"), QStringLiteral("exchangeReturn_%1_%2").arg(p.id).arg(i));
            m.insert(QStringLiteral("lineId"), QVariant::fromValue<qint64>(p.id));
            m.insert(QStringLiteral("unit"), static_cast<int>(i - consumed));
            m.insert(QStringLiteral("title"), p.name + QStringLiteral(" ×1"));
            m.insert(QStringLiteral("price"), xdMoney(p.price));
            const bool gone = i < consumed;
            m.insert(QStringLiteral("enabled"), !gone);
            m.insert(QStringLiteral("checked"), !gone && sel != returned_.end() && sel->second.count(i - consumed) > 0);
            m.insert(QStringLiteral("note"), gone ? tr3(QStringLiteral("Already refunded or exchanged"),
                                                        QStringLiteral("已退款或已換貨，無法再次選擇"),
                                                        QStringLiteral("已退款或已换货，无法再次选择"))
                                                  : QString());
            out << m;
        }
    }
    return out;
}

QVariantList ExchangeDialogViewModel::addedRows() const {
    QVariantList out;
    const ExchangePreview* p = shown();
    for (Id id : addOrder_) {
        const auto& a = added_.at(id);
        std::optional<Money> amount;
        if (p && p->adds)
            for (const auto& e : *p->adds)
                if (e.productId == id)
                    amount = e.amount;
        QVariantMap m;
        m.insert(QStringLiteral("productId"), QVariant::fromValue<qint64>(id));
        m.insert(QStringLiteral("title"), a.name + QStringLiteral(" ×%1").arg(a.quantity));
        m.insert(QStringLiteral("amount"), xdMoneyOr(amount));
        m.insert(QStringLiteral("quantity"), static_cast<int>(a.quantity));
        out << m;
    }
    return out;
}

QVariantList ExchangeDialogViewModel::productChoices() const {
    QVariantList out;
    const QString q = search_.trimmed();
    for (const auto& p : products_) {
        if (!q.isEmpty() && !p.name.contains(q, Qt::CaseInsensitive))
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("productId"), QVariant::fromValue<qint64>(p.id));
        m.insert(QStringLiteral("name"), p.name);
        m.insert(QStringLiteral("price"), xdMoney(p.price));
        m.insert(QStringLiteral("listPrice"), utils::formatMoneyListAmount(p.price.dollars()));
        out << m;
    }
    return out;
}

void ExchangeDialogViewModel::setSearch(const QString& v) {
    if (search_ == v)
        return;
    search_ = v;
    emit changed();
}

const ExchangePreview* ExchangeDialogViewModel::shown() const {
    if (preview_ && previewKey_ == linesKey())
        return &*preview_;
    return nullptr;
}

int ExchangeDialogViewModel::direction() const {
    const ExchangePreview* p = shown();
    return p && p->isComplete() ? exchangeDirection(*p) : 0;
}

QString ExchangeDialogViewModel::valuesText() const {
    const ExchangePreview* p = shown();
    const QString r = xdMoneyOr(p ? p->returnedValue : std::nullopt);
    const QString a = xdMoneyOr(p ? p->addedValue : std::nullopt);
    return tr3(QStringLiteral("Returned: ") + r + QStringLiteral("   Added: ") + a,
               QStringLiteral("退回：") + r + QStringLiteral("   換入：") + a,
               QStringLiteral("退回：") + r + QStringLiteral("   换入：") + a);
}

QString ExchangeDialogViewModel::netText() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return QStringLiteral("—");
    switch (exchangeDirection(*p)) {
    case 0:
        return tr3(QStringLiteral("Even exchange"), QStringLiteral("等額交換"), QStringLiteral("等额交换"));
    case -1: {
        const Money n = p->netAmount.value_or(Money());
        return tr3(QStringLiteral("Refund due "), QStringLiteral("應退款 "), QStringLiteral("应退款 ")) +
               xdMoney(Money::fromCents(-n.cents()));
    }
    default: {
        const auto o = xdOptionOf(*p, collectMethod_);
        return tr3(QStringLiteral("Customer pays "), QStringLiteral("顧客需補款 "), QStringLiteral("顾客需补款 ")) +
               (o ? xdMoney(o->second) : QStringLiteral("—"));
    }
    }
}

int ExchangeDialogViewModel::netState() const {
    if (checkFailed_)
        return 2;
    return checking() ? 1 : 0;
}

QString ExchangeDialogViewModel::problemText() const {
    if (checkFailed_ && !checking())
        return (failure_ ? exchangeRefusalMessage(failure_) : failureText_).value_or(tr3(QStringLiteral("Could not check the exchange amount with the main device."),
                                         QStringLiteral("無法向主機確認交換金額。"), QStringLiteral("无法向主机确认交换金额。")));
    const ExchangePreview* p = shown();
    if (p && !p->isComplete() && !checking())
        return tr3(QStringLiteral("Update the main device to exchange items on this order. It cannot work out the exchange "
                                  "amount yet."),
                   QStringLiteral("更新主機後才能在此訂單交換商品。主機目前無法計算交換金額。"),
                   QStringLiteral("更新主机后才能在此订单交换商品。主机目前无法计算交换金额。"));
    return {};
}

QString ExchangeDialogViewModel::adjustmentText() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return {};
    std::optional<Money> value;
    if (exchangeDirection(*p) == 1) {
        if (const auto o = xdOptionOf(*p, collectMethod_))
            value = o->first;
    } else if (exchangeDirection(*p) == -1) {
        value = p->exchangeSurcharge;
    }
    if (!value || value->cents() == 0)
        return {};
    const QString amount = xdMoney(Money::fromCents(value->cents() < 0 ? -value->cents() : value->cents()));
    if (value->cents() > 0)
        return tr3(QStringLiteral("Includes ") + amount + QStringLiteral(" surcharge"), QStringLiteral("已包含 ") + amount + QStringLiteral(" 附加費"),
                   QStringLiteral("已包含 ") + amount + QStringLiteral(" 附加费"));
    return tr3(QStringLiteral("Includes ") + amount + QStringLiteral(" cash discount"),
               QStringLiteral("已包含 ") + amount + QStringLiteral(" 現金折扣"), QStringLiteral("已包含 ") + amount + QStringLiteral(" 现金折扣"));
}

QStringList ExchangeDialogViewModel::giveBackLines() const {
    const ExchangePreview* p = shown();
    QStringList out;
    if (!p || direction() != -1 || refundTarget_ != QLatin1String("original") || p->payout || !p->giveBack)
        return out;
    const auto& g = *p->giveBack;
    if (g.cardTotal.isPositive())
        out << tr3(QStringLiteral("To card: "), QStringLiteral("退回信用卡："), QStringLiteral("退回信用卡：")) + xdMoney(g.cardTotal);
    if (g.cashTotal.isPositive())
        out << tr3(QStringLiteral("In cash: "), QStringLiteral("現金退回："), QStringLiteral("现金退回：")) + xdMoney(g.cashTotal);
    if (g.storedValueTotal.isPositive())
        out << tr3(QStringLiteral("To gift card, package or store credit: "), QStringLiteral("退回禮品卡、套票或店內餘額："),
                   QStringLiteral("退回礼品卡、套票或店内余额：")) +
                   xdMoney(g.storedValueTotal);
    std::vector<std::pair<Money, QString>> custom;
    for (const auto& c : g.customTotals)
        custom.emplace_back(c.amount, c.method);
    out << customGiveBackLines(custom);
    return out;
}

QVariantList ExchangeDialogViewModel::collectChoices() const {
    QVariantList out;
    const ExchangePreview* p = shown();
    for (const char* m : {"cash", "credit_card"}) {
        const QString method = QString::fromLatin1(m);
        const auto o = p ? xdOptionOf(*p, method) : std::nullopt;
        QVariantMap row;
        row.insert(QStringLiteral("method"), method);
        row.insert(QStringLiteral("label"), method + QStringLiteral("  ") + (o ? xdMoney(o->second) : QStringLiteral("—")));
        row.insert(QStringLiteral("selected"), collectMethod_ == method);
        out << row;
    }
    return out;
}

void ExchangeDialogViewModel::setCollectMethod(const QString& v) {
    const QString method = v.isEmpty() ? QStringLiteral("cash") : v;
    if (busy_ || collectMethod_ == method || (method != QLatin1String("cash") && method != QLatin1String("credit_card")))
        return;
    collectMethod_ = method;
    emit changed();
}

void ExchangeDialogViewModel::setRefundTarget(const QString& v) {
    if (busy_ || refundTarget_ == v)
        return;
    if (v != QLatin1String("original") && !(v == QLatin1String("store_credit") && storeCreditEnabled()))
        return;
    refundTarget_ = v;
    syncChoice();
    emit changed();
}

void ExchangeDialogViewModel::setReasonText(const QString& v) {
    if (reasonText_ == v)
        return;
    reasonText_ = v;
    emit changed();
}

std::optional<RefundPayoutPreview> ExchangeDialogViewModel::payout() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete() || exchangeDirection(*p) != -1 || refundTarget_ != QLatin1String("original") || !p->payout ||
        !p->payout->moneyTotal.isPositive())
        return std::nullopt;
    RefundPayoutPreview out;
    out.moneyTotal = p->payout->moneyTotal;
    for (const auto& m : p->payout->methods)
        out.methods << m;
    out.cardAvailable = p->payout->cardAvailable;
    for (const auto& m : p->payout->customMethods)
        out.customMethods << m;
    return out;
}

RefundPayoutCardState ExchangeDialogViewModel::cardState() const {
    const auto p = payout();
    if (!p || !in_.cardState)
        return RefundPayoutCardState::needsUpdate;
    return in_.cardState(*p);
}

QString ExchangeDialogViewModel::payoutMethod() const {
    const auto p = payout();
    const RefundPayoutCardState state = cardState();
    const QString chosen = chosenPayoutMethod_.isEmpty() ? defaultRefundPayoutMethod(state) : chosenPayoutMethod_;
    return effectiveRefundPayoutMethod(chosen, state, p ? p->customMethods : QStringList());
}

void ExchangeDialogViewModel::syncChoice() {
    const auto p = payout();
    QSignalBlocker block(choice_);
    choice_->setAmount(p ? p->moneyTotal.dollars() : 0.0);
    choice_->setChosen(payoutMethod());
    choice_->setCardState(cardState());
    choice_->setCustomMethods(p ? p->customMethods : QStringList());
    choice_->setEnabled(!busy_);
    block.unblock();
    emit choice_->changed();
}

bool ExchangeDialogViewModel::canConfirm() const {
    if (busy_ || closed_ || returned_.empty() || added_.empty() || checking() || checkFailed_)
        return false;
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return false;
    return exchangeDirection(*p) != 1 || xdOptionOf(*p, collectMethod_).has_value();
}

QVariantMap ExchangeDialogViewModel::texts() const {
    QVariantMap m;
    m.insert(QStringLiteral("title"), tr3(QStringLiteral("Product exchange"), QStringLiteral("產品交換"), QStringLiteral("产品交换")));
    m.insert(QStringLiteral("returnHeader"), tr3(QStringLiteral("RETURN"), QStringLiteral("退回"), QStringLiteral("退回")));
    m.insert(QStringLiteral("addHeader"), tr3(QStringLiteral("ADD"), QStringLiteral("換入"), QStringLiteral("换入")));
    m.insert(QStringLiteral("search"), tr3(QStringLiteral("Search…"), QStringLiteral("搜尋…"), QStringLiteral("搜索…")));
    m.insert(QStringLiteral("collectVia"), tr3(QStringLiteral("Collect via"), QStringLiteral("收款方式"), QStringLiteral("收款方式")));
    m.insert(QStringLiteral("original"), tr3(QStringLiteral("Original method"), QStringLiteral("原付款方式"), QStringLiteral("原付款方式")));
    m.insert(QStringLiteral("storeCredit"), tr3(QStringLiteral("Store credit"), QStringLiteral("店內信用"), QStringLiteral("店内信用")));
    m.insert(QStringLiteral("noCustomer"),
             tr3(QStringLiteral("This ticket has no linked customer — store credit can't be issued. Refund to the original "
                                "payment method instead."),
                 QStringLiteral("此單未綁定顧客，無法退款至店內儲值，請改退回原付款方式"),
                 QStringLiteral("此单未绑定顾客，无法退款至店内储值，请改退回原付款方式")));
    m.insert(QStringLiteral("reason"), tr3(QStringLiteral("Reason (optional)"), QStringLiteral("原因（選填）"), QStringLiteral("原因（选填）")));
    m.insert(QStringLiteral("retry"), tr3(QStringLiteral("Retry"), QStringLiteral("重試"), QStringLiteral("重试")));
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("confirm"), tr3(QStringLiteral("Confirm exchange"), QStringLiteral("確認交換"), QStringLiteral("确认交换")));
    return m;
}

void ExchangeDialogViewModel::toggleReturn(qint64 lineId, int unit) {
    if (busy_ || unit < 0)
        return;
    for (const auto& p : in_.ticket.products) {
        if (p.id != lineId)
            continue;
        const auto [exchanged, refunded] = consumedProductQty(in_.ticket.exchanges, p.id, in_.ticket.refunds);
        const std::int64_t open = p.quantity - std::clamp<std::int64_t>(exchanged + refunded, 0, p.quantity);
        if (unit >= open)
            return;
        auto& set = returned_[lineId];
        if (!set.erase(unit))
            set.insert(unit);
        if (set.empty())
            returned_.erase(lineId);
        selectionChanged();
        return;
    }
}

void ExchangeDialogViewModel::pickAdd(qint64 productId) {
    if (busy_)
        return;
    auto it = added_.find(productId);
    if (it != added_.end()) {
        ++it->second.quantity;
    } else {
        const auto p = std::find_if(products_.begin(), products_.end(), [productId](const auto& o) { return o.id == productId; });
        if (p == products_.end())
            return;
        added_[productId] = Added{p->name, p->price, 1};
        addOrder_.push_back(productId);
    }
    selectionChanged();
}

void ExchangeDialogViewModel::decrementAdd(qint64 productId) {
    if (busy_)
        return;
    auto it = added_.find(productId);
    if (it == added_.end())
        return;
    if (--it->second.quantity <= 0) {
        added_.erase(it);
        addOrder_.erase(std::remove(addOrder_.begin(), addOrder_.end(), productId), addOrder_.end());
    }
    selectionChanged();
}

QString ExchangeDialogViewModel::linesKey() const {
    QStringList r;
    for (const auto& [line, set] : returned_)
        if (!set.empty())
            r << QStringLiteral("%1x%2").arg(line).arg(set.size());
    r.sort();
    QStringList a;
    for (const auto& [id, add] : added_)
        a << QStringLiteral("%1x%2").arg(id).arg(add.quantity);
    a.sort();
    return r.join(QLatin1Char(',')) + QStringLiteral("|") + a.join(QLatin1Char(','));
}

std::vector<ExchangeReturnInput> ExchangeDialogViewModel::returnInputs() const {
    std::vector<ExchangeReturnInput> out;
    for (const auto& p : in_.ticket.products) {
        const auto it = returned_.find(p.id);
        if (it != returned_.end() && !it->second.empty())
            out.push_back(ExchangeReturnInput{p.id, static_cast<std::int64_t>(it->second.size())});
    }
    return out;
}

std::vector<ExchangeAddInput> ExchangeDialogViewModel::addInputs() const {
    std::vector<ExchangeAddInput> out;
    for (Id id : addOrder_) {
        const auto& a = added_.at(id);
        out.push_back(ExchangeAddInput{id, a.name, a.price, a.quantity});
    }
    return out;
}

void ExchangeDialogViewModel::selectionChanged() {
    ++requestNumber_;
    if (returned_.empty() || added_.empty()) {
        timer_->stop();
        timerPending_ = false;
        preview_.reset();
        previewKey_.reset();
        checking_ = false;
        checkFailed_ = false;
        failureText_.reset();
        failure_ = nullptr;
    } else {
        timerPending_ = true;
        checkFailed_ = false;
        failureText_.reset();
        failure_ = nullptr;
        timer_->start(xdPreviewPause, [this] {
            timerPending_ = false;
            fetchPreview();
        });
    }
    syncChoice();
    emit changed();
}

void ExchangeDialogViewModel::retry() {
    if (busy_)
        return;
    selectionChanged();
}

obs::ObsEventDraft ExchangeDialogViewModel::failureDraft(const std::exception_ptr& error) const {
    obs::ObsEventDraft draft;
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "exchange preview failed: " + obs::errorTypeName(error);
    draft.context = nlohmann::ordered_json{
        {"reason", "exchange_preview_failed"}, {"screen", "ticket_detail"}, {"ticketId", in_.ticket.ticket.id}};
    draft.error = error;
    return draft;
}

QCoro::Task<> ExchangeDialogViewModel::fetchPreview() {
    if (closed_ || returned_.empty() || added_.empty())
        co_return;
    const std::uint64_t number = ++requestNumber_;
    const QString key = linesKey();
    checking_ = true;
    checkFailed_ = false;
    failureText_.reset();
    failure_ = nullptr;
    if (previewKey_ != key) {
        preview_.reset();
        previewKey_.reset();
    }
    emit changed();
    ExchangePreviewRequest request;
    request.ticketId = in_.ticket.ticket.id;
    request.returns = returnInputs();
    request.adds = addInputs();
    const auto alive = alive_;
    std::exception_ptr failure;
    ExchangePreview answer;
    try {
        answer = co_await in_.preview(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (closed_ || requestNumber_ != number) {
        if (failure && in_.report)
            in_.report(failureDraft(failure));
        co_return;
    }
    checking_ = false;
    if (failure) {
        const auto text = exchangeRefusalMessage(failure);
        if (text) {
            if (in_.report)
                in_.report(failureDraft(failure));
            if (in_.toast)
                in_.toast(QStringLiteral("error"), *text);
        } else if (in_.moneyFailure) {
            in_.moneyFailure(failure);
        }
        checkFailed_ = true;
        failureText_ = text;
        failure_ = text ? failure : nullptr;
    } else {
        preview_ = std::move(answer);
        previewKey_ = key;
    }
    syncChoice();
    emit changed();
}

std::optional<ExchangeResult> ExchangeDialogViewModel::currentResult() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return std::nullopt;
    ExchangeResult r;
    r.request.ticketId = in_.ticket.ticket.id;
    r.request.returns = returnInputs();
    r.request.adds = addInputs();
    const int dir = exchangeDirection(*p);
    if (dir == 1)
        r.request.netCollectMethod = collectMethod_;
    r.preview = *p;
    if (dir == -1)
        r.refundTarget = refundTarget_;
    const QString reason = reasonText_.trimmed();
    if (!reason.isEmpty())
        r.reason = reason;
    return r;
}

void ExchangeDialogViewModel::confirm() {
    if (!canConfirm())
        return;
    const auto r = currentResult();
    if (!r)
        return;
    if (const auto p = payout(); p && in_.payout) {
        busy_ = true;
        syncChoice();
        emit changed();
        runPayout(*r, RefundPayoutMethod{payoutMethod()}, p->moneyTotal);
        return;
    }
    finish(r);
}

QCoro::Task<> ExchangeDialogViewModel::runPayout(ExchangeResult result, RefundPayoutMethod method, Money amount) {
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
            obs::ObsEventDraft draft = failureDraft(error);
            draft.severity = obs::ObsSeverity::error;
            draft.message = "exchange payout failed: " + obs::errorTypeName(error);
            draft.context["reason"] = "exchange_payout_failed";
            in_.report(std::move(draft));
        }
        if (in_.toast)
            in_.toast(QStringLiteral("error"), exchangeRefusalMessage(error).value_or(ticketEditErrorMessage(error)));
    };
    const PayoutDialogNext next = co_await runDialogPayout(std::move(run), std::move(present), std::move(failed));
    if (next == PayoutDialogNext::gone)
        co_return;
    busy_ = false;
    if (next == PayoutDialogNext::close) {
        finish(std::nullopt);
        co_return;
    }
    if (next == PayoutDialogNext::toCash)
        chosenPayoutMethod_ = QStringLiteral("cash");
    syncChoice();
    emit changed();
}

void ExchangeDialogViewModel::cancel() {
    if (busy_)
        return;
    finish(std::nullopt);
}

void ExchangeDialogViewModel::finish(std::optional<ExchangeResult> result) {
    if (!closeDialogOnce(closed_, *timer_, timerPending_, result_, std::move(result)))
        return;
    emit changed();
    emit closed();
}

} // namespace glimmerpad::ticket

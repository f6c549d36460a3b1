/*
 * Runs a product exchange dialog in which returned units and added products form a selection that
 * is priced by a preview request. Changes to the selection go through the base dialog's change
 * handler, and the texts, amounts and confirm state are then derived from the preview. They read
 * it through one accessor that yields nothing unless the answer belongs on screen. The direction
 * of the exchange, 1 to collect, -1 to refund and 0 for even, decides which amounts and choices
 * apply. Confirming takes a result built from that same preview and the current selection.
 */
#include "features/ticket/presentation/exchange_dialog_view_model.h"

#include "features/ticket/presentation/reversal_commit.h"

#include "core/utils/money_format.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

// Gives nothing both when the preview has no options and when it lacks this method. The first
// amount of the pair is the adjustment shown as surcharge or discount, the second is what the
// customer pays.
std::optional<std::pair<Money, Money>> xdOptionOf(const ExchangePreview& p, const QString& method) {
    if (!p.collectOptions)
        return std::nullopt;
    const auto it = p.collectOptions->find(method);
    if (it == p.collectOptions->end())
        return std::nullopt;
    return it->second;
}

} // namespace

// The cast hands the base only its own part of the inputs, so the preview, products and payout
// members can still be moved out afterwards.
ExchangeDialogViewModel::ExchangeDialogViewModel(ExchangeDialogInputs inputs, QObject* parent)
    : PreviewedReversalDialog(std::move(static_cast<ReversalPreviewPorts&>(inputs)), "exchange", "exchange_preview_failed",
                              true, [](const std::exception_ptr& e) { return exchangeRefusalMessage(e); }, parent),
      previewPort_(std::move(inputs.preview)), productsPort_(std::move(inputs.products)), payout_(std::move(inputs.payout)) {}

// Without the list the exchange offers no products.
void ExchangeDialogViewModel::start() { readInto(productsPort_, &products_); }

QVariantList ExchangeDialogViewModel::returnRows() const {
    const auto price = [](Money m) { return moneyText(m); };
    return returned_.rows(ports_.ticket, QStringLiteral("exchangeReturn_"), price, [](bool) {
        return tr3(QStringLiteral("Already refunded or exchanged"), QStringLiteral("已退款或已換貨，無法再次選擇"),
                   QStringLiteral("已退款或已换货，无法再次选择"));
    });
}

// Rows follow the order of picking. Each id in that order must also be a key of the map, as the
// lookup throws otherwise. The amount comes from the shown preview, not from the price stored at
// picking, and is unset until a preview covers the product.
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
        m.insert(QStringLiteral("amount"), moneyText(amount));
        m.insert(QStringLiteral("quantity"), static_cast<int>(a.quantity));
        out << m;
    }
    return out;
}

QVariantList ExchangeDialogViewModel::productChoices() const {
    QVariantList out;
    // Trimmed only for matching, so the stored search text keeps the spaces the user typed; a
    // blank search lists every product.
    const QString q = search_.trimmed();
    for (const auto& p : products_) {
        if (!q.isEmpty() && !p.name.contains(q, Qt::CaseInsensitive))
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("productId"), QVariant::fromValue<qint64>(p.id));
        m.insert(QStringLiteral("name"), p.name);
        m.insert(QStringLiteral("price"), moneyText(p.price));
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

// The gate between the stored preview and the screen: an answer that no longer counts stays in the
// member but is treated as absent. Reading the member directly would bypass this check.
const ExchangePreview* ExchangeDialogViewModel::shown() const {
    if (preview_ && answerOnScreen())
        return &*preview_;
    return nullptr;
}

// Zero stands both for an even exchange and for no complete preview, so code that must tell them
// apart has to check completeness itself.
int ExchangeDialogViewModel::direction() const {
    const ExchangePreview* p = shown();
    return p && p->isComplete() ? exchangeDirection(*p) : 0;
}

QString ExchangeDialogViewModel::valuesText() const {
    const ExchangePreview* p = shown();
    const QString r = moneyText(p ? p->returnedValue : std::nullopt);
    const QString a = moneyText(p ? p->addedValue : std::nullopt);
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
        // The net amount of a refund is negated for display, so -1250 cents is shown as 1250.
        const Money n = p->netAmount.value_or(Money());
        return tr3(QStringLiteral("Refund due "), QStringLiteral("應退款 "), QStringLiteral("应退款 ")) +
               moneyText(Money::fromCents(-n.cents()));
    }
    // The amount to collect depends on the chosen method, so it comes from that method's option
    // and not from the net amount; without an option a dash is shown.
    default: {
        const auto o = xdOptionOf(*p, collectMethod_);
        return tr3(QStringLiteral("Customer pays "), QStringLiteral("顧客需補款 "), QStringLiteral("顾客需补款 ")) +
               (o ? moneyText(o->second) : QStringLiteral("—"));
    }
    }
}

// Failure outranks a running check: 2 means failed, 1 checking and 0 neither.
int ExchangeDialogViewModel::netState() const {
    if (previewFailed())
        return 2;
    return checking() ? 1 : 0;
}

// Both messages wait until no check is running, so an old problem is not shown during a new
// attempt. The second covers an answer that did arrive but lacks what a complete preview needs.
QString ExchangeDialogViewModel::problemText() const {
    if (previewFailed() && !checking())
        return previewFailureText(tr3(QStringLiteral("Could not check the exchange amount with the main device."),
                                      QStringLiteral("無法向主機確認交換金額。"), QStringLiteral("无法向主机确认交换金额。")));
    const ExchangePreview* p = shown();
    if (p && !p->isComplete() && !checking())
        return tr3(QStringLiteral("Update the main device to exchange items on this order. It cannot work out the exchange "
                                  "amount yet."),
                   QStringLiteral("更新主機後才能在此訂單交換商品。主機目前無法計算交換金額。"),
                   QStringLiteral("更新主机后才能在此订单交换商品。主机目前无法计算交换金额。"));
    return {};
}

// The adjustment comes from the chosen method's option when collecting and from the exchange
// surcharge when refunding; an even exchange has none. The sign picks the wording: 300 cents reads
// as a surcharge of 300, -300 as a cash discount of 300. Zero and absent both give no text.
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
    const QString amount = moneyText(Money::fromCents(value->cents() < 0 ? -value->cents() : value->cents()));
    if (value->cents() > 0)
        return tr3(QStringLiteral("Includes ") + amount + QStringLiteral(" surcharge"), QStringLiteral("已包含 ") + amount + QStringLiteral(" 附加費"),
                   QStringLiteral("已包含 ") + amount + QStringLiteral(" 附加费"));
    return tr3(QStringLiteral("Includes ") + amount + QStringLiteral(" cash discount"),
               QStringLiteral("已包含 ") + amount + QStringLiteral(" 現金折扣"), QStringLiteral("已包含 ") + amount + QStringLiteral(" 现金折扣"));
}

QStringList ExchangeDialogViewModel::giveBackLines() const {
    const ExchangePreview* p = shown();
    QStringList out;
    // These lines apply only to a refund to the original payment without a payout in the preview.
    // When there is a payout, the payout offer below takes their place, so the two never appear
    // together.
    if (!p || direction() != -1 || target() != QLatin1String("original") || p->payout || !p->giveBack)
        return out;
    const auto& g = *p->giveBack;
    if (g.cardTotal.isPositive())
        out << tr3(QStringLiteral("To card: "), QStringLiteral("退回信用卡："), QStringLiteral("退回信用卡：")) + moneyText(g.cardTotal);
    if (g.cashTotal.isPositive())
        out << tr3(QStringLiteral("In cash: "), QStringLiteral("現金退回："), QStringLiteral("现金退回：")) + moneyText(g.cashTotal);
    if (g.storedValueTotal.isPositive())
        out << tr3(QStringLiteral("To gift card, package or store credit: "), QStringLiteral("退回禮品卡、套票或店內餘額："),
                   QStringLiteral("退回礼品卡、套票或店内余额：")) +
                   moneyText(g.storedValueTotal);
    // The custom totals are reshaped into amount and method pairs, the form the shared line
    // builder is given.
    std::vector<std::pair<Money, QString>> custom;
    for (const auto& c : g.customTotals)
        custom.emplace_back(c.amount, c.method);
    out << customGiveBackLines(custom);
    return out;
}

// Both methods are listed at all times, in a fixed order, with a dash for one that has no amount.
// A dash does not block selecting the method; the confirm check does the blocking.
QVariantList ExchangeDialogViewModel::collectChoices() const {
    QVariantList out;
    const ExchangePreview* p = shown();
    for (const char* m : {"cash", "credit_card"}) {
        const QString method = QString::fromLatin1(m);
        const auto o = p ? xdOptionOf(*p, method) : std::nullopt;
        QVariantMap row;
        row.insert(QStringLiteral("method"), method);
        row.insert(QStringLiteral("label"), method + QStringLiteral("  ") + (o ? moneyText(o->second) : QStringLiteral("—")));
        row.insert(QStringLiteral("selected"), collectMethod_ == method);
        out << row;
    }
    return out;
}

// Empty input means cash, and unknown methods are ignored. The preview carries the amounts per
// method, so a switch only refreshes the texts and asks for no new preview.
void ExchangeDialogViewModel::setCollectMethod(const QString& v) {
    const QString method = v.isEmpty() ? QStringLiteral("cash") : v;
    if (submitting_ || collectMethod_ == method || (method != QLatin1String("cash") && method != QLatin1String("credit_card")))
        return;
    collectMethod_ = method;
    emit changed();
}

// Offered only for a complete preview that refunds to the original payment and has a positive
// payout total.
std::optional<RefundPayoutPreview> ExchangeDialogViewModel::payoutOffer() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete() || exchangeDirection(*p) != -1 || target() != QLatin1String("original") || !p->payout ||
        !p->payout->moneyTotal.isPositive())
        return std::nullopt;
    return payoutPreviewOf(*p->payout);
}

// Needs at least one returned unit, one added product and a finished, complete preview. When the
// customer pays, the chosen method must also have an option: with only "cash" offered,
// "credit_card" keeps the button off. Refunds and even exchanges skip that last test.
bool ExchangeDialogViewModel::canConfirm() const {
    if (submitting_ || isClosed() || returned_.empty() || added_.empty() || checking() || previewFailed())
        return false;
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return false;
    return exchangeDirection(*p) != 1 || xdOptionOf(*p, collectMethod_).has_value();
}

QVariantMap ExchangeDialogViewModel::texts() const {
    QVariantMap m = previewTexts(tr3(QStringLiteral("Product exchange"), QStringLiteral("產品交換"), QStringLiteral("产品交换")),
                                 tr3(QStringLiteral("Confirm exchange"), QStringLiteral("確認交換"), QStringLiteral("确认交换")));
    m.insert(QStringLiteral("returnHeader"), tr3(QStringLiteral("RETURN"), QStringLiteral("退回"), QStringLiteral("退回")));
    m.insert(QStringLiteral("addHeader"), tr3(QStringLiteral("ADD"), QStringLiteral("換入"), QStringLiteral("换入")));
    m.insert(QStringLiteral("search"), tr3(QStringLiteral("Search…"), QStringLiteral("搜尋…"), QStringLiteral("搜索…")));
    m.insert(QStringLiteral("collectVia"), tr3(QStringLiteral("Collect via"), QStringLiteral("收款方式"), QStringLiteral("收款方式")));
    return m;
}

// The handler for a changed selection runs only when the toggle reports a change, so a refused
// unit triggers nothing.
void ExchangeDialogViewModel::toggleReturn(qint64 lineId, int unit) {
    if (!submitting_ && returned_.toggle(ports_.ticket, lineId, unit))
        selectionChanged();
}

// A repeated pick raises the quantity without looking at the product list. A first pick must be
// found there, and its name and price are copied, so the entry no longer depends on the list.
void ExchangeDialogViewModel::pickAdd(qint64 productId) {
    if (submitting_)
        return;
    auto it = added_.find(productId);
    if (it != added_.end()) {
        ++it->second.quantity;
    } else {
        const auto p = std::find_if(products_.begin(), products_.end(), [productId](const auto& o) { return o.id == productId; });
        if (p == products_.end())
            return;
        added_[productId] = Added{p->name, p->price, 1};
        // The map and the order list must change together, because rows and request inputs walk
        // the list and look each id up in the map.
        addOrder_.push_back(productId);
    }
    selectionChanged();
}

void ExchangeDialogViewModel::decrementAdd(qint64 productId) {
    if (submitting_)
        return;
    auto it = added_.find(productId);
    if (it == added_.end())
        return;
    // Lowering a quantity of 1 removes the product from both containers, so no entry with zero
    // remains. Picking it again later puts it at the end.
    if (--it->second.quantity <= 0) {
        added_.erase(it);
        addOrder_.erase(std::remove(addOrder_.begin(), addOrder_.end(), productId), addOrder_.end());
    }
    selectionChanged();
}

// Builds a text that is equal for equal selections. Sorting the parts removes any influence of
// order: product 7 twice and product 12 once give "12x1,7x2" after the bar, whichever was picked
// first. Prices are not part of it.
QString ExchangeDialogViewModel::linesKey() const {
    QStringList a;
    for (const auto& [id, add] : added_)
        a << QStringLiteral("%1x%2").arg(id).arg(add.quantity);
    a.sort();
    return returned_.key() + QStringLiteral("|") + a.join(QLatin1Char(','));
}

// Follows the order of the ticket's products and leaves out those with no unit selected.
std::vector<ExchangeReturnInput> ExchangeDialogViewModel::returnInputs() const {
    std::vector<ExchangeReturnInput> out;
    for (const auto& p : ports_.ticket.products)
        if (const std::int64_t n = returned_.count(p.id))
            out.push_back(ExchangeReturnInput{p.id, n});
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

// The request is filled before the wait, so later edits do not alter what was asked. The answer is
// not stored here but handed back inside a function, and the preview in place changes only when
// the caller runs it. That function captures this object, so it must not run after the dialog is
// destroyed.
QCoro::Task<std::function<void()>> ExchangeDialogViewModel::askPreview() {
    ExchangePreviewRequest request;
    request.ticketId = ports_.ticket.ticket.id;
    request.returns = returnInputs();
    request.adds = addInputs();
    ExchangePreview answer = co_await previewPort_(std::move(request));
    std::function<void()> take = [this, answer] { preview_ = answer; };
    co_return take;
}

// Without a complete preview on screen there is no result. The inputs are built by the same
// helpers as the preview request, which keeps the two in the same form.
std::optional<ExchangeResult> ExchangeDialogViewModel::currentResult() const {
    const ExchangePreview* p = shown();
    if (!p || !p->isComplete())
        return std::nullopt;
    ExchangeResult r;
    r.request.ticketId = ports_.ticket.ticket.id;
    r.request.returns = returnInputs();
    r.request.adds = addInputs();
    const int dir = exchangeDirection(*p);
    // The collect method is filled only when the customer pays and the refund target only when
    // money goes back, so an even exchange carries neither.
    if (dir == 1)
        r.request.netCollectMethod = collectMethod_;
    // Copied by value, because the pointer refers to the member that a later preview overwrites.
    r.preview = *p;
    if (dir == -1)
        r.refundTarget = target();
    r.reason = trimmedReason();
    return r;
}

} // namespace glimmerpad::ticket

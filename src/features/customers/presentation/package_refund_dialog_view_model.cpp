/*
 * Drives a refund dialog whose amount is priced by an asynchronous preview callback. A newly typed
 * amount goes from setAmountText through the debounce timer to fetch and fetchFlow, and a good
 * answer is kept in lastGood_ together with the cents it was asked for. The getters and result()
 * read that answer through current(), which gives nothing once the typed amount no longer matches
 * it. generation_, closed_ and alive_ decide whether a late answer may still change the dialog.
 */
#include "features/customers/presentation/package_refund_dialog_view_model.h"

#include "core/network/client/money_failure.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QVariantMap>

#include <cmath>

namespace glimmerpad::customers {

namespace {

// "$1812.50": two decimals, no grouping.
QString refundMoney(Money m) {
    const std::int64_t c = m.cents();
    // The sign comes off before the split because / and % keep it in C++: -1205 becomes 1205 and
    // prints as "-$12.05".
    const std::int64_t a = c < 0 ? -c : c;
    return (c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(a / 100) + u'.' +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Fills the edit fields, so it has no dollar sign; typedCents and result() parse the text back. 5
// cents gives "0.05", padded to two digits.
QString refundPlain(std::int64_t cents) {
    return QString::number(cents / 100) + u'.' + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Dollars typed by staff in whole cents (halves away from zero); none when blank or unreadable.
std::optional<std::int64_t> refundCentsOf(const QString& text) { return utils::parseDollarsToCents(text); }

QString refundBasisNote(const QString& basis) {
    if (basis == u"period")
        return tr3("Prorated by days remaining before expiry", "依到期日剩餘天數按比例計算", "依到期日剩余天数按比例计算");
    if (basis == u"sessions")
        return tr3("Prorated by sessions remaining", "依剩餘次數按比例計算", "依剩余次数按比例计算");
    if (basis == u"value")
        return tr3("Less the value already used", "扣除已使用的金額", "扣除已使用的金额");
    // An unknown basis leaves the note empty, so the deduction row still appears, just without an
    // explanation.
    return {};
}

// Shared by clawbackError and clawbackHint, so the error and the hint state the cap in the same
// words.
QString refundCapText(const QString& amount) {
    return tr3(QStringLiteral("From 0 up to ") + amount + QStringLiteral(", the seller's commission on this sale."),
               QString::fromUtf8("可填 0 到 ") + amount + QString::fromUtf8("，也就是銷售員這筆銷售的佣金。"),
               QString::fromUtf8("可填 0 到 ") + amount + QString::fromUtf8("，也就是销售员这笔销售的佣金。"));
}

} // namespace

// Starts from the suggested refund and prices it at once, without the debounce, since nobody is
// typing yet. The opening DTO is never used as the answer for that amount: current() stays null
// until the first fetch succeeds.
PackageRefundDialogViewModel::PackageRefundDialogViewModel(ScreenServices services, PackageRefundPreviewDto opening,
                                                           Preview preview, RefusalText refusalText,
                                                           network::MoneyFailureNotifier* failures, QObject* parent)
    : QObject(parent), services_(std::move(services)), opening_(std::move(opening)), preview_(std::move(preview)),
      refusalText_(std::move(refusalText)), failures_(failures), debounce_(services_.makeTimer()),
      amountText_(refundPlain(opening_.suggestedRefund.cents())) {
    services_.onLanguageChange(this, [this] { emit changed(); });
    // Must be set before staff edit, or the first reformatting of the same amount would count as a
    // new one.
    lastSeen_ = typedCents();
    if (lastSeen_ && *lastSeen_ > 0) {
        loading_ = true;
        fetch(*lastSeen_);
    }
}

PackageRefundDialogViewModel::~PackageRefundDialogViewModel() {
    *alive_ = false;
    // The timer's callback captures this, so it must not fire after destruction. A preview still
    // in flight is handled by the alive flag, which fetchFlow shares.
    debounce_->stop();
}

std::optional<std::int64_t> PackageRefundDialogViewModel::typedCents() const { return refundCentsOf(amountText_); }

// Matches by cents, not by text: after an answer for 5000, both "50" and "50.00" find it, while
// "50.01", a blank or unreadable text gives null.
const PackageRefundPreviewDto* PackageRefundDialogViewModel::current() const {
    const std::optional<std::int64_t> typed = typedCents();
    if (lastGood_ && typed && lastGood_->first == *typed)
        return &lastGood_->second;
    return nullptr;
}

// Overwrites whatever staff typed as the clawback, because the figure belongs to the amount just
// priced. It becomes blank if the answer carries none.
void PackageRefundDialogViewModel::setClawbackFrom(const PackageRefundPreviewDto& preview) {
    clawbackText_ = preview.clawbackFor ? refundPlain(preview.clawbackFor->cents()) : QString();
}

void PackageRefundDialogViewModel::setAmountText(const QString& text) {
    amountText_ = text;
    const std::optional<std::int64_t> cents = typedCents();
    // Only the wording changed, for example "50" to "50.00", so a waiting timer, a request in
    // flight and the typed clawback are all left alone.
    if (cents == lastSeen_) {
        emit changed();
        return;
    }
    lastSeen_ = cents;
    // fetchFlow is putting back the last good amount. It needs no new request and sets the
    // clawback and emits changed itself.
    if (programmatic_)
        return;
    debounce_->stop();
    // Makes any request in flight stale from this keystroke on, not only when the next fetch
    // starts.
    ++generation_;
    // Staff typed back to the amount already priced, so the kept answer is used again without
    // asking.
    if (lastGood_ && cents && lastGood_->first == *cents) {
        loading_ = false;
        setClawbackFrom(lastGood_->second);
    } else {
        clawbackText_.clear();
        // Loading starts with the keystroke, not with the request, so it also covers the 150 ms
        // wait. Blank, unreadable or zero amounts ask nothing.
        loading_ = cents && *cents >= 1;
        if (loading_) {
            const std::int64_t asked = *cents;
            debounce_->start(std::chrono::milliseconds(150), [this, asked] { fetch(asked); });
        }
    }
    emit changed();
}

void PackageRefundDialogViewModel::setClawbackText(const QString& text) {
    clawbackText_ = text;
    emit changed();
}

void PackageRefundDialogViewModel::setReason(const QString& text) {
    reason_ = text;
    emit changed();
}

void PackageRefundDialogViewModel::fetch(std::int64_t cents) {
    const int generation = ++generation_;
    loading_ = true;
    emit changed();
    // The handler can ignore its exception because fetchFlow catches a failed preview and deals
    // with it itself.
    utils::detach(fetchFlow(cents, generation), [](std::exception_ptr) {});
}

QCoro::Task<> PackageRefundDialogViewModel::fetchFlow(std::int64_t cents, int generation) {
    // Copied into the coroutine before it suspends, since the view model may be destroyed while
    // the preview runs. The copies keep the callback and the services usable until the end.
    const auto alive = alive_;
    const Preview preview = preview_;
    const ScreenServices services = services_;
    ++asked_;
    std::optional<PackageRefundPreviewDto> answer;
    std::exception_ptr failure;
    try {
        answer = co_await preview(Money::fromCents(cents));
    } catch (...) {
        failure = std::current_exception();
    }
    // *alive is tested first: when it is false, the short circuit keeps closed_ and generation_ of
    // a destroyed object from being read.
    const bool stale = !*alive || closed_ || generation != generation_;
    if (!failure) {
        if (stale)
            co_return;
        lastGood_ = std::make_pair(cents, *answer);
        loading_ = false;
        failed_ = false;
        setClawbackFrom(*answer);
        emit changed();
        co_return;
    }
    // refusalText_ is a member, so it is only called when the answer is not stale. A stale failure
    // gets no words and is just filed.
    const QString text = !stale && refusalText_ ? refusalText_(failure) : QString();
    // A failure that is still current and has no words goes to the notifier below instead of being
    // filed here.
    if (stale || !text.isEmpty()) {
        obs::ObsEventDraft draft =
            obs::failureEvent("package refund preview failed (" + obs::errorTypeName(failure) + ")", failure);
        draft.context["reason"] = "package_refund_preview_failed";
        draft.context["stale"] = stale;
        services.file(std::move(draft));
    }
    if (stale)
        co_return;
    if (!text.isEmpty()) {
        if (services.toast)
            services.toast->error(text);
    } else if (failures_) {
        failures_->report(network::classifyMoneyFailure(failure, "package.refundPreview"));
    }
    loading_ = false;
    failed_ = true;
    // Returns to the last amount that has a price, so current() works again. Without one, the
    // typed amount stays and canRetry becomes true.
    if (lastGood_) {
        programmatic_ = true;
        setAmountText(refundPlain(lastGood_->first));
        programmatic_ = false;
        setClawbackFrom(lastGood_->second);
    }
    emit changed();
}

// Asks again for the same amount without the debounce; setAmountText would ignore it because the
// cents have not changed.
void PackageRefundDialogViewModel::retry() {
    const std::optional<std::int64_t> cents = typedCents();
    if (cents && *cents > 0)
        fetch(*cents);
}

QString PackageRefundDialogViewModel::sellerLine() const {
    return opening_.sellerName ? tr3("Sold by ", "銷售員工：", "销售员工：") + *opening_.sellerName : QString();
}

QVariantList PackageRefundDialogViewModel::breakdown() const {
    QVariantList rows;
    if (opening_.deduction.isPositive()) {
        rows << QVariantMap{{QStringLiteral("label"), tr3("Original paid", "實付金額", "实付金额")},
                            {QStringLiteral("value"), refundMoney(opening_.paidAmount)},
                            {QStringLiteral("note"), QString()}};
        rows << QVariantMap{{QStringLiteral("label"), tr3("Deduction", "扣減", "扣减")},
                            {QStringLiteral("value"), QStringLiteral("-") + refundMoney(opening_.deduction)},
                            {QStringLiteral("note"), refundBasisNote(opening_.refundBasis)}};
    }
    // The card may get back more or less than the suggested refund. With 10000 suggested and 10300
    // real the gap is 300 and the row shows "+$3.00"; with 9700 real it shows "-$3.00".
    const std::int64_t gap = opening_.suggestedRefundReal.cents() - opening_.suggestedRefund.cents();
    if (gap != 0) {
        const bool surcharge = gap > 0;
        rows << QVariantMap{{QStringLiteral("label"), surcharge ? tr3("Card surcharge refunded", "一併退回的刷卡手續費", "一并退回的刷卡手续费")
                                                                : tr3("Cash discount adjustment", "現金折扣調整", "现金折扣调整")},
                            {QStringLiteral("value"), (surcharge ? QStringLiteral("+") : QStringLiteral("-")) +
                                                          refundMoney(Money::fromCents(surcharge ? gap : -gap))},
                            {QStringLiteral("note"), tr3("Goes back to the card together with the refund below",
                                                         "會和下方的退款金額一起退回信用卡", "会和下方的退款金额一起退回信用卡")}};
    }
    return rows;
}

QString PackageRefundDialogViewModel::refundError() const {
    const std::optional<std::int64_t> typed = typedCents();
    const PackageRefundPreviewDto* c = current();
    // One cent over the ceiling is tolerated: with a maximum of 10000, 10001 passes and 10002 is
    // refused. Without a matching answer there is no error, but result() is empty then.
    if (typed && c && c->maxRefund && *typed > c->maxRefund->cents() + 1)
        return tr3("This refund is more than the customer paid for the package. Lower the amount.",
                   "退款金額超過顧客為這個套票付的錢，請調低金額。", "退款金额超过顾客为这个套票付的钱，请调低金额。");
    return {};
}

QString PackageRefundDialogViewModel::ceilingLine() const {
    const PackageRefundPreviewDto* c = current();
    const QString amount = c && c->maxRefund ? refundMoney(*c->maxRefund) : QStringLiteral("—");
    return tr3(QStringLiteral("The customer paid ") + amount + QStringLiteral(". The refund cannot be more."),
               QString::fromUtf8("顧客付了 ") + amount + QString::fromUtf8("，退款不能超過這個金額。"),
               QString::fromUtf8("顾客付了 ") + amount + QString::fromUtf8("，退款不能超过这个金额。"));
}

QString PackageRefundDialogViewModel::cardEstimate() const {
    const PackageRefundPreviewDto* c = current();
    const std::optional<std::int64_t> typed = typedCents();
    QString amount;
    if (c && c->refundRealFor && typed) {
        // The card gets exactly the typed amount, so there is no difference to explain.
        if (c->refundRealFor->cents() == *typed)
            return {};
        // An unpriced amount shows a dash only if the opening figures already differed; otherwise
        // the line stays hidden.
        amount = refundMoney(*c->refundRealFor);
    } else if (opening_.suggestedRefundReal.cents() != opening_.suggestedRefund.cents()) {
        amount = QStringLiteral("—");
    } else {
        return {};
    }
    return tr3(QStringLiteral("Estimated card reversal: ") + amount +
                   QStringLiteral(" (includes surcharge/cash-discount adjustment) — the actual amount is confirmed at checkout"),
               QString::fromUtf8("預估刷卡退款金額：") + amount + QString::fromUtf8("（已含加收手續費/現金折扣調整）——實際金額以結帳時確認為準"),
               QString::fromUtf8("预估刷卡退款金额：") + amount + QString::fromUtf8("（已含加收手续费/现金折扣调整）——实际金额以结账时确认为准"));
}

QString PackageRefundDialogViewModel::clawbackError() const {
    const PackageRefundPreviewDto* c = current();
    if (!c || !c->clawbackFor)
        return {};
    // Zero and the full commission are both allowed. A blank or unreadable clawback fails too, so
    // staff must type 0 to take nothing back.
    const std::optional<std::int64_t> cents = refundCentsOf(clawbackText_);
    if (cents && *cents >= 0 && *cents <= opening_.saleCommission.cents())
        return {};
    return refundCapText(utils::formatMoney(opening_.saleCommission.dollars()));
}

QString PackageRefundDialogViewModel::clawbackHint() const {
    return clawbackError().isEmpty() ? refundCapText(refundMoney(opening_.saleCommission)) : QString();
}

// True once an answer for the typed amount lacks one of the three figures; result() then refuses,
// as it can't pass on what that amount was priced at.
bool PackageRefundDialogViewModel::oldPrimary() const {
    const PackageRefundPreviewDto* c = current();
    return c && (!c->clawbackFor || !c->refundRealFor || !c->maxRefund);
}

std::optional<PackageRefundChoice> PackageRefundDialogViewModel::result() const {
    const PackageRefundPreviewDto* c = current();
    const std::optional<std::int64_t> typed = typedCents();
    // An amount still waiting for its price has no current() answer, so Refund stays off until the
    // matching figures are in.
    if (!c || !c->clawbackFor || !c->refundRealFor || !c->maxRefund || !typed || *typed <= 0)
        return std::nullopt;
    if (!refundError().isEmpty() || !clawbackError().isEmpty())
        return std::nullopt;
    PackageRefundChoice r;
    r.refundAmount = Money::fromCents(*typed);
    r.clawbackAmount = Money::fromCents(refundCentsOf(clawbackText_).value_or(0));
    r.refundRealFor = *c->refundRealFor;
    r.maxRefund = *c->maxRefund;
    const QString trimmed = reason_.trimmed();
    if (!trimmed.isEmpty())
        r.reason = trimmed;
    return r;
}

void PackageRefundDialogViewModel::confirm() {
    if (closed_ || !result())
        return;
    // Set before the signal, so a second press or a call made from a slot cannot emit closed
    // twice. It also makes a pending preview stale.
    closed_ = true;
    debounce_->stop();
    emit closed(true);
}

void PackageRefundDialogViewModel::cancel() {
    if (closed_)
        return;
    closed_ = true;
    debounce_->stop();
    emit closed(false);
}

} // namespace glimmerpad::customers

/*
 * Keeps the cashier's rows and asks for a tender preview of them together with the locked legs. An
 * edit changes rows_, emits changed and restarts a timer; when it fires, price sends the legs and
 * stores the answer with their key. The figures, the change and the confirm button go through
 * current(), which hands out that answer only while its key matches the legs as they stand. The
 * generation counter goes up with each edit, retry or close, so a late answer to an earlier
 * request is dropped.
 */
#include "features/checkout/presentation/split_payment_view_model.h"

#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/data/egift_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>

namespace glimmerpad::checkout {

namespace {

// Shown in place of an amount while no answer fits the present legs.
const QString kNoFigure = QString::fromUtf8("—");

AppLanguage splitLang() {
    return activeLanguage();
}

} // namespace

SplitPaymentViewModel::SplitPaymentViewModel(SplitPaymentInputs inputs, SplitPaymentServices services, QObject* parent)
    : QObject(parent), in_(std::move(inputs)), svc_(std::move(services)) {
    // The timer reads generation_ when it fires, so the request carries the number of the latest
    // edit.
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { price(generation_, false); });
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // The locked legs alone are priced first.
    schedulePreview();
}

// A price call still waiting holds its own reference to the flag, so it can read false there after
// this object is gone. That is why the value is set here and the pointer's lifetime is not relied
// on.
SplitPaymentViewModel::~SplitPaymentViewModel() {
    *alive_ = false;
    close();
}

// Final: closed_ is not reset, and scheduling, retry and price all return early once it is set.
// Calling it again, as the destructor may, does no harm.
void SplitPaymentViewModel::close() {
    closed_ = true;
    debounce_.stop();
    ++generation_;
}

// A filter on the application sees events for other objects too, hence the check on watched. The
// labels are built in the active language when read, so emitting changed is enough to translate
// them. The event itself is passed on.
bool SplitPaymentViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

// The generation goes up at once, not when the timer fires, so an answer in flight for the old
// legs is already stale. Edits at 0 and 200 ms lead to one request, at 500 ms.
void SplitPaymentViewModel::schedulePreview() {
    if (closed_)
        return;
    debounce_.stop();
    ++generation_;
    debounce_.start();
}

// Skips the debounce, and marks the request as explicit so that another failure is reported again.
void SplitPaymentViewModel::retry() {
    if (closed_)
        return;
    debounce_.stop();
    ++generation_;
    price(generation_, true);
}

QCoro::Task<> SplitPaymentViewModel::price(std::int64_t generation, bool explicitRetry) {
    if (closed_)
        co_return;
    // Taken before the wait: the answer or the failure is filed under the key of the legs that
    // were sent, whatever the rows hold by then.
    const SplitLegSet set = legSet();
    // Hides the retry control while this request runs.
    failedKey_.reset();
    emit changed();
    auto alive = alive_;
    // The exception is kept and dealt with after the staleness check, so a failure of an outdated
    // request is dropped like an outdated answer.
    std::exception_ptr failure;
    std::optional<TenderPreviewResult> answer;
    try {
        auto request = TenderPreviewRequest::fromQuote(in_.request, set.legs, in_.unbookedChargeIds);
        answer = co_await svc_.previews->previewRequest(std::move(request));
        // A reply that does not evaluate these legs counts as a failure, so it can never become
        // the current answer.
        if (!answersSplitEvaluation(*answer, set.legs.size()))
            throw std::runtime_error("tender preview without the payment evaluation");
    } catch (...) {
        failure = std::current_exception();
    }
    // An answer for legs that have changed since, or after the dialog went, is dropped unseen.
    if (!*alive || closed_ || generation != generation_)
        co_return;
    if (!failure) {
        // A success ends the run of failures, so the next one is reported again.
        failureReported_ = false;
        lastPriced_.emplace(set.key, std::move(*answer));
        emit changed();
        co_return;
    }
    failedKey_ = set.key;
    emit changed();
    // In a run of failures only the first is reported, unless the cashier pressed retry. The
    // failed key is set before this point, so the retry control appears either way.
    if (failureReported_ && !explicitRetry)
        co_return;
    failureReported_ = true;
    if (svc_.reportFailure)
        svc_.reportFailure(network::classifyMoneyFailure(failure, "checkout.split"));
}

// The pointer leads into lastPriced_ and holds only until the next successful pricing replaces it;
// use it at once and do not store it.
const TenderPreviewResult* SplitPaymentViewModel::current() const {
    if (!lastPriced_ || lastPriced_->first != legSet().key)
        return nullptr;
    return &lastPriced_->second;
}

std::optional<SplitPaymentResult> SplitPaymentViewModel::confirmable() const {
    const auto* answer = current();
    if (!answer)
        return std::nullopt;
    return confirmableSplit(legSet(), *answer, in_.lockedLegs);
}

// Custom tenders carry their own name and are tried first. A method that is neither custom nor a
// checkout tender is labelled as a gift card.
QString SplitPaymentViewModel::tenderLabel(const QString& method) const {
    if (const auto name = models::customTenderName(method))
        return *name;
    if (!models::isCheckoutTenderMethod(method))
        return checkoutTenderLabel(splitLang(), QStringLiteral("gift_card"));
    return checkoutTenderLabel(splitLang(), method);
}

QVariantList SplitPaymentViewModel::lockedRows() const {
    QVariantList out;
    for (const auto& leg : in_.lockedLegs) {
        QString label = tenderLabel(leg.method);
        if (leg.maskedCardRef && !leg.maskedCardRef->isEmpty())
            label = egiftLegLabel(splitLang(), *leg.maskedCardRef);
        out.push_back(QVariantMap{{"method", leg.method}, {"label", label}, {"amountText", checkoutMoney(leg.amount)}});
    }
    return out;
}

QVariantList SplitPaymentViewModel::rows() const {
    QVariantList out;
    const auto* answer = current();
    const SplitLegSet set = legSet();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& row = rows_[i];
        QString chargeNote;
        // Legs and rows need not line up, so rowIndexes gives the row behind each leg. Only a leg
        // whose adjustment is not zero gets the note with the amount charged. A row without a leg
        // has none.
        if (answer)
            for (std::size_t l = 0; l < set.rowIndexes.size() && l < answer->legs.size(); ++l)
                if (set.rowIndexes[l] == static_cast<int>(i) && !answer->legs[l].adjustment.isZero())
                    chargeNote = tr3("Charge ", "實收 ", "实收 ") + checkoutMoney(answer->legs[l].charge);
        out.push_back(QVariantMap{
            {"method", row.method},
            {"custom", models::isCustomTender(row.method)},
            {"label", row.method == QLatin1String("cash") ? tr3("Cash tendered", "現金收取", "现金收取")
                                                          : tenderLabel(row.method)},
            {"amountText", checkoutMoney(row.amount.value_or(Money()))},
            {"removable", rows_.size() >= 2},
            {"chargeNote", chargeNote}});
    }
    return out;
}

QVariantList SplitPaymentViewModel::available() const {
    QVariantList out;
    for (const auto& method : availableSplitTenders(in_.storeCredit, in_.customTenders, in_.lockedLegs, rows_))
        out.push_back(QVariantMap{{"method", method}, {"label", tenderLabel(method)},
                                  {"custom", models::isCustomTender(method)}});
    return out;
}

QString SplitPaymentViewModel::appliedText() const {
    const auto* answer = current();
    if (!answer)
        return kNoFigure;
    // Adds up what the answer records for each leg, locked ones included where it lists them; a
    // leg with no recorded amount counts as zero.
    Money sum;
    for (const auto& leg : answer->legs)
        sum = sum + leg.recorded.value_or(Money());
    return checkoutMoney(sum);
}

bool SplitPaymentViewModel::remainingShown() const {
    const auto* answer = current();
    return answer && answer->remaining && answer->remaining->isPositive();
}

QString SplitPaymentViewModel::remainingText() const {
    const auto* answer = current();
    return answer && answer->remaining ? checkoutMoney(*answer->remaining) : kNoFigure;
}

// Once there is an answer, it alone decides. Before that, a cash row with an amount is enough to
// show the line, with changeText giving the dash until the figure comes.
bool SplitPaymentViewModel::changeShown() const {
    if (const auto* answer = current())
        return answer->changeDue && answer->changeDue->isPositive();
    return std::any_of(rows_.begin(), rows_.end(), [](const auto& r) {
        return r.method == QLatin1String("cash") && r.amount && r.amount->isPositive();
    });
}

QString SplitPaymentViewModel::changeText() const {
    const auto* answer = current();
    return answer && answer->changeDue ? checkoutMoney(*answer->changeDue) : kNoFigure;
}

// The total is shown only when a surcharge or a cash discount is part of the pricing.
bool SplitPaymentViewModel::totalChargeShown() const {
    const auto* answer = current();
    return answer && (answer->surcharge.isPositive() || answer->cashDiscount.isPositive());
}

QString SplitPaymentViewModel::totalChargeText() const {
    const auto* answer = current();
    return answer ? checkoutMoney(answer->totalCharge) : kNoFigure;
}

// Tied to the key that failed, so changing the legs to another key withdraws the control.
bool SplitPaymentViewModel::retryShown() const {
    return !current() && failedKey_ && *failedKey_ == legSet().key;
}

// Checks the offer again against the present rows, so a method no longer available is ignored. The
// new row has no amount until the keypad sets one.
void SplitPaymentViewModel::addTender(const QString& method) {
    if (!availableSplitTenders(in_.storeCredit, in_.customTenders, in_.lockedLegs, rows_).contains(method))
        return;
    if (svc_.userAction)
        svc_.userAction("add_split_tender", models::customTenderName(method).value_or(method).toStdString());
    rows_.push_back(SplitRow{method, std::nullopt});
    emit changed();
    schedulePreview();
}

// The last row cannot be removed, the same rule that rows() gives the view as "removable".
void SplitPaymentViewModel::removeRow(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size()) || rows_.size() < 2)
        return;
    rows_.erase(rows_.begin() + index);
    emit changed();
    schedulePreview();
}

// With a store credit of 20.00, entering 2500 cents stores 20.00. Zero is stored as no amount, and
// a negative number is refused.
void SplitPaymentViewModel::setRowAmount(int index, qlonglong cents) {
    if (index < 0 || index >= static_cast<int>(rows_.size()) || cents < 0)
        return;
    auto& row = rows_[static_cast<std::size_t>(index)];
    Money amount = Money::fromCents(cents);
    // The keypad keeps store credit within the balance; an amount beyond it is never priced.
    if (row.method == QLatin1String("store_credit") && amount > in_.storeCredit)
        amount = in_.storeCredit;
    row.amount = amount.isPositive() ? std::optional<Money>(amount) : std::nullopt;
    emit changed();
    schedulePreview();
}

// An amount already entered is offered again. An empty row is offered what remains, but only when
// current() has an answer with something still due.
QVariantMap SplitPaymentViewModel::amountEntry(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return {};
    const auto& row = rows_[static_cast<std::size_t>(index)];
    qlonglong initial = -1;
    if (row.amount) {
        initial = row.amount->cents();
    } else if (const auto* answer = current(); answer && answer->remaining && answer->remaining->isPositive()) {
        // With no locked legs, no amounts entered and the first row open, the keypad starts empty
        // instead of offering the whole bill. If another row holds 30.00 of 100.00 and the answer
        // leaves 70.00, it opens with 7000. This row has no amount here, so any amount found
        // belongs to another row.
        const bool othersHoldMoney = index > 0 || !in_.lockedLegs.empty() ||
                                     std::any_of(rows_.begin(), rows_.end(), [](const auto& r) {
                                         return r.amount && r.amount->isPositive();
                                     });
        if (othersHoldMoney)
            initial = answer->remaining->cents();
    }
    // Only store credit has a maximum, the same balance that setRowAmount enforces.
    const bool credit = row.method == QLatin1String("store_credit");
    return QVariantMap{
        {"title", row.method == QLatin1String("cash") ? tr3("Cash tendered", "現金收取", "现金收取") : tenderLabel(row.method)},
        {"initialCents", initial},
        {"maxCents", credit ? static_cast<qlonglong>(in_.storeCredit.cents()) : qlonglong(-1)}};
}

} // namespace glimmerpad::checkout

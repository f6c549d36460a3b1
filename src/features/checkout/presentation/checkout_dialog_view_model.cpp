/*
 * Runs a checkout dialog: it holds the tip, discount, tax exemption and tip split entered for a
 * sale, has them priced by a quote controller, and turns the quote into display texts, amounts due
 * and locks on the tenders. start() loads the store and customer data and asks for the first
 * quote; later edits change a field, then call rebuild() and requestQuote(). Questions to the
 * cashier go through ask(), which suspends its caller until answerPrompt() or a close completes
 * the pending answer, with an invalid QVariant meaning cancelled. Coroutines keep a copy of alive_
 * so that after a co_await they can tell whether the view model still exists. They also look at
 * the state again after waiting, since the dialog may have closed or a payment may have begun.
 */
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "core/utils/detach.h"
#include "features/checkout/presentation/split_payment_view_model.h"
#include "features/checkout/presentation/tip_split_panel_view_model.h"

#include "core/utils/money_format.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"
#include "features/checkout/presentation/checkout_sheets_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>

namespace glimmerpad::checkout {

namespace {

// The label follows the active language, so code that has to recognise a row should go by the key.
QVariantMap row(const QString& label, const QString& value, const QString& key = {}) {
    return {{"label", label}, {"value", value}, {"key", key}};
}

} // namespace

CheckoutDialogViewModel::CheckoutDialogViewModel(CheckoutDialogInputs inputs, CheckoutDialogServices services,
                                                 QObject* parent)
    : QObject(parent), in_(std::move(inputs)), svc_(std::move(services)) {
    // A default here lets later code, such as the time stamp of a tax exemption approval, call the
    // clock without testing it.
    if (!svc_.clock)
        svc_.clock = [] { return QDateTime::currentDateTimeUtc(); };
    auto alive = alive_;
    // The request callback holds the repository itself rather than this object. The second
    // callback tells the controller that a payment is running; it tests alive before reading the
    // members, so a late call after destruction answers false.
    quotes_ = std::make_unique<CheckoutQuoteController>(
        [repo = svc_.quotes](CheckoutQuoteRequest r) { return repo->quoteRequest(std::move(r)); },
        [this, alive] { return *alive && (processing_ || tenderInFlight_); }, svc_.reportEvent, svc_.reportFailure);
    quotes_->onChanged = [this] { onQuoteControllerChanged(); };
    previews_ = std::make_unique<TenderPreviewController>(
        [repo = svc_.previews](TenderPreviewRequest r) { return repo->previewRequest(std::move(r)); }, svc_.reportEvent);
    previews_->onChanged = [this] { rebuild(); };
    // Working copy of the sale's lines: the tip split and the staff count read lines_, not
    // in_.lines.
    lines_ = in_.lines;
    edits_.customerPackages = in_.customerPackages;
    edits_.openerName = in_.customerName;
    edits_.openerInitials = in_.initials;
    edits_.openedWithCustomer = in_.customerId.has_value();
    sheets_ = new CheckoutSheetsViewModel(this, svc_.serviceCategories, this);
    buildEgiftFlow();
    egiftBanner_ = new CheckoutEgiftBannerViewModel(this, this);
    // Qt sends LanguageChange to the application object, so the filter sits there; eventFilter()
    // uses it to redo the texts. Qt drops the filter by itself when this object is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Together with the restart in cashEntryChanged() this prices only the last amount of a burst
    // of typing. Keys pressed at 0, 100 and 200 ms cause one pricing, at about 350 ms.
    cashTimer_.setSingleShot(true);
    cashTimer_.setInterval(150);
    connect(&cashTimer_, &QTimer::timeout, this, [this] { priceCashEntry(cashEntry_); });
    // The prompt's model is updated from the signal, so code that changes prompt_ or promptData_
    // must emit promptChanged or the shown prompt stays as it was.
    connect(this, &CheckoutDialogViewModel::promptChanged, this, &CheckoutDialogViewModel::syncPromptModel);
}

// The flag goes down first, so a coroutine that resumes because of the calls below already sees
// that the members are off limits. Completing the open prompt with an invalid value lets its
// waiting caller finish as if it had been cancelled.
CheckoutDialogViewModel::~CheckoutDialogViewModel() {
    *alive_ = false;
    quotes_->dispose();
    previews_->dispose();
    if (promptAnswer_)
        promptAnswer_->complete(QVariant());
}

// Only watches: the event is passed on through the base class, which does not swallow it. An open
// prompt is worded again in place and its pending answer is left alone, so the cashier does not
// lose the question.
bool CheckoutDialogViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        ++wordingGeneration_;
        rebuild();
        if (promptWording_) {
            wordPrompt();
            emit promptChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

void CheckoutDialogViewModel::start() {
    taxExempt_ = false;
    auto alive = alive_;
    if (svc_.storeReads) {
        // Set before the first quote is requested, so tenderLocked() keeps the tenders shut from
        // the start for a sale with a customer. loadMembershipTier() clears it.
        tierLoading_ = in_.customerId.has_value();
        // The returned tasks are not awaited. A QCoro task starts at once and carries on without
        // its handle, so these reads overlap and may end in any order; none may rely on another
        // having finished.
        loadStoreSettings();
        loadCustomTenders();
        if (in_.customerId)
            loadMembershipTier();
    } else if (svc_.discountThreshold) {
        // The object and the flag are passed as parameters, not captured. Parameters are copied
        // into the coroutine's frame, while captures live in the lambda object, which can be gone
        // before the coroutine resumes.
        utils::detach(
            [](CheckoutDialogViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
                const double threshold = co_await self->svc_.discountThreshold();
                if (*alive)
                    self->discountThreshold_ = threshold;
            }(this, alive),
            [this, alive](std::exception_ptr failure) {
                if (*alive)
                    reportError("discount_threshold_load_failed", failure, "warning");
            });
    }
    requestQuote();
    // A deduction taken before (a crash, an earlier dialog, another device) shows in the banner;
    // until the read ends the tenders wait.
    egiftFlow_->loadOpen(existingTicketId());
}

// The threshold and the loyalty switch come in one read of the store's settings; loyalty is read
// only when it is on and the sale has a customer.
QCoro::Task<> CheckoutDialogViewModel::loadStoreSettings() {
    auto alive = alive_;
    std::optional<CheckoutStoreSettings> settings;
    try {
        settings = co_await svc_.storeReads->storeSettings();
    } catch (...) {
        if (*alive)
            reportError("discount_threshold_load_failed", std::current_exception(), "warning");
    }
    // A failed read arrives here with settings still empty and leaves the threshold as it was. An
    // answer that comes after the dialog closed is dropped.
    if (!*alive || !open_ || !settings)
        co_return;
    discountThreshold_ = settings->discountPinThreshold;
    if (settings->loyaltyEnabled && in_.customerId)
        co_await loadLoyalty();
}

// Dereferences in_.customerId without a test, so a caller must have checked it, as
// loadStoreSettings() does. A failed read leaves loyaltyLoaded_ untouched, whereas a successful
// read with no balance counts as loaded with 0 points.
QCoro::Task<> CheckoutDialogViewModel::loadLoyalty() {
    auto alive = alive_;
    std::optional<LoyaltyDto> balance;
    try {
        balance = co_await svc_.storeReads->loyalty(*in_.customerId);
    } catch (...) {
        if (*alive) {
            qDebug().noquote() << "[CheckoutDialog] loyalty load failed:"
                               << QString::fromStdString(loggableFailure(std::current_exception()));
            reportError("loyalty_load_failed", std::current_exception(), "warning");
        }
        co_return;
    }
    if (!*alive || !open_)
        co_return;
    loyaltyLoaded_ = true;
    loyaltyPoints_ = balance ? balance->pointsBalance : 0;
    loyaltyPointsValue_ = balance ? balance->pointsBalanceValue : std::nullopt;
    rebuild();
    requestQuote();
}

QCoro::Task<> CheckoutDialogViewModel::loadCustomTenders() {
    auto alive = alive_;
    try {
        QStringList names = co_await svc_.storeReads->customTenders();
        if (*alive) {
            customTenderNames_ = std::move(names);
            rebuild();
        }
    } catch (...) {
        // No custom tiles then; the built-in tenders still work.
        if (*alive)
            reportError("payment_types_load_failed", std::current_exception(), "warning");
    }
}

// Needs a customer id, which start() checks. The quote is requested again whether or not a tier
// was found, and that happens before the waiting flag is cleared below, so the tenders do not open
// between the two steps.
QCoro::Task<> CheckoutDialogViewModel::loadMembershipTier() {
    auto alive = alive_;
    try {
        auto tier = co_await svc_.storeReads->customerTier(*in_.customerId);
        if (*alive && open_) {
            membershipTier_ = std::move(tier);
            if (membershipTier_)
                tierRequote_ = true;
            requestQuote();
        }
    } catch (...) {
        if (*alive) {
            qDebug().noquote() << "[CheckoutDialog] membership tier load failed:"
                               << QString::fromStdString(loggableFailure(std::current_exception()));
            reportError("membership_tier_load_failed", std::current_exception(), "warning");
        }
    }
    // Whatever the answer, the money state stops waiting for the tier.
    if (*alive && open_) {
        // Reached after a failed read as well. tenderLocked() includes this flag, so leaving it
        // set would keep a sale from being paid just because the tier could not be read.
        tierLoading_ = false;
        rebuild();
    }
}

AppLanguage CheckoutDialogViewModel::lang() const {
    return activeLanguage();
}

void CheckoutDialogViewModel::toast(const QString& text, bool error) const {
    if (svc_.toast)
        svc_.toast(text, error);
}

// Does nothing when no event sink was supplied. The message names the kind of failure through
// failureTypeName() and does not add the exception's own text.
void CheckoutDialogViewModel::reportError(const std::string& reason, const std::exception_ptr& error,
                                          const char* severity, nlohmann::ordered_json extra) const {
    if (!svc_.reportEvent)
        return;
    network::ClientEvent e{"error", severity, "checkout: " + reason + " (" + failureTypeName(error) + ")",
                           {{"reason", reason}, {"screen", "checkout"}}};
    // Written after reason and screen, so an extra entry with one of those keys replaces the
    // standard value.
    for (auto& [k, v] : extra.items())
        e.context[k] = v;
    svc_.reportEvent(e);
}

void CheckoutDialogViewModel::reportMoneyFailure(const std::exception_ptr& error, const std::string& operation) const {
    if (svc_.reportFailure)
        svc_.reportFailure(network::classifyMoneyFailure(error, operation));
}

void CheckoutDialogViewModel::userAction(const std::string& action, const std::optional<std::string>& value) const {
    // A breadcrumb, never more: a failure to write it is not the cashier's problem.
    try {
        qDebug().noquote() << "[CheckoutDialog] user_action" << QString::fromStdString(action)
                           << (value ? QString::fromStdString(*value) : QString());
    } catch (...) {
    }
}

// open_ goes down before the prompt is completed, so a coroutine woken by that completion finds
// the dialog closed and gives up its work. The guard at the top makes a second call harmless and
// keeps it from emitting closedChanged again.
void CheckoutDialogViewModel::closeDialog() {
    if (!open_)
        return;
    open_ = false;
    if (promptAnswer_)
        promptAnswer_->complete(QVariant());
    emit closedChanged();
}

// Merges the words into promptData_ key by key. Entries that are not wording, such as amounts,
// survive a language change; where both hold the same key, the wording wins.
void CheckoutDialogViewModel::wordPrompt() {
    if (!promptWording_)
        return;
    const QVariantMap words = promptWording_();
    for (auto it = words.begin(); it != words.end(); ++it)
        promptData_[it.key()] = it.value();
}

// Shows a prompt and suspends until it is answered, replaced or closed. The wording is kept as a
// function beside the data so that eventFilter() can run it again in another language. Callers
// must treat an invalid result as a cancel; toBool() on it gives false, so yes/no questions need
// no separate test.
QCoro::Task<QVariant> CheckoutDialogViewModel::ask(QString kind, QVariantMap data,
                                                    std::function<QVariantMap()> wording) {
    // There is one prompt at a time: opening a new one cancels the one before it, otherwise its
    // caller would wait for an answer that can no longer come.
    if (promptAnswer_)
        promptAnswer_->complete(QVariant());
    // Shared between the member and this coroutine, so the awaited object stays alive even after
    // promptAnswer_ has been pointed at a newer prompt.
    auto answer = std::make_shared<PendingAnswer<QVariant>>();
    promptAnswer_ = answer;
    prompt_ = kind;
    promptData_ = std::move(data);
    promptWording_ = std::move(wording);
    wordPrompt();
    emit promptChanged();
    auto alive = alive_;
    QVariant value = co_await answer;
    // Compares identity, not just presence. A replaced prompt may resume when a newer one is
    // already stored, and clearing the fields then would wipe the newer question from the screen.
    if (*alive && promptAnswer_ == answer) {
        promptAnswer_.reset();
        prompt_.clear();
        promptData_.clear();
        promptWording_ = nullptr;
        emit promptChanged();
    }
    co_return value;
}

// Keeps the one-row model in step with the prompt. While the kind stays the same only the row is
// replaced; a change of kind first empties the model and then announces the new kind. Going from
// "discount" to "amount" therefore emits promptModelMoved twice, once with no kind and once with
// "amount", before the new row is set.
void CheckoutDialogViewModel::syncPromptModel() {
    if (prompt_ != promptModelKind_) {
        if (!promptModelKind_.isEmpty()) {
            promptModel_.setRows({});
            promptModelKind_.clear();
            emit promptModelMoved();
        }
        if (!prompt_.isEmpty()) {
            promptModelKind_ = prompt_;
            emit promptModelMoved();
        }
    }
    if (prompt_.isEmpty())
        return;
    // The two split prompts also carry their own view model in the row. It has to exist by the
    // time promptChanged is emitted, so it must be created before ask() is called.
    QVariantMap shown{{"key", prompt_}, {"info", promptData_}};
    if (prompt_ == QLatin1String("splitPayment"))
        shown.insert("split", QVariant::fromValue<QObject*>(splitPayment()));
    else if (prompt_ == QLatin1String("tipSplit"))
        shown.insert("tipSplit", QVariant::fromValue<QObject*>(tipSplitPanel()));
    promptModel_.setRows({shown});
}

// The local copy keeps the answer alive during complete(), because the resumed ask() may reset
// promptAnswer_. With no prompt open the value is ignored.
void CheckoutDialogViewModel::answerPrompt(const QVariant& value) {
    if (auto answer = promptAnswer_)
        answer->complete(value);
}

QCoro::Task<bool> CheckoutDialogViewModel::confirmDiscard() {
    // A negative tipRate_ stands for a custom tip and still counts as an entry, since the test is
    // for presence. Points count from 1 upwards.
    const bool entered = discountCode_ || tipRate_ || customTip_.isPositive() || tipSplit_ || redeemPoints_ >= 1 ||
                         taxExempt_;
    if (!entered)
        co_return true;
    // The texts are built inside the function rather than beforehand, so running it again after a
    // language change gives them in the new language.
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{
                    {"title", tr3("Discard these changes?", "要放棄這些變更嗎？", "要放弃这些变更吗？")},
                    {"message", tr3("The discount, tip and redeemed points on this order haven't been saved yet. Closing "
                                    "checkout discards them. The items stay in the cart.",
                                    "這筆訂單的折扣、小費和已兑換點數還沒儲存，關閉結帳就會丟失。購物車裡的項目會保留。",
                                    "这笔订单的折扣、小费和已兑换点数还没保存，关闭结账就会丢失。购物车里的项目会保留。")},
                    {"confirm", tr3("Discard", "放棄", "放弃")},
                    {"cancel", tr3("Keep editing", "繼續編輯", "继续编辑")}};
    };
    QVariantMap prompt6;
    const QVariant answer = co_await ask("discard", std::move(prompt6), std::move(wording));
    co_return answer.toBool();
}

// subLine and promptText come in as functions for the same reason the wording does: they are
// called again on a language change. The amount is formatted once, when the question is put.
// Either function may be empty and then gives an empty text, and so does an empty method.
QCoro::Task<bool> CheckoutDialogViewModel::confirmPayment(Money amount, const QString& method,
                                                          std::function<QString()> subLine,
                                                          std::function<QString()> promptText) {
    QVariantMap prompt7{{"amountText", checkoutMoney(amount)}, {"method", method}};
    std::function<QVariantMap()> wording = [this, method, subLine = std::move(subLine),
                                            promptText = std::move(promptText)] {
        return QVariantMap{{"methodLabel", method.isEmpty() ? QString() : checkoutTenderLabel(lang(), method)},
                           {"subLine", subLine ? subLine() : QString()},
                           {"prompt", promptText ? promptText() : QString()},
                           {"title", tr3("Confirm Payment", "確認付款", "确认付款")},
                           {"confirm", tr3("Confirm", "確認", "确认")},
                           {"cancel", tr3("Cancel", "取消", "取消")}};
    };
    const QVariant answer = co_await ask("confirmPayment", std::move(prompt7), std::move(wording));
    co_return answer.toBool();
}

void CheckoutDialogViewModel::closeWithConfirm() {
    runCloseWithConfirm();
}

// Refuses to run during a payment, after the sale is finished, or while an earlier close is still
// being decided.
QCoro::Task<> CheckoutDialogViewModel::runCloseWithConfirm() {
    if (closing_ || finished_ || processing_ || tenderInFlight_)
        co_return;
    // Set before the question is asked, so a second close request does not put the same prompt up
    // again. It is cleared on the paths that keep the dialog from closing here, otherwise a later
    // close would be ignored.
    closing_ = true;
    auto alive = alive_;
    const bool discard = co_await confirmDiscard();
    if (!*alive)
        co_return;
    if (!discard || !open_) {
        closing_ = false;
        co_return;
    }
    userAction("cancel_checkout");
    // Held while the release is awaited and given back before the dialog closes. If the object was
    // destroyed in the meantime there is no lock left to return, so that check comes first.
    takeTenderLock();
    // An e-gift deduction with no card payment behind it goes back to the card; the dialog closes
    // whatever the release answered (a refusal was told, and the ticket keeps its banner).
    co_await releaseEgiftIfNoCard(true);
    if (!*alive)
        co_return;
    releaseTenderLock();
    // The state can have moved on during the release, so it is read again before closing.
    if (!open_ || finished_) {
        closing_ = false;
        co_return;
    }
    closeDialog();
}

// The first id that is set wins: the ticket ensured by this dialog comes before the three handed
// in with the inputs. The result is empty when none is set, and callers have to allow for that.
std::optional<std::int64_t> CheckoutDialogViewModel::existingTicketId() const {
    if (ensuredTicketId_)
        return ensuredTicketId_;
    if (in_.existingTicketId)
        return in_.existingTicketId;
    if (in_.collectedFromTicketId)
        return in_.collectedFromTicketId;
    return in_.voucherTicketId;
}

// Goes from the strongest reason to wait to the weakest and returns the first that applies. An
// empty text means there is nothing to explain, or that busy() is the reason for the lock.
QString CheckoutDialogViewModel::pendingText() const {
    switch (moneyState()) {
    case CheckoutMoneyState::failed:
        return tr3("Couldn't get the price. Check the connection and try again.", "無法取得價格，請檢查連線後再試一次。",
                   "无法取得价格，请检查连接后再试一次。");
    case CheckoutMoneyState::pending:
        if (tierLoading_)
            return tr3("Checking member benefits…", "正在確認會員優惠…", "正在确认会员优惠…");
        return tr3("Confirming the price…", "正在確認價格…", "正在确认价格…");
    case CheckoutMoneyState::ready:
        break;
    }
    if (quoteStale())
        return tr3("The price may be out of date. Retry to update it.", "價格可能已過時，請重試更新。",
                   "价格可能已过时，请重试更新。");
    if (tenderLocked() && !busy())
        return tr3("Confirming the price…", "正在確認價格…", "正在确认价格…");
    return {};
}

// Amounts are shown only while the money state is ready. Until then q is null: subtotal and tax
// stay in place with a dash, and the optional rows are left out. Discount, points and deposit are
// held as positive amounts and get their minus sign here.
QVariantList CheckoutDialogViewModel::totalRows() const {
    QVariantList rows;
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    const auto figure = [&](Money m) { return q ? checkoutMoney(m) : QString::fromUtf8("—"); };
    // The argument is evaluated before figure() can test q, so the null check is needed here as
    // well.
    rows.push_back(row(tr3("Subtotal", "小計", "小计"), figure(q ? q->displaySubtotal.value_or(q->rawSubtotal) : Money()),
                       "subtotal"));
    if (q && q->effectiveDiscountAmount.isPositive())
        rows.push_back(row(tr3("Discount", "折扣", "折扣"), "-" + checkoutMoney(q->effectiveDiscountAmount), "discount"));
    if (q && q->pointsValue.isPositive())
        rows.push_back(row(tr3("Points", "點數", "点数"), "-" + checkoutMoney(q->pointsValue), "points"));
    const Money tax = q ? q->serviceTax + q->productTax + q->packageTax : Money();
    rows.push_back(row(tr3("Tax", "稅金", "税金"), figure(tax), "tax"));
    if (q && q->tipAmount.isPositive())
        rows.push_back(row(tr3("Tip", "小費", "小费"), checkoutMoney(q->tipAmount), "tip"));
    // Only a deposit of the credit kind reduces the amount due, which matches the choice made in
    // due().
    if (q && q->depositKind == CheckoutDepositKind::credit && q->depositAmount.isPositive())
        rows.push_back(row(tr3("Online deposit", "線上定金", "线上定金"), "-" + checkoutMoney(q->depositAmount), "deposit"));
    return rows;
}

QString CheckoutDialogViewModel::totalText() const {
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    return q ? checkoutMoney(q->total) : QString::fromUtf8("—");
}

QString CheckoutDialogViewModel::dueText() const {
    const auto d = moneyState() == CheckoutMoneyState::ready ? due() : std::nullopt;
    return d ? checkoutMoney(*d) : QString::fromUtf8("—");
}

// A negative amount due counts as nothing left to pay. A missing quote does not, so the tip
// choices are not locked merely because the price is unknown.
bool CheckoutDialogViewModel::zeroDue() const {
    const auto d = due();
    return moneyState() == CheckoutMoneyState::ready && d && !d->isPositive();
}

// The amount after applied but unbooked deductions takes precedence over the one after a deposit,
// and the plain amount due comes last. The money state is not looked at here; callers that show
// the figure must check it themselves.
std::optional<Money> CheckoutDialogViewModel::due() const {
    const auto q = quote();
    if (!q)
        return std::nullopt;
    if (!appliedUnbooked().empty() && q->amountDueAfterUnbooked)
        return *q->amountDueAfterUnbooked;
    if (q->depositKind == CheckoutDepositKind::credit)
        return q->amountDueAfterDeposit;
    return q->amountDue;
}

QVariantList CheckoutDialogViewModel::tipOptions() const {
    // Nothing left to pay locks every choice; without a tip base a rate would tip nothing.
    const bool locked = zeroDue();
    const bool noBase = !tipBaseKnown();
    QVariantList out;
    out.push_back(QVariantMap{{"label", tr3("None", "無", "无")}, {"selected", !tipRate_ && !locked}, {"enabled", !locked}});
    // Exact comparison of doubles works because chooseTip() copies the value out of this same
    // list. The custom marker -1 is negative and so matches no ordinary rate.
    for (double rate : in_.tipRates)
        out.push_back(QVariantMap{{"label", utils::formatRatePercent(rate) + "%"},
                                  {"selected", tipRate_ && *tipRate_ == rate && !locked && !noBase},
                                  {"enabled", !locked && !noBase}});
    // Stays enabled without a tip base, because a custom tip is an amount and not a share of
    // something. It shows the entered amount once there is one.
    out.push_back(QVariantMap{
        {"label", tipRate_ && *tipRate_ < 0 && customTip_.isPositive() ? checkoutMoney(customTip_) : tr3("Custom", "自訂", "自定义")},
        {"selected", tipRate_ && *tipRate_ < 0 && !locked},
        {"enabled", !locked}});
    return out;
}

bool CheckoutDialogViewModel::tipBaseKnown() const {
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    return q && q->tipBase.isPositive();
}

// The set counts different people, not lines. Two services by staff 7 and a product by staff 9
// give 2, so a split is offered; three lines all by staff 7 give 1 and it is not. Lines without a
// staff id are skipped.
bool CheckoutDialogViewModel::tipSplitOffered() const {
    std::set<std::int64_t> staff;
    for (const auto& s : lines_.services)
        if (s.staffId)
            staff.insert(*s.staffId);
    for (const auto& p : lines_.products)
        if (p.staffId)
            staff.insert(*p.staffId);
    for (const auto& p : lines_.packages)
        if (p.staffId)
            staff.insert(*p.staffId);
    return staff.size() > 1;
}

QString CheckoutDialogViewModel::tipText() const {
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    return q ? checkoutMoney(q->tipAmount) : QString::fromUtf8("—");
}

// True while the price is missing, unusable or about to change, or while a payment is running.
// runToggleTaxExempt() relies on it too, so a condition added here also stops the exemption from
// being switched.
bool CheckoutDialogViewModel::tenderLocked() const {
    return processing_ || tenderInFlight_ || tierLoading_ || edits_.lineEditsInFlight > 0 || quotes_->loading() ||
           resolvingDiscount_ || quoteUnusable() || !quote();
}

// Adds problems with the sale itself, such as a deposit that was not captured or a voucher issue.
// They stop payment but are kept out of tenderLocked(), so they do not prevent a change of the tax
// exemption.
bool CheckoutDialogViewModel::tenderBlocked() const {
    const auto q = quote();
    return tenderLocked() || egiftFlow_->stale() ||
           (q && (q->depositKind == CheckoutDepositKind::notCaptured || q->depositRefundInProgress ||
                  !q->voucherIssues.empty() || !q->voucherSaleIssues.empty()));
}

// With storeReads present the names come only from its answer and count as empty until that
// arrives; the callback is used just when there is no storeReads.
QStringList CheckoutDialogViewModel::customTenders() const {
    if (svc_.storeReads)
        return customTenderNames_.value_or(QStringList());
    return svc_.customTenders ? svc_.customTenders() : QStringList();
}

bool CheckoutDialogViewModel::storeCreditOffered() const {
    const auto q = quote();
    return q && q->storeCreditBalance && q->storeCreditBalance->isPositive();
}

// The index counts the rates from 0. With three rates, 0 to 2 pick a rate, 3 opens the custom
// prompt, and another value such as -1 means no tip. That is one less than the position in
// tipOptions(), whose first entry is None.
void CheckoutDialogViewModel::chooseTip(int index) {
    if (busy())
        return;
    const int n = static_cast<int>(in_.tipRates.size());
    if (index == n) {
        userAction("select_tip", std::to_string(-1.0));
        runChooseCustomTip();
        return;
    }
    tipRate_ = index >= 0 && index < n ? std::optional<double>(in_.tipRates[static_cast<std::size_t>(index)])
                                       : std::nullopt;
    // An earlier custom amount must not linger beside a listed rate, as it would be offered again
    // as the starting value of the custom prompt.
    customTip_ = Money();
    // No tip leaves nothing to share out.
    if (!tipRate_)
        tipSplit_.reset();
    userAction("select_tip", tipRate_ ? std::optional<std::string>(std::to_string(*tipRate_)) : std::nullopt);
    rebuild();
    requestQuote();
}

QCoro::Task<> CheckoutDialogViewModel::runChooseCustomTip() {
    auto alive = alive_;
    QVariantMap prompt8{{"initialCents", static_cast<qlonglong>(customTip_.cents())}};
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{{"title", tr3("Tip (custom)", "小費（自訂）", "小费（自定义）")}};
    };
    const QVariant answer = co_await ask("amount", std::move(prompt8), std::move(wording));
    if (!*alive || !answer.isValid())
        co_return;
    customTip_ = Money::fromCents(answer.toLongLong());
    // The rate -1 marks the tip as an amount. An answer of 500 cents gives a custom tip of 5.00
    // with rate -1; an answer of 0 clears the rate, which is the same as choosing None.
    tipRate_ = customTip_.isPositive() ? std::optional<double>(-1) : std::nullopt;
    // The shares must add up to the tip that is charged; a custom tip is not rescaled by the quote.
    if (tipSplit_) {
        auto rescaled = rescaleTipSplit(*tipSplit_, customTip_);
        if (rescaled.empty())
            tipSplit_.reset();
        else
            tipSplit_ = std::move(rescaled);
    }
    rebuild();
    requestQuote();
}

void CheckoutDialogViewModel::openDiscount() {
    runOpenDiscount();
}

QCoro::Task<> CheckoutDialogViewModel::runOpenDiscount() {
    if (busy() || resolvingDiscount_)
        co_return;
    auto alive = alive_;
    QVariantMap prompt9;
    prompt9.insert(QStringLiteral("percent"), false);
    prompt9.insert(QStringLiteral("error"), QString());
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{{"title", tr3("Discount", "折扣", "折扣")}};
    };
    const QVariant answer = co_await ask("discount", std::move(prompt9), std::move(wording));
    if (!*alive || !answer.isValid())
        co_return;
    const QVariantMap entry = answer.toMap();
    const qlonglong value = entry.value("cents").toLongLong();
    // An entry without a "cents" value reads as 0 and so ends here too, leaving an existing
    // discount in place.
    if (value <= 0)
        co_return;
    userAction("apply_manual_discount");
    CheckoutQuoteDiscount candidate;
    if (entry.value("percent").toBool()) {
        candidate.type = "percent";
        // The keypad gives hundredths: 1000 is 10 %.
        candidate.value = static_cast<double>(value) / 10000.0;
    } else {
        candidate.type = "fixed";
        // A fixed discount is given in dollars, while a percentage is given as a fraction: 550
        // from the keypad becomes 5.5 here, whereas 1000 as a percentage becomes 0.1.
        candidate.value = Money::fromCents(value).dollars();
    }
    QString label = tr3("Manual", "手動", "手动");
    co_await resolveAndApplyDiscount(candidate, true, std::move(label));
}

// Refused while a discount is still being resolved, so the two changes do not overlap.
void CheckoutDialogViewModel::removeDiscount() {
    if (resolvingDiscount_)
        return;
    ++editGeneration_;
    discountAmount_ = Money();
    discountCode_.reset();
    discountIsManual_ = false;
    rebuild();
    requestQuote();
}

void CheckoutDialogViewModel::toggleTaxExempt() {
    runToggleTaxExempt();
}

QCoro::Task<> CheckoutDialogViewModel::runToggleTaxExempt() {
    if (tenderLocked())
        co_return;
    // Blocks only switching the exemption on; one that is already set can still be taken off.
    if (mixesCertificate() && !taxExempt_)
        co_return;
    auto alive = alive_;
    // A missing permission callback counts as not permitted. Approval is then needed for switching
    // off as well as on, and without a way to ask for it the call ends with nothing changed.
    if (!(svc_.can && svc_.can(Permission::taxExempt))) {
        if (!svc_.askApproval)
            co_return;
        const auto token = co_await svc_.askApproval(Permission::taxExempt);
        if (!*alive || !token)
            co_return;
        taxExemptApprovalToken_ = token;
        taxExemptApprovalAt_ = svc_.clock();
    }
    taxExempt_ = !taxExempt_;
    rebuild();
    requestQuote();
}

void CheckoutDialogViewModel::openTipSplit() {
    runOpenTipSplit();
}

// Lets the cashier share the quoted tip among staff. It needs a ready quote with no newer one
// loading, because the shares are worked out from the quote's tip amount.
QCoro::Task<> CheckoutDialogViewModel::runOpenTipSplit() {
    if (busy() || !quote() || moneyState() != CheckoutMoneyState::ready || quotes_->loading())
        co_return;
    auto alive = alive_;
    // The staff who may be added; the split still opens when they cannot be read.
    std::vector<TipSplitStaffMember> staff;
    TipSplitStaffNow now;
    if (svc_.activeStaff) {
        try {
            staff = co_await svc_.activeStaff();
        } catch (...) {
            if (*alive)
                reportError("tip_split_staff_load_failed", std::current_exception(), "warning");
        }
    }
    if (svc_.staffNow && *alive) {
        try {
            now = co_await svc_.staffNow();
        } catch (...) {
            // Nobody is flagged when the schedules cannot be read.
        }
    }
    // The staff reads may have taken a while, so the conditions from the top are tested again and
    // the quote is fetched afresh rather than carried across the wait.
    const auto q = *alive ? quote() : nullptr;
    if (!q || !open_ || busy() || moneyState() != CheckoutMoneyState::ready || quotes_->loading())
        co_return;
    std::vector<TipLine> tipLines;
    for (const auto& s : lines_.services)
        tipLines.push_back({s.price, s.staffId, s.staffName});
    // Products are weighed by the whole line: three at 12.00 count as 36.00. Services and packages
    // have no quantity here and go in at their price.
    for (const auto& p : lines_.products)
        tipLines.push_back({p.price.times(p.quantity), p.staffId, p.staffName.value_or(QString())});
    for (const auto& p : lines_.packages)
        tipLines.push_back({p.price, p.staffId, p.staffName.value_or(QString())});
    // A split confirmed earlier is opened again as it was; the default is worked out from the
    // lines only when there is none.
    const auto split = tipSplit_ ? *tipSplit_ : defaultTipSplit(tipLines, q->tipAmount);
    QVariantList rows;
    for (const auto& e : split)
        rows.push_back(QVariantMap{{"staffId", static_cast<qlonglong>(e.staffId)}, {"name", e.staffName},
                                   {"cents", static_cast<qlonglong>(e.amount.cents())}});
    std::set<std::int64_t> onSale;
    for (const auto& l : tipLines)
        if (l.staffId)
            onSale.insert(*l.staffId);
    // Deleted later rather than at once, so code still running on the old panel in this event can
    // finish with it.
    if (tipSplitPanel_)
        tipSplitPanel_->deleteLater();
    // Must come before ask(), which emits promptChanged and so makes syncPromptModel() put this
    // panel into the row.
    tipSplitPanel_ = new TipSplitPanelViewModel(split, std::nullopt, q->tipAmount, this,
                                                tipSplitStaffOptions(now, staff, onSale));
    auto* panel = tipSplitPanel_;
    QVariantMap prompt10{{"rows", rows}, {"pendingCents", static_cast<qlonglong>(q->tipAmount.cents())}};
    std::function<QVariantMap()> wording = [] {
        return QVariantMap{{"title", tr3("Split tip", "分配小費", "分配小费")}};
    };
    const QVariant answer = co_await ask("tipSplit", std::move(prompt10), std::move(wording));
    if (!*alive)
        co_return;
    // The panel goes with its prompt, unless a newer panel has already taken its place.
    if (tipSplitPanel_ == panel) {
        panel->deleteLater();
        tipSplitPanel_ = nullptr;
        emit promptChanged();
    }
    if (!answer.isValid())
        co_return;
    std::vector<TipSplitEntry> confirmed;
    for (const QVariant& v : answer.toList()) {
        const QVariantMap m = v.toMap();
        confirmed.push_back({m.value("staffId").toLongLong(), m.value("name").toString(),
                             Money::fromCents(m.value("cents").toLongLong())});
    }
    // The rows come back from the prompt and are checked before being stored; a split that fails
    // leaves the tip and the earlier split unchanged.
    if (!tipSplitIsConfirmable(confirmed, std::nullopt))
        co_return;
    tipSplit_ = confirmed;
    // The tip charged is taken from the shares so that the two agree. Shares of 600 and 400 cents
    // give a custom tip of 10.00 with rate -1, even if the tip was first chosen as a percentage.
    customTip_ = tipSplitTotal(confirmed);
    tipRate_ = -1;
    rebuild();
    requestQuote();
}

TipSplitPanelViewModel* CheckoutDialogViewModel::tipSplitPanel() const {
    return tipSplitPanel_;
}

// The amount is stored at once but priced only when the timer fires; start() on a running timer
// begins its interval again.
void CheckoutDialogViewModel::cashEntryChanged(qlonglong tenderedCents) {
    cashEntry_ = Money::fromCents(tenderedCents);
    cashTimer_.start();
}

QString checkoutMoney(Money m) {
    return utils::formatMoney(m.dollars());
}

QString surchargeLabel(double rate) {
    const QString r = utils::formatRatePercent(rate);
    // Only %1 is a placeholder. The percent sign after it has no digit behind it, so arg() leaves
    // it in: a rate text of 3 gives "Surcharge (3%)".
    return tr3(QStringLiteral("Surcharge (%1%)"), QStringLiteral("附加費 (%1%)"), QStringLiteral("附加费 (%1%)")).arg(r);
}

QString cashDiscountLabel(double rate) {
    const QString r = utils::formatRatePercent(rate);
    return tr3(QStringLiteral("Cash Discount (%1%)"), QStringLiteral("現金折扣 (%1%)"), QStringLiteral("现金折扣 (%1%)")).arg(r);
}

// Looks for the charge in the preview first, taking the first leg with the same method. Without a
// match the leg's own amount is returned only for an online deposit or when the mode is "none";
// otherwise the result is empty, so the caller can tell that the charge is not known yet.
std::optional<Money> legChargeShown(const models::PaymentEntry& leg, const std::optional<TenderPreviewResult>& preview,
                                    const QString& mode) {
    if (preview)
        for (const auto& l : preview->legs)
            if (l.method == leg.method)
                return l.charge;
    if (leg.method == QLatin1String("online_deposit") || mode == QLatin1String("none"))
        return leg.amount;
    return std::nullopt;
}

} // namespace glimmerpad::checkout

/*
 * Takes e-gift money for a ticket before its checkout and gives it back when the sale does not go
 * through. deduct creates a deduction at the primary, follows it until it leaves "pending", and
 * writes its id into the payment leg. egift_ is the deduction the banner shows; needsReread_ and
 * unknownCheckoutTicketId_ record that the primary's state is in doubt, and rereadIfNeeded must
 * clear that doubt before another payment goes on. The coroutines hold a shared pointer to the
 * flow while they wait, and test mounted() or alive_ before they act on the screen.
 */
#include "features/checkout/data/egift_deduction_flow.h"

#include "core/network/http/api_error.h"
#include "core/utils/money_format.h"
#include "core/utils/refusal_words.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/data/egift_messages.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::checkout {

namespace {

QString flowText(AppLanguage lang, const char* en, const char* hant, const char* hans) {
    return tr3(lang, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

// The result is dereferenced untested, so egiftRefusalMessage must keep a text for "egift_lock" in
// each language.
QString lockText(AppLanguage lang) {
    return *egiftRefusalMessage(lang, "egift_lock");
}

QString checkFailedText(AppLanguage lang) {
    return flowText(lang,
                    "Couldn't check this ticket's e-gift payment with the main device, so nothing was charged. Please try again.",
                    "無法向主機確認此單的電子禮品卡付款，未進行收款。請再試一次。",
                    "无法向主机确认此单的电子礼品卡付款，未进行收款。请再试一次。");
}

QString unknownOutcomeText(AppLanguage lang) {
    return flowText(lang,
                    "Couldn't confirm with the main device whether this payment went through. Nothing more is charged "
                    "until it answers: tap Continue payment or Release e-gift to check again.",
                    "無法向主機確認這筆付款是否已完成。在主機回應前不會再收任何款項：請點選電子禮品卡的「繼續付款」或「釋放電子禮品卡」再次確認。",
                    "无法向主机确认这笔付款是否已完成。在主机回应前不会再收任何款项：请点选电子礼品卡的「继续付款」或「释放电子礼品卡」再次确认。");
}

// Gives only the kind of the error, so the log line in loadOpen carries neither the message nor
// the reply body.
std::string egiftFailureKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const StoredValueRefusal&) {
        return "StoredValueRefusal";
    } catch (...) {
        return "unknown";
    }
}

} // namespace

// Reduces an error to the status and code of an answered refusal. None means nobody answered or
// the error is of another type, and callers then treat the outcome as unknown. A
// StoredValueRefusal has no HTTP status of its own and is given 404, which lets egiftRouteMissing
// judge both kinds with one test.
std::optional<EgiftFailure> egiftHttpFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return std::nullopt;
        EgiftFailure f;
        f.status = e.reply->status;
        f.code = e.errorCode();
        // Parsing with exceptions off gives a discarded value for a broken body, which fails
        // is_object(), so the status and code already read are still returned.
        const auto body = nlohmann::json::parse(e.reply->body, nullptr, false);
        if (body.is_object()) {
            if (const auto s = body.find("cardStatus"); s != body.end() && s->is_string())
                f.cardStatus = s->get<std::string>();
            f.hasDeductionId = body.contains("deductionId");
        }
        return f;
    } catch (const StoredValueRefusal& e) {
        EgiftFailure f;
        f.status = 404;
        f.code = e.code();
        return f;
    } catch (...) {
        return std::nullopt;
    }
}

// The code decides: a bare 404 means the route is missing, while a 404 with "card_not_found" is a
// real answer about a card and gives false.
bool egiftRouteMissing(const std::exception_ptr& error) {
    const auto f = egiftHttpFailure(error);
    // A store whose primary serves no e-gift at all answers as a missing route does.
    return f && f->status == 404 && (f->code.empty() || f->code == kStoredValueUnavailable);
}

// True when the request may have reached the primary though no reply came back. An error that
// carries a reply is never lost, whatever its kind.
bool egiftLostAnswer(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        using K = network::ApiErrorKind;
        return !e.reply && (e.kind == K::receiveTimeout || e.kind == K::sendTimeout || e.kind == K::connectionError ||
                            e.kind == K::unknown);
    } catch (...) {
        return false;
    }
}

std::optional<EgiftLookupFailure> egiftLookupFailureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EgiftLookupException& e) {
        return e.failure();
    } catch (const network::ApiError& e) {
        // An answered ApiError leaves the handler here and, like a StoredValueRefusal, is sorted
        // by its code below.
        if (!e.reply)
            return EgiftLookupFailure::offline;
    } catch (const StoredValueRefusal&) {
    } catch (...) {
        return std::nullopt;
    }
    // Must come before the code tests: a 404 with an empty code would otherwise end as
    // "unavailable" instead of pointing at the primary.
    if (egiftRouteMissing(error))
        return EgiftLookupFailure::primaryOutdated;
    const auto refusal = egiftHttpFailure(error);
    const std::string code = refusal ? refusal->code : std::string();
    if (code == "card_not_found" || code == "invalid_card_number")
        return EgiftLookupFailure::notFound;
    if (code == "rate_limited")
        return EgiftLookupFailure::rateLimited;
    if (code == "offline" || code == "not_onboarded")
        return EgiftLookupFailure::offline;
    return EgiftLookupFailure::unavailable;
}

EgiftDeductionFlow::EgiftDeductionFlow(std::shared_ptr<EgiftPort> port, Hooks hooks)
    : port_(std::move(port)), hooks_(std::move(hooks)) {}

void EgiftDeductionFlow::toast(const QString& text, bool error) const {
    if (hooks_.toast && mounted())
        hooks_.toast(text, error);
}

// Unlike toast, this does not ask mounted(), so a failure that arrives after the dialog has closed
// is still reported.
void EgiftDeductionFlow::report(const std::string& reason, std::exception_ptr error, const char* severity,
                                nlohmann::ordered_json extra) const {
    if (hooks_.report)
        hooks_.report(reason, std::move(error), severity, std::move(extra));
}

void EgiftDeductionFlow::changed() const {
    if (onChanged)
        onChanged();
}

bool EgiftDeductionFlow::spends(const std::vector<models::PaymentEntry>& legs) {
    return std::any_of(legs.begin(), legs.end(),
                       [](const models::PaymentEntry& l) { return l.method == QLatin1String("egift_card"); });
}

// Forgets the deduction and both doubts, but leaves touched_ as it is: a later failed read can
// still demand a reread.
void EgiftDeductionFlow::settle() {
    egift_.reset();
    needsReread_ = false;
    unknownCheckoutTicketId_.reset();
    stale_ = false;
    changed();
}

// True means the payment may go on. The doubts are cleared in order: first whether an unanswered
// checkout completed, since a paid ticket ends the matter, then which deduction is open.
QCoro::Task<bool> EgiftDeductionFlow::rereadIfNeeded(std::optional<std::int64_t> ticketId) {
    const auto keep = shared_from_this();
    if (!rereadPending())
        co_return true;
    if (unknownCheckoutTicketId_) {
        const std::int64_t unknown = *unknownCheckoutTicketId_;
        std::optional<bool> completed;
        // Three answers are possible: true, false and none for not known. Without the hook it
        // stays none, which blocks the payment below rather than risking a second charge.
        if (hooks_.ticketCompleted)
            completed = co_await hooks_.ticketCompleted(unknown);
        if (!mounted())
            co_return false;
        if (completed == true) {
            if (hooks_.finishAsPaid)
                hooks_.finishAsPaid(flowText(lang(), "The payment went through. The ticket is paid.",
                                             "付款已完成，工單已結帳。", "付款已完成，工单已结账。"));
            co_return false;
        }
        if (!completed) {
            toast(unknownOutcomeText(lang()), true);
            co_return false;
        }
        // The checkout is known not to have completed, but its deduction may still be open, so the
        // doubt moves from the ticket to the e-gift and loadOpen must settle it.
        unknownCheckoutTicketId_.reset();
        needsReread_ = true;
        changed();
    }
    if (co_await loadOpen(ticketId))
        co_return true;
    if (!mounted())
        co_return false;
    // A failed read stops the payment only while a reread is still demanded.
    if (!needsReread_)
        co_return true;
    toast(checkFailedText(lang()), true);
    co_return false;
}

QCoro::Task<> EgiftDeductionFlow::afterCheckoutFailure(std::optional<std::string> code,
                                                       const std::vector<models::PaymentEntry>& legs,
                                                       std::optional<std::int64_t> ticketId) {
    const auto keep = shared_from_this();
    if (!mounted())
        co_return;
    // The primary refused because of a deduction, so it is read and shown, not released. touched_
    // is set first so that a failed read leaves needsReread_ set.
    if (code == std::string("egift_lock")) {
        touched_ = true;
        co_await loadOpen(ticketId);
        co_return;
    }
    if (spends(legs)) {
        // The money goes back quietly, and a failure here is only reported, so it does not replace
        // the checkout failure the caller is already handling.
        try {
            co_await releaseIfNoCard(false);
        } catch (...) {
            report("egift_release_failed", std::current_exception(), "warning");
        }
    }
}

bool EgiftDeductionFlow::needsDeduction(const std::vector<models::PaymentEntry>& legs) {
    for (const auto& leg : legs)
        if (leg.method == QLatin1String("egift_card") && !leg.egiftDeductionId)
            return true;
    return false;
}

// Replaces egift_ with what the primary holds for the ticket, including nothing. True means the
// state is known; without a ticket there can be nothing to read, so that counts as known.
QCoro::Task<bool> EgiftDeductionFlow::loadOpen(std::optional<std::int64_t> ticketId) {
    const auto keep = shared_from_this();
    if (!ticketId) {
        needsReread_ = false;
        co_return true;
    }
    loading_ = true;
    changed();
    // Taken before the wait and tested after it: once alive_ is gone, neither the state nor the
    // banner is touched.
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto found = co_await port_->openDeduction(*ticketId);
        if (alive.expired())
            co_return false;
        egift_ = found;
        needsReread_ = false;
        if (found)
            touched_ = true;
        loading_ = false;
        changed();
        co_return true;
    } catch (...) {
        if (alive.expired())
            co_return false;
        const auto error = std::current_exception();
        qDebug().noquote() << "[CheckoutDialog] open e-gift read failed: " + QString::fromStdString(egiftFailureKind(error));
        loading_ = false;
        // A primary that doesn't serve this route holds no deduction to wait for, so the read
        // counts as done and the doubt is cleared.
        if (egiftRouteMissing(error)) {
            needsReread_ = false;
            changed();
            co_return true;
        }
        // Only a flow that has already dealt with an e-gift is held up by a failed read. An
        // ordinary sale gets false here but no demand for a reread, so it is not blocked later.
        if (touched_)
            needsReread_ = true;
        changed();
        co_return false;
    }
}

void EgiftDeductionFlow::markUnknown() {
    if (!mounted())
        return;
    needsReread_ = true;
    touched_ = true;
    changed();
}

// Remembers the ticket whose checkout got no answer. rereadIfNeeded then asks about this ticket,
// not the one passed to it, before it reads deductions.
void EgiftDeductionFlow::markCheckoutUnknown(std::int64_t ticketId) {
    if (!mounted())
        return;
    unknownCheckoutTicketId_ = ticketId;
    touched_ = true;
    changed();
}

// Returns the legs with the deduction id filled in, or none when the payment must stop and the
// user has been told or the dialog is gone. An error with no text of its own is thrown on to the
// caller.
QCoro::Task<std::optional<std::vector<models::PaymentEntry>>>
EgiftDeductionFlow::deduct(std::int64_t ticketId, std::vector<models::PaymentEntry> legs, EgiftCreateRequest request) {
    const auto keep = shared_from_this();
    // Finds the first e-gift leg without a deduction id; with none, the legs return unchanged and
    // nothing is asked. The iterator points into this coroutine's own copy, so the vector must not
    // grow before the id is written near the end.
    auto leg = std::find_if(legs.begin(), legs.end(), [](const models::PaymentEntry& l) {
        return l.method == QLatin1String("egift_card") && !l.egiftDeductionId;
    });
    if (leg == legs.end())
        co_return legs;
    request.ticketId = ticketId;
    request.amountCents = leg->amount.cents();
    request.lookupId = leg->egiftLookupId.value_or(QString());
    const QString maskedRef = leg->maskedCardRef.value_or(QString());
    // The banner says at once that the cloud is being asked: the create waits on it, which may take
    // as long as the cloud's time limit. Until it answers the banner has no deduction to act on.
    const std::optional<EgiftDeductionDto> before = egift_;
    EgiftDeductionDto asking;
    asking.ticketId = ticketId;
    asking.status = QStringLiteral("pending");
    asking.amount = Money::fromCents(request.amountCents);
    asking.maskedRef = maskedRef;
    egift_ = asking;
    // The placeholder has no deduction id yet. While this is set, retryFromBanner and
    // releaseIfNoCard do nothing, so neither acts on it.
    creating_ = true;
    changed();
    EgiftCreated created;
    std::exception_ptr createError;
    try {
        created = co_await port_->create(request);
    } catch (...) {
        createError = std::current_exception();
    }
    creating_ = false;
    if (createError) {
        // Takes the placeholder off the banner and puts back what stood there before the attempt.
        egift_ = before;
        changed();
        const auto error = createError;
        const auto refusal = egiftHttpFailure(error);
        // No answer means the primary may have made the deduction anyway. The doubt is recorded
        // before the throw, so the next payment has to reread first.
        if (!refusal) {
            markUnknown();
            std::rethrow_exception(error);
        }
        if (egiftLostAnswer(error))
            markUnknown();
        std::optional<QString> text;
        if (refusal->code == "card_not_active")
            text = egiftCardStatusMessage(lang(), refusal->cardStatus.empty()
                                                      ? QStringLiteral("-")
                                                      : QString::fromStdString(refusal->cardStatus));
        else if (refusal->code == "card_reversal_in_progress")
            text = refusalWords(lang(), refusal->code, RefusalVoice::egift);
        else if (!refusal->code.empty())
            text = egiftRefusalMessage(lang(), refusal->code);
        // A code without words for the user goes to the caller as the original error.
        if (!text)
            std::rethrow_exception(error);
        report("egift_deduction_refused", error, "warning", {{"code", refusal->code}});
        if (refusal->code == "egift_lock") {
            // The read is started but not awaited, so the refusal does not wait for it. The lambda
            // takes its values as parameters because captures would die with the temporary lambda
            // while the coroutine is suspended.
            touched_ = true;
            // The banner then shows the deduction that blocks.
            [](EgiftDeductionFlow* self, std::int64_t id) -> QCoro::Task<> { co_await self->loadOpen(id); }(this, ticketId);
        }
        toast(*text, true);
        co_return std::nullopt;
    }
    egift_ = before;
    if (!mounted())
        co_return std::nullopt;
    EgiftDeductionDto d = created.deduction;
    // A recovered deduction is accepted only if amount and masked card both match. Asking for 5000
    // cents and getting back one of 3000 stops here; one of 5000 on the same card carries on as
    // this payment.
    if (created.recovered && (d.amount.cents() != request.amountCents || d.maskedRef != maskedRef)) {
        // Another attempt's deduction: shown in the banner, never spent for this one.
        egift_ = d;
        changed();
        toast(lockText(lang()), true);
        co_return std::nullopt;
    }
    egift_ = d;
    changed();
    // Only "pending" goes round again; the other statuses end the call.
    while (true) {
        if (d.status == QLatin1String("pending")) {
            const QString label = egiftLegLabel(lang(), d.maskedRef);
            const QString amount = utils::formatMoney(d.amount.dollars());
            std::optional<bool> again;
            if (hooks_.ask)
                again = co_await hooks_.ask(
                    flowText(lang(), "E-gift payment not confirmed", "電子禮品卡扣款尚未確認", "电子礼品卡扣款尚未确认"),
                    tr3(lang(),
                        QStringLiteral("The cloud hasn't confirmed the ") + amount + QStringLiteral(" payment on ") + label +
                            QStringLiteral(" yet. Retry to check again, or cancel it to give the money back to the card."),
                        QString::fromUtf8("雲端尚未確認 ") + label + QString::fromUtf8(" 的 ") + amount +
                            QString::fromUtf8(" 扣款。可按「重試」再確認，或取消以將金額退回卡片。"),
                        QString::fromUtf8("云端尚未确认 ") + label + QString::fromUtf8(" 的 ") + amount +
                            QString::fromUtf8(" 扣款。可按「重试」再确认，或取消以将金额退回卡片。")),
                    flowText(lang(), "Retry", "重試", "重试"),
                    flowText(lang(), "Cancel e-gift", "取消電子禮品卡", "取消电子礼品卡"), false);
            if (!mounted())
                co_return std::nullopt;
            // Only a clear yes retries. No answer, or no ask hook, goes the same way as cancel and
            // releases the money.
            if (again == true) {
                // If the retry itself fails, the same pending deduction comes back and the
                // question is asked again.
                d = co_await retryOnce(d);
                continue;
            }
            co_await release(d, true);
            co_return std::nullopt;
        }
        if (d.status == QLatin1String("failed")) {
            egift_.reset();
            changed();
            toast(egiftDeclinedMessage(lang(), d), true);
            co_return std::nullopt;
        }
        if (d.status == QLatin1String("succeeded")) {
            // With the id set, needsDeduction no longer counts this leg, so a repeated checkout
            // with these legs does not deduct twice.
            leg->egiftDeductionId = d.deductionId;
            leg->egiftTicketId = ticketId;
            co_return legs;
        }
        // A status not handled above never pays for the leg; the deduction stays on the banner
        // only while it is still open.
        egift_ = d.open() ? std::optional<EgiftDeductionDto>(d) : std::nullopt;
        changed();
        co_return std::nullopt;
    }
}

// Never throws: on failure the deduction comes back as it was, so callers go on from its last
// known status.
QCoro::Task<EgiftDeductionDto> EgiftDeductionFlow::retryOnce(EgiftDeductionDto deduction) {
    const auto keep = shared_from_this();
    try {
        EgiftDeductionDto now = co_await port_->retry(deduction.deductionId, deduction.ticketId);
        if (mounted()) {
            egift_ = now;
            changed();
        }
        co_return now;
    } catch (...) {
        report("egift_retry_failed", std::current_exception(), "warning");
        co_return deduction;
    }
}

QCoro::Task<> EgiftDeductionFlow::retryFromBanner() {
    const auto keep = shared_from_this();
    if (creating_ || !egift_ || egift_->status != QLatin1String("pending"))
        co_return;
    const EgiftDeductionDto now = co_await retryOnce(*egift_);
    if (!mounted())
        co_return;
    if (now.status == QLatin1String("failed"))
        toast(egiftDeclinedMessage(lang(), now), true);
    // A deduction that is no longer open leaves nothing to retry or release, so the banner is
    // cleared.
    if (!now.open()) {
        egift_.reset();
        changed();
    }
}

// True means the deduction is closed. False covers a refusal, a declined privilege or a deduction
// still open, and a request without an answer throws.
QCoro::Task<bool> EgiftDeductionFlow::release(EgiftDeductionDto deduction, bool announce) {
    const auto keep = shared_from_this();
    bool askedManager = false;
    while (true) {
        std::exception_ptr error;
        try {
            const EgiftDeductionDto now = co_await port_->release(deduction.deductionId);
            const bool released = !now.open();
            if (!mounted())
                co_return released;
            egift_ = released ? std::nullopt : std::optional<EgiftDeductionDto>(now);
            changed();
            if (announce && released)
                toast(flowText(lang(), "The e-gift payment was released.", "已釋放電子禮品卡扣款。", "已释放电子礼品卡扣款。"),
                      false);
            co_return released;
        } catch (...) {
            // The error is carried out of the handler because C++ does not allow co_await inside a
            // catch block, and the steps below have to wait for the privilege and the ticket
            // status.
            error = std::current_exception();
        }
        const auto refusal = egiftHttpFailure(error);
        if (!refusal)
            std::rethrow_exception(error);
        // The privilege is asked for once. A second 403 after it was granted falls through to the
        // report and the message, so the loop cannot run forever.
        if (refusal->status == 403 && !askedManager && hooks_.askRefundPrivilege) {
            askedManager = true;
            const bool granted = co_await hooks_.askRefundPrivilege();
            if (!mounted() || !granted)
                co_return false;
            continue;
        }
        report("egift_release_failed", error, "warning");
        if (refusal->code == "egift_invalid_state") {
            co_await releaseRefusedAsUsed(deduction);
            co_return false;
        }
        toast(flowText(lang(), "Couldn't release the e-gift payment now. Please try again.",
                       "目前無法釋放電子禮品卡扣款，請再試一次。", "目前无法释放电子礼品卡扣款，请再试一次。"),
              true);
        co_return false;
    }
}

// Finds out why a release was refused for its state. A completed ticket means the money was spent
// as intended, so the sale finishes as paid instead of showing an error.
QCoro::Task<> EgiftDeductionFlow::releaseRefusedAsUsed(EgiftDeductionDto deduction) {
    const auto keep = shared_from_this();
    std::optional<bool> completed;
    if (hooks_.ticketCompleted)
        completed = co_await hooks_.ticketCompleted(deduction.ticketId);
    if (!mounted())
        co_return;
    if (completed == true) {
        if (hooks_.finishAsPaid)
            hooks_.finishAsPaid(flowText(lang(), "The payment went through. The ticket is paid.", "付款已完成，工單已結帳。",
                                         "付款已完成，工单已结账。"));
        co_return;
    }
    if (!completed) {
        // The ticket's state is not known, so it is remembered and the next payment must ask
        // again.
        markCheckoutUnknown(deduction.ticketId);
        toast(unknownOutcomeText(lang()), true);
        co_return;
    }
    // The ticket is not paid and the deduction cannot be released, so what the flow showed is out
    // of date; it is dropped and stale_ is set.
    egift_.reset();
    stale_ = true;
    changed();
    toast(egiftOutOfDateMessage(lang()), true);
}

QCoro::Task<> EgiftDeductionFlow::releaseIfNoCard(bool announce) {
    const auto keep = shared_from_this();
    // A deduction whose card charge has started is never given back on its own.
    if (!creating_ && open() && !egift_->cardStarted)
        co_await release(*egift_, announce);
}

// Asks the primary afresh instead of relying on egift_, because another attempt may have opened a
// deduction since. False means the card must not be charged: an open deduction was found or the
// check failed.
QCoro::Task<bool> EgiftDeductionFlow::clearForCard(std::optional<std::int64_t> ticketId) {
    const auto keep = shared_from_this();
    if (!ticketId)
        co_return true;
    try {
        auto found = co_await port_->openDeduction(*ticketId);
        if (!mounted())
            co_return false;
        needsReread_ = false;
        if (found) {
            egift_ = found;
            touched_ = true;
        }
        changed();
        if (found && found->open()) {
            toast(lockText(lang()), true);
            co_return false;
        }
        co_return true;
    } catch (...) {
        const auto error = std::current_exception();
        // Without the route no e-gift can be open, so the card may go ahead.
        if (egiftRouteMissing(error))
            co_return true;
        report("egift_card_check_failed", error, "warning");
        toast(checkFailedText(lang()), true);
        co_return false;
    }
}

// Records at the primary that a card charge began or ended, which is what keeps releaseIfNoCard
// from giving the money back. With no deduction there is nothing to clear, so false succeeds and
// true fails.
QCoro::Task<bool> EgiftDeductionFlow::markCard(bool started) {
    const auto keep = shared_from_this();
    if (!egift_)
        co_return !started;
    try {
        const EgiftDeductionDto now = co_await port_->cardStarted(egift_->deductionId, started);
        if (mounted()) {
            egift_ = now;
            changed();
        }
        co_return true;
    } catch (...) {
        report("egift_card_started_failed", std::current_exception(), "error", {{"started", started}});
        // Only a failed start is shown, since the card has not been charged at that point and the
        // caller must stop on false. A failed clearing is reported without a message.
        if (started)
            toast(flowText(lang(), "Couldn't reach the main device, so the card was not charged. Please try again.",
                           "無法連線主機，未進行刷卡。請再試一次。", "无法连接主机，未进行刷卡。请再试一次。"),
                  true);
        co_return false;
    }
}

} // namespace glimmerpad::checkout

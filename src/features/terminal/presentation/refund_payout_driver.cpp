/*
 * Pays out a refund and books it. driveRefundPayout admits one run per ticket and hands it to card
 * or plain; both fetch a new preview and compare it with the requested amount before anything is
 * booked. With a terminal configured, the card path saves a "planned" record first, runs the
 * terminal, turns the record into an "approved" one with the card proof, and commits that. A
 * record that is still stored blocks new payouts of its ticket until finishPendingRefundPayout
 * books or discards it. One idempotency key covers preview, terminal run and commit, so a repeated
 * commit is recognised as the same one.
 */
#include "features/terminal/presentation/refund_payout_driver.h"

#include "core/network/http/api_error.h"
#include "core/observability/obs_logger.h"
#include "core/utils/money_format.h"
#include "core/utils/wake_timer.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcRefundPayout, "glimmerpad.terminal.payout")

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

QString inProgressText() {
    return tr3("A refund of this order is already in progress.", "此訂單的退款正在進行中。",
               "此订单的退款正在进行中。");
}
QString finishFirstText() {
    return tr3("Finish the pending refund first.", "請先完成待處理的退款。", "请先完成待处理的退款。");
}
QString cardUnavailableText() {
    return tr3("Card refund is no longer available for this order. Reopen the refund.",
               "此訂單已無法刷卡退款，請重新開啟退款。", "此订单已无法刷卡退款，请重新开启退款。");
}
QString amountChangedText() {
    return tr3("The refund amount changed. Check it and try again.", "退款金額已變動，請確認後再試。",
               "退款金额已变动，请确认后再试。");
}

QString money(std::int64_t cents) { return utils::formatMoney(Money::fromCents(cents).dollars()); }

// An exception_ptr cannot be inspected directly, so it is rethrown and sorted by the catch clause
// it lands in. The result is a fixed word for log lines, not the exception's own text.
std::string typeName(const std::exception_ptr& error) {
    if (!error)
        return "none";
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError&) {
        return "ApiError";
    } catch (const std::exception&) {
        return "exception";
    } catch (...) {
        return "unknown";
    }
}

// Wraps an outcome that is already known in a task: a stored exception comes out where the task is
// awaited. This lets the approval callback in card() do its saving as an ordinary function and
// still return the task its caller awaits.
QCoro::Task<> doneOr(std::exception_ptr error) {
    if (error)
        std::rethrow_exception(error);
    co_return;
}

// The timer is a local of the coroutine, so it lives in the coroutine's frame until the wait is
// over.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay) {
    utils::WakeTimer wake;
    wake.start(static_cast<int>(delay.count()));
    co_await qCoro(&wake, &utils::WakeTimer::fired);
}

// The status alone is not enough. A 409 with any other code is a real refusal, which send() throws
// and permanentRefusalCode() then reports.
bool alreadyApplied(const network::ApiError& e) {
    return e.reply && e.reply->status == 409 && e.errorCode() == "operation_already_applied";
}

} // namespace

const char* refundPayoutEndName(RefundPayoutEnd end) {
    switch (end) {
    case RefundPayoutEnd::booked: return "booked";
    case RefundPayoutEnd::leftPending: return "leftPending";
    case RefundPayoutEnd::stay: return "stay";
    case RefundPayoutEnd::switchToCash: return "switchToCash";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new enumerator is not handled.
    return "stay";
}

// Any op not named here, "refund" included, needs the plain refund permission.
// finishPendingRefundPayout relies on that when it finds no op to read.
Permission payoutPermissionFor(const std::string& op) {
    if (op == "void")
        return Permission::voidTicket;
    if (op == "exchange")
        return Permission::exchangeOrder;
    if (op == "package_refund" || op == "package_void")
        return Permission::adjustPackage;
    if (op == "gift_card_refund")
        return Permission::manageGiftCards;
    return Permission::refundOrder;
}

// Gives the code of a refusal that repeating will not change, or none if a later try may succeed.
// A 422 with an empty error code gives "http_422"; a 503 or a request without a reply gives none.
// commitRecord picks its alert by this and stores the code in the record.
std::optional<std::string> permanentRefusalCode(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return std::nullopt;
        const int status = e.reply->status;
        // These four 4xx statuses are not final: 401 and 403 can pass with another login or
        // permission, 408 is a timeout and 429 is throttling.
        if (status < 400 || status > 499 || status == 401 || status == 403 || status == 408 || status == 429)
            return std::nullopt;
        const std::string code = e.errorCode();
        return code.empty() ? "http_" + std::to_string(status) : code;
    } catch (...) {
        return std::nullopt;
    }
}

// State of one driveRefundPayout call, shared with card() and plain(). Each coroutine holds its
// own shared_ptr, so the state outlives every suspension.
struct RefundPayoutDriver::Run {
    std::shared_ptr<RefundPayoutUi> ui;
    RefundPayoutMethod method;
    RefundPayoutOp op;
    // Taken from the staff service once at the start; driveRefundPayout hands it back if the run
    // ends without a booking or a pending record.
    std::optional<std::string> token;
};

// Supplies a clock and a key maker when none are given, so both can be called without a check. The
// records, markers, commits and reversals are dereferenced unchecked and must be set by the
// caller.
RefundPayoutDriver::RefundPayoutDriver(RefundPayoutServices services) : s_(std::move(services)) {
    if (!s_.clock)
        s_.clock = [] { return QDateTime::currentDateTime(); };
    if (!s_.newKey)
        s_.newKey = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

// Swallows its own failures: it is called from error handlers and between money steps, where a
// logging problem must not change the outcome.
void RefundPayoutDriver::reportError(const std::string& reason, std::exception_ptr error, Json extra) {
    if (!s_.logger)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "refund payout: " + reason + " (" + typeName(error) + ")";
        draft.context = Json{{"reason", reason}};
        // Extra fields are merged last, so one named "reason" would replace the reason set above.
        if (extra.is_object())
            for (auto& [k, v] : extra.items())
                draft.context[k] = v;
        draft.error = error;
        s_.logger->reportError(std::move(draft));
    } catch (...) {
    }
}

// The order of the checks decides the answer. A stored record wins over everything; then a ticket
// without cardAllowed is aboveCollected whatever the preview says. With cardAllowed, a missing
// preview or one without "credit_card" gives needsUpdate, and a good preview without a configured
// terminal gives recordOnly.
RefundPayoutCardState RefundPayoutDriver::payoutCardStateOf(std::int64_t ticketId,
                                                            const std::optional<RefundPayoutPreview>& preview,
                                                            bool cardAllowed) const {
    if (s_.records->exists(ticketId))
        return RefundPayoutCardState::pending;
    if (cardAllowed && (!preview || !preview->cardAvailable || !preview->methods.contains(QStringLiteral("credit_card"))))
        return RefundPayoutCardState::needsUpdate;
    if (!cardAllowed)
        return RefundPayoutCardState::aboveCollected;
    if (!s_.terminalConfigured || !s_.terminalConfigured())
        return RefundPayoutCardState::recordOnly;
    return RefundPayoutCardState::available;
}

// Reports a failed save instead of throwing, for the saves made after a terminal run, when the
// flow has to go on regardless. The first save in card() calls the store directly, because a
// failure there must stop the refund before any money moves.
bool RefundPayoutDriver::saveRecord(const PendingRefundPayout& record, const char* failureReason) {
    try {
        s_.records->save(record);
        return true;
    } catch (...) {
        reportError(failureReason, std::current_exception());
        return false;
    }
}

// Compares kind and ticket first, so the marker of another operation stays. Failures are only
// reported, since commitRecord calls this after the booking has succeeded.
void RefundPayoutDriver::clearMarker(std::int64_t ticketId) {
    try {
        const auto marker = s_.markers->read();
        if (marker && marker->kind == kPendingKindRefundPayout && marker->ticketId == ticketId)
            s_.markers->clear();
    } catch (...) {
        reportError("marker_clear_failed", std::current_exception());
    }
}

// The order number a payout may carry from the in-flight marker: only a refund payout's of the
// same ticket. Any other marker belongs to another operation, and its number on this payout would
// book the refund against a charge it never touched.
static std::optional<std::string> payoutMarkerMon(PendingSaleStore& markers, std::int64_t ticketId) {
    const auto marker = markers.read();
    // An empty number counts as none, so the callers go on to their own fallback.
    if (marker && marker->kind == kPendingKindRefundPayout && marker->ticketId == ticketId && !marker->mon.empty())
        return marker->mon;
    return std::nullopt;
}

// Writes the marker's number into the stored record as well, so that finishPendingRefundPayout
// finds it when it peeks at the store again. A number already in the record is left alone.
void RefundPayoutDriver::rememberMarkerMon(PendingRefundPayout& record) {
    if (record.mon)
        return;
    if (auto mon = payoutMarkerMon(*s_.markers, record.ticketId)) {
        record.mon = mon;
        saveRecord(record, "record_save_failed");
    }
}

// Builds the card block of an approved payout. Absent details are sent as null so their keys stay
// present, while terminalIp is left out when unknown. "manual" is false here because the terminal
// itself gave the result; commitManual writes true.
Json RefundPayoutDriver::cardProof(const PaymentResult& r) const {
    auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
    Json card{{"merchantOrderNo", r.merchantOrderNo},
              {"transNo", text(r.transNo)},
              {"authCode", text(r.authCode)},
              {"refNo", text(r.refNo)},
              {"cardLast4", text(r.cardLast4)},
              {"cardBrand", text(r.cardBrand)},
              {"responseCode", text(r.responseCode)},
              {"transStatus", text(r.transStatus)},
              {"transport", s_.transportName ? s_.transportName() : std::string("none")}};
    if (r.terminalIp)
        card["terminalIp"] = *r.terminalIp;
    card["manual"] = false;
    return card;
}

// Commits with one more attempt than there are delays: two delays allow three attempts. Each
// attempt uses the same key, so if an earlier one was booked but its reply got lost, the repeat is
// answered as already applied and counts as success. Whatever else is left after the last attempt
// is thrown.
QCoro::Task<> RefundPayoutDriver::send(const PendingRefundPayout& record, Json body, std::optional<std::string> token) {
    // Copied before the first suspension: the caller's record may change while this waits.
    const std::string op = record.op;
    const std::int64_t ticketId = record.ticketId;
    const std::optional<std::int64_t> targetId = record.targetId;
    const std::string key = record.idempotencyKey;
    const std::vector<std::chrono::milliseconds> delays = s_.retryDelays;
    auto commits = s_.commits;
    for (std::size_t attempt = 0;; ++attempt) {
        // Kept in a variable and handled after the try block, because C++ does not allow co_await
        // inside a catch handler and the retry has to wait.
        std::exception_ptr failure;
        bool transient = false;
        try {
            co_await commits->commit(op, ticketId, targetId, body, key, token);
        } catch (const network::ApiError& e) {
            // A repeat of a commit the primary already booked under this key.
            if (!alreadyApplied(e)) {
                failure = std::current_exception();
                // With a reply, only a 5xx is worth repeating. Without one, everything but a
                // cancel is repeated, as the commit may never have arrived. A 4xx ends the loop at
                // once.
                transient = e.reply ? e.reply->status >= 500 : e.kind != network::ApiErrorKind::cancel;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        if (!transient || attempt >= delays.size())
            std::rethrow_exception(failure);
        co_await sleepFor(delays[attempt]);
    }
}

// Discards a payout record and, by flag, what belongs to it. `marker` also clears this ticket's
// in-flight marker; `releaseHold` releases the hold under the record's key; `holdByTicket` clears
// the hold by ticket number when no record could be peeked. Nothing here throws on a store or hold
// failure, so the caller's outcome stands.
QCoro::Task<> RefundPayoutDriver::dropRecord(std::int64_t ticketId, bool holdByTicket, bool marker, bool releaseHold) {
    // Read before the clear, because releasing the hold needs the record's key.
    const auto record = s_.records->peek(ticketId);
    try {
        s_.records->clear(ticketId);
    } catch (...) {
        reportError("record_clear_failed", std::current_exception());
    }
    if (marker)
        clearMarker(ticketId);
    if (record && releaseHold && s_.holds) {
        try {
            co_await s_.holds->release(QString::fromStdString(record->idempotencyKey), ticketId);
        } catch (...) {
            qCDebug(lcRefundPayout).noquote() << "[refund payout] hold release failed:"
                                             << QString::fromStdString(typeName(std::current_exception()));
        }
    } else if (!record && holdByTicket && s_.clearHold) {
        try {
            co_await s_.clearHold(ticketId, QStringLiteral("refund payout record discarded"));
        } catch (...) {
            qCDebug(lcRefundPayout).noquote() << "[refund payout] hold clear failed:"
                                             << QString::fromStdString(typeName(std::current_exception()));
        }
    }
}

// Two guards come first: driving_ stops a second run while one is suspended, and the stored record
// stops a new payout while an earlier one is unsettled. Without them the same ticket could be
// refunded twice.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::driveRefundPayout(std::shared_ptr<RefundPayoutUi> ui,
                                                                   RefundPayoutMethod method, RefundPayoutOp op) {
    // Keeps the driver alive across the suspensions below, so it must be owned by a shared_ptr.
    const auto self = shared_from_this();
    // Copied now, because `op` is moved into the run below while the ticket number is needed until
    // the end.
    const std::int64_t ticketId = op.ticketId;
    if (driving_.count(ticketId)) {
        if (ui->mounted())
            ui->errorToast(inProgressText());
        co_return RefundPayoutEnd::stay;
    }
    if (s_.records->exists(ticketId)) {
        ui->errorToast(finishFirstText());
        co_return RefundPayoutEnd::stay;
    }
    driving_.insert(ticketId);
    auto run = std::make_shared<Run>();
    run->ui = ui;
    run->method = std::move(method);
    run->op = std::move(op);
    run->token = s_.staff ? s_.staff->takeToken() : std::nullopt;
    const bool byCard = run->method.method == QStringLiteral("credit_card");
    RefundPayoutEnd end = RefundPayoutEnd::stay;
    // Held back until the ticket has left driving_ and the token is restored. Thrown straight
    // through, it would leave the ticket blocked for this driver.
    std::exception_ptr failure;
    try {
        if (byCard)
            end = co_await card(run);
        else
            end = co_await plain(run);
    } catch (...) {
        failure = std::current_exception();
    }
    driving_.erase(ticketId);
    // A run that ends in stay, switchToCash or an exception gives its token back, so the next try,
    // such as the cash one, can take it. After booked or leftPending it is not returned, since a
    // commit may have used it.
    if ((failure || end == RefundPayoutEnd::stay || end == RefundPayoutEnd::switchToCash) && run->token && s_.staff)
        s_.staff->restoreToken(*run->token);
    if (failure)
        std::rethrow_exception(failure);
    co_return end;
}

// Cash and custom methods: no terminal and no stored record, just a new preview, the checks and
// one commit. The key is made before the preview so that both carry the same one.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::plain(std::shared_ptr<Run> run) {
    const std::string key = s_.newKey();
    std::optional<RefundPayoutPreview> preview;
    try {
        preview = co_await run->op.fetchPreview(key);
    } catch (...) {
        if (run->ui->mounted() && run->op.onError)
            run->op.onError(std::current_exception());
        co_return RefundPayoutEnd::stay;
    }
    if (!run->ui->mounted())
        co_return RefundPayoutEnd::stay;
    const auto name = run->method.customName();
    // A custom method is looked up by its whole string, prefix included; the bare name is only for
    // the message.
    if (!preview || (name && !preview->customMethods.contains(run->method.method))) {
        if (name) {
            run->ui->errorToast(tr3("%1 is no longer available for this order. Reopen the refund.",
                                    "這筆單已不能用 %1 退款，請重新開啟退款。",
                                    "这笔单已不能用 %1 退款，请重新打开退款。")
                                    .arg(*name));
        } else {
            run->ui->errorToast(cardUnavailableText());
        }
        co_return RefundPayoutEnd::stay;
    }
    // Compared in whole cents: a preview of 1999 against a requested 2000 stops here, so staff
    // never pay out a sum other than the one they saw.
    if (preview->moneyTotal.cents() != run->op.amount.cents()) {
        run->ui->errorToast(amountChangedText());
        co_return RefundPayoutEnd::stay;
    }
    Json payout = Json::object();
    payout["method"] = run->method.method.toStdString();
    co_return co_await commitPlain(run, key, payout, std::nullopt);
}

// Commits a payout that needs no terminal. `target` is never stored; it only carries the fields
// send() reads. A failure therefore leaves nothing pending: it goes to onError and the run ends in
// stay. card() uses this too, for refunds that are only recorded.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::commitPlain(std::shared_ptr<Run> run, std::string key, Json payout,
                                                             std::optional<QString> success) {
    PendingRefundPayout target;
    target.op = run->op.op;
    target.ticketId = run->op.ticketId;
    target.targetId = run->op.targetId;
    target.idempotencyKey = key;
    const Json body = run->op.buildBody(payout);
    const std::optional<std::string> token = run->token;
    try {
        co_await send(target, body, token);
    } catch (...) {
        if (run->ui->mounted() && run->op.onError)
            run->op.onError(std::current_exception());
        co_return RefundPayoutEnd::stay;
    }
    if (success && run->ui->mounted())
        run->ui->successToast(*success);
    co_return RefundPayoutEnd::booked;
}

QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::card(std::shared_ptr<Run> run) {
    const auto self = shared_from_this();
    // Each pass is a complete attempt with its own key and preview, so a retry after a decline
    // does not reuse the declined attempt's key. Only "try again" leads to another pass.
    for (;;) {
        const std::string key = s_.newKey();
        std::optional<RefundPayoutPreview> preview;
        try {
            preview = co_await run->op.fetchPreview(key);
        } catch (...) {
            if (run->ui->mounted() && run->op.onError)
                run->op.onError(std::current_exception());
            co_return RefundPayoutEnd::stay;
        }
        if (!run->ui->mounted())
            co_return RefundPayoutEnd::stay;
        if (!preview || !preview->cardAvailable || !preview->methods.contains(QStringLiteral("credit_card"))) {
            run->ui->errorToast(cardUnavailableText());
            co_return RefundPayoutEnd::stay;
        }
        if (preview->moneyTotal.cents() != run->op.amount.cents()) {
            run->ui->errorToast(amountChangedText());
            co_return RefundPayoutEnd::stay;
        }
        Json payoutMap = Json::object();
        payoutMap["method"] = "credit_card";
        payoutMap["amount"] = preview->moneyTotal.dollars();
        // Without a configured terminal the card refund is only booked, marked "bookOnly". No
        // pending record is needed, as no money moves on this device.
        if (!s_.terminalConfigured || !s_.terminalConfigured()) {
            payoutMap["bookOnly"] = true;
            co_return co_await commitPlain(run, key, payoutMap,
                                           tr3("Recorded as a card refund. No terminal was used.",
                                               "已記錄為刷卡退款（未使用終端機）。",
                                               "已记录为刷卡退款（未使用终端机）。"));
        }

        // Saved before the terminal starts, so that an interruption during the card run leaves
        // something to settle. The body has no card block yet; it is added on approval, or by
        // commitManual.
        PendingRefundPayout planned;
        planned.op = run->op.op;
        planned.ticketId = run->op.ticketId;
        planned.idempotencyKey = key;
        planned.amountCents = preview->moneyTotal.cents();
        planned.stage = "planned";
        planned.body = run->op.buildBody(payoutMap);
        planned.savedAt = s_.clock();
        planned.targetId = run->op.targetId;
        // The operation's own staff member takes precedence; the signed-in one is the fallback.
        planned.staffId = run->op.staffId ? run->op.staffId : (s_.staff ? s_.staff->staffId() : std::nullopt);
        planned.terminalIp = s_.dejavooTerminalIp ? s_.dejavooTerminalIp() : std::nullopt;
        try {
            s_.records->save(planned);
        } catch (...) {
            reportError("record_save_failed", std::current_exception());
            run->ui->errorToast(
                tr3("Could not save the refund record on this device, so nothing was refunded. Try again.",
                    "無法在此裝置儲存退款記錄，因此尚未退款。請再試一次。",
                    "无法在此设备保存退款记录，因此尚未退款。请再试一次。"));
            co_return RefundPayoutEnd::stay;
        }
        // Nothing has gone to the terminal yet, so the record can be dropped without asking
        // anyone.
        if (!run->ui->mounted()) {
            co_await dropRecord(planned.ticketId, false, true, false);
            co_return RefundPayoutEnd::stay;
        }

        // The approved record as the flow saves it before it lets the marker go.
        auto approvedRecord = [this, planned, payoutMap, run](const PaymentResult& result) {
            // Works on a copy, so `planned` stays as it was for the unknown outcome below. The
            // body is built anew because the card block sits inside the payout passed to
            // buildBody.
            PendingRefundPayout r = planned;
            r.stage = "approved";
            r.mon = result.merchantOrderNo;
            Json withCard = payoutMap;
            withCard["card"] = cardProof(result);
            r.body = run->op.buildBody(withCard);
            return r;
        };
        // Tells the code below which record the callback stored. It stays empty if the callback
        // did not run or its save failed.
        auto saved = std::make_shared<std::optional<PendingRefundPayout>>();
        auto records = s_.records;
        TerminalUnreferencedRefundFlow::OnApproved onApproved = [approvedRecord, saved, records](PaymentResult result) {
            std::exception_ptr failure;
            try {
                PendingRefundPayout r = approvedRecord(result);
                records->save(r);
                *saved = r;
            } catch (...) {
                // Passed on through the returned task, so the terminal flow learns that the
                // approval was not stored.
                failure = std::current_exception();
            }
            return doneOr(failure);
        };

        // Should this throw, the planned record is still stored and the ticket counts as pending
        // until someone settles it.
        const HeldOperation held = co_await s_.reversals->runHeldTerminalUnreferencedRefund(
            run->ui->terminalHost(), Money::fromCents(planned.amountCents), QString::fromStdString(key), onApproved,
            planned.ticketId);

        // Refused before there was a terminal result, so there is nothing to settle and the record
        // goes.
        if (held.refusal) {
            co_await dropRecord(planned.ticketId, false, true, false);
            run->ui->errorToast(*held.refusal);
            co_return RefundPayoutEnd::stay;
        }
        if (!held.result) {
            co_await dropRecord(planned.ticketId, false, true, false);
            run->ui->errorToast(tr3("The card refund did not start. Nothing was refunded.",
                                    "刷卡退款未開始，尚未退款。", "刷卡退款未开始，尚未退款。"));
            co_return RefundPayoutEnd::stay;
        }
        const PaymentResult& result = *held.result;
        const auto reason = result.failureReason;
        if (reason == TerminalFailureReason::pendingOperation) {
            // The marker belongs to the other, unfinished operation.
            co_await dropRecord(planned.ticketId, false, false, false);
            run->ui->errorToast(tr3("Another card operation is unfinished. Finish it first.",
                                    "另一筆刷卡作業尚未完成，請先完成。", "另一笔刷卡作业尚未完成，请先完成。"));
            co_return RefundPayoutEnd::stay;
        }
        // Both cases mean the card was refunded; approvalNotRecorded only says that saving it
        // failed. Offering a retry here would refund twice, so the one way on is to book.
        if (result.approved() || reason == TerminalFailureReason::approvalNotRecorded) {
            PendingRefundPayout record;
            if (*saved) {
                record = **saved;
            } else {
                // The callback stored nothing, so the record is built from the result and saved
                // once more. Even if that fails, the commit below still goes ahead with the copy
                // in memory.
                record = approvedRecord(result);
                saveRecord(record, "record_save_failed_after_approval");
            }
            const QString amount = money(record.amountCents);
            const QString success =
                result.cardLast4 && !result.cardLast4->empty()
                    ? tr3("Refunded %1 to card ••%2", "已退款 %1 到卡片 ••%2", "已退款 %1 到卡片 ••%2")
                          .arg(amount, QString::fromStdString(*result.cardLast4))
                    : tr3("Refunded %1 to card", "已退款 %1 到卡片", "已退款 %1 到卡片").arg(amount);
            co_return co_await commitRecord(run->ui, record, run->token, success);
        }
        // The terminal gave no clear answer, so the money may or may not have moved. The record
        // stays "planned", gets the order number from the result or else from the marker, and
        // waits for a manager's decision.
        if (result.unknown() && !reason) {
            PendingRefundPayout record = planned;
            if (!result.merchantOrderNo.empty())
                record.mon = result.merchantOrderNo;
            else
                record.mon = payoutMarkerMon(*s_.markers, planned.ticketId);
            saveRecord(record, "record_save_failed_unknown");
            if (!run->ui->mounted())
                co_return RefundPayoutEnd::leftPending;
            co_return co_await settleUnconfirmed(run->ui, record, run->token, std::nullopt);
        }
        // Declined, or never reached the terminal.
        co_await dropRecord(planned.ticketId, false, !reason, false);
        if (!run->ui->mounted())
            co_return RefundPayoutEnd::stay;
        // Another try would meet the same obstacle with an unsupported transport or no local
        // terminal, so only the other choices are offered.
        const bool offerRetry =
            reason != TerminalFailureReason::unsupportedTransport && reason != TerminalFailureReason::noLocalTerminal;
        const DeclinedChoice choice = co_await run->ui->askDeclined(terminalFailureMessage(result), offerRetry);
        if (choice == DeclinedChoice::tryAgain && offerRetry && run->ui->mounted())
            continue;
        // The record is already dropped, so the cash run that follows is not stopped by the
        // pending check in driveRefundPayout.
        if (choice == DeclinedChoice::switchToCash)
            co_return RefundPayoutEnd::switchToCash;
        co_return RefundPayoutEnd::stay;
    }
}

// Books a payout already made on the card; it sends record.body and never runs the terminal. On
// success the record and marker are cleared. On failure the record stays, staff are told not to
// refund again, and the result is leftPending so that finishPendingRefundPayout can take over.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::commitRecord(std::shared_ptr<RefundPayoutUi> ui,
                                                              PendingRefundPayout record,
                                                              std::optional<std::string> token, QString success) {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await send(record, record.body, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The booking stands even if the clear fails. A leftover record can be finished again: its
        // key is unchanged, and send() counts "already applied" as success.
        try {
            s_.records->clear(record.ticketId);
        } catch (...) {
            reportError("record_clear_failed", std::current_exception());
        }
        clearMarker(record.ticketId);
        if (ui->mounted())
            ui->successToast(success);
        co_return RefundPayoutEnd::booked;
    }
    const auto refusal = permanentRefusalCode(failure);
    Json extra = Json::object();
    extra["ticketId"] = record.ticketId;
    extra["refusal"] = refusal ? Json(*refusal) : Json(nullptr);
    reportError("approved_but_not_booked", failure, extra);
    // Stored so that the next finishPendingRefundPayout skips the plain "record now" question,
    // which would meet the same refusal, and opens the manager's gate with this code.
    if (refusal) {
        record.lastRefusal = refusal;
        saveRecord(record, "record_save_failed");
    }
    // Falls back to the ticket when there is no order number: ticket 42 is shown as "#42".
    const QString ref = record.mon ? QString::fromStdString(*record.mon) : QStringLiteral("#%1").arg(record.ticketId);
    if (ui->mounted()) {
        if (refusal) {
            const QString code = QString::fromStdString(*refusal);
            co_await ui->alert(
                tr3("Refunded on the terminal, but the main device refused to record it (%1). Do not refund again. "
                    "Contact support. (Order %2)",
                    "終端機已退款，但主機拒絕記錄（%1）。請勿再次退款，並聯絡支援。（訂單 %2）",
                    "终端机已退款，但主机拒绝记录（%1）。请勿再次退款，并联系支持。（订单 %2）")
                    .arg(code, ref));
        } else {
            co_await ui->alert(
                tr3("Refunded on the terminal, but recording failed. Tap \"Finish pending refund\" on this order. "
                    "Do not refund again. (Order %1)",
                    "終端機已退款，但記錄失敗。請在此訂單點「完成待處理退款」，請勿再次退款。（訂單 %1）",
                    "终端机已退款，但记录失败。请在此订单点「完成待处理退款」，请勿再次退款。（订单 %1）")
                    .arg(ref));
        }
    }
    co_return RefundPayoutEnd::leftPending;
}

// Lets a manager decide what happened to a refund whose outcome or booking is open. No answer or
// "later" keeps the record; "not received" discards it; the remaining choice books it as confirmed
// by hand through commitManual.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::settleUnconfirmed(std::shared_ptr<RefundPayoutUi> ui,
                                                                   PendingRefundPayout record,
                                                                   std::optional<std::string> token,
                                                                   std::optional<std::string> refusalCode) {
    const auto self = shared_from_this();
    const QString ref = record.mon ? QString::fromStdString(*record.mon) : QStringLiteral("#%1").arg(record.ticketId);
    const auto answer = co_await askPayoutGate(ui, s_.staff, money(record.amountCents), ref, true, refusalCode);
    if (!answer || answer->choice == PayoutGateChoice::later)
        co_return RefundPayoutEnd::leftPending;
    if (answer->choice == PayoutGateChoice::notReceived) {
        // The refund did not happen, so the hold under the record's key is released too, unlike
        // the drops in card().
        co_await dropRecord(record.ticketId, false, true, true);
        if (ui->mounted())
            ui->successToast(payoutClearedText());
        co_return RefundPayoutEnd::stay;
    }
    if (!ui->mounted())
        co_return RefundPayoutEnd::leftPending;
    co_return co_await commitManual(ui, record, answer->managerId, token);
}

// Rebuilds the payout as confirmed by a manager and commits it. Of the earlier payout only the
// amount and the order number are carried over; the other card details are left out. `record` is a
// private copy, and the stored one changes only if commitRecord saves a refusal.
QCoro::Task<RefundPayoutEnd> RefundPayoutDriver::commitManual(std::shared_ptr<RefundPayoutUi> ui,
                                                              PendingRefundPayout record, std::int64_t managerId,
                                                              std::optional<std::string> token) {
    const Json old = record.body.contains("refundPayout") && record.body["refundPayout"].is_object()
                         ? record.body["refundPayout"]
                         : Json::object();
    // The record's number comes first, then the marker's. Failing both, one is made from ticket
    // and time: ticket 42 at 1000 ms gives "UR42M1000".
    std::string mon;
    if (record.mon)
        mon = *record.mon;
    else if (auto fromMarker = payoutMarkerMon(*s_.markers, record.ticketId))
        mon = *fromMarker;
    else
        mon = "UR" + std::to_string(record.ticketId) + "M" + std::to_string(s_.clock().toMSecsSinceEpoch());
    Json card = Json::object();
    const Json* oldCard = old.contains("card") && old["card"].is_object() ? &old["card"] : nullptr;
    // A number already in the old card block is kept, so a payout sent before goes out again under
    // the same order number.
    card["merchantOrderNo"] =
        oldCard && oldCard->contains("merchantOrderNo") && (*oldCard)["merchantOrderNo"].is_string()
            ? (*oldCard)["merchantOrderNo"]
            : Json(mon);
    card["manual"] = true;
    if (record.terminalIp)
        card["terminalIp"] = *record.terminalIp;
    Json payout = Json::object();
    payout["method"] = "credit_card";
    // Reuses the amount as first sent; without one it is worked out from the cents, 1250 giving
    // 12.5.
    payout["amount"] = old.contains("amount") && old["amount"].is_number() ? old["amount"]
                                                                          : Json(Money::fromCents(record.amountCents).dollars());
    payout["card"] = card;
    payout["managerStaffId"] = managerId;
    record.body["refundPayout"] = payout;
    record.mon = mon;
    co_return co_await commitRecord(
        ui, record, token, tr3("Recorded as confirmed by a manager.", "已記錄為主管確認。", "已记录为主管确认。"));
}

// Settles a payout left behind by an earlier run. True means the ticket is free again, either
// booked or discarded; false means nothing was settled. An approved record without a refusal can
// be booked directly, as the terminal's proof is in its body; any other needs a manager's answer.
QCoro::Task<bool> RefundPayoutDriver::finishPendingRefundPayout(std::shared_ptr<RefundPayoutUi> ui,
                                                                std::int64_t ticketId) {
    const auto self = shared_from_this();
    const auto peeked = s_.records->peek(ticketId);
    const std::string op = peeked ? peeked->op : std::string("refund");
    auto record = s_.records->read(ticketId);
    // Without a readable record there is no body to commit and no amount to show, hence the dash.
    // Only "not received" has an effect; it also clears the hold, by ticket if no key can be
    // found.
    if (!record) {
        const auto answer = co_await askPayoutGate(ui, s_.staff, QStringLiteral("—"), QStringLiteral("#%1").arg(ticketId),
                                                   false, std::nullopt);
        if (!answer || answer->choice != PayoutGateChoice::notReceived)
            co_return false;
        co_await dropRecord(ticketId, true, true, true);
        if (ui->mounted())
            ui->successToast(payoutClearedText());
        co_return true;
    }
    const Permission permission = payoutPermissionFor(op);
    // The driver is held by `self` while the question is open.
    auto tokenForPermission = [self, ui, permission] {
        // Called at once with its values as parameters: a coroutine copies its parameters into its
        // frame, whereas captures would end with the lambda object. The nested optional separates
        // two answers: an empty outer one means not permitted or cancelled, an empty inner one
        // means permitted without a token.
        return [](std::decay_t<decltype(self)> self, std::shared_ptr<RefundPayoutUi> ui,
                  Permission permission) -> QCoro::Task<std::optional<std::optional<std::string>>> {
            using Token = std::optional<std::string>;
            if (self->s_.staff->can(permission))
                co_return std::optional<Token>(std::in_place, std::nullopt);
            if (!ui->mounted())
                co_return std::nullopt;
            const auto askPrivilegeResult = co_await self->s_.staff->askPrivilege(permission);
            if (!askPrivilegeResult)
                co_return std::nullopt;
            co_return std::optional<Token>(std::in_place, self->s_.staff->takeToken());
        }(self, ui, permission);
    };
    if (record->approved() && !record->lastRefusal) {
        const QString ref = record->mon ? QString::fromStdString(*record->mon) : QStringLiteral("#%1").arg(ticketId);
        const bool recordNow = co_await ui->askRecordNow(
            tr3("The card refund of %1 went through on the terminal but is not recorded yet (order %2). Record it now. "
                "The card will not be refunded again.",
                "%1 的刷卡退款已在終端機完成，但尚未記錄（訂單 %2）。現在記錄，不會再次退款到卡片。",
                "%1 的刷卡退款已在终端机完成，但尚未记录（订单 %2）。现在记录，不会再次退款到卡片。")
                .arg(money(record->amountCents), ref));
        // Nothing has been changed yet, so the record stays for a later try.
        if (!recordNow || !ui->mounted())
            co_return false;
        const auto token = co_await tokenForPermission();
        if (!token)
            co_return false;
        const RefundPayoutEnd end = co_await commitRecord(
            ui, *record, *token, tr3("Card refund recorded.", "刷卡退款已記錄。", "刷卡退款已记录。"));
        co_return end == RefundPayoutEnd::booked;
    }
    // Asked before the gate, so a manager is not consulted when the staff member may not finish
    // this operation.
    const auto token = co_await tokenForPermission();
    if (!token || !ui->mounted())
        co_return false;
    rememberMarkerMon(*record);
    // Peeked again to pick up the order number just saved; the copy read earlier serves if the
    // peek finds nothing.
    PendingRefundPayout current = s_.records->peek(ticketId).value_or(*record);
    const RefundPayoutEnd end = co_await settleUnconfirmed(ui, current, *token, current.lastRefusal);
    // Here stay means the manager reported the money as not received and the record is gone, so it
    // counts as finished just like booked.
    co_return end != RefundPayoutEnd::leftPending;
}

} // namespace glimmerpad::terminal

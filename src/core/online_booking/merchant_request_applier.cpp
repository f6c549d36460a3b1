/*
 * Takes a parsed request to its final answer and makes that answer repeatable. Earlier outcomes
 * are looked up first, in the log and then among the receipts; only then are expiry and kind
 * checked, and only then does the handler run, in one transaction with the log row and receipt.
 * Each final answer is logged on its way out, while a deferred one leaves no row, so the same
 * request can be tried again later.
 */
#include "core/online_booking/merchant_request_applier.h"

#include "core/database/app_database.h"
#include "core/online_booking/merchant_answer_log.h"

#include <QDebug>
#include <nlohmann/json.hpp>

namespace glimmerpad::online_booking {

namespace {

// The id is a detail of the answer, so text that is absent, unparseable or of another shape gives
// none instead of an error.
std::optional<std::int64_t> receiptAppointmentId(const db::SqlValue& responseJson) {
    const auto* text = std::get_if<std::string>(&responseJson);
    if (!text)
        return std::nullopt;
    // With exceptions turned off, bad text yields a discarded value, which the object test below
    // turns away.
    const auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto it = parsed.find("appointmentId");
    if (it == parsed.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

} // namespace

MerchantRequestApplier::MerchantRequestApplier(db::AppDatabase& db, MerchantHandlerTable handlers,
                                               ApplyFailed onApplyFailed, network::Clock clock)
    : db_(db), handlers_(std::move(handlers)), onApplyFailed_(std::move(onApplyFailed)), clock_(std::move(clock)) {}

db::DateTime MerchantRequestApplier::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

std::optional<MerchantRequestResult> MerchantRequestApplier::logged(const std::string& requestId) {
    const auto rows =
        db_.select("SELECT outcome, code, appointment_id FROM merchant_request_log WHERE request_id = ?", {requestId});
    if (rows.empty())
        return std::nullopt;
    const std::string outcome = std::get<std::string>(rows[0][0]);
    if (outcome == "applied") {
        const auto* id = std::get_if<std::int64_t>(&rows[0][2]);
        return MerchantRequestResult::applied(id ? std::optional<std::int64_t>(*id) : std::nullopt);
    }
    if (outcome == "expired")
        return MerchantRequestResult::expired();
    const auto* code = std::get_if<std::string>(&rows[0][1]);
    // A logged refusal without a code still needs one to be answered with.
    return MerchantRequestResult::rejected(code ? *code : "internal_error");
}

MerchantRequestResult MerchantRequestApplier::handle(const MerchantRequest& request,
                                                     const std::optional<std::string>& storeId) {
    if (auto answer = logged(request.requestId))
        return *answer;
    // Used for answers reached outside the handler's transaction; the request's own appointment id
    // stands in when the answer has none.
    const auto record = [&](const MerchantRequestResult& answer) {
        writeMerchantLog(db_, answer.appointmentId ? answer.appointmentId : request.appointmentId, request.kind, now(),
                         request.requestId, answer);
        return answer;
    };
    // A receipt can prove the request was applied even when the log has no row. It is read before
    // the expiry test, so work already done is not reported as expired; recording it lets the next
    // delivery stop at the log.
    const auto receipt = db_.select("SELECT outcome, response_json FROM idempotency_keys WHERE key = ?",
                                    {receiptKey(request.requestId)});
    if (!receipt.empty()) {
        const auto* outcome = std::get_if<std::string>(&receipt[0][0]);
        if (outcome && *outcome == "applied")
            return record(MerchantRequestResult::applied(receiptAppointmentId(receipt[0][1])));
    }
    const db::DateTime at = now();
    // A request whose expiry equals the present millisecond is already expired.
    if (db::DateTime::fromQDateTime(request.expiresAt).msSinceEpoch() <= at.msSinceEpoch())
        return record(MerchantRequestResult::expired());
    const auto handler = handlers_.find(request.kind);
    if (handler == handlers_.end())
        return record(MerchantRequestResult::rejected(request.fromCustomer() ? "internal_error" : "unsupported_kind"));
    try {
        bool applied = false;
        const MerchantRequestResult answer = db_.transaction([&] {
            // The log is read again inside the transaction, so that the check and the writes that
            // depend on it belong together.
            if (auto earlier = logged(request.requestId))
                return *earlier;
            const MerchantRequestResult result = handler->second(request);
            // Returning before the log write is what keeps the request open for another delivery.
            if (result.status == "deferred")
                return result;
            const std::optional<std::int64_t> appointmentId =
                result.appointmentId ? result.appointmentId : request.appointmentId;
            const db::DateTime written = now();
            writeMerchantLog(db_, appointmentId, request.kind, written, request.requestId, result);
            if (result.status == "applied") {
                writeMerchantReceipt(db_, appointmentId, written, request.requestId, result, storeId);
                applied = true;
            }
            return result;
        });
        // Counted only once the transaction has returned, so a failure while it finishes does not
        // raise the count.
        if (applied)
            ++appliedCount_;
        return answer;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MerchantRequest]" << QString::fromStdString(request.requestId)
                           << "apply failed:" << e.what();
        if (onApplyFailed_)
            onApplyFailed_(request, e);
        // Logged outside the failed transaction, which makes the refusal final: a redelivery gets
        // this answer and the handler does not run again.
        return record(MerchantRequestResult::rejected("internal_error"));
    }
}

// The log row holds only the general code, not the parse's reason. A kind that was not text is
// logged as "unknown", an empty one stays empty.
void MerchantRequestApplier::rejectMalformed(const InvalidMerchantRequest& invalid) {
    if (logged(invalid.requestId))
        return;
    writeMerchantLog(db_, std::nullopt, invalid.kind.value_or("unknown"), now(), invalid.requestId,
                     MerchantRequestResult::rejected("internal_error"));
}

} // namespace glimmerpad::online_booking

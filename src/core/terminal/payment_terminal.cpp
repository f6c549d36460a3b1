#include "core/terminal/payment_terminal.h"

#include <QString>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

const char* outcomeName(PaymentOutcome outcome) {
    switch (outcome) {
    case PaymentOutcome::approved:
        return "approved";
    case PaymentOutcome::declined:
        return "declined";
    case PaymentOutcome::unknown:
        return "unknown";
    }
    return "unknown";
}

const char* cloudFailureName(CloudFailure failure) {
    switch (failure) {
    case CloudFailure::unreachable:
        return "unreachable";
    case CloudFailure::unconfirmed:
        return "unconfirmed";
    case CloudFailure::clockSkew:
        return "clockSkew";
    case CloudFailure::notConfigured:
        return "notConfigured";
    case CloudFailure::missingMerchantNo:
        return "missingMerchantNo";
    case CloudFailure::missingTransNo:
        return "missingTransNo";
    }
    return "unconfirmed";
}

const char* failureReasonName(TerminalFailureReason reason) {
    switch (reason) {
    case TerminalFailureReason::approvalNotRecorded:
        return "approvalNotRecorded";
    case TerminalFailureReason::invalidAmount:
        return "invalidAmount";
    case TerminalFailureReason::noLocalTerminal:
        return "noLocalTerminal";
    case TerminalFailureReason::pendingOperation:
        return "pendingOperation";
    case TerminalFailureReason::unsupportedTransport:
        return "unsupportedTransport";
    }
    return "pendingOperation";
}

const char* reversalTypeName(ReversalType type) {
    return type == ReversalType::voidTxn ? "voidTxn" : "refund";
}

std::optional<ReversalType> reversalTypeFromName(std::string_view name) {
    if (name == "voidTxn") {
        return ReversalType::voidTxn;
    }
    if (name == "refund") {
        return ReversalType::refund;
    }
    return std::nullopt;
}

std::string outcomeText(PaymentOutcome outcome) { return std::string("PaymentOutcome.") + outcomeName(outcome); }

PaymentResult PaymentResult::copyWith(PaymentOutcome newOutcome, std::optional<TerminalFailureReason> reason) const {
    PaymentResult copy = *this;
    copy.outcome = newOutcome;
    if (reason) {
        copy.failureReason = reason;
    }
    return copy;
}

PaymentResult PaymentResult::fromException(const PaymentTerminalException& e, const std::string& merchantOrderNo) {
    PaymentResult r;
    r.outcome = e.unknown ? PaymentOutcome::unknown : PaymentOutcome::declined;
    r.merchantOrderNo = merchantOrderNo;
    r.message = e.message;
    r.connectionFailed = e.connectionFailed;
    r.cloudFailure = e.cloudFailure;
    r.failureReason = e.reason;
    return r;
}

Json PaymentResult::toJson() const {
    Json j = Json::object();
    j["outcome"] = outcomeName(outcome);
    j["merchantOrderNo"] = merchantOrderNo;
    auto put = [&](const char* key, const std::optional<std::string>& v) {
        if (v) {
            j[key] = *v;
        }
    };
    put("responseCode", responseCode);
    put("message", message);
    put("transNo", transNo);
    put("authCode", authCode);
    put("cardLast4", cardLast4);
    put("cardBrand", cardBrand);
    put("refNo", refNo);
    put("transStatus", transStatus);
    j["connectionFailed"] = connectionFailed;
    if (tipAmountCents) {
        j["tipAmountCents"] = *tipAmountCents;
    }
    put("merchantNo", merchantNo);
    if (cloudFailure) {
        j["cloudFailure"] = cloudFailureName(*cloudFailure);
    }
    if (failureReason) {
        j["failureReason"] = failureReasonName(*failureReason);
    }
    put("terminalIp", terminalIp);
    return j;
}

Json cardSaleResultFields(const PaymentResult& result) {
    Json j = Json::object();
    auto put = [&](const char* key, const std::optional<std::string>& v) {
        j[key] = v ? Json(*v) : Json(nullptr);
    };
    j["merchantOrderNo"] = result.merchantOrderNo;
    put("transNo", result.transNo);
    put("transStatus", result.transStatus);
    put("authCode", result.authCode);
    put("refNo", result.refNo);
    put("cardLast4", result.cardLast4);
    put("cardBrand", result.cardBrand);
    put("responseCode", result.responseCode);
    put("merchantNo", result.merchantNo);
    if (result.terminalIp) {
        j["terminalIp"] = *result.terminalIp;
    }
    return j;
}

bool looksLikeTimeout(const std::optional<std::string>& text) {
    if (!text) {
        return false;
    }
    const QString lower = QString::fromStdString(*text).toLower();
    return lower.contains(QStringLiteral("timeout")) || lower.contains(QStringLiteral("timed out"));
}

namespace {
std::optional<std::string> rawText(const Json* value) {
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return value->dump();
}
} // namespace

std::optional<std::string> textValue(const Json* value) {
    auto text = rawText(value);
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = QString::fromStdString(*text).trimmed().toStdString();
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> lastFour(const Json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value->get<std::string>());
    if (text.size() < 4) {
        return std::nullopt;
    }
    return text.right(4).toStdString();
}

std::optional<std::int64_t> tipCents(const Json* value) {
    auto text = textValue(value);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const double dollars = QString::fromStdString(*text).toDouble(&ok);
    if (!ok || !std::isfinite(dollars)) {
        return std::nullopt;
    }
    auto money = Money::fromDollars(dollars);
    if (!money) {
        return std::nullopt;
    }
    return money->cents();
}

std::int64_t epochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const Json* jsonMember(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string centsText(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 100);
    out += '.';
    const auto rest = magnitude % 100;
    if (rest < 10) {
        out += '0';
    }
    out += std::to_string(rest);
    return out;
}

} // namespace glimmerpad::terminal

/*
 * Turns a device's stored terminal settings into a terminal object that the payment flows can
 * call. TerminalSelector reads the settings afresh on each call, picks a branch by brand,
 * transport and address, builds the vendor client through TerminalFactories and wraps it in
 * LoggingPaymentTerminal. An operation then passes from the decorator through logged(), which
 * leaves a breadcrumb, awaits the wrapped client and leaves a second one with the outcome. While
 * the guided tour runs, or on a demonstration store with no transport set, the selector hands out
 * NoOpPaymentTerminal instead, without the logging wrapper. A null terminal means that the
 * settings or the factories offer nothing usable.
 */
#include "core/terminal/terminal_config.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"

#include <chrono>
#include <cstdio>
#include <typeinfo>

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

// These names are also the stored form of the setting: write() saves them and read() compares
// against the same spellings, so a name changed here alone would read back as none.
const char* transportName(TerminalTransport transport) {
    switch (transport) {
    case TerminalTransport::none:
        return "none";
    case TerminalTransport::onTerminal:
        return "onTerminal";
    case TerminalTransport::lan:
        return "lan";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "none";
}

// Two-way choice that mirrors read(): whatever is not dejavoo counts as codepay in both
// directions.
const char* brandName(TerminalBrand brand) { return brand == TerminalBrand::dejavoo ? "dejavoo" : "codepay"; }

// Absent or unrecognised text falls back instead of failing: an unset transport leaves the
// struct's default none, and a brand stored as "Dejavoo" with a capital reads as codepay, because
// the comparison is exact.
TerminalConfig TerminalConfig::read(const device::DevicePreferences& prefs) {
    TerminalConfig c;
    const auto transport = prefs.get(kTransportKey);
    if (transport == "onTerminal") {
        c.transport = TerminalTransport::onTerminal;
    } else if (transport == "lan") {
        c.transport = TerminalTransport::lan;
    }
    c.terminalIp = prefs.get(kTerminalIpKey).value_or("");
    c.brand = prefs.get(kTerminalBrandKey) == "dejavoo" ? TerminalBrand::dejavoo : TerminalBrand::codepay;
    return c;
}

// Saves all three settings each time, an empty address included, so clearing the address replaces
// the old one instead of leaving it behind.
void TerminalConfig::write(device::DevicePreferences& prefs, const TerminalConfig& config) {
    prefs.set(kTransportKey, transportName(config.transport));
    prefs.set(kTerminalIpKey, config.terminalIp);
    prefs.set(kTerminalBrandKey, brandName(config.brand));
}

// ---- the sandbox terminal ----

PaymentResult NoOpPaymentTerminal::sandboxResult(const std::string& mon) {
    // Echoes the caller's order number so that the result matches the request: "SP7T1700" comes
    // back as merchantOrderNo, with "SANDBOX-SP7T1700" as transNo and refNo. The prefix lets
    // sandbox records be told apart from real ones.
    PaymentResult r;
    r.outcome = PaymentOutcome::approved;
    r.merchantOrderNo = mon;
    r.responseCode = "00";
    r.message = "tour sandbox — no real terminal";
    r.transNo = "SANDBOX-" + mon;
    r.authCode = "SANDBOX";
    r.cardLast4 = "0000";
    r.cardBrand = "SANDBOX";
    r.refNo = "SANDBOX-" + mon;
    r.transStatus = "approved";
    return r;
}

QCoro::Task<PaymentResult> NoOpPaymentTerminal::sale(PaymentSaleRequest r) { co_return sandboxResult(r.merchantOrderNo); }
QCoro::Task<PaymentResult> NoOpPaymentTerminal::unreferencedRefund(UnreferencedRefundRequest r) {
    co_return sandboxResult(r.merchantOrderNo);
}
// There is no memory of earlier operations, so a lookup reports approved for whatever number it is
// given, even one that was never sent.
QCoro::Task<PaymentResult> NoOpPaymentTerminal::queryUnreferencedRefund(std::string mon) { co_return sandboxResult(mon); }
QCoro::Task<PaymentResult> NoOpPaymentTerminal::voidTxn(PaymentReversalRequest r) {
    co_return sandboxResult(r.merchantOrderNo);
}
QCoro::Task<PaymentResult> NoOpPaymentTerminal::refund(PaymentReversalRequest r) {
    co_return sandboxResult(r.merchantOrderNo);
}
QCoro::Task<PaymentResult> NoOpPaymentTerminal::tipAdjust(PaymentTipAdjustRequest r) {
    co_return sandboxResult(r.merchantOrderNo);
}
QCoro::Task<PaymentResult> NoOpPaymentTerminal::query(std::string mon) { co_return sandboxResult(mon); }
QCoro::Task<PaymentResult> NoOpPaymentTerminal::queryReversal(ReversalQuery q) {
    co_return sandboxResult(q.merchantOrderNo);
}
// A batch has no order number, so a fixed text takes its place; transNo then becomes
// "SANDBOX-SANDBOX-BATCH".
QCoro::Task<PaymentResult> NoOpPaymentTerminal::batchClose() { co_return sandboxResult("SANDBOX-BATCH"); }

// ---- the logging decorator ----

namespace {
std::string dollars(std::int64_t cents) { return "$" + centsText(cents); }

// Suffix for the readable line, with its own leading space: 2500 gives " (2.5s)". Without a
// duration it is empty, so callers can append it unconditionally.
std::string seconds(std::optional<std::int64_t> ms) {
    if (!ms) {
        return "";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " (%.1fs)", static_cast<double>(*ms) / 1000.0);
    return buf;
}
} // namespace

// The logger may be null, which turns breadcrumbs off, and an empty clock is replaced by epochMs.
// The inner terminal is dereferenced unchecked on each operation, so it must not be null.
LoggingPaymentTerminal::LoggingPaymentTerminal(std::shared_ptr<PaymentTerminal> inner,
                                               std::shared_ptr<obs::ObsLogger> logger, std::string transportLabel,
                                               Clock clock)
    : inner_(std::move(inner)), logger_(std::move(logger)), label_(std::move(transportLabel)),
      clock_(clock ? std::move(clock) : Clock(epochMs)) {}

// The function is noexcept, so an exception that escaped the logger would end the process; the
// catch-all below is what keeps it harmless.
void LoggingPaymentTerminal::crumb(const Json& data, const std::string& text) noexcept {
    if (!logger_) {
        return;
    }
    try {
        logger_->breadcrumb("terminal", data, text);
    } catch (...) {
        // A diagnostic line never stops a card operation.
    }
}

// Awaits the call exactly once and passes its result or exception through unchanged. Op and the
// callable are taken by value, so they live in the coroutine frame across the suspension. The
// members are not copied: label_, clock_ and logger_ are read from this object, the last two again
// after the wait, so the decorator must stay alive until the task ends. The flows ensure that by
// holding their terminal in a shared pointer.
QCoro::Task<PaymentResult> LoggingPaymentTerminal::logged(Op op, std::function<QCoro::Task<PaymentResult>()> call) {
    // Fields common to both breadcrumbs. Each one works on its own copy, so the "started" outcome
    // does not carry over, and the order number ties the two lines together.
    Json base = Json::object();
    base["op"] = op.op;
    base["transport"] = label_;
    if (op.amountCents) {
        base["amountCents"] = *op.amountCents;
    }
    if (op.merchantOrderNo) {
        base["merchantOrderNo"] = *op.merchantOrderNo;
    }
    {
        Json data = base;
        data["outcome"] = "started";
        crumb(data, op.label + " started" + (op.detail.empty() ? "" : ": " + op.detail) + " (" + label_ + ")");
    }
    // Stays empty if the clock throws; the operation then runs without a duration instead of
    // failing.
    std::optional<std::int64_t> startedAt;
    try {
        startedAt = clock_();
    } catch (...) {
    }
    // Milliseconds since the start: 1000 to 3500 gives 2500. If the clock was set back, say from
    // 1000 to 900, the difference is -100 and no duration is reported.
    auto elapsed = [&]() -> std::optional<std::int64_t> {
        if (!startedAt) {
            return std::nullopt;
        }
        try {
            const auto d = clock_() - *startedAt;
            return d < 0 ? std::nullopt : std::optional<std::int64_t>(d);
        } catch (...) {
            return std::nullopt;
        }
    };
    // After the try, exactly one of these two is set; the code below relies on that when it
    // rethrows failure without a check.
    std::exception_ptr failure;
    std::optional<PaymentResult> result;
    try {
        result = co_await call();
    } catch (...) {
        failure = std::current_exception();
    }
    const auto ms = elapsed();
    if (result) {
        Json data = base;
        data["outcome"] = outcomeName(result->outcome);
        if (ms) {
            data["ms"] = *ms;
        }
        // Optional fields are added only when the terminal supplied them, so a missing key means
        // not reported, not empty.
        if (result->responseCode) {
            data["responseCode"] = *result->responseCode;
        }
        if (result->cardBrand) {
            data["cardBrand"] = *result->cardBrand;
        }
        if (result->cardLast4) {
            data["cardLast4"] = *result->cardLast4;
        }
        std::string text;
        switch (result->outcome) {
        case PaymentOutcome::unknown:
            text = op.label + ": outcome unknown" + seconds(ms);
            break;
        case PaymentOutcome::declined:
            // A missing code prints as "-" and a missing message as empty quotes, so the line
            // keeps its shape.
            text = op.label + " declined: code " + result->responseCode.value_or("-") + " \"" +
                   result->message.value_or("") + "\"" + seconds(ms);
            break;
        case PaymentOutcome::approved: {
            std::string parts;
            if (result->cardBrand || result->cardLast4) {
                // With last digits 1234, no brand and authorisation A1B2 the parts read "card
                // ••1234, auth A1B2". If both card fields are missing, only the auth part appears,
                // without the comma.
                parts = result->cardBrand.value_or("card") + " ••" + result->cardLast4.value_or("????");
            }
            if (result->authCode) {
                parts += (parts.empty() ? "" : ", ") + ("auth " + *result->authCode);
            }
            text = op.label + " approved" + (parts.empty() ? "" : ": " + parts) + seconds(ms);
            break;
        }
        }
        crumb(data, text);
        co_return *result;
    }
    // Assume the worst: only a PaymentTerminalException can say that the operation definitely
    // failed. After another exception it is unclear whether the card was charged, so it is logged
    // as unknown.
    bool unknown = true;
    std::string message;
    // Throwing the saved exception again is the way to get its type back from an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const PaymentTerminalException& e) {
        unknown = e.unknown;
        message = e.message;
    } catch (const std::exception& e) {
        // Logs the exception's type name, whose spelling depends on the compiler, and not its
        // what() text.
        message = typeid(e).name();
    } catch (...) {
        message = "unknown error";
    }
    Json data = base;
    data["outcome"] = unknown ? "unknown" : "failed";
    if (ms) {
        data["ms"] = *ms;
    }
    crumb(data, unknown ? op.label + ": no response from terminal — state unknown: " + message + seconds(ms)
                        : op.label + " failed: " + message + seconds(ms));
    // Hands on the original exception, so a flow's catch for PaymentTerminalException still sees
    // its type and its unknown flag.
    std::rethrow_exception(failure);
}

// The pattern shared by the wrappers: Op describes the call for the log, and the lambda holds
// copies of the request and of the inner pointer, which keeps the inner terminal alive as long as
// the callable exists.
QCoro::Task<PaymentResult> LoggingPaymentTerminal::sale(PaymentSaleRequest r) {
    Op op{"sale", "Card sale", dollars(r.amountCents.cents()) + ", order " + r.merchantOrderNo, r.amountCents.cents(),
          r.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, r]() { return inner->sale(r); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::voidTxn(PaymentReversalRequest r) {
    // The readable text names the original sale, while merchantOrderNo in the data is the
    // reversal's own number, so a log line shows both.
    Op op{"void", "Card void", dollars(r.amountCents.cents()) + " against order " + r.origMerchantOrderNo,
          r.amountCents.cents(), r.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, r]() { return inner->voidTxn(r); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::refund(PaymentReversalRequest r) {
    Op op{"refund", "Card refund", dollars(r.amountCents.cents()) + " against order " + r.origMerchantOrderNo,
          r.amountCents.cents(), r.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, r]() { return inner->refund(r); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::tipAdjust(PaymentTipAdjustRequest r) {
    // The logged amount is the tip alone, not the sale with its tip.
    Op op{"tipAdjust", "Card tip adjust", "tip " + dollars(r.tipAmountCents.cents()) + " on order " + r.merchantOrderNo,
          r.tipAmountCents.cents(), r.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, r]() { return inner->tipAdjust(r); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::query(std::string mon) {
    // Lookups move no money, so the amount is left empty and the amountCents key does not appear.
    Op op{"query", "Card sale lookup", "order " + mon, std::nullopt, mon};
    return logged(std::move(op), [inner = inner_, mon]() { return inner->query(mon); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::queryReversal(ReversalQuery q) {
    // The explicit std::string is needed because two plain C strings cannot be joined with +. A
    // type other than refund is labelled void.
    Op op{"queryReversal",
          std::string("Card ") + (q.reversalType == ReversalType::refund ? "refund" : "void") + " lookup",
          "against order " + q.origMerchantOrderNo, std::nullopt, q.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, q]() { return inner->queryReversal(q); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::unreferencedRefund(UnreferencedRefundRequest r) {
    Op op{"unreferencedRefund", "Card refund (any card)",
          dollars(r.amountCents.cents()) + ", order " + r.merchantOrderNo, r.amountCents.cents(), r.merchantOrderNo};
    return logged(std::move(op), [inner = inner_, r]() { return inner->unreferencedRefund(r); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::queryUnreferencedRefund(std::string mon) {
    Op op{"queryUnreferencedRefund", "Card refund (any card) lookup", "order " + mon, std::nullopt, mon};
    return logged(std::move(op), [inner = inner_, mon]() { return inner->queryUnreferencedRefund(mon); });
}
QCoro::Task<PaymentResult> LoggingPaymentTerminal::batchClose() {
    // With neither detail nor order number the text shrinks to "Card batch close started" and the
    // transport label.
    Op op{"batchClose", "Card batch close", "", std::nullopt, std::nullopt};
    return logged(std::move(op), [inner = inner_]() { return inner->batchClose(); });
}

// ---- selection ----

TerminalSelector::TerminalSelector(device::DevicePreferences& prefs, TerminalFactories factories,
                                   std::shared_ptr<obs::ObsLogger> logger)
    : prefs_(prefs), factories_(std::move(factories)), logger_(std::move(logger)) {}

// The order of the branches matters. The tour comes before the settings are even read, so a device
// with a real terminal cannot charge a card during a tour.
std::shared_ptr<PaymentTerminal> TerminalSelector::paymentTerminal() const {
    if (tourSandboxRunning()) {
        return std::make_shared<NoOpPaymentTerminal>();
    }
    // One snapshot serves all the branches, so they cannot see a mix of old and new settings.
    const TerminalConfig c = config();
    if (c.brand == TerminalBrand::codepay && c.transport == TerminalTransport::lan && !c.terminalIp.empty()) {
        // Both halves are required, because HybridPaymentTerminal dereferences its local and cloud
        // parts without a check.
        if (!factories_.lanHub || !factories_.cloud) {
            return nullptr;
        }
        auto hybrid = std::make_shared<HybridPaymentTerminal>(factories_.lanHub(c.terminalIp), factories_.cloud());
        return std::make_shared<LoggingPaymentTerminal>(hybrid, logger_, "LAN " + c.terminalIp);
    }
    if (c.brand == TerminalBrand::codepay && c.transport == TerminalTransport::onTerminal) {
        // Each factory is tested before it is called, since calling an empty std::function throws;
        // the short circuit keeps that order.
        if (!factories_.onTerminalSupported || !factories_.onTerminalSupported() || !factories_.onTerminal ||
            !factories_.cloud) {
            return nullptr;
        }
        auto hybrid = std::make_shared<HybridPaymentTerminal>(factories_.onTerminal(), factories_.cloud());
        return std::make_shared<LoggingPaymentTerminal>(hybrid, logger_, "on-terminal");
    }
    if (c.brand == TerminalBrand::dejavoo && c.transport == TerminalTransport::lan && !c.terminalIp.empty()) {
        return dejavooAt(c.terminalIp);
    }
    // Applies only when the transport is none. A half-configured device, such as lan with an empty
    // address, gets null here and not a sandbox that approves everything.
    if (c.transport == TerminalTransport::none && demonstration_ && demonstration_()) {
        return std::make_shared<NoOpPaymentTerminal>();
    }
    return nullptr;
}

// Looks at brand and address only, not at the transport. cardBatchScope() builds on this answer.
std::optional<std::string> TerminalSelector::dejavooTerminalIp() const {
    const TerminalConfig c = config();
    if (c.brand == TerminalBrand::dejavoo && !c.terminalIp.empty()) {
        return c.terminalIp;
    }
    return std::nullopt;
}

// Gives null when no Dejavoo factory is set; otherwise each call builds a new client inside a new
// logging wrapper.
std::shared_ptr<PaymentTerminal> TerminalSelector::dejavooAt(const std::string& address) const {
    if (!factories_.dejavoo) {
        return nullptr;
    }
    return std::make_shared<LoggingPaymentTerminal>(factories_.dejavoo(address), logger_, "Dejavoo LAN " + address);
}

// Sends a follow-up on an earlier sale to the terminal that took it. On a device set to CodePay, a
// sale recorded with a Dejavoo address goes to a Dejavoo client at that address, while one without
// an address goes to the configured terminal. A device with no terminal gets null even if an
// address is given.
std::shared_ptr<PaymentTerminal> TerminalSelector::cardTerminalAt(const std::optional<std::string>& address) const {
    auto configured = paymentTerminal();
    // The tour check keeps the sandbox terminal from being swapped for a real one at the sale's
    // address.
    if (!configured || !address || address->empty() || tourSandboxRunning()) {
        return configured;
    }
    const TerminalConfig c = config();
    // The configured selection already covers this address, so no second client is built. The
    // match is by exact text.
    if (c.brand == TerminalBrand::dejavoo && c.terminalIp == *address) {
        return configured;
    }
    return dejavooAt(*address);
}

} // namespace glimmerpad::terminal

#pragma once

// Each device's own card terminal settings, the terminals they select, and the three small
// terminals that join, stand in for or log the vendor clients.

#include "core/terminal/payment_terminal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::device {
class DevicePreferences;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

inline constexpr const char* kTransportKey = "codepay_transport";
inline constexpr const char* kTerminalIpKey = "codepay_terminal_ip";
inline constexpr const char* kTerminalBrandKey = "terminal_brand";

// The application's id at the card vendor.
inline constexpr const char* kCodePayAppId = "qe5c91ab07f4e3d6a2";
inline constexpr int kHubPort = 35779;
inline constexpr int kDejavooPort = 8443;

enum class TerminalTransport { none, onTerminal, lan };
enum class TerminalBrand { codepay, dejavoo };
const char* transportName(TerminalTransport transport);
const char* brandName(TerminalBrand brand);

struct TerminalConfig {
    TerminalTransport transport = TerminalTransport::none;
    std::string terminalIp;
    TerminalBrand brand = TerminalBrand::codepay;

    static TerminalConfig read(const device::DevicePreferences& prefs);
    static void write(device::DevicePreferences& prefs, const TerminalConfig& config);
    bool operator==(const TerminalConfig&) const = default;
};

// Sales and refunds to any card go to the card device; everything that refers to an earlier sale
// goes to the cloud.
class HybridPaymentTerminal : public PaymentTerminal {
public:
    HybridPaymentTerminal(std::shared_ptr<UnreferencedRefundTransport> local, std::shared_ptr<ReferenceOps> cloud)
        : local_(std::move(local)), cloud_(std::move(cloud)) {}

    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override { return local_->sale(std::move(r)); }
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override {
        return local_->unreferencedRefund(std::move(r));
    }
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string mon) override {
        return local_->queryUnreferencedRefund(std::move(mon));
    }
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override { return cloud_->voidTxn(std::move(r)); }
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override { return cloud_->refund(std::move(r)); }
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override { return cloud_->tipAdjust(std::move(r)); }
    QCoro::Task<PaymentResult> query(std::string mon) override { return cloud_->query(std::move(mon)); }
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override { return cloud_->queryReversal(std::move(q)); }
    QCoro::Task<PaymentResult> batchClose() override { return cloud_->batchClose(); }

    UnreferencedRefundTransport& local() const { return *local_; }
    ReferenceOps& cloud() const { return *cloud_; }

private:
    std::shared_ptr<UnreferencedRefundTransport> local_;
    std::shared_ptr<ReferenceOps> cloud_;
};

// The guided tour's terminal: approves everything at once, moves no money.
class NoOpPaymentTerminal : public PaymentTerminal {
public:
    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override;
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override;
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string mon) override;
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override;
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override;
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override;
    QCoro::Task<PaymentResult> query(std::string mon) override;
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override;
    QCoro::Task<PaymentResult> batchClose() override;

    static PaymentResult sandboxResult(const std::string& mon);
};

// Writes one breadcrumb before and one after every operation of the terminal it wraps.
class LoggingPaymentTerminal : public PaymentTerminal {
public:
    using Clock = std::function<std::int64_t()>;
    LoggingPaymentTerminal(std::shared_ptr<PaymentTerminal> inner, std::shared_ptr<obs::ObsLogger> logger,
                           std::string transportLabel, Clock clock = {});

    QCoro::Task<PaymentResult> sale(PaymentSaleRequest r) override;
    QCoro::Task<PaymentResult> unreferencedRefund(UnreferencedRefundRequest r) override;
    QCoro::Task<PaymentResult> queryUnreferencedRefund(std::string mon) override;
    QCoro::Task<PaymentResult> voidTxn(PaymentReversalRequest r) override;
    QCoro::Task<PaymentResult> refund(PaymentReversalRequest r) override;
    QCoro::Task<PaymentResult> tipAdjust(PaymentTipAdjustRequest r) override;
    QCoro::Task<PaymentResult> query(std::string mon) override;
    QCoro::Task<PaymentResult> queryReversal(ReversalQuery q) override;
    QCoro::Task<PaymentResult> batchClose() override;

    const std::string& transportLabel() const { return label_; }
    PaymentTerminal& inner() const { return *inner_; }

private:
    struct Op {
        const char* op;
        std::string label;
        std::string detail;
        std::optional<std::int64_t> amountCents;
        std::optional<std::string> merchantOrderNo;
    };
    QCoro::Task<PaymentResult> logged(Op op, std::function<QCoro::Task<PaymentResult>()> call);
    void crumb(const nlohmann::ordered_json& data, const std::string& text) noexcept;

    std::shared_ptr<PaymentTerminal> inner_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::string label_;
    Clock clock_;
};

// What the selection needs besides the settings: each part is built only when it is selected.
struct TerminalFactories {
    // The device's one cloud payments client.
    std::function<std::shared_ptr<ReferenceOps>()> cloud;
    // The terminal hub at an address.
    std::function<std::shared_ptr<UnreferencedRefundTransport>(const std::string& address)> lanHub;
    // The on-terminal path; none when this platform has none.
    std::function<std::shared_ptr<UnreferencedRefundTransport>()> onTerminal;
    // Whether on-terminal payments are supported here.
    std::function<bool()> onTerminalSupported;
    // A Dejavoo terminal at an address.
    std::function<std::shared_ptr<PaymentTerminal>(const std::string& address)> dejavoo;
    // Whether the guided tour's sandbox runs.
    std::function<bool()> tourSandboxRunning;
};

// Turns the device's settings into its terminal. Holds no terminal: each read builds a new one
// from the settings as they are now, so a settings change takes effect on the next operation.
class TerminalSelector {
public:
    TerminalSelector(device::DevicePreferences& prefs, TerminalFactories factories,
                     std::shared_ptr<obs::ObsLogger> logger = nullptr);

    TerminalConfig config() const { return TerminalConfig::read(prefs_); }
    // The configured terminal, or none: the device has no card terminal.
    std::shared_ptr<PaymentTerminal> paymentTerminal() const;
    // The configured Dejavoo terminal's address; none for CodePay or when unset.
    std::optional<std::string> dejavooTerminalIp() const;
    // The batch a close applies to: the Dejavoo address, or "" for CodePay.
    std::string cardBatchScope() const { return dejavooTerminalIp().value_or(""); }
    // The terminal for an operation on a sale made at that address (none for CodePay sales).
    std::shared_ptr<PaymentTerminal> cardTerminalAt(const std::optional<std::string>& address) const;
    bool tourSandboxRunning() const { return factories_.tourSandboxRunning && factories_.tourSandboxRunning(); }
    // Whether this device runs the demonstration store: with no terminal set up, its card steps then
    // run on the sandbox terminal (never on any other store).
    void setDemonstrationStore(std::function<bool()> demonstration) { demonstration_ = std::move(demonstration); }

private:
    std::shared_ptr<PaymentTerminal> dejavooAt(const std::string& address) const;

    device::DevicePreferences& prefs_;
    TerminalFactories factories_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<bool()> demonstration_;
};

} // namespace glimmerpad::terminal

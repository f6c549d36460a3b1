#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {

class ObsLogger;

// The optional members of an operation's breadcrumb, written in this order when given.
struct OperationRefs {
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> appointmentId;
    std::optional<std::int64_t> giftCardId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> voucherId;
    std::optional<std::int64_t> amountCents;
    std::optional<std::int64_t> qty;
    std::optional<bool> bookOnly;
    std::optional<std::string> reversalRef;

    // The members of an object that holds them under their names (others are left out).
    static OperationRefs fromJson(const nlohmann::ordered_json& ids);
};

// How every screen records what the user did: one "user_action" breadcrumb per action, in plain
// English, whatever the capture switch says. A missing logger records nothing; neither call throws.
class ObsUserAction {
public:
    explicit ObsUserAction(std::shared_ptr<ObsLogger> logger) : logger_(std::move(logger)) {}

    // A named action: the data {action, screen, value when given}, the text `describeUserAction`.
    void userAction(const std::string& action, const std::string& screen,
                    const std::optional<std::string>& value = std::nullopt) const noexcept;
    // An operation with its own sentence (phrased with the formatters of capture_sentences.h).
    void operation(const std::string& action, const std::string& screen, const std::string& text,
                   const OperationRefs& refs = {}) const noexcept;
    // The same for data that names its action and screen itself, beside the references.
    void operation(const nlohmann::ordered_json& data, const std::string& text) const noexcept;

    const std::shared_ptr<ObsLogger>& logger() const { return logger_; }

private:
    std::shared_ptr<ObsLogger> logger_;
};

} // namespace glimmerpad::obs

#include "features/appointment/data/cancel_reason_types.h"

#include "core/network/client/api_client.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace glimmerpad::appointment {

QCoro::Task<QStringList> fetchCancelReasonNames(std::shared_ptr<network::ApiClient> client) {
    if (!client)
        throw std::runtime_error("no primary");
    const network::ApiReply reply = co_await client->get("/api/cancel-reason-types");
    QStringList names;
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos)
        co_return names;
    const nlohmann::json list = reply.json();
    if (!list.is_array())
        throw std::runtime_error("cancel reasons: not a list");
    for (const auto& entry : list) {
        if (!entry.is_object())
            continue;
        const auto name = entry.find("name");
        if (name != entry.end() && name->is_string())
            names << QString::fromStdString(name->get<std::string>());
    }
    co_return names;
}

QStringList defaultCancelReasons() {
    return {QStringLiteral("Customer Request"), QStringLiteral("Staff Unavailable"), QStringLiteral("Rescheduling"),
            QStringLiteral("Other")};
}

QString resolveCancelReason(const std::optional<QString>& chosen, const QStringList& reasons) {
    if (chosen && reasons.contains(*chosen))
        return *chosen;
    if (!reasons.isEmpty())
        return reasons.front();
    return QStringLiteral("Cancelled without reason");
}

} // namespace glimmerpad::appointment

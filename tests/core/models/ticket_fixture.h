/*
 * Builds ticket JSON in code, so tests can start from a known valid document and change it. The
 * line and payment builders each make one list entry, and the large ticket is the minimal one with
 * those entries added. Each call returns a fresh value, so a test may edit its copy freely.
 */
#pragma once

#include "core/models/json_read.h"

namespace glimmerpad::test {

using Json = nlohmann::ordered_json;

// The smallest ticket object the local API writes.
inline Json minimalTicketJson() {
    return Json::parse(R"({
        "id": 41, "orderNumber": 7, "status": "waiting", "version": 3, "deviceId": "primary",
        "createdAt": "2025-03-05T10:00:00.000", "updatedAt": "2025-03-05T10:05:00.000",
        "customers": [], "services": [], "payments": []
    })");
}

inline Json serviceLineJson(std::int64_t id, const char* status, const char* staff = "Mia") {
    return Json{{"id", id},
                {"serviceId", 5},
                {"serviceName", "Gel manicure"},
                {"price", 45.0},
                {"status", status},
                {"assignments", Json::array({Json{{"staffId", 2}, {"staffName", staff}, {"ratio", 1.0}}})}};
}

inline Json productLineJson(std::int64_t id, std::int64_t quantity) {
    return Json{{"id", id}, {"productId", 9}, {"name", "Cuticle oil"}, {"price", 12.5}, {"quantity", quantity}};
}

inline Json paymentJson(std::int64_t id) {
    return Json{{"id", id}, {"method", "cash"}, {"amount", 45.0}, {"paidAt", "2025-03-05T11:00:00.000"}};
}

// A ticket with the given number of service lines, products and payments, as the list route writes it.
inline Json largeTicketJson(int lines) {
    Json t = minimalTicketJson();
    t["customers"].push_back(Json{{"id", 1}, {"name", "Ann Lee"}, {"phone", "5551234567"}, {"allergyNotes", {"latex"}},
                                  {"tags", {"VIP"}}, {"storeCredit", 10.5}});
    for (int i = 0; i < lines; ++i) {
        Json s = serviceLineJson(100 + i, i % 2 ? "completed" : "in_service");
        s["startedAt"] = "2025-03-05T10:1" + std::to_string(i % 10) + ":00.000";
        s["customer"] = Json{{"id", 1}, {"name", "Ann Lee"}};
        s["tax"] = 3.71;
        t["services"].push_back(s);
    }
    t["products"] = Json::array({productLineJson(500, 2)});
    t["payments"] = Json::array({paymentJson(900)});
    // The totals scale with the service lines alone; the product is not in them. Three lines give
    // 135.00, 11.13 and 146.13.
    t["subtotal"] = 45.0 * lines;
    t["tax"] = 3.71 * lines;
    t["total"] = 48.71 * lines;
    return t;
}

} // namespace glimmerpad::test

// The cloud's merchant request items as the primary reads them: the strict date-times, which items
// are valid, which are refused with the reason the cloud is told, and which have no id to answer.

#include "core/online_booking/merchant_request.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::json;
using online_booking::InvalidMerchantRequest;
using online_booking::MerchantRequest;

// Every case goes through readRfc3339 and, when accepted, is compared as UTC text with
// milliseconds, so one table covers syntax, calendar rules and offset arithmetic.
TEST(MerchantRequestTime, ReadsOnlyWholeValidRfc3339Texts) {
    struct Case {
        const char* text;
        // Passed on as the second argument. With it set, a non-zero offset is refused although the
        // same text is read without it: the 10:00:00+08:00 case appears both ways.
        bool utcOnly;
        const char* utc; // nullptr: refused
    };
    // The leap day of 2024 passes while that of 2023 does not, and second 60, hour 24 and a
    // lower-case z are refused. With utcOnly, "+00:00" counts as UTC but "-00:00" does not.
    // Fractions are kept to the millisecond, so .1234567 gives .123. An offset may move the date:
    // 23:30 at -02:30 is 23:30 plus 2:30, which is 02:00 on the next day.
    const Case cases[] = {
        {"2024-02-29T10:00:00Z", true, "2024-02-29T10:00:00.000Z"},
        {"2023-02-29T10:00:00Z", false, nullptr},
        {"2024-04-31T10:00:00Z", false, nullptr},
        {"2024-05-01T10:00:60Z", false, nullptr},
        {"2024-05-01T24:00:00Z", false, nullptr},
        {"2024-05-01T10:00:00+24:00", false, nullptr},
        {"2024-05-01T10:00:00+05:60", false, nullptr},
        {"2024-05-01T10:00:00z", false, nullptr},
        {"2024-05-01 10:00:00Z", false, nullptr},
        {"2024-05-01T10:00:00", false, nullptr},
        {"2024-05-01T10:00:00.250Z", true, "2024-05-01T10:00:00.250Z"},
        {"2024-05-01T10:00:00.1234567Z", true, "2024-05-01T10:00:00.123Z"},
        {"2024-05-01T10:00:00+08:00", false, "2024-05-01T02:00:00.000Z"},
        {"2024-05-01T10:00:00+08:00", true, nullptr},
        {"2024-05-01T10:00:00-00:00", true, nullptr},
        {"2024-05-01T10:00:00+00:00", true, "2024-05-01T10:00:00.000Z"},
        {"2024-05-01T23:30:00-02:30", false, "2024-05-02T02:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto at = online_booking::readRfc3339(json(c.text), c.utcOnly);
        // A refused text ends here, because the lines below dereference the optional.
        if (!c.utc) {
            EXPECT_FALSE(at.has_value());
            continue;
        }
        ASSERT_TRUE(at.has_value());
        // Converting to UTC first makes the comparison independent of the offset or time spec the
        // returned date-time carries.
        EXPECT_EQ(at->toUTC().toString(Qt::ISODateWithMs).toStdString(), c.utc);
    }
    // A JSON number or null is refused like a bad text: the reader returns an empty optional and
    // does not throw, even for digits that look like a date.
    EXPECT_FALSE(online_booking::readRfc3339(json(20240501)));
    EXPECT_FALSE(online_booking::readRfc3339(json(nullptr)));
}

// Builds a valid cancel request and lays the overrides over its top-level members, so a case
// states only what differs. An override replaces the whole member: giving "preconditions" drops
// the version, status, scheduledAt and lines set here. Use withPreconditions to change just one of
// those.
json item(json overrides) {
    json out{{"requestId", "r1"},
             {"kind", "cancel"},
             {"appointmentId", 12},
             {"createdAt", "2024-05-01T09:00:00Z"},
             {"expiresAt", "2024-05-02T09:00:00Z"},
             {"params", json::object()},
             {"preconditions",
              {{"version", 3},
               {"status", "scheduled"},
               {"scheduledAt", "2024-05-03T10:00:00+08:00"},
               {"lines", json::array({{{"lineId", 5}, {"startOffsetMin", 0}, {"staffId", 2}, {"durationOverrideMin", nullptr}}})}}}};
    // The text "<absent>" removes the member, whereas a null override stays in the item as a null.
    // The two must remain distinct, because the parser treats a missing version differently from a
    // null one.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().is_string() && it.value() == "<absent>")
            out.erase(it.key());
        else
            out[it.key()] = it.value();
    }
    return out;
}

// Hands the nested object to the callback by reference, so a case can erase or alter one
// precondition and leave the others valid.
json withPreconditions(const std::function<void(json&)>& change) {
    json out = item(json::object());
    change(out["preconditions"]);
    return out;
}

// Each case starts from the valid item and breaks one rule, so the expected reason can come only
// from that rule. The requestId stays "r1" throughout, which is what makes these items refusable
// with an answer instead of being skipped.
TEST(MerchantRequestParse, RefusesEachMalformedItemWithItsReason) {
    struct Case {
        const char* name;
        json item;
        const char* reason;
        // What the refusal keeps of the kind: empty when the kind was no text at all, but an empty
        // string when it was a text without characters.
        std::optional<std::string> kind;
    };
    // The type of appointmentId is judged before the rule of the kind: "12" as text gives "not an
    // integer" for create and cancel alike. An id of 0 still counts as carried for a create, and
    // as not positive for a cancel. createdAt must be in UTC, so its +08:00 text is refused, while
    // the scheduledAt of the base item has that same offset and is fine.
    const std::vector<Case> cases = {
        {"kind a number", item({{"kind", 5}}), "kind is missing", std::nullopt},
        {"kind empty", item({{"kind", ""}}), "kind is missing", std::string("")},
        {"create with id 0", item({{"kind", "create"}, {"appointmentId", 0}}), "create must not carry an appointmentId",
         std::string("create")},
        {"cancel with id 0", item({{"appointmentId", 0}}), "appointmentId missing or not positive", std::string("cancel")},
        {"cancel with id -3", item({{"appointmentId", -3}}), "appointmentId missing or not positive", std::string("cancel")},
        {"cancel without id", item({{"appointmentId", "<absent>"}}), "appointmentId missing or not positive",
         std::string("cancel")},
        {"id as text", item({{"appointmentId", "12"}}), "appointmentId is not an integer", std::string("cancel")},
        {"create with id as text", item({{"kind", "create"}, {"appointmentId", "12"}}), "appointmentId is not an integer",
         std::string("create")},
        {"createdAt with offset", item({{"createdAt", "2024-05-01T10:00:00+08:00"}}), "createdAt missing or unparseable",
         std::string("cancel")},
        {"expiresAt missing", item({{"expiresAt", "<absent>"}}), "expiresAt missing or unparseable", std::string("cancel")},
        {"params a list", item({{"params", json::array()}}), "params is not an object", std::string("cancel")},
        {"preconditions null", item({{"preconditions", nullptr}}), "preconditions is not an object", std::string("cancel")},
        {"no version", withPreconditions([](json& p) { p.erase("version"); }),
         "preconditions.version is not an integer or null", std::string("cancel")},
        {"version text", withPreconditions([](json& p) { p["version"] = "3"; }),
         "preconditions.version is not an integer or null", std::string("cancel")},
        {"no status", withPreconditions([](json& p) { p.erase("status"); }), "preconditions.status missing",
         std::string("cancel")},
        {"scheduledAt bad", withPreconditions([](json& p) { p["scheduledAt"] = "2024-05-03 10:00"; }),
         "preconditions.scheduledAt missing or unparseable", std::string("cancel")},
        {"lines an object", withPreconditions([](json& p) { p["lines"] = json::object(); }),
         "preconditions.lines is not a list", std::string("cancel")},
        {"line without durationOverrideMin", withPreconditions([](json& p) { p["lines"][0].erase("durationOverrideMin"); }),
         "preconditions.lines has an incomplete line", std::string("cancel")},
        {"line id null", withPreconditions([](json& p) { p["lines"][0]["lineId"] = nullptr; }),
         "preconditions.lines has an incomplete line", std::string("cancel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = MerchantRequest::parse(c.item);
        // get_if yields null when parse chose another alternative, so the assertion below has to
        // stop the test before the pointer is used.
        const auto* invalid = std::get_if<InvalidMerchantRequest>(&parsed);
        ASSERT_NE(invalid, nullptr);
        EXPECT_EQ(invalid->requestId, "r1");
        EXPECT_EQ(invalid->reason, c.reason);
        EXPECT_EQ(invalid->kind, c.kind);
    }
}

// Covers the other two outcomes of parse: monostate for an item that cannot be answered, and a
// MerchantRequest for one that can be applied.
TEST(MerchantRequestParse, ReadsValidItemsAndSkipsThoseWithoutAnId) {
    // A value that is no object, and an id that is a number, empty or absent, all end as
    // monostate. None of them leaves a usable requestId to report a refusal under.
    for (const json& skipped : {json::array({1}), item({{"requestId", 7}}), item({{"requestId", ""}}),
                                item({{"requestId", "<absent>"}})})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(MerchantRequest::parse(skipped))) << skipped.dump();

    // A create may send a null appointmentId, unlike the 0 refused above, and its preconditions
    // may be empty, while a cancel without a version is refused.
    const json create = item({{"kind", "create"},
                              {"appointmentId", nullptr},
                              {"preconditions", json::object()},
                              {"params",
                               {{"origin", "customer"},
                                {"acknowledge", json::array({"fully_booked", "something_else", "outside_store_hours"})}}}});
    const auto parsed = MerchantRequest::parse(create);
    const auto* request = std::get_if<MerchantRequest>(&parsed);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->appointmentId.has_value());
    EXPECT_TRUE(request->fromCustomer());
    // The unknown "something_else" is dropped without spoiling the two known names around it. The
    // result is a set, so the order in which the cloud lists them does not matter.
    EXPECT_EQ(request->acknowledged(), (std::set<online_booking::MerchantAck>{online_booking::MerchantAck::outsideStoreHours,
                                                                             online_booking::MerchantAck::fullyBooked}));
    EXPECT_EQ(request->expiresAt.toUTC().toString(Qt::ISODate).toStdString(), "2024-05-02T09:00:00Z");

    // A null version and null line values are accepted; "Customer" is not the customer's origin, and an
    // acknowledgement that is no list names nothing.
    const auto edit = MerchantRequest::parse(withPreconditions([](json& p) {
        p["version"] = nullptr;
        p["lines"][0]["startOffsetMin"] = nullptr;
    }));
    ASSERT_TRUE(std::holds_alternative<MerchantRequest>(edit));
    // Copied out of the variant so that params can be replaced below without building and parsing
    // another item.
    MerchantRequest other = std::get<MerchantRequest>(edit);
    // Compares the optional with 12 directly, which also fails if the id is empty.
    EXPECT_EQ(other.appointmentId, 12);
    other.params = {{"origin", "Customer"}, {"acknowledge", "fully_booked"}};
    EXPECT_FALSE(other.fromCustomer());
    EXPECT_TRUE(other.acknowledged().empty());

    // An unknown kind passes here: the applier refuses it.
    EXPECT_TRUE(std::holds_alternative<MerchantRequest>(MerchantRequest::parse(item({{"kind", "teleport"}}))));
}

} // namespace
} // namespace glimmerpad::test

// The shared readers of request values: ids in bodies and paths, and bodies nested too deep.

#include "core/network/http/json_body.h"
#include "core/network/http/router.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::network;
using json = nlohmann::json;

namespace {

// The answer a reader's refusal gives, or "" when it read the value.
template <class F>
std::string refusalOf(F&& read) {
    try {
        read();
        return "";
    } catch (const HttpError& e) {
        const HttpResponse r = e.toResponse();
        return std::to_string(r.status) + " " + r.body;
    }
}

std::string nested(std::size_t depth, char open, char close, const std::string& inner = "1") {
    std::string text(depth, open);
    text += inner;
    text.append(depth, close);
    return text;
}

} // namespace

TEST(JsonBodyIds, AWholeNumberInRangeIsAnIdAndNothingElseIs) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"1", 1},
        {"12.0", 12},
        {"1.2e1", 12},
        {"9223372036854775807", INT64_MAX},
        {"0", std::nullopt},
        {"-4", std::nullopt},
        {"3.7", std::nullopt},
        {"1e300", std::nullopt},
        {"9223372036854775808", std::nullopt},  // 2^63, read as an unsigned integer
        {"9.3e18", std::nullopt},               // a double past the range
        {"18446744073709551616", std::nullopt}, // 2^64, read as a double
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(idOf(json::parse(c.text)), c.id);
    }
}

TEST(JsonBodyIds, ABadIdIsRefusedWithItsPathAndTheCallersCode) {
    const JsonBody body = JsonBody::parseObject(R"({"a": 3.7, "lines": [{"ticketId": 7}, {"ticketId": 1e300}],
                                                    "ids": [4, 0], "none": null})");
    EXPECT_EQ(refusalOf([&] { body.requiredId("a"); }), R"(400 {"error":"invalid_body","field":"a"})");
    EXPECT_EQ(refusalOf([&] { body.optionalId("a", "bad_a"); }), R"(400 {"error":"bad_a","field":"a"})");
    EXPECT_EQ(refusalOf([&] { body.requiredId("none"); }), R"(400 {"error":"invalid_body","field":"none"})");
    EXPECT_EQ(body.optionalId("none"), std::nullopt);
    EXPECT_EQ(body.optionalId("absent"), std::nullopt);

    const JsonList lines = body.requiredArray("lines");
    EXPECT_EQ(lines.object(0).requiredId("ticketId"), 7);
    EXPECT_EQ(refusalOf([&] { lines.object(1).requiredId("ticketId"); }),
              R"(400 {"error":"invalid_body","field":"lines[1].ticketId"})");
    const JsonList ids = body.requiredArray("ids");
    EXPECT_EQ(ids.id(0), 4);
    EXPECT_EQ(refusalOf([&] { ids.id(1); }), R"(400 {"error":"invalid_body","field":"ids[1]"})");
    EXPECT_EQ(refusalOf([&] { ids.id(2); }), R"(400 {"error":"invalid_body","field":"ids[2]"})")
        << "an element past the end is refused like a missing member";
}

TEST(JsonBodyDepth, ABodyNestedPastTheBoundIsRefusedAsItIsRead) {
    EXPECT_TRUE(parseBodyJson(nested(kMaxBodyDepth, '[', ']')));
    EXPECT_FALSE(parseBodyJson(nested(kMaxBodyDepth + 1, '[', ']')));
    EXPECT_TRUE(parseOrderedBodyJson(nested(kMaxBodyDepth - 1, '[', ']', R"({"a":1})")));
    EXPECT_FALSE(parseOrderedBodyJson(nested(kMaxBodyDepth, '[', ']', R"({"a":1})")));
    // Far past any stack: the reading neither recurses nor builds past the bound.
    EXPECT_FALSE(parseBodyJson(nested(100000, '[', ']')));
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += R"({"a":)";
    objects += "1" + std::string(100000, '}');
    EXPECT_FALSE(parseBodyJson(objects));
    // Unfinished and broken texts, and numbers past a double, are no JSON either.
    for (const char* broken : {"", "[[[", "{\"a\":}", "1e400", "[1,]", "\xff"})
        EXPECT_FALSE(parseBodyJson(broken)) << broken;

    const std::string deepMember = R"({"lines":)" + nested(kMaxBodyDepth + 5, '[', ']') + "}";
    EXPECT_EQ(refusalOf([&] { JsonBody::parseObject(deepMember); }), R"(400 {"error":"invalid_json"})");
    EXPECT_EQ(refusalOf([&] { JsonList::parseArray(nested(100000, '[', ']'), kInvalidBody, "expected_array"); }),
              R"(400 {"error":"expected_array"})");
    EXPECT_EQ(refusalOf([&] { JsonList::parseArray(R"({"a":1})"); }), R"(400 {"error":"invalid_json"})");
}

TEST(PathIds, AMalformedPathIdIsOne400NamingTheCapture) {
    Router router;
    router.get("/api/things/<id>/parts/<lineId>", [](HttpRequest& q) {
        return guarded(q, [&] {
            return HttpResponse::json(200, {{"id", pathId(q, 0)}, {"lineId", pathId(q, 1)}});
        });
    });
    const auto get = [&](const std::string& path) {
        HttpRequest req;
        req.method = "GET";
        req.path = path;
        const HttpResponse r = test::waitFor(router.handle(req));
        return std::to_string(r.status) + " " + r.body;
    };
    EXPECT_EQ(get("/api/things/7/parts/9223372036854775807"), R"(200 {"id":7,"lineId":9223372036854775807})");
    for (const char* bad : {"abc", "0", "-1", "+5", "1e3", "3.7", "%205", "9223372036854775808", "007x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(get(std::string("/api/things/") + bad + "/parts/1"), R"(400 {"error":"invalid_id","field":"id"})");
        EXPECT_EQ(get(std::string("/api/things/1/parts/") + bad), R"(400 {"error":"invalid_id","field":"lineId"})");
    }
    EXPECT_EQ(parseId("0042"), 42) << "leading zeros are still the same whole number";
}

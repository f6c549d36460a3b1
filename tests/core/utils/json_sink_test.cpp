// The two ends of a reply writer: the text end must write what the DOM end's reply would be
// serialised to, byte for byte, whatever the values hold.

#include "core/network/http/http_types.h"
#include "core/utils/json_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace glimmerpad;

namespace {

// Writes the same values into both ends: `write` is called once with each.
template <class F> std::pair<std::string, std::string> sinkBothEnds(F&& write) {
    utils::JsonDomSink dom;
    write(dom);
    std::string text;
    {
        utils::JsonTextSink sink(text);
        write(sink);
    }
    return {network::HttpResponse::json(200, dom.take()).body, text};
}

} // namespace

TEST(JsonSink, TextsAreWrittenAsTheReplyOfTheirDomIs) {
    const std::vector<std::string> texts = {
        "",
        "Ada Lovelace",
        "say \"hi\" \\ bye",
        "tab\there\nline\rfeed\b\f",
        std::string("nul\0inside", 10),
        "\x01\x1f\x7f",
        "陳美玲 — 剪髮",
        "emoji \xF0\x9F\x92\x85",
        "broken \xC3 utf-8 \xFF\xFE end",
        "overlong \xC0\xAF and surrogate \xED\xA0\x80",
        "</script>",
    };
    const auto [dom, text] = sinkBothEnds([&](auto& w) {
        w.beginArray();
        for (const auto& t : texts) {
            w.beginObject();
            w.member("value", t);
            w.member("view", std::string_view(t));
            // Members named by the text itself, as names from stored data come.
            nlohmann::ordered_json named = nlohmann::ordered_json::object();
            named[t] = t;
            w.members(std::move(named));
            w.endObject();
        }
        w.endArray();
    });
    EXPECT_EQ(text, dom);
}

TEST(JsonSink, NumbersAndKindsAreWrittenAsTheReplyOfTheirDomIs) {
    const std::vector<double> doubles = {0.0,     -0.0,   1.0,    3.0,     0.1,        19.99,        -2.675,
                                         1e300,   1e-300, 5e-324, 1e21,    123456789.0, 0.30000000000000004,
                                         NAN,     INFINITY, -INFINITY};
    const auto [dom, text] = sinkBothEnds([&](auto& w) {
        w.beginObject();
        w.key("doubles");
        w.beginArray();
        for (const double d : doubles)
            w.value(d);
        w.endArray();
        w.member("int", 42);
        w.member("negative", std::int64_t{-7});
        w.member("min", std::numeric_limits<std::int64_t>::min());
        w.member("max", std::numeric_limits<std::int64_t>::max());
        w.member("unsigned", std::numeric_limits<std::uint64_t>::max());
        w.member("size", std::size_t{5000});
        w.member("yes", true);
        w.member("no", false);
        w.member("none", nullptr);
        w.member("someText", std::optional<std::string>("x"));
        w.member("noText", std::optional<std::string>());
        w.member("someNumber", std::optional<double>(2.5));
        w.member("literal", "issue");
        w.member("tags", std::vector<std::string>{"vip", "regular"});
        w.member("noTags", std::vector<std::string>{});
        w.key("emptyObject");
        w.beginObject();
        w.endObject();
        w.key("emptyList");
        w.beginArray();
        w.endArray();
        w.key("nested");
        w.beginArray();
        w.beginArray();
        w.beginObject();
        w.member("deep", 1);
        w.endObject();
        w.endArray();
        w.beginObject();
        w.endObject();
        w.endArray();
        w.member("built", nlohmann::ordered_json::parse(R"({"z":1,"a":[true,null,"\u00e9"],"m":{"k":0.5}})"));
        w.members(nlohmann::ordered_json::parse(R"({"later":"x","last":[1,2]})"));
        w.endObject();
    });
    EXPECT_EQ(text, dom);
    EXPECT_NE(text.find(R"("doubles":[0.0,-0.0,1.0,3.0,0.1,19.99,-2.675,)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(null,null,null],"int":42,)"), std::string::npos) << "what is not finite is null";
}

TEST(JsonSink, ATextSinkAppendsToWhatTheStringHeld) {
    std::string text = "prefix:";
    {
        utils::JsonTextSink w(text);
        w.beginArray();
        w.value(1);
        w.value("two");
        w.endArray();
    }
    EXPECT_EQ(text, R"(prefix:[1,"two"])");
}

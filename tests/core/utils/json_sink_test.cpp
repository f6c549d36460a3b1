// The two ends of a reply writer: the text end must write what the DOM end's reply would be
// serialised to, byte for byte, whatever the values hold.

#include "core/network/http/http_types.h"
#include "core/utils/json_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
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
    utils::JsonTextSink sink;
    write(sink);
    return {network::HttpResponse::json(200, dom.take()).body, sink.take()};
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

// Whole cents take a shorter way to their text than other doubles: every value near whole cents, of
// every size, must still come out as nlohmann's shortest digits write it.
TEST(JsonSink, DoublesNearWholeCentsAreWrittenAsTheShortestDigitsAre) {
    std::mt19937_64 random(20261219);
    std::vector<double> values;
    const auto addAround = [&](double v) {
        values.push_back(v);
        values.push_back(-v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, INFINITY));
    };
    for (const std::int64_t bound : {std::int64_t{100}, std::int64_t{10'000}, std::int64_t{10'000'000},
                                     std::int64_t{100'000'000'000}, std::int64_t{999'999'999'999'999}}) {
        std::uniform_int_distribution<std::int64_t> cents(1, bound);
        for (int i = 0; i < 50'000; ++i) {
            const auto c = static_cast<double>(cents(random));
            addAround(c / 100);
            values.push_back(c * 0.01); // not always the same double as c / 100
            values.push_back(c / 100 + c / 300); // thirds: never whole cents
        }
    }
    // Sums and products as prices are figured, and the edges of the shorter way.
    for (int i = 1; i <= 2000; ++i) {
        values.push_back(0.1 * i);
        values.push_back(19.99 * i);
        values.push_back(i * 0.07 + 0.21);
        values.push_back(std::ldexp(1.0, i % 60 - 10)); // powers of two
    }
    for (const double v : {0.005, 0.01, 0.015, 0.994999, 0.995, 9999999999999.99, 1e13, 1e13 - 0.01, 1e15, 0.0})
        addAround(v);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 50'000; ++i) {
        const auto b = bits(random);
        double v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    utils::JsonTextSink sink;
    sink.value(values);
    const std::string text = sink.take();
    const std::string expected = nlohmann::ordered_json(values).dump();
    ASSERT_EQ(text.size(), expected.size());
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find(",19.99,"), std::string::npos);
}

// The text end gathers small pieces before they reach the text, and hands escaped texts and long
// ones to the text at once: a reply many times that buffer, with every kind of piece meeting its
// edge, must keep every byte in its place.
TEST(JsonSink, AReplyLongerThanTheSinksBufferKeepsEveryPieceInOrder) {
    std::vector<std::string> texts;
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                                std::size_t{4096}, std::size_t{16 * 1024}, std::size_t{100'000}})
        texts.push_back(std::string(n, 'a' + static_cast<char>(n % 26)));
    texts.push_back(std::string(300, 'x') + "\"");
    texts.push_back("陳美玲");
    // Short texts of every length, each byte its own, so that a copy of the wrong bytes shows.
    for (std::size_t n = 0; n <= 24; ++n)
        texts.push_back(std::string("abcdefghijklmnopqrstuvwxyz").substr(0, n));
    const auto [dom, text] = sinkBothEnds([&](auto& w) {
        w.beginArray();
        for (int i = 0; i < 3000; ++i) {
            w.beginObject();
            w.member("id", i);
            w.member("amount", i * 0.25);
            w.member("note", texts[static_cast<std::size_t>(i) % texts.size()]);
            w.member("staffName", i % 7 ? "Ada" : "李");
            w.member("abcdefghijklmnop", i % 3);
            w.member("abcdefghijklmnopq", i % 5);
            w.key("lines");
            w.beginArray();
            for (int k = 0; k < i % 4; ++k)
                w.value(k % 2 ? nlohmann::ordered_json{{"k", k}} : nlohmann::ordered_json(k));
            w.endArray();
            w.endObject();
        }
        w.endArray();
    });
    ASSERT_GT(text.size(), std::size_t{10'000'000});
    EXPECT_EQ(text, dom);
}

/*
 * Checks the text and JSON scrubbing applied before anything reaches a log, and the rewriting of
 * API paths. The text and path tests run tables of input and expected output, so the rows
 * themselves document where a rule starts and stops. The JSON tests feed one object that mixes
 * kept, dropped, shortened and masked entries. Where they compare dumps, key order counts as well
 * as content.
 */
#include "core/observability/api_path.h"
#include "core/utils/redaction.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::obs;
using nlohmann::ordered_json;

namespace {

// One table row. The name only feeds SCOPED_TRACE, so that a failing row can be told apart from
// the others in the same loop.
struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

// Digits are judged as a chain that may run across spaces, hyphens, dots and parentheses. What
// stands around the chain decides too: a currency sign, a version cue, a date or a UUID keeps its
// digits.
TEST(ScrubText, MasksPersonalDataAndKeepsUsefulNumbers) {
    // Several rows sit on both sides of a limit: 1234567 is masked while 123456 stays, and a
    // number after # survives with 12 digits but not with 16. The literal before "bc" is split
    // because a hex escape takes every hex digit that follows, and b and c are hex digits.
    const TextCase cases[] = {
        {"nothing to mask", "Checkout failed for ticket 42 after 3 tries", "Checkout failed for ticket 42 after 3 tries"},
        {"e-mail keeps first letter and domain", "sent to jane.doe@example.com today", "sent to j***@example.com today"},
        {"e-mail starting outside the BMP", "mail \xF0\x9D\x90\x80" "bc@example.org", "mail \xF0\x9D\x90\x80***@example.org"},
        {"four groups of four", "card 4111 1111 1111 1111 declined", "card *** declined"},
        {"nineteen digits", "pan 4111111111111111111", "pan ***"},
        {"twelve digits", "ref 123456789012 x", "ref *** x"},
        {"phone in parentheses", "call (415) 555-2671 now", "call *** now"},
        {"phone with +1", "call +1 (415) 555-2671", "call ***"},
        {"phone with country code", "call 1 415 555 2671", "call ***"},
        {"seven digits", "member 1234567", "member ***"},
        {"six digits", "member 123456", "member 123456"},
        {"seven digits with ms", "took 1234567ms", "took ***ms"},
        {"durations and sizes", "took 250ms, 1.5 MB in 12 min", "took 250ms, 1.5 MB in 12 min"},
        {"money with thousands", "total $1,234,567.89 paid", "total $1,234,567.89 paid"},
        {"date and time", "at 2024-03-05 12:34:56.789 done", "at 2024-03-05 12:34:56.789 done"},
        {"hash reference", "order #123456789012", "order #123456789012"},
        {"long hash reference", "order #1234567890123456", "order #***"},
        {"uuid starting with a digit", "id 1234abcd-1234-1234-1234-123456789abc", "id 1234abcd-1234-1234-1234-123456789abc"},
        {"store network address", "primary 192.168.1.20:8080 and 10.0.0.5", "primary 192.168.1.20:8080 and 10.0.0.5"},
        {"dotted digits without a three-digit part", "host 21.43.65.87", "host ***"},
        {"version after the word", "version 123.456.789", "version 123.456.789"},
        {"version after v", "v123.456.789", "v123.456.789"},
        {"dotted groups without a cue", "got 123.456.789", "got ***"},
        {"full-width digits", "\xE7\xB7\xA8\xE8\x99\x9F\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC\x98\xE3\x80\x82",
         "\xE7\xB7\xA8\xE8\x99\x9F***\xE3\x80\x82"},
        {"plus before a chain", "ref+1234567", "ref***"},
        {"space hyphen space continues", "dial 123 - 4567 - 890", "dial ***"},
        {"space hyphen hyphen ends the chain", "x 123 -- 4567890", "x 123 -- ***"},
        {"chain stops before a date", "room 1234 2024-05-06", "room 1234 2024-05-06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrubText(c.in), c.out);
    }
}

// The limit counts code points, so a multi-byte character is kept whole or dropped whole and the
// result stays valid UTF-8.
TEST(Truncate, CountsCharactersNotBytes) {
    EXPECT_EQ(obs::truncate("abc", 5), "abc");
    EXPECT_EQ(obs::truncate("abcdef", 3), "abc");
    // Three Chinese characters of three bytes each, and a character outside the BMP.
    EXPECT_EQ(obs::truncate("\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x97\x8E", 2), "\xE4\xBD\xA0\xE5\xA5\xBD");
    // The letter a and the four-byte character make two characters, so five bytes remain and b is
    // cut.
    EXPECT_EQ(obs::truncate("a\xF0\x9F\x98\x80" "b", 2), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(obs::truncate("", 0), "");
}

// Keys outside the allow list, such as phone, vanish with their values. Free text is scrubbed, a
// reason that is not recognised becomes "unknown", and numbers, booleans and null keep their type.
TEST(RedactContext, KeepsAllowListedKeysWithBoundedValues) {
    const ordered_json in = {
        {"phone", "555-123-4567"},
        {"tlsReason", "weird"},
        {"networkReason", "connection_refused"},
        {"reason", "mail bob@example.com"},
        {"endpoint", {{"url", std::string(300, 'x')}}},
        {"status", 503},
        {"moneyRisk", true},
        {"path", nullptr},
        {"errorCode", std::string(300, 'e')},
    };
    const ordered_json out = redactContext(in);
    // An object under an allowed key is turned into its JSON text and then cut to 256 characters.
    // The opening {"url":" takes 8 of them, which leaves 248 of the 300 x's and no closing quote
    // or brace.
    const ordered_json expected = {
        {"tlsReason", "unknown"},
        {"networkReason", "connection_refused"},
        {"reason", "mail b***@example.com"},
        {"endpoint", std::string(R"({"url":")") + std::string(248, 'x')},
        {"status", 503},
        {"moneyRisk", true},
        {"path", nullptr},
        {"errorCode", std::string(256, 'e')},
    };
    EXPECT_EQ(out.dump(), expected.dump());
}

// The kind selects which keys survive, so the same key can be kept for one kind and dropped for
// another.
TEST(RedactBreadcrumb, FiltersByKindAndBoundsTexts) {
    // An unknown kind keeps nothing, not even "to", which a nav breadcrumb does keep.
    EXPECT_EQ(redactBreadcrumb("mystery", {{"to", "/home"}}), ordered_json::object());
    const ordered_json api = redactBreadcrumb("api", {{"m", "POST"},
                                                      {"p", std::string(300, 'p')},
                                                      {"body", std::string(600, 'b')},
                                                      {"err", 42},
                                                      {"secret", "x"}});
    // Four of the five keys remain because "secret" is not one of the keys kept for api. The path
    // is bounded at 256 characters and the body at 512.
    ASSERT_EQ(api.size(), 4u);
    EXPECT_EQ(api["m"], "POST");
    EXPECT_EQ(api["p"].get<std::string>().size(), 256u);
    EXPECT_EQ(api["body"].get<std::string>().size(), 512u);
    EXPECT_EQ(api["err"], 42);
    const ordered_json printer = redactBreadcrumb("printer", {{"err", {{"detail", "owner a@b.io"}}}});
    // The object under err has become a string holding its JSON, scrubbed like other text, so a
    // string is the right thing to compare with here.
    EXPECT_EQ(printer["err"], R"({"detail":"owner a***@b.io"})");
    const ordered_json nav = redactBreadcrumb("nav", {{"from", "/a"}, {"to", "/b"}, {"x", 1}});
    EXPECT_EQ(nav.dump(), R"({"from":"/a","to":"/b"})");
}

// Key names match whatever their letter case, as PIN and Token show, and the walk goes through
// arrays as well as nested objects. The value is replaced whole, so neither its type nor its
// length shows.
TEST(RedactBodyForLog, MasksSensitiveKeysAtAnyDepth) {
    const ordered_json body = {
        {"PIN", "1234"},
        {"amount", 500},
        {"items", {{{"voucherCode", "ABC"}, {"qty", 1}}, {{"cardNumber", "4111"}}}},
        {"customer", {{"name", "Ann"}, {"Token", "t"}}},
    };
    EXPECT_EQ(redactBodyForLog(body).dump(),
              R"({"PIN":"***","amount":500,"items":[{"voucherCode":"***","qty":1},{"cardNumber":"***"}],)"
              R"("customer":{"name":"Ann","Token":"***"}})");
    // Masking goes by key, and a bare string has none, so it comes back unchanged.
    EXPECT_EQ(redactBodyForLog("pin=1234"), "pin=1234");
}

TEST(PathMasking, HidesGiftCardAndCouponCodes) {
    // Only the code segment is replaced. The by-id form carries a numeric id and stays, the query
    // is kept, and the prefix keeps the letter case it came with.
    const TextCase mask[] = {
        {"gift card code", "/api/gift-cards/AB12CD34/redeem", "/api/gift-cards/***/redeem"},
        {"gift card by id", "/api/gift-cards/by-id/17", "/api/gift-cards/by-id/17"},
        {"coupon with query", "/api/coupons/SAVE10?store=1", "/api/coupons/***?store=1"},
        {"letter case ignored", "/api/Gift-Cards/XYZ", "/api/Gift-Cards/***"},
        {"other path", "/api/tickets/7", "/api/tickets/7"},
    };
    for (const auto& c : mask) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maskSensitivePath(c.in), c.out);
    }
    // Normalizing replaces the variable segments with placeholders, so that requests to one route
    // share one path. A segment has to be all digits or a UUID to become :id, which is why v2x is
    // left alone.
    const TextCase normalize[] = {
        {"gift card code", "/api/gift-cards/AB12CD34/balance", "/api/gift-cards/:code/balance"},
        {"numeric id and query", "/api/tickets/123?include=items", "/api/tickets/:id?include=items"},
        {"uuid", "/api/devices/1234abcd-1234-1234-1234-123456789abc/roster", "/api/devices/:id/roster"},
        {"mixed segment", "/api/v2x/items", "/api/v2x/items"},
        {"coupon", "/api/coupons/WELCOME", "/api/coupons/:code"},
    };
    for (const auto& c : normalize) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeApiPath(c.in), c.out);
    }
}

} // namespace

/*
 * Checks how deposit settings are read from the settings JSON and written back, and how a failed
 * request is turned into a deposit error. The settings tests run fromJson, compare the fields and
 * then look at what toJson gives back. Peak windows take a path of their own: they are stored as a
 * text that itself holds JSON, so a text that can't be parsed is kept raw and left out on writing,
 * while a value of the wrong JSON type throws. The error test hands ready-made exceptions to
 * depositConfigErrorOf and expects an answer just for a matching 400.
 */
#include "features/booking/data/booking_deposit_settings.h"

#include "core/network/http/api_error.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using booking::BookingDepositSettings;
using booking::DepositPeakWindow;
using models::Json;

TEST(BookingDepositSettings, AnEmptyGroupIsTheDefaultAndWritesNullWindows) {
    const BookingDepositSettings read = BookingDepositSettings::fromJson(Json::object());
    EXPECT_EQ(read, BookingDepositSettings{});
    // Compared as text, so the order of the members counts too. Unset numbers, mode and windows
    // are written as null rather than left out, and both scopes fall back to "all".
    EXPECT_EQ(read.toJson().dump(),
              R"({"bookingDepositEnabled":false,"bookingDepositMode":null,"bookingDepositValue":null,)"
              R"("bookingDepositNewCustomersOnly":false,"bookingDepositMinTotalCents":null,)"
              R"("bookingDepositPeakWindows":null,"bookingDepositServicesScope":"all","bookingDepositStaffScope":"all"})");
}

// Each stored value is a JSON string, not an array: "[]" here is a two-character text that
// fromJson has to parse a second time. One bad element makes the whole text unreadable, so no
// half-read list of windows comes out.
TEST(BookingDepositSettings, StoredWindowTexts) {
    struct Case {
        const char* name;
        Json stored;
        std::vector<DepositPeakWindow> windows;
        bool unreadable;
    };
    const Case cases[] = {
        {"empty list", "[]", {}, false},
        {"not JSON", "Mon 9-5", {}, true},
        {"not a list", R"({"weekday":1})", {}, true},
        {"540.0 reads as 540", R"([{"weekday":1,"startMinute":540.0,"endMinute":1020}])", {{1, 540, 1020}}, false},
        {"a missing end spoils the whole text",
         R"([{"weekday":1,"startMinute":540,"endMinute":1020},{"weekday":2,"startMinute":540}])", {}, true},
        {"weekday 9 is read as it is", R"([{"weekday":9,"startMinute":0,"endMinute":1440}])", {{9, 0, 1440}}, false},
        {"an element that is not an object", "[3]", {}, true},
        {"text after the list", R"([{"weekday":1,"startMinute":0,"endMinute":60}] x)", {}, true},
        {"a member given twice counts as its last",
         R"([{"weekday":1,"startMinute":0,"endMinute":60,"weekday":3}])", {{3, 0, 60}}, false},
        {"a number written as a text", R"([{"weekday":"1","startMinute":0,"endMinute":60}])", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json settings = Json::object();
        settings["bookingDepositPeakWindows"] = c.stored;
        const BookingDepositSettings read = BookingDepositSettings::fromJson(settings);
        EXPECT_EQ(read.peakWindows, c.windows);
        // The raw text is kept just when parsing failed; a text that was read leaves it unset,
        // even if the list is empty.
        EXPECT_EQ(read.rawPeakWindows.has_value(), c.unreadable);
        const Json written = read.toJson();
        if (c.unreadable) {
            EXPECT_FALSE(written.contains("bookingDepositPeakWindows")) << "the stored text stays as it is";
            // The windows are empty on both sides here, so the kept raw text has to take part in
            // equality. Otherwise settings with an unreadable text would pass for the defaults.
            EXPECT_NE(read, BookingDepositSettings{});
        } else if (c.windows.empty()) {
            // An empty list and no windows at all are written alike, as null.
            EXPECT_TRUE(written.at("bookingDepositPeakWindows").is_null());
        } else {
            EXPECT_EQ(BookingDepositSettings::fromJson(written), read) << "read back equal";
        }
    }
}

TEST(BookingDepositSettings, NumbersAreTruncatedAndOtherTypesFail) {
    const BookingDepositSettings read = BookingDepositSettings::fromJson(Json::parse(
        R"({"bookingDepositEnabled":true,"bookingDepositMode":"fixed","bookingDepositValue":12.9,
            "bookingDepositMinTotalCents":5000,"bookingDepositsPresent":true,
            "bookingDepositPeakWindows":"[{\"weekday\":1,\"startMinute\":540,\"endMinute\":1020}]",
            "bookingDepositStaffScope":"selected","storeName":"ignored"})"));
    // 12.9 becomes 12, cut off rather than rounded to 13.
    EXPECT_EQ(read.bookingDepositValue, 12);
    EXPECT_EQ(read.bookingDepositMinTotalCents, 5000);
    EXPECT_TRUE(read.bookingDepositsPresent);
    const Json written = read.toJson();
    // The windows go back as compact JSON inside a string, in the same form they were read from.
    EXPECT_EQ(written.at("bookingDepositPeakWindows"), R"([{"weekday":1,"startMinute":540,"endMinute":1020}])");
    EXPECT_FALSE(written.contains("bookingDepositsPresent"));
    BookingDepositSettings back = BookingDepositSettings::fromJson(written);
    EXPECT_NE(back, read) << "the read-only flag is not written";
    // With the flag set by hand the two are equal again, which shows that it was the one thing
    // lost on the way through toJson.
    back.bookingDepositsPresent = true;
    EXPECT_EQ(back, read);
    EXPECT_EQ(booking::hashOf(back), booking::hashOf(read));

    // A number written as a text, a text for a bool, a number for the mode and a real array for
    // the windows all throw. Contrast the unreadable window text above, which has the right type
    // and is therefore tolerated.
    for (const char* wrong : {R"({"bookingDepositValue":"12"})", R"({"bookingDepositEnabled":"true"})",
                              R"({"bookingDepositMode":3})", R"({"bookingDepositPeakWindows":[]})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(BookingDepositSettings::fromJson(Json::parse(wrong)), models::JsonDecodeError);
    }
}

// Packs a reply with the given status and body into the exception a failed request would carry,
// without sending anything.
std::exception_ptr refusal(int status, const std::string& body) {
    network::ApiRequest request;
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::badResponse, request, network::ApiReply{status, {}, body, {}}, "HTTP"));
}

TEST(DepositConfigErrorOf, OnlyA400DepositRefusalWithItsField) {
    const auto error = booking::depositConfigErrorOf(
        refusal(400, R"({"error":"deposit_scope_selected_empty","field":"bookingDepositStaffScope"})"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "deposit_scope_selected_empty");
    EXPECT_EQ(error->field, "bookingDepositStaffScope");

    struct Case {
        const char* name;
        std::exception_ptr failure;
    };
    network::ApiRequest request;
    // The 409 case repeats the accepted body, so the status alone rules it out. The null pointer
    // must be caught before any rethrow, since std::rethrow_exception may not be given one.
    const Case none[] = {
        {"409", refusal(409, R"({"error":"deposit_scope_selected_empty","field":"bookingDepositStaffScope"})")},
        {"not a deposit code", refusal(400, R"({"error":"pin_in_use","field":"pin"})")},
        {"no field", refusal(400, R"({"error":"deposit_mode_required"})")},
        {"field not text", refusal(400, R"({"error":"deposit_mode_required","field":3})")},
        {"not JSON", refusal(400, "oops")},
        {"no reply", std::make_exception_ptr(network::ApiError(network::ApiErrorKind::connectionError, request,
                                                                std::nullopt, "unreachable"))},
        {"not a request failure", std::make_exception_ptr(std::runtime_error("x"))},
        {"nothing", nullptr},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(booking::depositConfigErrorOf(c.failure));
    }
}

} // namespace
} // namespace glimmerpad::test

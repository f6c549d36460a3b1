// The store image requests as the primary receives them, and what an upload the primary refuses
// leaves behind: one warning event naming the kind and the status, and the failure for the caller.

#include "features/settings/data/settings_fixture.h"
#include "features/settings/data/store_media_repository.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::StoreMediaRepository;

// repo comes last because it is built from rig.client and its callback appends to events. The
// callback holds this, so the rig must stay where it was built.
struct SmRig {
    SettingsRig rig;
    std::vector<obs::ObsEventDraft> events;
    StoreMediaRepository repo{rig.client, [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); }};

    // Gives each media request the same fixed reply; nullopt lets other paths through to the fake
    // primary's usual handling. status and body are captured by copy because the override outlives
    // this call.
    void answerMedia(int status, std::string body) {
        rig.primary->override = [status, body](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            if (!r.path.starts_with("/api/store-settings/media"))
                return std::nullopt;
            return network::ApiReply{status, {}, body, {}};
        };
    }
};

TEST(StoreMediaRepository, AnUploadSendsTheBytesAsTheyAreAndAnswersTheAddress) {
    SmRig s;
    s.answerMedia(200, R"({"url":"https://cdn.example.test/logo.png"})");
    // The length is spelled out because the bytes include a NUL, at which a plain C string would
    // end. Losing what follows it would show in the content-length of 10 and in the raw body.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\x01", 10);
    EXPECT_EQ(test::waitFor(s.repo.upload(png, "image/png", "logo")), "https://cdn.example.test/logo.png");
    ASSERT_EQ(s.rig.primary->requests.size(), 1u);
    const network::ApiRequest& r = s.rig.primary->requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/store-settings/media?kind=logo");
    EXPECT_EQ(r.headers.value("content-type"), "image/png");
    EXPECT_EQ(r.headers.value("content-length"), "10");
    EXPECT_EQ(r.rawBody, png.toStdString());
    EXPECT_TRUE(r.flag("noEmergencyBuffer"));
    EXPECT_TRUE(s.events.empty());

    // The canned 200 is still in place and answers the DELETE as well.
    waitFor(s.repo.remove("cover"));
    ASSERT_EQ(s.rig.primary->requests.size(), 2u);
    EXPECT_EQ(s.rig.primary->requests[1].method, "DELETE");
    EXPECT_EQ(s.rig.primary->requests[1].path, "/api/store-settings/media?kind=cover");
    EXPECT_TRUE(s.rig.primary->requests[1].flag("noEmergencyBuffer"));
}

TEST(StoreMediaRepository, ARefusedUploadIsFiledOnceWithItsStatusAndAReplyWithoutAddressFailsUnfiled) {
    // filed says whether an event is expected, and with it which exception: a refusing status ends
    // in ApiError, a 200 without a readable url in StoreMediaStateError.
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool filed;
    };
    const Case cases[] = {
        {"not onboarded", 409, R"({"error":"not_onboarded"})", true},
        {"cloud failed", 502, R"({"error":"upload_failed"})", true},
        {"no address", 200, R"({"ok":true})", false},
        {"not json", 200, "<html>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that events holds only what this one upload filed.
        SmRig s;
        s.answerMedia(c.status, c.body);
        bool threw = false;
        try {
            test::waitFor(s.repo.upload(QByteArray("x"), "image/jpeg", "cover"));
        } catch (const network::ApiError& e) {
            threw = true;
            EXPECT_TRUE(c.filed);
            EXPECT_EQ(e.reply->status, c.status);
        } catch (const settings::StoreMediaStateError& e) {
            threw = true;
            EXPECT_FALSE(c.filed);
            EXPECT_STREQ(e.what(), "upload returned no url");
        }
        // Without this, an upload that returned normally would skip the checks in both handlers
        // unnoticed.
        EXPECT_TRUE(threw);
        ASSERT_EQ(s.events.size(), c.filed ? 1u : 0u);
        if (c.filed) {
            const obs::ObsEventDraft& e = s.events[0];
            EXPECT_EQ(e.type, "api_failure");
            EXPECT_EQ(e.severity, obs::ObsSeverity::warning);
            // The text names the kind and the error type; the status is found only in the context.
            EXPECT_EQ(e.message, "store media upload failed: kind=cover (ApiError)");
            EXPECT_EQ(e.context["kind"], "cover");
            EXPECT_EQ(e.context["statusCode"], c.status);
        }
    }
}

TEST(StoreMediaRepository, AnUnreachablePrimaryIsFiledWithoutStatus) {
    SmRig s;
    s.rig.primary->failing = [](const network::ApiRequest&) { return true; };
    EXPECT_THROW(test::waitFor(s.repo.upload(QByteArray("x"), "image/png", "logo")), network::ApiError);
    ASSERT_EQ(s.events.size(), 1u);
    // No reply means no status, yet the event is filed. Null here covers a stored null and a
    // missing key alike, since operator[] on a mutable JSON object adds a missing key as null.
    EXPECT_TRUE(s.events[0].context["statusCode"].is_null());
}

} // namespace
} // namespace glimmerpad::test

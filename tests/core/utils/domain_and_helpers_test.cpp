/*
 * Covers the bus that tells queries to read again when their data domains change, the rule for
 * retrying failed requests, and helpers for payment labels, ticket status, staff names and
 * picking, typed input, card swipes and store images. The bus tests register callbacks and compare
 * which ones ran and in what order; most of the others run inputs through a function and compare
 * the answers. Image processing hands back futures, so those tests wait for each one before
 * reading its result.
 */
#include "core/data/domain_bus.h"
#include "core/data/provider_retry.h"
#include "core/network/http/api_error.h"
#include "core/models/payment_method_label.h"
#include "core/models/ticket_fixture.h"
#include "core/models/ticket_staff_names.h"
#include "core/models/ticket_with_details.h"
#include "core/utils/input_validation.h"
#include "core/utils/staff_auto_assign.h"
#include "core/utils/store_image_processing.h"
#include "core/utils/ticket_status.h"
#include "json_view_of.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::data;
using namespace glimmerpad::utils;
using models::DataDomain;
using models::DataDomainSet;
using models::Json;

namespace {

// Queries that subscribe under their keys and write down, in order, which were told to read again.
struct Queries {
    // Declared before context, so context is destroyed first, while the bus still exists.
    DomainBus bus;
    QObject context;
    QStringList told;

    void add(const QString& key, const DataDomainSet& domains) {
        // The key is captured by copy because the callback outlives this call, and context ties
        // the subscription to the life of this object.
        bus.subscribe(key, domains, &context, [this, key] { told.append(key); });
    }
    // Clears the record first, so the answer holds just what this call caused. The reloads have
    // run by the time invalidateDomains returns, so no event loop is needed.
    QStringList invalidate(const DataDomainSet& domains) {
        told.clear();
        bus.invalidateDomains(domains);
        return told;
    }
};

} // namespace

TEST(DomainInvalidation, DomainsInTheGivenOrderEachQueryOnce) {
    Queries q;
    q.add("activeTickets", {DataDomain::tickets});
    q.add("membershipCustomerList", {DataDomain::membership, DataDomain::appointments});
    q.add("appointments", {DataDomain::appointments});
    q.add("ticketsByStatus/waiting", {DataDomain::tickets});
    q.add("ticketsByStatus/ready", {DataDomain::tickets});
    q.add("pendingBookingRequests", {DataDomain::bookingRequests, DataDomain::appointments});
    q.add("activeStaff", {DataDomain::staff});

    // Within one domain the order is that of subscription: membershipCustomerList was added before
    // appointments, and naming the domain second in its own set does not push it back.
    EXPECT_EQ(q.invalidate({DataDomain::tickets, DataDomain::appointments}),
              (QStringList{"activeTickets", "ticketsByStatus/waiting", "ticketsByStatus/ready", "membershipCustomerList",
                           "appointments", "pendingBookingRequests"}))
        << "the tickets domain first, every member of a family, then the appointments domain";
    // membershipCustomerList holds both domains; it is told in its place among the appointments
    // queries and passed over when membership comes.
    EXPECT_EQ(q.invalidate({DataDomain::appointments, DataDomain::membership}),
              (QStringList{"membershipCustomerList", "appointments", "pendingBookingRequests"}))
        << "a query reached through two domains reads once";
    EXPECT_EQ(q.invalidate({DataDomain::reporting}), QStringList{}) << "a domain nobody reads tells nobody";

    // This call does not clear told, but the step before left it empty, so 7 means one entry for
    // each query added above.
    q.bus.invalidateAllDomains();
    EXPECT_EQ(q.told.size(), 7);
    EXPECT_EQ(q.bus.subscribers(DataDomain::appointments),
              (QStringList{"membershipCustomerList", "appointments", "pendingBookingRequests"}));
    EXPECT_EQ(models::dataDomainText(DataDomain::staffSchedule), "DataDomain.staffSchedule");
}

TEST(DomainInvalidation, SubscriptionsFollowTheirKeysAndContexts) {
    Queries q;
    q.add("currentSession", {DataDomain::sessions});
    q.add("sessionHistory", {DataDomain::sessions});
    q.add("sessionSummary/7", {DataDomain::sessions});
    // Moves the key from sessions to tickets, leaving a single subscription under it.
    q.add("currentSession", {DataDomain::tickets});
    EXPECT_EQ(q.invalidate({DataDomain::sessions}), (QStringList{"sessionHistory", "sessionSummary/7"}))
        << "subscribing a key again replaces its earlier domains";
    EXPECT_EQ(q.invalidate({DataDomain::tickets}), QStringList{"currentSession"});
    q.bus.unsubscribe("sessionHistory");
    EXPECT_EQ(q.invalidate({DataDomain::sessions}), QStringList{"sessionSummary/7"});

    // A screen closed by an earlier reload takes its query with it, mid-pass; a query re-created
    // during the pass waits for the next one.
    int summaryReloads = 0;
    // Serves as the context of sessionSummary/8, so destroying it has to end that subscription
    // even when a pass is already under way.
    auto screen = std::make_unique<QObject>();
    // Subscribed ahead of sessionSummary/8, so within the pass it runs first and removes that
    // query's context before its turn comes.
    q.bus.subscribe("closeScreen", {DataDomain::sessions}, &q.context, [&] { screen.reset(); });
    q.bus.subscribe("sessionSummary/8", {DataDomain::sessions}, screen.get(), [&] { ++summaryReloads; });
    // Subscribes its own key again while it is running. The replacement must not be called in the
    // same pass, or told would hold two entries and a query that renews itself could keep the pass
    // going without end.
    q.bus.subscribe("sessionSummary/7", {DataDomain::sessions}, &q.context, [&] {
        q.told.append("sessionSummary/7");
        q.add("sessionSummary/7", {DataDomain::sessions});
    });
    q.invalidate({DataDomain::sessions});
    EXPECT_EQ(summaryReloads, 0);
    EXPECT_EQ(q.told, QStringList{"sessionSummary/7"});
    EXPECT_EQ(q.bus.subscribers(DataDomain::sessions), (QStringList{"closeScreen", "sessionSummary/7"}));
    // closeScreen runs again with screen already empty, which reset() allows, and it writes
    // nothing to told.
    EXPECT_EQ(q.invalidate({DataDomain::sessions}), QStringList{"sessionSummary/7"});

    // Subscribed before activeStaff, so the exception comes first and the pass has to go on past
    // it.
    q.bus.subscribe("broken", {DataDomain::staff}, &q.context, [] { throw std::runtime_error("decode"); });
    q.add("activeStaff", {DataDomain::staff});
    EXPECT_EQ(q.invalidate({DataDomain::staff}), QStringList{"activeStaff"}) << "one failing reload stops no other";
}

// A query can live as long as the bus itself or one of its children; the bus going then tells nobody
// and touches no subscription it has already let go (the address sanitizer build shows the fault).
TEST(DomainInvalidation, ABusGoesCleanlyWithQueriesTiedToItAndItsChildren) {
    int told = 0;
    {
        data::DomainBus bus;
        // Qt deletes children in the QObject base destructor, when the members that DomainBus
        // itself declares are already gone. The end of this child must therefore not reach back
        // into the list of subscriptions.
        auto* child = new QObject(&bus);
        bus.subscribe("self", {DataDomain::sessions}, &bus, [&] { ++told; });
        bus.subscribe("child", {DataDomain::sessions}, child, [&] { ++told; });
        bus.invalidateDomains({DataDomain::sessions});
        EXPECT_EQ(told, 2);
    }
    // Still 2: destroying the bus at the end of the block ran neither callback.
    EXPECT_EQ(told, 2);
}

TEST(DomainInvalidation, ThePassRunsOutsideTheActionScope) {
    DomainBus bus;
    bool scoped = false;
    // The runner receives the whole pass as a function and has to call it; scoped is true just for
    // the length of that call.
    bus.setOutsideActionScopeRunner([&](const std::function<void()>& pass) {
        scoped = true;
        pass();
        scoped = false;
    });
    std::vector<bool> reloadsInRunner;
    QObject context;
    bus.subscribe("waitingTickets", {DataDomain::tickets}, &context, [&] { reloadsInRunner.push_back(scoped); });
    bus.invalidateDomains({DataDomain::tickets, DataDomain::reporting});
    // Exactly one entry, and a true one: the query reloaded once, inside the runner, although two
    // domains were named.
    EXPECT_EQ(reloadsInRunner, std::vector<bool>{true});
}

TEST(ProviderRetry, OnlyTransportFailuresAreRetried) {
    // Each error is passed as its concrete type, since make_exception_ptr stores a copy of the
    // static type and would slice a derived error passed as its base.
    auto ptr = [](auto e) { return std::make_exception_ptr(e); };
    const auto connection = ptr(HttpClientFailure(HttpFailureKind::connectionError, "refused"));
    // The wait doubles from 200 ms to 400 and 800 for attempts 0, 1 and 2; attempt 3 gets no
    // delay, which ends the retries.
    EXPECT_EQ(salonProviderRetry(0, connection), std::chrono::milliseconds(200));
    EXPECT_EQ(salonProviderRetry(1, connection), std::chrono::milliseconds(400));
    EXPECT_EQ(salonProviderRetry(2, connection), std::chrono::milliseconds(800));
    EXPECT_EQ(salonProviderRetry(3, connection), std::nullopt);

    // A status means that a server answered, so the 503 is not retried even though its kind is
    // connectionError. The TLS case has the kind unknown and is retried on account of its trailing
    // flag. HttpClientFailure and ApiError have to be judged alike, so both appear here. The null
    // pointer must be turned away before a rethrow, which would be undefined.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool retryable;
    } cases[] = {
        {"receive time-out", ptr(HttpClientFailure(HttpFailureKind::receiveTimeout, "slow")), true},
        {"tls handshake", ptr(HttpClientFailure(HttpFailureKind::unknown, "tls", std::nullopt, {}, true)), true},
        {"status 500", ptr(HttpClientFailure(HttpFailureKind::badResponse, "500", 500)), false},
        {"503 with a connection kind", ptr(HttpClientFailure(HttpFailureKind::connectionError, "503", 503)), false},
        {"cancelled", ptr(HttpClientFailure(HttpFailureKind::cancelled, "cancel")), false},
        {"decode failure", ptr(models::JsonDecodeError("id", "must be an integer")), false},
        {"programming error", ptr(std::out_of_range("index")), false},
        {"none", std::exception_ptr{}, false},
        {"the API client's time-out",
         ptr(network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "slow")), true},
        {"the API client's refused connection",
         ptr(network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "refused")), true},
        {"the API client's 500",
         ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, network::ApiReply{500, {}, "{}", {}}, "500")),
         false},
        {"the API client closed", ptr(network::ApiError(network::ApiErrorKind::cancel, {}, std::nullopt, "closed")),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRetryableTransportFailure(c.error), c.retryable);
        // Attempt 0 is still within the limit, so the kind of error alone decides whether there is
        // a delay.
        EXPECT_EQ(salonProviderRetry(0, c.error).has_value(), c.retryable);
    }
    EXPECT_TRUE(isProgrammingError(ptr(std::bad_optional_access())));
}

TEST(ProviderRetry, MutationErrorCodes) {
    // The status defaults to 409, so the cases differ in their body alone until one passes no
    // status.
    auto code = [](HttpClientFailure::Body body, std::optional<int> status = 409) {
        return mutationErrorCode(
            std::make_exception_ptr(HttpClientFailure(HttpFailureKind::badResponse, "x", status, std::move(body))));
    };
    EXPECT_EQ(code(Json{{"error", "payment_type_name_taken"}}), "payment_type_name_taken");
    // A body that arrives as raw bytes is parsed as JSON first; bytes that are not JSON give no
    // code and do not throw.
    EXPECT_EQ(code(QByteArray(R"({"error":"name_required"})")), "name_required");
    EXPECT_EQ(code(QByteArray("Conflict")), std::nullopt);
    // A number under the key is not turned into text, and an array that merely contains the word
    // has no such key.
    EXPECT_EQ(code(Json{{"error", 3}}), std::nullopt);
    EXPECT_EQ(code(Json::array({"error"})), std::nullopt);
    EXPECT_EQ(code(Json{{"error", "x"}}, std::nullopt), std::nullopt) << "no response, no code";
    EXPECT_EQ(mutationErrorCode(std::make_exception_ptr(std::runtime_error("boom"))), std::nullopt);
}

TEST(TicketHelpers, PaymentLabelsInThreeLanguages) {
    EXPECT_EQ(paymentMethodLabel(AppLanguage::English, "credit_card"), "Card");
    EXPECT_EQ(paymentMethodLabel(AppLanguage::TraditionalChinese, "store_credit"), QString::fromUtf8("店內信用"));
    EXPECT_EQ(paymentMethodLabel(AppLanguage::SimplifiedChinese, "egift_card"), QString::fromUtf8("电子礼品卡"));
    // For a custom method the part after the prefix is shown untranslated.
    EXPECT_EQ(paymentMethodLabel(AppLanguage::SimplifiedChinese, "custom:Venmo"), "Venmo");
    EXPECT_EQ(paymentMethodLabel(AppLanguage::English, "wire_transfer"), "wire_transfer");
    EXPECT_EQ(paymentMethodLabel(AppLanguage::English, "Cash"), "Cash") << "unknown strings show as they are";
}

TEST(TicketHelpers, StaffNamesStatusGroupsAndAutoAssign) {
    Json j = test::minimalTicketJson();
    // Mia is on the first and third lines, so the joined names must drop the repeat and keep the
    // order of first appearance.
    j["services"] = Json::array({test::serviceLineJson(1, "in_service", "Mia"), test::serviceLineJson(2, "waiting", "Lu"),
                                 test::serviceLineJson(3, "waiting", "Mia")});
    // Gives the second line a second person, so its own list, Lu then Mia, runs in the opposite
    // order to the ticket's.
    j["services"][1]["assignments"].push_back(Json{{"staffId", 4}, {"staffName", "Mia"}, {"ratio", 0.5}});
    const auto ticket = models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(j));
    EXPECT_EQ(ticketStaffNames(ticket), "Mia, Lu");
    EXPECT_EQ(ticketStaffNameList(ticket, &ticket.services[1]), (QStringList{"Lu", "Mia"}));
    auto bare = ticket.services[0];
    bare.assignments.clear();
    EXPECT_EQ(ticketStaffNames(ticket, &bare), "Mia, Lu") << "an active line without staff falls back to all";
    EXPECT_EQ(ticketStaffNames(models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(test::minimalTicketJson()))), "");

    // Matching is case-sensitive, so "Ready" falls in neither group; "completed" is in neither as
    // well, being no longer editable but not retired.
    for (const char* s : {"waiting", "in_service", "ready", "completed", "voided", "merged", "Ready"}) {
        const QString status(s);
        EXPECT_EQ(isEditableTicketStatus(status), status == "waiting" || status == "in_service" || status == "ready");
        EXPECT_EQ(isRetiredTicketStatus(status), status == "voided" || status == "merged");
    }

    // Each row holds an id, a flag, the set of services the person is limited to, the revenue and
    // the number of lines. An empty set sets no limit, and a false flag rules the person out.
    const std::vector<StaffCandidate> staff{
        {1, true, {}, 100.0, 3}, {2, true, {}, 100.0, 2}, {3, true, {}, 100.0, 2},
        {4, true, {7}, 0.0, 0},  {5, false, {}, 0.0, 0},  {6, true, {}, 0.0, 0},
    };
    const QSet<std::int64_t> onDuty{1, 2, 3, 4, 5};
    // Staff 4 and 5 both have no revenue and are on duty, but the flag of 5 is false, so 4 wins.
    EXPECT_EQ(pickStaffForService({}, staff, 7, onDuty), 4) << "least revenue; 6 is not on duty";
    // Staff 4 is limited to service 7 and drops out, which leaves 1, 2 and 3 level at 100. Staff 1
    // has three lines against two, and 2 comes before 3 by id.
    EXPECT_EQ(pickStaffForService({}, staff, 8, onDuty), 2) << "equal revenue: fewer lines, then lower id";
    // The first argument lists staff to pass over, so the next in rank, 3, is chosen.
    EXPECT_EQ(pickStaffForService({2}, staff, 8, onDuty), 3);
    // With 1, 2 and 3 passed over nobody is left: 4 does not do service 8, 5 has a false flag and
    // 6 is off duty.
    EXPECT_EQ(pickStaffForService({1, 2, 3}, staff, 8, onDuty), std::nullopt);
    EXPECT_EQ(pickStaffForService({}, {}, 8, onDuty), std::nullopt);
}

TEST(InputValidation, TipsAddressesAndSwipes) {
    using E = SuggestedTipPercentsInputError;
    // A text that breaks two rules gets one answer: "150, 15.555" has a value over the maximum and
    // one with three decimals, and overMax is reported. Blank pieces do not count, so "15,,18,
    // ,20,25," holds four values and passes, while five are too many. Text that is not a number
    // raises no error here.
    const struct {
        const char* text;
        std::optional<E> error;
    } tips[] = {{"15, 18, 20, 25", std::nullopt}, {"15,18,20,25,30", E::tooMany}, {"15.555", E::tooManyDecimals},
                {"150, 15.555", E::overMax},       {"15,,18, ,20,25,", std::nullopt}, {"abc", std::nullopt},
                {"12.50", std::nullopt},           {"", std::nullopt}};
    for (const auto& t : tips) {
        EXPECT_EQ(validateSuggestedTipPercentsInput(t.text), t.error) << t.text;
    }
    EXPECT_TRUE(hasTooManySuggestedTipDecimals("10, 1.234"));
    EXPECT_FALSE(hasTooManySuggestedTipDecimals("10.25"));

    // Spaces around the address are ignored, and leading zeros are allowed up to three digits in a
    // part.
    for (const char* ok : {"192.168.1.10", "  192.168.1.10 ", "0.0.0.0", "010.001.1.255"}) {
        EXPECT_TRUE(isValidIpv4(ok)) << ok;
    }
    // 0001 is refused for its four digits although its value is in range. The full-width １ counts
    // as a digit in Unicode, so the check has to accept ASCII digits alone.
    for (const char* bad : {"192.168.1", "192.168.1.256", "192.168.1.1a", "192.168..1", "192.168.1.0001", "",
                            "1.2.3.4.5", "１.2.3.4", "-1.2.3.4"}) {
        EXPECT_FALSE(isValidIpv4(QString::fromUtf8(bad))) << bad;
    }

    // The start sentinel is dropped and the number ends at the first separator, = here and ^ in
    // the next case. The B of the second swipe stays, and the single character after its end
    // sentinel is tolerated.
    EXPECT_EQ(stripSwipeEnvelope(";6035710012345678=29121010000?"), "6035710012345678");
    EXPECT_EQ(stripSwipeEnvelope("%B6035710012345678^DOE/JANE^2912101?;"), "B6035710012345678");
    EXPECT_EQ(stripSwipeEnvelope("  GC-1234  "), "GC-1234");
    EXPECT_EQ(stripSwipeEnvelope(";1234=99?xx"), ";1234=99?xx") << "more than one character after the end sentinel";
    EXPECT_EQ(stripSwipeEnvelope(""), "");
}

namespace {

QByteArray encodedImage(const QImage& image, const char* format) {
    QByteArray out;
    // The buffer writes into out through a pointer, so out is declared first and outlives it.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

} // namespace

TEST(StoreImages, CoverAndLogoCropFromTheCentre) {
    // A 1000 × 500 panorama: the cover crop is 889 × 500 from x = 55; that column is marked green.
    QImage panorama(1000, 500, QImage::Format_RGB32);
    // 16:9 at a height of 500 is 888.9 wide, rounded to 889, and (1000 - 889) / 2 = 55.5 gives the
    // start at 55.
    panorama.fill(Qt::blue);
    for (int y = 0; y < 500; ++y) {
        // Red marks the last column outside the crop, so starting one column too far left would
        // bring red into the edge of the cover.
        panorama.setPixel(54, y, qRgb(255, 0, 0));
        panorama.setPixel(55, y, qRgb(0, 255, 0));
    }
    auto cover = processStoreCover(encodedImage(panorama, "PNG"));
    cover.waitForFinished();
    const ProcessedImage c = cover.result();
    EXPECT_EQ(c.mimeType, "image/jpeg");
    const QImage coverImage = QImage::fromData(c.bytes, "JPEG");
    // Stops the test here if the size is wrong, because the pixel reads below depend on it.
    ASSERT_EQ(coverImage.size(), QSize(1600, 900));
    // JPEG is lossy and the crop is enlarged about 1.8 times, so the colours are checked against
    // bounds and not for equality.
    EXPECT_GT(qGreen(coverImage.pixel(0, 450)), 200);
    EXPECT_LT(qRed(coverImage.pixel(0, 450)), 60);

    // A 600 × 800 photo: the logo crop is 600 × 600 from y = 100.
    QImage portrait(600, 800, QImage::Format_RGB32);
    portrait.fill(Qt::blue);
    // (800 - 600) / 2 = 100, so row 99 is the last one outside the crop and row 100 the first one
    // inside.
    for (int x = 0; x < 600; ++x) {
        portrait.setPixel(x, 99, qRgb(255, 0, 0));
        portrait.setPixel(x, 100, qRgb(0, 255, 0));
    }
    auto logo = processStoreLogo(encodedImage(portrait, "BMP"));
    logo.waitForFinished();
    const ProcessedImage l = logo.result();
    EXPECT_EQ(l.mimeType, "image/png");
    const QImage logoImage = QImage::fromData(l.bytes, "PNG");
    ASSERT_EQ(logoImage.size(), QSize(512, 512));
    // Shrinking from 600 to 512 can blend the top row with the blue beneath it, hence a bound here
    // too.
    EXPECT_GT(qGreen(logoImage.pixel(256, 0)), 200);

    // A JPEG photo (4:3) decodes and becomes a full-size cover.
    auto photo = processStoreCover(encodedImage(portrait.scaled(800, 600), "JPEG"));
    photo.waitForFinished();
    // The 16:9 crop of 800 × 600 is 800 × 450, which is enlarged to twice its size.
    EXPECT_EQ(QImage::fromData(photo.result().bytes).size(), QSize(1600, 900));
}

TEST(StoreImages, TextBytesAreRefused) {
    // Covers bytes that are no image and an empty array, one through each function.
    for (auto future : {processStoreCover("just some text"), processStoreLogo(QByteArray())}) {
        try {
            // QFuture rethrows the worker's exception from the wait, so the wait has to be inside
            // the try block.
            future.waitForFinished();
            (void)future.result();
            ADD_FAILURE() << "text decoded as an image";
        } catch (const ImageFormatError& e) {
            EXPECT_STREQ(e.what(), "unsupported image");
        }
    }
}

// The time clock client over the primary's routes, the records it reads and the texts it makes.

#include "core/network/client/api_client.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/time_clock_repository.h"
#include "json_view_of.h"

using namespace glimmerpad;
using staff::ClockFeedbackKind;
using glimmerpad::AppLanguage;

namespace {

// Runs the repository against a primary in the same process: a call goes through ApiClient and
// InProcessTransport into the store's pipeline, and the reply comes back as records. Tests set the
// store's local now before a clock call, so the times in replies and texts are fixed. Members are
// destroyed in reverse order, so the store goes after the transport, client and repository built
// from it.
struct TimeClockClientStore {
    test::StaffStore store;
    std::shared_ptr<network::InProcessTransport> transport;
    std::shared_ptr<network::ApiClient> client;
    std::unique_ptr<staff::TimeClockRepository> repo;
    std::string token;

    TimeClockClientStore() {
        // The Owner is added first because the action token is asked for with her PIN.
        store.addStaff("Mia", "2468", "Owner");
        token = store.tokenFor("2468");
        network::Headers headers;
        // Requests carry two tokens: the bearer token stored for the second device, and the action
        // token obtained with the Owner's PIN.
        headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        headers.set("X-Action-Token", token);
        transport = std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint);
        client = std::make_shared<network::ApiClient>(transport, headers);
        repo = std::make_unique<staff::TimeClockRepository>(client);
    }
    // Only day and time vary; the month is fixed at March 2025, so at(5, 0, 5) is 5 March 2025,
    // 00:05 local time.
    QDateTime at(int day, int h, int m) { return QDateTime(QDate(2025, 3, day), QTime(h, m), Qt::LocalTime); }
};

// A transport that answers every request with one fixed reply.
class TimeClockCannedTransport : public network::HttpTransport {
public:
    explicit TimeClockCannedTransport(network::ApiReply reply) : reply_(std::move(reply)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Keeps the latest request so a test can read its path and body; an earlier one is
        // overwritten.
        last = request;
        co_return reply_;
    }
    network::ApiRequest last;

private:
    network::ApiReply reply_;
};

TEST(TimeClockRepository, TheSamePinClocksInThenOutWithTheTimesTheFeedbackShows) {
    TimeClockClientStore t;
    t.store.addStaff("Lena Park", "1357", "Stylist");
    // Five past midnight, so the message has to show hour 0 as 12.
    t.store.setLocalNow(t.at(5, 0, 5));
    // The toggle takes no staff id and no direction: the PIN picks the member, and whether that
    // member is already clocked in decides between in and out.
    const auto in = test::waitFor(t.repo->clockToggleByPin("1357"));
    EXPECT_EQ(in.action, "in");
    EXPECT_EQ(in.staffName, "Lena Park");
    EXPECT_FALSE(in.clockedOutAt);
    auto feedback = staff::clockFeedbackFor(in, AppLanguage::English);
    EXPECT_EQ(feedback.kind, ClockFeedbackKind::clockIn);
    EXPECT_EQ(feedback.title, "Clocked In");
    EXPECT_EQ(feedback.message, "Lena Park clocked in at 12:05 AM");

    const auto active = test::waitFor(t.repo->getActiveClocks());
    // Mia is in the store too but never clocked in, so one entry proves that only open clocks are
    // listed.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].staffName, "Lena Park");

    // From 00:05 to 02:08 is 123 minutes, which the feedback shows as 2h 3m.
    t.store.setLocalNow(t.at(5, 2, 8));
    const auto out = test::waitFor(t.repo->clockToggleByPin("1357"));
    EXPECT_EQ(out.action, "out");
    ASSERT_TRUE(out.clockedOutAt);
    feedback = staff::clockFeedbackFor(out, AppLanguage::English);
    EXPECT_EQ(feedback.kind, ClockFeedbackKind::clockOut);
    EXPECT_EQ(feedback.title, "Clocked Out");
    EXPECT_EQ(feedback.message, "Lena Park clocked out · 2h 3m");
    EXPECT_TRUE(test::waitFor(t.repo->getActiveClocks()).empty());

    // The refusal surfaces as an ApiError thrown out of waitFor. The ADD_FAILURE after the call
    // catches the case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        test::waitFor(t.repo->clockToggleByPin("9999"));
        ADD_FAILURE() << "a PIN of nobody is refused";
    } catch (const network::ApiError& e) {
        // The reply is optional, so it must be asserted before the status is read through it.
        ASSERT_TRUE(e.reply);
        EXPECT_EQ(e.reply->status, 401);
    }
}

TEST(TimeClockRepository, AMemberIsClockedInAndOutByStaffId) {
    TimeClockClientStore t;
    const std::int64_t lena = t.store.addStaff("Lena Park", "1357", "Stylist");
    t.store.setLocalNow(t.at(5, 9, 0));
    const auto in = test::waitFor(t.repo->clockIn(lena));
    EXPECT_EQ(in.staffId, lena);
    EXPECT_FALSE(in.clockedOutAt);
    t.store.setLocalNow(t.at(5, 17, 30));
    const auto out = test::waitFor(t.repo->clockOut(lena));
    // Clocking out closes the entry that clockIn opened instead of making a second one, hence the
    // equal ids.
    EXPECT_EQ(out.id, in.id);
    ASSERT_TRUE(out.clockedOutAt);
    EXPECT_EQ(out.clockedOutAt->time(), QTime(17, 30));
}

TEST(TimeClockRepository, AToggleWithTheKeyOfAnUnknownOutcomeIsNotCountedTwice) {
    TimeClockClientStore t;
    t.store.addStaff("Lena", "1357", "Stylist");
    t.store.setLocalNow(t.at(5, 9, 0));
    // Both toggles send this one key, as a client does when it repeats a request whose answer it
    // never got.
    const std::string key = network::newIdempotencyKey();
    const auto first = test::waitFor(t.repo->clockToggleByPin("1357", key));
    // Without the shared key this second toggle would clock Lena out, as the second call in the
    // first test does.
    const auto again = test::waitFor(t.repo->clockToggleByPin("1357", key));
    EXPECT_EQ(first.action, "in");
    EXPECT_EQ(again.action, "in") << "the same key answers the first outcome instead of clocking out";
    // Lena is still clocked in exactly once: the repeat neither closed the entry nor opened
    // another.
    EXPECT_EQ(test::waitFor(t.repo->getActiveClocks()).size(), 1u);
}

TEST(TimeClockRepository, ManagerEntriesAreListedAddedCorrectedReopenedAndDeleted) {
    TimeClockClientStore t;
    const std::int64_t lena = t.store.addStaff("Lena", "1357", "Stylist");
    // Now lies after every time used below, since the primary refuses clock times in the future.
    t.store.setLocalNow(t.at(15, 18, 0));
    // Unlike a toggle, createEntry takes its times from the caller, and the entry is then marked
    // manual.
    test::waitFor(t.repo->createEntry(lena, t.at(14, 9, 0), std::nullopt));
    auto entries = test::waitFor(t.repo->listEntries(lena, QDate(2025, 3, 2), QDate(2025, 3, 15)));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].clockedOutAt) << "no clock-out sent: the entry stays open";
    EXPECT_TRUE(entries[0].manual);

    // Both times are replaced. The new span, 09:15 to 17:00, is the 7h 45m expected below.
    test::waitFor(t.repo->updateEntry(entries[0].id, t.at(14, 9, 15), t.at(14, 17, 0)));
    entries = test::waitFor(t.repo->listEntries(lena, QDate(2025, 3, 2), QDate(2025, 3, 15)));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].clockedInAt, t.at(14, 9, 15));
    ASSERT_TRUE(entries[0].clockedOutAt);
    EXPECT_EQ(*entries[0].clockedOutAt, t.at(14, 17, 0));
    EXPECT_EQ(staff::workedTimeText(entries[0].clockedInAt, *entries[0].clockedOutAt, AppLanguage::English),
              "7h 45m (full shift)");

    // For an update, nullopt is an instruction to clear the stored clock-out, not to leave it
    // alone; it travels as an explicit null in the body.
    test::waitFor(t.repo->updateEntry(entries[0].id, t.at(14, 9, 15), std::nullopt));
    entries = test::waitFor(t.repo->listEntries(lena, QDate(2025, 3, 2), QDate(2025, 3, 15)));
    EXPECT_FALSE(entries[0].clockedOutAt) << "a correction without a clock-out reopens the entry";
    // The range ends on 13 March, one day before the entry, so nothing is found.
    EXPECT_TRUE(test::waitFor(t.repo->listEntries(lena, QDate(2025, 3, 1), QDate(2025, 3, 13))).empty());

    test::waitFor(t.repo->deleteEntry(entries[0].id));
    EXPECT_TRUE(test::waitFor(t.repo->listEntries(lena, QDate(2025, 3, 2), QDate(2025, 3, 15))).empty());
}

TEST(TimeClockRepository, ThePrimarysClockWindowRefusalsReadInTheUsersWords) {
    TimeClockClientStore t;
    const std::int64_t lena = t.store.addStaff("Lena", "1357", "Stylist");
    // With now at noon, 13:00 is one hour ahead while 08:00 and 09:00 are past, so the third case
    // can fail only for its order.
    t.store.setLocalNow(t.at(15, 12, 0));
    struct Case {
        const char* name;
        QDateTime in;
        std::optional<QDateTime> out;
        const char* shown;
    } cases[] = {
        {"clock-in ahead", t.at(15, 13, 0), std::nullopt, "Clock times can't be in the future."},
        {"clock-out ahead", t.at(15, 9, 0), t.at(15, 13, 0), "Clock times can't be in the future."},
        {"out before in", t.at(15, 9, 0), t.at(15, 8, 0), "Clock-out must be after clock-in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::waitFor(t.repo->createEntry(lena, c.in, c.out));
            ADD_FAILURE() << "refused by the primary";
        } catch (const network::ApiError& e) {
            // The error code carries the primary's English refusal text. clockWindowMessage looks
            // that text up and gives the wording for the user, or nothing if it does not know it.
            const auto shown = staff::clockWindowMessage(QString::fromStdString(e.errorCode()), AppLanguage::English);
            ASSERT_TRUE(shown) << e.errorCode();
            EXPECT_EQ(*shown, c.shown);
        }
    }
    // A refusal that is not about the clock window gives no message, so the caller can tell it
    // apart.
    EXPECT_FALSE(staff::clockWindowMessage("staffId must be an integer", AppLanguage::English));
    EXPECT_EQ(*staff::clockWindowMessage("clockedOutAt must be after clockedInAt", AppLanguage::TraditionalChinese),
              "下班時間必須晚於上班時間。");
}

TEST(TimeClockRepository, BodiesOfTheEntryWritesAndEmptyListReplies) {
    // Only the status is set. A successful reply without a list must read as an empty list, not as
    // an error.
    network::ApiReply empty;
    empty.status = 200;
    auto transport = std::make_shared<TimeClockCannedTransport>(empty);
    // No headers are needed here, because the canned transport answers whatever it is sent.
    staff::TimeClockRepository repo(std::make_shared<network::ApiClient>(transport));
    EXPECT_TRUE(test::waitFor(repo.getActiveClocks()).empty());
    EXPECT_TRUE(test::waitFor(repo.listEntries(3, QDate(2025, 3, 1), QDate(2025, 3, 2))).empty());

    const QDateTime in(QDate(2025, 3, 5), QTime(9, 0), Qt::LocalTime);
    test::waitFor(repo.createEntry(3, in, std::nullopt));
    // Create leaves the clockedOutAt key out when there is no clock-out, whereas update below
    // sends it as null. Times go out as local time with milliseconds and no zone suffix.
    EXPECT_EQ(transport->last.body->dump(), R"({"clockedInAt":"2025-03-05T09:00:00.000"})");
    test::waitFor(repo.updateEntry(8, in, std::nullopt));
    // The entry id travels in the path and is not repeated in the body.
    EXPECT_EQ(transport->last.path, "/api/staff/time-clocks/8");
    EXPECT_EQ(transport->last.body->dump(), R"({"clockedInAt":"2025-03-05T09:00:00.000","clockedOutAt":null})");
}

TEST(ClockToggleResult, EveryRequiredMemberMustHaveItsForm) {
    // This text has no clockedOutAt and is still accepted: that member may be absent, but if
    // present it must be a time.
    const models::Json good = models::Json::parse(
        R"({"staffId":4,"staffName":"Lena","role":"Stylist","action":"in","clockedInAt":"2025-03-05T09:05:00.000"})");
    EXPECT_EQ(staff::ClockToggleResult::fromJson(glimmerpad::test::jsonView(good)).staffName, "Lena");
    // Each text breaks one rule: staffId as a string, role missing, a clock-in that is no date,
    // and a clock-out given as a number.
    for (
        const char* bad :
        {R"({"staffId":"4","staffName":"Lena","role":"Stylist","action":"in","clockedInAt":"2025-03-05T09:05:00"})",
         R"({"staffId":4,"staffName":"Lena","action":"in","clockedInAt":"2025-03-05T09:05:00"})",
         R"({"staffId":4,"staffName":"Lena","role":"Stylist","action":"in","clockedInAt":"yesterday"})",
         R"({"staffId":4,"staffName":"Lena","role":"Stylist","action":"in","clockedInAt":"2025-03-05T09:05:00","clockedOutAt":5})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(staff::ClockToggleResult::fromJson(glimmerpad::test::jsonView(models::Json::parse(bad))), models::JsonDecodeError);
    }
}

TEST(TimeClockTexts, ClockTimesSpansAndTheFormsStartingClockIn) {
    // Hours 0 and 12 both read as 12, hour 21 becomes 9 PM, and minutes keep two digits.
    EXPECT_EQ(staff::clockTimeText(0, 5), "12:05 AM");
    EXPECT_EQ(staff::clockTimeText(12, 30), "12:30 PM");
    EXPECT_EQ(staff::clockTimeText(21, 7), "9:07 PM");
    // Minutes counted from midnight: 765 is 12 hours and 45 minutes, so 12:45 PM. The end of the
    // day, 1440, wraps round to 12:00 AM.
    const std::pair<int, const char*> minutes[] = {{0, "12:00 AM"},   {540, "9:00 AM"},  {720, "12:00 PM"},
                                                   {765, "12:45 PM"}, {1020, "5:00 PM"}, {1440, "12:00 AM"}};
    for (const auto& [m, text] : minutes)
        EXPECT_EQ(staff::minutesToClockText(m), text) << m;
    // Spans are in seconds and are cut down to whole minutes, so 59 minutes 59 seconds stays 59m.
    // The hour part appears only from one hour on, and then zero minutes are still written.
    const std::pair<int, const char*> spans[] = {
        {45 * 60, "45m"}, {59 * 60 + 59, "59m"}, {61 * 60, "1h 1m"}, {123 * 60, "2h 3m"}, {8 * 3600, "8h 0m"}};
    for (const auto& [s, text] : spans)
        EXPECT_EQ(staff::elapsedText(s), text) << s;

    // This shift crosses midnight: 22:50 to 00:20:59 is 90 minutes and 59 seconds. The dates must
    // count, and the seconds are dropped, giving 1h 30m.
    const QDateTime lateIn(QDate(2025, 3, 5), QTime(22, 50), Qt::LocalTime);
    const QDateTime nextDay(QDate(2025, 3, 6), QTime(0, 20, 59), Qt::LocalTime);
    EXPECT_EQ(staff::workedTimeText(lateIn, nextDay, AppLanguage::English), "1h 30m (full shift)");
    EXPECT_EQ(staff::workedTimeText(lateIn, nextDay, AppLanguage::SimplifiedChinese), "1 时 30 分（完整班次）");

    const QDate d(2025, 3, 5);
    // The form's clock-in is rounded down to the quarter hour: 9:44:30 gives 9:30, not the nearer
    // 9:45, while an exact 9:45 stays as it is.
    EXPECT_EQ(staff::defaultClockIn(QDateTime(d, QTime(9, 44, 30))), QDateTime(d, QTime(9, 30)));
    EXPECT_EQ(staff::defaultClockIn(QDateTime(d, QTime(9, 45))), QDateTime(d, QTime(9, 45)));
    EXPECT_EQ(staff::defaultClockIn(QDateTime(d, QTime(14, 7))), QDateTime(d, QTime(14, 0)));

    // The feedback keeps the short 45m form in Chinese too, unlike workedTimeText, which
    // translates its units.
    staff::ClockToggleResult out{"麗娜", "out", QDateTime(d, QTime(9, 0)), QDateTime(d, QTime(9, 45))};
    EXPECT_EQ(staff::clockFeedbackFor(out, AppLanguage::TraditionalChinese).message, "麗娜 已下班 · 45m");
    staff::ClockToggleResult in{"麗娜", "in", QDateTime(d, QTime(13, 5)), std::nullopt};
    EXPECT_EQ(staff::clockFeedbackFor(in, AppLanguage::SimplifiedChinese).message, "麗娜 已于 1:05 PM 打卡上班");
    EXPECT_EQ(staff::clockFeedbackFor(in, AppLanguage::TraditionalChinese).title, "已打卡上班");
}

} // namespace

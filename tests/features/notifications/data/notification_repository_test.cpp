// The notification client over the primary in process: the unread poll with its fingerprints, the
// history pages with their cursor, and the read and clear operations.

#include "features/notifications/data/notification_repository.h"

#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::notifications {
namespace {

std::vector<std::int64_t> noticeIds(const std::vector<NotificationDto>& items) {
    std::vector<std::int64_t> out;
    for (const auto& n : items)
        out.push_back(n.id);
    return out;
}

TEST(NotificationClient, PollsPagesAndMarksOverThePrimary) {
    test::StoreFixture primary;
    auto& db = *primary.db;
    // Integer division makes neighbours share a second: 2 and 3 fall on +1, 10 and 11 on +5, while
    // 1 and 12 stand alone. Odd rows get the body Chloe and even ones null, and related ids are
    // 100 plus the row number. Only row 12 is a customer's reschedule request, which the clearing
    // step relies on.
    for (int i = 1; i <= 12; ++i)
        db.execute("INSERT INTO app_notifications (type, title, body, related_id, created_at, dedup_key) "
                   "VALUES (?, 'T', ?, ?, ?, ?)",
                   {std::string(i == 12 ? "customer_reschedule_request" : "booking_request"),
                    i % 2 ? db::SqlValue(std::string("Chloe")) : db::SqlValue(nullptr), std::int64_t{100 + i},
                    std::int64_t{1'741'000'000 + i / 2}, "k" + std::to_string(i)});
    network::Headers headers;
    // The requests run through the primary's own pipeline in process, so they carry its token as a
    // device's would.
    headers.set("Authorization", "Bearer " + primary.lanToken);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    NotificationRepository repo([client] { return client; });

    const UnreadNotifications unread = test::waitFor(repo.fetchUnreadPoll());
    // The poll returns all twelve at once; only the history is cut into pages of ten.
    ASSERT_EQ(unread.items.size(), 12u);
    EXPECT_EQ(unread.items.front().id, 12) << "newest first";
    EXPECT_EQ(unread.items.front().relatedId, 112);
    // Row 12 is even, so its null body must arrive as no value and not as empty text.
    EXPECT_FALSE(unread.items.front().body.has_value());
    EXPECT_EQ(unread.items[1].body, QStringLiteral("Chloe"));
    EXPECT_TRUE(unread.inboxKey.has_value());
    EXPECT_TRUE(unread.depositKey.has_value());

    // Two notices share each second: the cursor's id tells them apart.
    const NotificationPage first = test::waitFor(repo.fetchPage(std::nullopt));
    EXPECT_EQ(noticeIds(first.items), (std::vector<std::int64_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_TRUE(first.hasMore);
    // The cursor is the last notice of the first page, number 3, which shares its second with
    // number 2. With the time alone, the next page would either skip 2 or repeat 3.
    const NotificationPage second = test::waitFor(repo.fetchPage(first.items.back()));
    EXPECT_EQ(noticeIds(second.items), (std::vector<std::int64_t>{2, 1}));
    EXPECT_FALSE(second.hasMore);

    test::waitFor(repo.markRead(3));
    // Notice 3 leaves the unread list only; it remains in the history until the clearing below.
    EXPECT_EQ(test::waitFor(repo.fetchUnreadPoll()).items.size(), 11u);
    test::waitFor(repo.clearAll());
    EXPECT_EQ(noticeIds(test::waitFor(repo.fetchUnreadPoll()).items), std::vector<std::int64_t>{12})
        << "the customer's reschedule request stays";
    test::waitFor(repo.markAllRead());
    EXPECT_TRUE(test::waitFor(repo.fetchUnreadPoll()).items.empty());
    // Marking as read empties the poll but keeps notice 12 in the history. Notice 3, read before
    // the clearing, is gone, so clearing takes read notices too.
    EXPECT_EQ(noticeIds(test::waitFor(repo.fetchPage(std::nullopt)).items), std::vector<std::int64_t>{12});
}

TEST(NotificationClient, AMalformedNoticeFailsTheWholeReply) {
    // Each case breaks one required field and keeps the others valid, so the exception can only
    // come from that field.
    const struct {
        const char* name;
        models::Json notice;
    } cases[] = {
        {"no id", {{"type", "t"}, {"title", "T"}, {"createdAt", "2026-01-05T15:07:00.000Z"}}},
        {"a title that is no text", {{"id", 1}, {"type", "t"}, {"title", 3}, {"createdAt", "2026-01-05T15:07:00.000Z"}}},
        {"a time that does not parse", {{"id", 1}, {"type", "t"}, {"title", "T"}, {"createdAt", "yesterday"}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(NotificationDto::fromJson(c.notice), models::JsonDecodeError) << c.name;
    // The optional flags are lenient where the fields above are strict: a null isRead and the text
    // "true" both become false instead of failing the notice. The absent body and related id are
    // accepted as well.
    const auto read = NotificationDto::fromJson(
        {{"id", 1}, {"type", "t"}, {"title", "T"}, {"isRead", nullptr}, {"isReschedule", "true"},
         {"createdAt", "2026-01-05T15:07:00.000Z"}});
    EXPECT_FALSE(read.isRead);
    EXPECT_FALSE(read.isReschedule) << "only the literal true";
}

} // namespace
} // namespace glimmerpad::notifications

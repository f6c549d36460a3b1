/*
 * Checks how checkinHistoryContent turns a customer's spend summary, parsed from literal JSON,
 * into the display texts for recent visits, frequent services and preferred staff. The caller
 * supplies the offered services by name, the wording for a guest visit's payer and the language,
 * so the tests vary these separately from the summary.
 */
#include "features/check_in/data/checkin_history.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkin {
namespace {

// Receives nullopt when a guest visit's paidBy is null, which gives the plain "Guest" text.
QString paidBy(const std::optional<QString>& payer) {
    return payer ? QStringLiteral("Paid by ") + *payer : QStringLiteral("Guest");
}

models::CustomerSpendSummaryDto summaryOf(const char* json) {
    return models::CustomerSpendSummaryDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(json)));
}

TEST(CheckinHistory, ShowsThreeVisitsWithTheirAmountsAndPlaceholders) {
    // The first visit is ordinary, the second has empty lists and a named payer, and the third is
    // a guest visit with a null payer. The last two leave out staffNames and lie beyond the three
    // shown.
    const auto summary = summaryOf(R"({"recentVisits": [
        {"visitDate": "2026-03-05T10:00:00", "serviceNames": ["Cut", "Colour"], "staffNames": ["Mia"], "totalAmount": 45.5},
        {"visitDate": "2026-02-01T10:00:00", "serviceNames": [], "staffNames": [], "totalAmount": 20, "isGuestVisit": true, "paidBy": "Ann Lee"},
        {"visitDate": "2026-01-12T10:00:00", "serviceNames": ["Trim"], "staffNames": ["Mia", "Zoe"], "totalAmount": 0, "isGuestVisit": true, "paidBy": null},
        {"visitDate": "2025-12-01T10:00:00", "serviceNames": ["Cut"], "totalAmount": 30},
        {"visitDate": "2025-11-01T10:00:00", "serviceNames": ["Cut"], "totalAmount": 30}],
        "favoriteServices": [], "favoriteStaff": []})");
    const auto content = checkinHistoryContent(summary, {}, paidBy, AppLanguage::English);
    // An ASSERT, because the checks below index visits 0 to 2 and must not run on a shorter list.
    ASSERT_EQ(content.visits.size(), 3u) << "five visits show the first three";
    EXPECT_EQ(content.visits[0].headline, QStringLiteral("Mar 5 · Cut, Colour"));
    EXPECT_EQ(content.visits[0].staff, QStringLiteral("Mia"));
    EXPECT_EQ(content.visits[0].amount, QStringLiteral("$46")) << "45.5 prints as 46 whole dollars";
    EXPECT_EQ(content.visits[1].headline, QStringLiteral("Feb 1 · —"));
    // Only the date follows the language; service names come from the data and stay as they are.
    for (const AppLanguage chinese : {AppLanguage::TraditionalChinese, AppLanguage::SimplifiedChinese})
        EXPECT_EQ(checkinHistoryContent(summary, {}, paidBy, chinese).visits[0].headline,
                  QString::fromUtf8("3月5日 · Cut, Colour"));
    EXPECT_EQ(content.visits[1].staff, QStringLiteral("—"));
    // On a guest visit the payer text takes the place of the amount, so the 20 does not appear.
    EXPECT_EQ(content.visits[1].amount, QStringLiteral("Paid by Ann Lee"));
    EXPECT_EQ(content.visits[2].amount, QStringLiteral("Guest")) << "a guest visit without a payer";
    EXPECT_EQ(content.visits[2].staff, QStringLiteral("Mia, Zoe"));
    EXPECT_TRUE(content.frequentServices.empty());
    EXPECT_TRUE(content.preferredStaff.empty());
    // Visits alone are enough to make the content non-empty, even with both favourite lists empty.
    EXPECT_FALSE(content.empty());
}

TEST(CheckinHistory, FrequentServicesMatchOfferedNamesExactly) {
    const auto summary = summaryOf(R"({"recentVisits": [], "favoriteServices": ["Cut", "colour", "Gel"],
                                       "favoriteStaff": ["Mia"]})");
    const QMap<QString, std::int64_t> offered{{QStringLiteral("Cut"), 1}, {QStringLiteral("Colour"), 2}};
    const auto content = checkinHistoryContent(summary, offered, paidBy, AppLanguage::English);
    ASSERT_EQ(content.frequentServices.size(), 3u);
    EXPECT_EQ(content.frequentServices[0].serviceId, 1);
    // A favourite with no exact match stays in the list but has no service id.
    EXPECT_EQ(content.frequentServices[1].serviceId, std::nullopt) << "case counts";
    EXPECT_EQ(content.frequentServices[2].serviceId, std::nullopt);
    EXPECT_EQ(content.preferredStaff, QStringList{QStringLiteral("Mia")});
    // Emptiness depends on the summary alone: the offered services are still passed in here, and
    // the favourite keys are absent.
    EXPECT_TRUE(checkinHistoryContent(summaryOf(R"({"recentVisits": []})"), offered, paidBy, AppLanguage::English).empty());
}

} // namespace
} // namespace glimmerpad::checkin

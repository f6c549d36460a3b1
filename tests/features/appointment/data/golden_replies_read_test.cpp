// The peers' golden replies read by the device's readers: every member they keep holds what the
// reply says, member by member.

#include "core/models/json_read.h"
#include "core/models/report_json.h"
#include "features/appointment/data/appointment_dto.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace glimmerpad::test {
namespace {

// The primary's golden replies, kept beside its reply tests.
std::string goldenReply(const char* name) {
    const QString folder =
        QFileInfo(QString::fromLocal8Bit(__FILE__)).absolutePath() + QStringLiteral("/../../../core/network/server/golden");
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The same value with its members in any order: what a reader kept, written again, against the reply.
nlohmann::json unordered(const nlohmann::ordered_json& value) { return nlohmann::json::parse(value.dump()); }

std::optional<QDateTime> localOf(const nlohmann::ordered_json& text) {
    if (!text.is_string())
        return std::nullopt;
    return models::parseIsoDateTime(text.get<std::string>())->toLocalTime();
}

std::optional<std::string> optText(const nlohmann::ordered_json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

std::optional<std::int64_t> optInteger(const nlohmann::ordered_json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? std::optional(it->get<std::int64_t>()) : std::nullopt;
}

std::optional<std::string> stdText(const std::optional<QString>& text) {
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

} // namespace

TEST(GoldenRepliesRead, TheRevenueSummaryKeepsEveryMember) {
    const std::string text = goldenReply("revenue_summary");
    const models::JsonDocument document(text);
    const reports::RevenueSummary read = reports::readRevenueSummary(document.root());
    EXPECT_EQ(unordered(reports::toJson(read)), unordered(nlohmann::ordered_json::parse(text)));
    EXPECT_EQ(read.ticketCount, 147);
    EXPECT_EQ(read.discounts, Money::fromCents(31591));
}

TEST(GoldenRepliesRead, TheWeekOfTheAppointmentBookReadsMemberByMember) {
    const std::string text = goldenReply("appointments_week");
    const auto tree = nlohmann::ordered_json::parse(text);
    const std::vector<appointment::AppointmentDto> week =
        models::json::decodeList<appointment::AppointmentDto>(text, "appointments");
    ASSERT_EQ(week.size(), tree.size());
    ASSERT_FALSE(week.empty());
    for (std::size_t i = 0; i < week.size(); ++i) {
        const auto& a = week[i];
        const auto& t = tree[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, t.at("id").get<std::int64_t>());
        EXPECT_EQ(a.customerId, t.at("customerId").get<std::int64_t>());
        EXPECT_EQ(a.customerName.toStdString(), t.at("customerName").get<std::string>());
        EXPECT_EQ(a.status.toStdString(), t.at("status").get<std::string>());
        EXPECT_EQ(a.scheduledAt, localOf(t.at("scheduledAt")));
        EXPECT_EQ(a.endAt, localOf(t.value("endAt", nlohmann::ordered_json())));
        EXPECT_EQ(a.customerHasAlert, t.value("customerHasAlert", false));
        EXPECT_EQ(stdText(a.notes), optText(t, "notes"));
        EXPECT_EQ(stdText(a.cancelReason), optText(t, "cancelReason"));
        EXPECT_EQ(stdText(a.customerPhone), optText(t, "customerPhone"));
        EXPECT_EQ(stdText(a.depositStatus), optText(t, "depositStatus"));
        EXPECT_EQ(a.seriesId, optInteger(t, "seriesId"));
        EXPECT_EQ(a.depositAmountCents, optInteger(t, "depositAmountCents"));
        EXPECT_EQ(a.guests.size(), t.value("guests", nlohmann::ordered_json::array()).size());
        EXPECT_EQ(a.customerTags.size(), static_cast<qsizetype>(t.value("customerTags", nlohmann::ordered_json::array()).size()));
        ASSERT_EQ(a.services.size(), t.at("services").size());
        for (std::size_t l = 0; l < a.services.size(); ++l) {
            const auto& line = t.at("services")[l];
            EXPECT_EQ(a.services[l].id, line.at("id").get<std::int64_t>());
            EXPECT_EQ(a.services[l].serviceId, line.at("serviceId").get<std::int64_t>());
            EXPECT_EQ(a.services[l].serviceName.toStdString(), optText(line, "serviceName").value_or(""));
            EXPECT_EQ(a.services[l].staffName.toStdString(), optText(line, "staffName").value_or(""));
            EXPECT_EQ(a.services[l].staffId, optInteger(line, "staffId").value_or(0));
        }
        std::vector<std::int64_t> resources;
        for (const auto& id : t.value("resourceIds", nlohmann::ordered_json::array()))
            resources.push_back(id.get<std::int64_t>());
        EXPECT_EQ(a.resourceIds, resources);
    }
}

} // namespace glimmerpad::test

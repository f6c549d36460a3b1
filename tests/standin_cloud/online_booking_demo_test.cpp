// The demonstration day's online bookings at the stand-in: queued once a day for the demonstration
// store, with the held deposit of the booking that confirms itself and the capture of the booked
// online appointment's deposit.

#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using nlohmann::ordered_json;

TEST(OnlineBookingDemonstration, TheDaysScriptIsQueuedOnce) {
    QTemporaryDir dir;
    const auto demo = [&] {
        StandinCloud::Options o;
        o.dataDirectory = dir.filePath("cloud").toStdString();
        o.demo = true;
        return o;
    };
    ordered_json first;
    {
        StandinCloud cloud(demo());
        first = ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/online-booking/demo-store").body)["outbox"];
    }
    StandinCloud again(demo());
    const ordered_json outbox =
        ordered_json::parse(cloudCall("GET", again.url() + "/standin/online-booking/demo-store").body)["outbox"];
    EXPECT_EQ(outbox, first) << "a second start that day adds nothing";
    ASSERT_EQ(outbox.size(), 7u);
    std::vector<std::string> intents;
    for (const auto& item : outbox)
        intents.push_back(item["intent"].get<std::string>() + " " + item["bookingId"].get<std::string>().substr(0, 9));
    EXPECT_EQ(intents, (std::vector<std::string>{"created demo-web-", "created demo-web-", "group_created demo-web-",
                                                 "rescheduled demo-web-", "cancelled demo-web-", "rescheduled demo-web-",
                                                 "deposit_updated demo-onli"}));
    // Later that day: the haircut moves, the blowout is cancelled, and a move comes after its hold ran out.
    EXPECT_EQ(outbox[3]["bookingId"], outbox[0]["bookingId"]);
    EXPECT_EQ(outbox[4]["bookingId"], outbox[1]["bookingId"]);
    EXPECT_LT(QDateTime::fromString(QString::fromStdString(outbox[5]["payload"]["holdExpiresAt"].get<std::string>()),
                                    Qt::ISODateWithMs),
              QDateTime::currentDateTimeUtc());
    EXPECT_EQ(outbox[0]["payload"]["deposit"]["status"], "held");
    EXPECT_EQ(outbox[1]["payload"]["consumer"]["phoneVerified"], true);
    EXPECT_EQ(outbox[2]["payload"]["services"][0]["staffRequested"], true);
    EXPECT_EQ(outbox[6]["bookingId"], "demo-online-1001");
    EXPECT_EQ(outbox[6]["payload"]["deposit"]["status"], "captured");
    // Tomorrow, in the store's local time.
    const QDateTime start =
        QDateTime::fromString(QString::fromStdString(outbox[0]["payload"]["requestedStart"].get<std::string>()), Qt::ISODateWithMs)
            .toLocalTime();
    EXPECT_EQ(start.date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(start.time(), QTime(11, 0));

    const ordered_json deposits =
        ordered_json::parse(cloudCall("GET", again.url() + "/standin/deposits/demo-store").body)["deposits"];
    ASSERT_EQ(deposits.size(), 4u);
    EXPECT_EQ(deposits[0]["bookingId"], outbox[0]["bookingId"]);
    EXPECT_EQ(deposits[0]["status"], "held");
    EXPECT_EQ(deposits[1]["status"], "captured");
    // The deposit kept after a no-show, which staff may still refund, and one whose refund failed.
    EXPECT_EQ(deposits[2]["bookingId"], "demo-bk-3f9a61c2");
    EXPECT_EQ(deposits[2]["status"], "retained");
    EXPECT_EQ(deposits[3]["bookingId"], "demo-bk-e7c2054d");
    EXPECT_EQ(deposits[3]["status"], "refund_failed");
}

} // namespace
} // namespace glimmerpad::test

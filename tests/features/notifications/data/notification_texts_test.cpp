// What a device shows of the bells the primary writes, in each language, and where a tap leads.

#include "core/notifications/egift_attention_texts.h"
#include "core/notifications/notification_text.h"
#include "features/notifications/data/notification_texts.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::notifications;

namespace {

// Every notice has the same stored title, so seeing it in a result means that the type had no
// wording of its own.
NotificationDto textNotice(const char* type, std::optional<std::string> body = std::nullopt,
                           std::optional<std::int64_t> relatedId = std::nullopt) {
    NotificationDto n;
    n.id = 1;
    n.type = QString::fromLatin1(type);
    n.title = QStringLiteral("Stored title");
    if (body)
        n.body = QString::fromStdString(*body);
    n.relatedId = relatedId;
    return n;
}

constexpr AppLanguage kEn = AppLanguage::English;
constexpr AppLanguage kHant = AppLanguage::TraditionalChinese;
constexpr AppLanguage kHans = AppLanguage::SimplifiedChinese;

} // namespace

TEST(NotificationTexts, TitlesByType) {
    // The flag changes the wording without changing the type, so this differs from the plain
    // booking_request only in isReschedule.
    auto reschedule = textNotice("booking_request");
    reschedule.isReschedule = true;
    struct Case {
        NotificationDto notice;
        AppLanguage language;
        const char* title;
    };
    // The last two cases fall back to the title the primary stored, in whatever language it was
    // written, even on a Chinese device.
    const Case cases[] = {
        {textNotice("booking_request"), kEn, "New online booking request"},
        {textNotice("booking_request"), kHant, "新的線上預約請求"},
        {textNotice("booking_request"), kHans, "新的线上预约请求"},
        {reschedule, kEn, "Online reschedule request"},
        {textNotice("unbooked_card_charge"), kHant, "刷卡成功但沒入帳"},
        {textNotice("unbooked_card_charge"), kHans, "刷卡成功但没入账"},
        {textNotice("egift_attention"), kEn, "E-Gift needs attention"},
        {textNotice("merchant_appointment_created"), kEn, "Appointment created from the merchant portal"},
        {textNotice("booking_confirmed"), kHant, "Stored title"},
        {textNotice("something_new"), kHans, "Stored title"},
    };
    // The expected titles contain Chinese, so they are decoded as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(notificationTitle(c.notice, c.language), QString::fromUtf8(c.title)) << c.notice.type.toStdString();
}

TEST(NotificationTexts, BodiesAsTheWritersStoreThem) {
    // Most inputs are built with the same helpers that write the bells, so if the stored format
    // changes, the parsing is tested against the new one.
    const std::string sep = kBellSeparator;
    // The same text goes into the stored body and the expected one, because the time passes
    // through unchanged in every language.
    const std::string time = bellTime(QDateTime(QDate(2026, 1, 5), QTime(15, 7), Qt::LocalTime));
    const std::string guestBody = bellName(std::nullopt, std::nullopt) + sep + time + bellGuestsSuffix(3);
    // Written by hand to give a count of one with the plural word, so the parser must go by the
    // digits.
    const std::string namedOne = "Chloe Tan" + sep + time + sep + "1 guests";
    const std::string tip = unbookedChargeBellBody("tip_adjust", "$12.50");
    const std::string plainSale = unbookedChargeBellBody("sale", std::nullopt);
    const std::string resolved = unbookedBookedAfterCloseBellBody("$40.00", "resolved", 1042);
    const std::string refunded = unbookedBookedAfterCloseBellBody(std::nullopt, "refunded", 7);
    // "voided" is a state without a label. The body fits the pattern in every other way, yet it
    // must come back as stored.
    const std::string otherState = unbookedBookedAfterCloseBellBody("$40.00", "voided", 7);
    struct Case {
        const char* name;
        NotificationDto notice;
        AppLanguage language;
        std::optional<std::string> shown;
    };
    // A body is reworded only when it is recognised exactly; otherwise the stored text is shown.
    // So the plural "Online Guests" is taken as a real name, "three guests" stays because the
    // count isn't in digits, and an e-gift text with a trailing space or another case is left
    // alone. A charge without an amount gets a sentence without one, and a ticket number such as
    // 1042 is carried into the new wording.
    const Case cases[] = {
        {"no body", textNotice("booking_request"), kEn, std::nullopt},
        {"online guest in English", textNotice("booking_request", guestBody), kEn, guestBody},
        {"online guest in Traditional Chinese", textNotice("booking_request", guestBody), kHant,
         "線上訪客" + sep + time + sep + "3 位客人"},
        {"online guest in Simplified Chinese", textNotice("booking_cancelled", guestBody), kHans,
         "线上访客" + sep + time + sep + "3 位客人"},
        {"the plural is no guest name", textNotice("booking_request", "Online Guests" + sep + time), kHant,
         "Online Guests" + sep + time},
        {"a count of one in digits", textNotice("booking_request", namedOne), kHans,
         "Chloe Tan" + sep + time + sep + "1 位客人"},
        {"a count in words", textNotice("booking_request", "Chloe" + sep + "three guests"), kHant,
         "Chloe" + sep + "three guests"},
        {"a tip adjustment with its amount", textNotice("unbooked_card_charge", tip), kEn,
         "Card charge (Adjust Tip) of $12.50 is not on any bill. Review it on the Credit Card screen under Not booked."},
        {"a sale without an amount", textNotice("unbooked_card_charge", plainSale), kHant,
         "刷卡（銷售）沒有記在任何帳單上。請到「信用卡」畫面的「未入帳」查看。"},
        {"booked after it was resolved", textNotice("unbooked_card_charge", resolved), kEn,
         "A card sale of $40.00 was booked on ticket #1042 after it was marked resolved on the Credit Card screen. "
         "Check the terminal: it may have been given back too."},
        {"booked after a refund on the terminal", textNotice("unbooked_card_charge", refunded), kEn,
         "A card sale was booked on ticket #7 after it was marked refunded on the terminal on the Credit Card screen. "
         "Check the terminal: it may have been given back too."},
        {"a state without a label", textNotice("unbooked_card_charge", otherState), kEn, otherState},
        {"an unknown charge body", textNotice("unbooked_card_charge", "Something else"), kHans, "Something else"},
        {"an e-gift text", textNotice("egift_attention", kEgiftCloudConflict), kEn,
         "The cloud refused an E-Gift request as a conflict with an earlier one that may have gone through. Don't pay "
         "cash; ask the cloud team."},
        {"an e-gift text in Chinese", textNotice("egift_attention", kEgiftReturnFailed), kHant,
         "電子禮品卡退回失敗。請從帳單以現金退還。"},
        {"an e-gift text with a trailing space", textNotice("egift_attention", std::string(kEgiftReturnFailed) + " "), kEn,
         std::string(kEgiftReturnFailed) + " "},
        {"an e-gift text in another case",
         textNotice("egift_attention", "an e-gift return failed. Pay it back in cash from the ticket."), kEn,
         "an e-gift return failed. Pay it back in cash from the ticket."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = notificationBody(c.notice, c.language);
        // Checked with ASSERT because the comparison below reads both values; a mismatch must end
        // the test before that.
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (shown) {
            EXPECT_EQ(shown->toStdString(), *c.shown);
        }
    }
    // Covers the whole list of stored e-gift bodies, so a text added there without a device
    // wording fails here. Even the English wording has to differ from the stored text, since an
    // equal result would look like the fallback.
    for (const char* stored : kEgiftAttentionBodies) {
        EXPECT_NE(egiftAttentionBody(QString::fromLatin1(stored), kEn), QString::fromLatin1(stored))
            << "every stored e-gift text has its own wording: " << stored;
    }
}

TEST(NotificationTexts, TargetsByType) {
    struct Case {
        NotificationDto notice;
        NotificationTargetKind kind;
        std::int64_t id;
        bool withNotice;
    };
    // A related id is used only where the target needs one: booking_request with 9 opens that
    // request, and without an id it opens the inbox. The reschedule request and the card charge
    // lead to a list and drop their ids 4 and 2, and an unknown type leads nowhere even with an
    // id. An e-gift notice needs its ticket id to lead anywhere.
    const Case cases[] = {
        {textNotice("booking_request", std::nullopt, 9), NotificationTargetKind::bookingRequestDetail, 9, false},
        {textNotice("booking_request"), NotificationTargetKind::bookingRequestsInbox, 0, false},
        {textNotice("customer_reschedule_request", std::nullopt, 4), NotificationTargetKind::bookingRequestsInbox, 0, false},
        {textNotice("booking_confirmed", std::nullopt, 5), NotificationTargetKind::appointment, 5, false},
        {textNotice("booking_cancelled", std::nullopt, 6), NotificationTargetKind::appointment, 6, true},
        {textNotice("booking_reschedule_restored_after_accept", std::nullopt, 8), NotificationTargetKind::appointment, 8,
         true},
        {textNotice("merchant_appointment_edited"), NotificationTargetKind::none, 0, false},
        {textNotice("egift_attention", std::nullopt, 31), NotificationTargetKind::ticket, 31, false},
        {textNotice("egift_attention"), NotificationTargetKind::none, 0, false},
        {textNotice("unbooked_card_charge", std::nullopt, 2), NotificationTargetKind::unbookedCardCharges, 0, false},
        {textNotice("something_new", std::nullopt, 2), NotificationTargetKind::none, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice.type.toStdString());
        const auto target = notificationTarget(c.notice);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.id, c.id);
        // Set for the cancelled and the restored booking but not for the confirmed one, though all
        // three open an appointment.
        EXPECT_EQ(target.withNotice, c.withNotice);
    }
}

/*
 * Shows three vouchers in different states in the QML table and checks what each state puts in its
 * cells. The rows go from JSON through VoucherDto into VoucherListTableModel, which the table
 * takes as a property. Cells and links are found by object names that end in the voucher and the
 * column. Width and link clicks are checked on that same loaded table.
 */
#include "features/vouchers/presentation/voucher_list_table_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"
#include "json_view_of.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace glimmerpad::vouchers {
namespace {

using OJson = nlohmann::ordered_json;

// The id also forms the code, so 2 gives GC-2. Every voucher is sold on ticket 90; redemption,
// staging and refund fields are set by the test after parsing.
VoucherDto tableVoucher(int id, const char* status) {
    OJson o = OJson::parse(R"({"code":"GC","packageId":1,"serviceId":1,"name":"Cut gift certificate with a very long name",
        "price":35,"ticketId":90,"soldAt":"2026-03-05T10:15:00"})");
    o["id"] = id;
    o["code"] = "GC-" + std::to_string(id);
    o["status"] = status;
    return VoucherDto::fromJson(glimmerpad::test::jsonView(o));
}

TEST(VoucherListTable, ColumnsLinksAndRows) {
    setActiveLanguage(AppLanguage::English);
    VoucherDto redeemed = tableVoucher(1, "redeemed");
    redeemed.saleTicketNumber = 12;
    redeemed.redeemedTicketId = 95;
    redeemed.redeemedTicketNumber = 31;
    VoucherDto staged = tableVoucher(2, "unused");
    staged.stagedOnTicketNumber = 40;
    VoucherDto refunded = tableVoucher(3, "void");
    refunded.refunded = true;
    // Declared before the harness, so it is destroyed after the QML that points to it.
    VoucherListTableModel model;
    model.setVouchers({redeemed, staged, refunded});
    test::QmlHarness harness(QSize(1000, 400));
    ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/VoucherListTable.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)},
                              {QStringLiteral("opensTickets"), true}}));
    harness.root()->setProperty("width", 1000);
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_GT(harness.root()->property("contentWidth").toReal(), 1000.0) << "never narrower than 1360 units: it scrolls";
    harness.view().resize(2000, 400);
    harness.root()->setProperty("width", 2000);
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(harness.root()->property("contentWidth").toReal(), 2000.0) << "a wider window stretches the columns";
    EXPECT_TRUE(test::findVisibleItem(harness.root(), QStringLiteral("voucherTicketLink_1_10"))) << "the redemption ticket";
    EXPECT_TRUE(test::findVisibleItem(harness.root(), QStringLiteral("voucherTicketLink_1_11"))) << "the sale ticket";
    EXPECT_FALSE(test::findVisibleItem(harness.root(), QStringLiteral("voucherTicketLink_2_10"))) << "only staged: no link";
    EXPECT_EQ(test::findVisibleItem(harness.root(), QStringLiteral("voucherCell_2_10"))->property("text").toString(),
              QStringLiteral("On ticket #40"));
    EXPECT_EQ(test::findVisibleItem(harness.root(), QStringLiteral("voucherCell_3_7"))->property("label").toString(),
              QStringLiteral("Refunded"));
    EXPECT_FALSE(test::findVisibleItem(harness.root(), QStringLiteral("voucherRowOpen_1"))) << "no record callback";
    // The signal is looked up by its signature text, since harness.root() offers no C++ type with
    // a member to point to.
    QSignalSpy tickets(harness.root(), SIGNAL(ticketTapped(QVariant)));
    QQuickItem* link = test::findVisibleItem(harness.root(), QStringLiteral("voucherTicketLink_1_10"));
    harness.click(link);
    ASSERT_EQ(tickets.count(), 1);
    // The signal carries the id of the redemption ticket, 95, not its number 31 and not the sale
    // ticket 90.
    EXPECT_EQ(tickets.front().front().toLongLong(), 95);
    harness.shotEveryLook(QStringLiteral("voucher_list_table"));
}

} // namespace
} // namespace glimmerpad::vouchers

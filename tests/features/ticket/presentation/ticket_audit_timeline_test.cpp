/*
 * Checks how rows of a ticket's audit trail become text and a tone. Each row is built in memory
 * from an action code and the JSON recorded before and after the change, then passed to free
 * functions that describe it, join it into a line or pick its tone. The wording follows the active
 * language, which is state shared by the process, so each test sets it first and the one that
 * changes it puts English back at the end.
 */
#include "features/ticket/presentation/ticket_audit_timeline.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

models::AuditEntryDto auditRow(QString action, models::Json before, models::Json after,
                          std::optional<QString> actor = std::nullopt, std::optional<QString> reason = std::nullopt) {
    models::AuditEntryDto r;
    r.id = 1;
    r.action = std::move(action);
    r.beforeJson = std::move(before);
    r.afterJson = std::move(after);
    r.actorName = std::move(actor);
    r.reason = std::move(reason);
    // A fixed local time, so the expected line can spell it out: 14:05 on 4 March reads as Mar 4,
    // 2:05 PM.
    r.createdAt = QDateTime(QDate(2026, 3, 4), QTime(14, 5));
    return r;
}

// An empty object, not null: rows built with it have JSON on both sides but no member to find,
// which brings out the fallbacks.
const models::Json noMembers = models::Json::object();

} // namespace

TEST(TicketAuditTimeline, DescribesEachKindOfRow) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* name;
        models::AuditEntryDto row;
        const char* text;
    };
    // The table pins the edge cases too. A missing staff name becomes a dash, markup in a name is
    // passed through unescaped, and a tender of 0.001 is too small to list, which leaves one
    // tender and so the plain target. A missing or non-numeric amount counts as zero, and a minus
    // sign follows the dollar sign. Rounding must not trust the binary value: 0.045 is stored
    // slightly below the half cent, yet has to read $0.05.
    const Case cases[] = {
        {"void", auditRow("void", noMembers, noMembers), "Voided"},
        {"notes", auditRow("edit_notes", noMembers, noMembers), "Notes edited"},
        {"staff from nobody", auditRow("reassign_staff", noMembers, {{"staffName", "Ana"}}), "Staff: — → Ana"},
        {"customer", auditRow("relink_customer", {{"customerName", "Bo"}}, {{"customerName", "<b>Cy</b>"}}),
         "Customer: Bo → <b>Cy</b>"},
        {"refund split over two tenders",
         auditRow("refund", noMembers,
             {{"amount", 30}, {"target", "original"},
              {"allocations", {{{"method", "credit_card"}, {"amount", 20}}, {{"method", "cash"}, {"amount", 10}}}}}),
         "Refund: $30.00 → Card $20.00, Cash $10.00"},
        {"one allocation, the rest dust",
         auditRow("refund", noMembers,
             {{"amount", 20}, {"target", "original"},
              {"allocations", {{{"method", "credit_card"}, {"amount", 20}}, {{"method", "cash"}, {"amount", 0.001}}}}}),
         "Refund: $20.00 → Original method"},
        {"store credit", auditRow("refund", noMembers, {{"amount", 5.5}, {"target", "store_credit"}}), "Refund: $5.50 → Store credit"},
        {"refund without amount", auditRow("refund", noMembers, noMembers), "Refund: $0.00 → Original method"},
        {"exchange", auditRow("exchange", noMembers, {{"returnedValue", 40}, {"addedValue", 25}, {"netAmount", -15}}),
         "Exchange: returned $40.00, added $25.00 (net $-15.00)"},
        // Figures read as money is read: whole cents, halves away from zero.
        {"refund tenders of half cents",
         auditRow("refund", noMembers,
             {{"amount", 10.1}, {"target", "original"},
              {"allocations", {{{"method", "credit_card"}, {"amount", 10.125}}, {{"method", "cash"}, {"amount", 0.375}}}}}),
         "Refund: $10.10 → Card $10.13, Cash $0.38"},
        {"exchange of half cents", auditRow("exchange", noMembers, {{"returnedValue", 0.045}, {"addedValue", 0.175}, {"netAmount", -0.105}}),
         "Exchange: returned $0.05, added $0.18 (net $-0.11)"},
        {"exchange figures that are not numbers", auditRow("exchange", noMembers, {{"returnedValue", "4"}, {"netAmount", nullptr}}),
         "Exchange: returned $0.00, added $0.00 (net $0.00)"},
        {"discarded record", auditRow("deposit_refund_record_discarded", noMembers, noMembers), "Damaged deposit refund record discarded"},
        {"other action", auditRow("reopen", noMembers, noMembers), "reopen"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, since all of them share the one check below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ticketAuditDescriptor(c.row), QString::fromUtf8(c.text));
    }

    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(ticketAuditDescriptor(auditRow("void", noMembers, noMembers)), "已作廢");
    EXPECT_EQ(ticketAuditDescriptor(auditRow("refund", noMembers, {{"amount", 5}, {"target", "store_credit"}})), "退款：$5.00 → 店內信用");
    // An action without wording of its own keeps its raw code in Chinese as it does in English.
    EXPECT_EQ(ticketAuditDescriptor(auditRow("reopen", noMembers, noMembers)), "reopen");
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(ticketAuditDescriptor(auditRow("exchange", noMembers, {{"netAmount", 1}})), "交换：退回 $0.00，换入 $0.00（净 $1.00）");
    // The checks above do not stop the test when they fail, so this reset is reached either way
    // and later tests start in English.
    setActiveLanguage(AppLanguage::English);
}

TEST(TicketAuditTimeline, LinesJoinWhatIsPresentAndDotsTakeTheirTone) {
    setActiveLanguage(AppLanguage::English);
    // The reason is wrapped in quotes, and quotes already inside it are left as they are.
    EXPECT_EQ(auditLineText(auditRow("void", noMembers, noMembers, QString("Mia"), QString("Wrong \"ticket\""))),
              "Voided  ·  Mia  ·  \"Wrong \"ticket\"\"  ·  Mar 4, 2:05 PM");
    // Without an actor or a reason their separators go as well, leaving no empty gap in the line.
    EXPECT_EQ(auditLineText(auditRow("edit_notes", noMembers, noMembers)), "Notes edited  ·  Mar 4, 2:05 PM");
    EXPECT_EQ(auditActionTone("void"), "error");
    EXPECT_EQ(auditActionTone("refund"), "accent");
    EXPECT_EQ(auditActionTone("exchange"), "accent");
    EXPECT_EQ(auditActionTone("reopen"), "muted");
}

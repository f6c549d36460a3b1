/*
 * Checks how a sale holding a gift certificate is voided, and what the dialogs around its refund
 * answer. A fixture ticket goes through certificateSaleVoidDialog into a property map that a QML
 * dialog shows, and through runCertificateSaleVoid, whose ports are lambdas that count their
 * calls. Where a dialog is shown, a detached coroutine awaits showAt while the test clicks a
 * button found by its object name. The answer comes back in a shared optional that stays empty
 * until showAt has returned, so an unanswered dialog is not taken for one that said no.
 */
#include "features/vouchers/presentation/certificate_void_actions.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "core/utils/detach.h"
#include "wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

namespace glimmerpad::vouchers {
namespace {

// Holds services, products, a gift card and a certificate, so the confirmation has to cover all
// four lists. No order number is set, which is why the dialog title names the id 41.
models::TicketWithDetails certificateSale() {
    models::TicketWithDetails t;
    t.ticket.id = 41;
    t.ticket.status = QStringLiteral("completed");
    models::TicketServiceDto cut;
    cut.serviceName = QStringLiteral("Cut");
    cut.price = Money::fromCents(3000);
    cut.status = QStringLiteral("completed");
    // A copy of the cut, so it keeps the 30.00 price and differs in name and status alone. If
    // voided services were counted, a second $30.00 line would appear.
    models::TicketServiceDto gone = cut;
    gone.serviceName = QStringLiteral("Voided colour");
    gone.status = QStringLiteral("voided");
    t.services = {cut, gone};
    models::TicketProductLine oil;
    oil.id = 1;
    oil.name = QStringLiteral("Oil");
    oil.price = Money::fromCents(1000);
    oil.quantity = 3;
    // Keeps the oil's 10.00 price; only id, name and quantity change.
    models::TicketProductLine comb = oil;
    comb.id = 2;
    comb.name = QStringLiteral("Comb");
    comb.quantity = 1;
    t.products = {oil, comb};
    models::TicketGiftCardDto card;
    card.code = QStringLiteral("ABCDEF7890");
    card.amount = Money::fromCents(5000);
    card.type = QStringLiteral("topup");
    t.giftCards = {card};
    models::TicketVoucherDto certificate;
    certificate.code = QStringLiteral("GC-5");
    certificate.name = QStringLiteral("Cut gift");
    certificate.price = Money::fromCents(4000);
    t.vouchers = {certificate};
    return t;
}

TEST(CertificateSaleVoid, TheConfirmationListsEverythingOnTheTicket) {
    setActiveLanguage(AppLanguage::English);
    const QVariantMap d = certificateSaleVoidDialog(certificateSale());
    EXPECT_EQ(d.value("title").toString(), QStringLiteral("Void the whole sale on ticket #41?")) << "the id without a number";
    QStringList lines;
    for (const QVariant& line : d.value("lines").toList())
        lines << line.toMap().value("label").toString() + u'=' + line.toMap().value("amount").toString();
    // The order is services, products, gift cards, certificates. Oil is 3 × 10.00 = $30.00, while
    // a quantity of 1 shows no multiplier. The gift card code ABCDEF7890 is cut to its last four
    // characters, but the certificate code is printed whole.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Cut=$30.00"), QStringLiteral("Oil ×3=$30.00"), QStringLiteral("Comb=$10.00"),
                                  QString::fromUtf8("Gift Card Top-up · ••••7890=$50.00"),
                                  QStringLiteral("Cut gift #GC-5=$40.00")}));
    EXPECT_EQ(d.value("refunded").toString(), QString()) << "nothing refunded: no line";

    test::QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadBlank());
    // The lambda holds the harness by reference and is asked for the root later, so the harness
    // has to be declared first and outlive the dialogs.
    KitDialogs dialogs{[&] { return harness.root(); }};
    auto answer = std::make_shared<std::optional<bool>>();
    QVariantMap properties;
    properties.insert(QStringLiteral("sale"), d);
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine frame, while captures would die with the temporary lambda at the
    // first suspension. The dialogs pointer is still raw, so the dialog must be answered before
    // this test returns.
    utils::detach(
        [](KitDialogs* dialogs, QVariantMap properties, std::shared_ptr<std::optional<bool>> answer) -> QCoro::Task<> {
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/CertificateSaleVoidDialog.qml"));
            const QVariant v = co_await dialogs->showAt(url, properties);
            *answer = v.isValid() && v.toBool();
        }(&dialogs, properties, answer),
        {});
    // The dialog is built while the event loop runs, so its button has to be waited for before it
    // can be clicked.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), QStringLiteral("certificateVoidContinue")); }));
    harness.shotEveryScript(QStringLiteral("certificate_sale_void_confirm"));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("certificateVoidContinue")));
    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

// Runs the flow twice on one set of ports. The fetched ticket is voided the first time, so nothing
// is asked or voided, yet the page is refreshed. Only fetchTicket is replaced for the second run,
// which then goes through confirm and hostedVoid.
TEST(CertificateSaleVoid, ATicketNoLongerPaidOpensNothingAndRefreshes) {
    int refreshes = 0;
    int confirms = 0;
    int voids = 0;
    CertificateVoidPorts ports;
    // The flow is given just the id 41, so the status it acts on is the one fetched here.
    ports.fetchTicket = [](std::int64_t) {
        models::TicketWithDetails t = certificateSale();
        t.ticket.status = QStringLiteral("voided");
        return test::ready(t);
    };
    ports.confirm = [&confirms](QVariantMap) {
        ++confirms;
        return test::ready(true);
    };
    ports.hostedVoid = [&voids](std::int64_t, std::function<void(bool)>) {
        ++voids;
        return test::ready(true);
    };
    ports.mounted = [] { return true; };
    ports.refresh = [&refreshes] { ++refreshes; };
    test::waitFor(runCertificateSaleVoid(ports, 41));
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(voids, 0);
    EXPECT_EQ(refreshes, 1);

    ports.fetchTicket = [](std::int64_t) { return test::ready(certificateSale()); };
    test::waitFor(runCertificateSaleVoid(ports, 41));
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(voids, 1) << "the ticket's own void runs it";
    // The counters are not reset between runs: one refresh from the refused run plus one from this
    // run.
    EXPECT_EQ(refreshes, 2);
}

} // namespace
} // namespace glimmerpad::vouchers

namespace glimmerpad::vouchers {
namespace {

// Opens one dialog of the refund on a blank window, shoots it and answers it with the named button.
QVariant answerRefundDialog(const char* file, QVariantMap properties, const char* shot, const char* button) {
    test::QmlHarness harness(QSize(900, 700));
    // EXPECT instead of ASSERT, because a fatal gtest assertion can't be used in a function that
    // returns a value. The steps below therefore go on after a failure.
    EXPECT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    // The optional wraps the QVariant so that an invalid QVariant, too, counts as an answer.
    auto answer = std::make_shared<std::optional<QVariant>>();
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/") + QString::fromLatin1(file));
    utils::detach(
        [](KitDialogs* dialogs, QUrl url, QVariantMap properties, std::shared_ptr<std::optional<QVariant>> answer)
            -> QCoro::Task<> {
            const QVariant v = co_await dialogs->showAt(url, properties);
            *answer = v;
        }(&dialogs, url, properties, answer),
        {});
    const QString name = QString::fromLatin1(button);
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), name); }));
    harness.shotEveryLook(QString::fromLatin1(shot));
    harness.click(test::findVisibleItem(harness.view().contentItem(), name));
    EXPECT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    // Without an answer this gives an invalid QVariant, which fails the caller's comparison as
    // well.
    return answer->value_or(QVariant());
}

TEST(CertificateRefundDialogs, TheMessageAndTheRecordChoiceAnswerTheirButtons) {
    setActiveLanguage(AppLanguage::English);
    QVariantMap message;
    message.insert(QStringLiteral("text"), QStringLiteral("The card terminal already refunded the customer (reference R-1), "
                                                          "but no business session is open, so it could not be recorded."));
    message.insert(QStringLiteral("canDiscard"), true);
    EXPECT_EQ(answerRefundDialog("CertificateRefundMessageDialog.qml", message, "certificate_refund_message",
                                 "certificateRefundMessageDiscard"),
              QVariant(true));
    // Starts as a copy, so canDiscard stays true; the insert below replaces the text under the
    // same key.
    QVariantMap record = message;
    record.insert(QStringLiteral("text"), QStringLiteral("The card terminal refunded $30.00 at Mar 5, 2026  2:05 PM, but "
                                                         "this device has not recorded it yet. Record it now?"));
    record.insert(QStringLiteral("recordLabel"), QStringLiteral("Record refund"));
    // This dialog answers with a string naming the choice, where the message dialog answers with a
    // bool, so whole QVariants are compared.
    EXPECT_EQ(answerRefundDialog("CertificateRecordDialog.qml", record, "certificate_refund_record", "certificateRecordRecord"),
              QVariant(QStringLiteral("record")));
}

} // namespace
} // namespace glimmerpad::vouchers

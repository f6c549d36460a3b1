// The exchange, tip re-split and merge dialogs as drawn: what staff read, and screenshots in every look.

#include "core/network/http/api_error.h"
#include "features/ticket/presentation/exchange_dialog_view_model.h"
#include "features/ticket/presentation/merge_dialog_view_model.h"
#include "features/ticket/presentation/split_dialog_view_model.h"
#include "features/ticket/presentation/tip_resplit_view_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"
#include "json_view_of.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Writes a small QML page that holds the dialog and opens it once the event loop runs again, after
// the page is complete. The file is named after the component, so a second call in the same
// directory replaces the first. If it cannot be written, an empty path is returned.
QString reversalFrame(const test::TempDir& dir, const char* component, const char* vmType) {
    const QString path = dir.path() + "/" + component + "Frame.qml";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("import QtQuick\nimport Glimmerpad\nRectangle {\n    id: frame\n"
                              "    required property %2 vm\n    color: Theme.pageBackground\n"
                              "    %1 { id: d; vm: frame.vm }\n    Component.onCompleted: Qt.callLater(d.open)\n}\n")
                   .arg(QString::fromLatin1(component), QString::fromLatin1(vmType))
                   .toUtf8());
    // The file object closes as the function returns, so the text is on disk before the caller
    // loads it.
    return path;
}

// Waits up to 3000 ms for the popup's opened property, which turns true when its opening
// transition has ended. Clicks and screenshots made earlier could hit a dialog still in motion. A
// dialog that is not found gives false without waiting.
bool openedIn(test::QmlHarness& h, const char* name) {
    QObject* dialog = h.find(QString::fromLatin1(name));
    return dialog && test::detail::runEventsUntil([&] { return dialog->property("opened").toBool(); }, 3000);
}

// What the dialogs' flows give them: the catalogue they re-word by.
ScreenServices languageOf(AppLocalizations& catalogue) {
    ScreenServices s;
    // A bare pointer, so the catalogue has to outlive the view models built with these services.
    // The tests declare it first for that reason.
    s.localizations = &catalogue;
    return s;
}

} // namespace

// Runs the dialog twice over the same ticket, once with figures from the preview and once with a
// refusal. Both preview functions ignore the request, so the test is about what the dialog shows
// and not about how the sums are made.
TEST(ReversalDialogsScreen, ExchangeShowsThePrimarysFiguresForTheSelection) {
    // The active language is shared by the whole process, so it is set here and not assumed from
    // an earlier test.
    setActiveLanguage(AppLanguage::English);
    AppLocalizations catalogue(nullptr);
    test::TempDir dir;
    test::ManualTimers timers;
    models::TicketWithDetails t;
    t.ticket.id = 318;
    t.ticket.status = QStringLiteral("completed");
    models::TicketProductLine p;
    p.id = 60;
    p.name = QStringLiteral("Cuticle oil");
    p.price = Money::fromCents(1500);
    p.quantity = 2;
    t.products.push_back(p);
    ExchangeDialogInputs in;
    in.ticket = t;
    // The figures fit together: 27.00 added less 15.00 returned leaves 12.00 to collect, and
    // paying by card adds 0.36 to make 12.36.
    in.preview = [](ExchangePreviewRequest) -> QCoro::Task<ExchangePreview> {
        co_return ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(R"({"billSpaceAmount":12.0,"netAmount":12.0,"returnedValue":15.0,
            "addedValue":27.0,"adds":[{"amount":27.0,"price":27.0,"productId":9,"quantity":1}],
            "collectOptions":{"cash":{"adjustment":0,"charge":12.0},"credit_card":{"adjustment":0.36,"charge":12.36}}})")));
    };
    in.products = []() -> QCoro::Task<std::vector<ExchangeProductOption>> {
        co_return std::vector<ExchangeProductOption>{{9, QStringLiteral("Hand cream"), Money::fromCents(2700)},
                                                     {10, QStringLiteral("Nail file"), Money::fromCents(800)}};
    };
    // The view model's timers run on the test's own clock, so the pause before a preview passes
    // when advance() is called and not in real time.
    in.timers = timers.factory();
    in.services = languageOf(catalogue);
    ExchangeDialogViewModel vm(std::move(in));
    vm.start();
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(reversalFrame(dir, "ExchangeDialog", "ExchangeDialogViewModel")),
                                {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(openedIn(harness, "exchangeDialog"));
    // Products arrive from a coroutine, so the click on product 9 has to wait until the list is
    // filled.
    test::detail::runEventsUntil([&] { return !vm.productChoices().isEmpty(); }, 1000);
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("exchangeReturn_60_0")));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("exchangeProduct_9")));
    // Lets the delay after the last change run out, so one preview is requested for the returned
    // unit and the added product together.
    timers.advance(400ms);
    // A direction of 1 goes with the customer owing the difference. It is awaited because the
    // preview's answer is handled through the event loop.
    ASSERT_TRUE(test::detail::runEventsUntil([&] { return vm.direction() == 1; }, 2000));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("exchangeCollect_credit_card")));
    // Read after the card button is clicked, as the amount depends on the way of paying: cash
    // would show 12.00 and no surcharge.
    const QString text = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(text.contains("Customer pays $12.36")) << text.toStdString();
    EXPECT_TRUE(text.contains("Includes $0.36 surcharge")) << text.toStdString();
    EXPECT_TRUE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("exchangeConfirm"))->isEnabled());
    harness.shotEveryScript(QStringLiteral("exchange_dialog_preview"));

    // Refused by the primary: its text under the figures, a retry, and no confirm.
    ExchangeDialogInputs refusedIn;
    refusedIn.ticket = t;
    refusedIn.preview = [](ExchangePreviewRequest) -> QCoro::Task<ExchangePreview> {
        // Because the body also contains a co_return, the lambda is a coroutine and this throw
        // ends up in its task. Without that line it would be an ordinary function and the error
        // would escape at the call.
        throw network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{},
                                network::ApiReply{409, {}, R"({"error":"over_return"})", {}}, "refused");
        co_return ExchangePreview{};
    };
    refusedIn.products = []() -> QCoro::Task<std::vector<ExchangeProductOption>> {
        co_return std::vector<ExchangeProductOption>{{9, QStringLiteral("Hand cream"), Money::fromCents(2700)}};
    };
    // Takes its timers from the same manual clock as the first view model, which is still alive,
    // so the next advance() moves both.
    refusedIn.timers = timers.factory();
    refusedIn.services = languageOf(catalogue);
    ExchangeDialogViewModel refused(std::move(refusedIn));
    refused.start();
    test::QmlHarness second(QSize(1280, 800));
    ASSERT_TRUE(second.loadUrl(QUrl::fromLocalFile(reversalFrame(dir, "ExchangeDialog", "ExchangeDialogViewModel")),
                               {{"vm", QVariant::fromValue(&refused)}}));
    ASSERT_TRUE(openedIn(second, "exchangeDialog"));
    test::detail::runEventsUntil([&] { return !refused.productChoices().isEmpty(); }, 1000);
    // Sets the choices on the view model directly. The clicks were covered in the first half, and
    // this part is about the refusal.
    refused.toggleReturn(60, 0);
    refused.pickAdd(9);
    timers.advance(400ms);
    // The retry offer is the sign that the refusal has been handled; the text is read after it.
    ASSERT_TRUE(test::detail::runEventsUntil([&] { return refused.showRetry(); }, 2000));
    const QString refusedText = test::visibleText(second.view().contentItem());
    EXPECT_TRUE(refusedText.contains("Some of these items were already returned or refunded on another device."))
        << refusedText.toStdString();
    // There are no agreed figures to act on, so confirming has to stay blocked even though a
    // return and a product are both chosen.
    EXPECT_FALSE(test::findVisibleItem(second.view().contentItem(), QStringLiteral("exchangeConfirm"))->isEnabled());
    second.shotEveryScript(QStringLiteral("exchange_dialog_refused"));
}

TEST(ReversalDialogsScreen, TipResplitAndMerge) {
    setActiveLanguage(AppLanguage::English);
    AppLocalizations catalogue(nullptr);
    test::TempDir dir;
    {
        // The tip is 15.00 and the two shares come to 10.00 + 4.00 = 14.00. One dollar is
        // unassigned, which is why confirm is expected to be disabled below.
        TipResplitViewModel vm(Money::fromCents(1500),
                               {TipShare{4, QStringLiteral("Ana"), Money::fromCents(1000)}, TipShare{5, QStringLiteral("Bo"), Money::fromCents(400)}},
                               {TipStaffOption{6, QStringLiteral("Cy"), false, true, false},
                                TipStaffOption{7, QStringLiteral("Di"), false, false, true}},
                               languageOf(catalogue));
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(reversalFrame(dir, "TipResplitDialog", "TipResplitViewModel")),
                                    {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(openedIn(harness, "tipResplitDialog"));
        const QString text = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(text.contains("Shared $14.00 of $15.00")) << text.toStdString();
        EXPECT_TRUE(text.contains("+ Cy · Working")) << text.toStdString();
        EXPECT_TRUE(text.contains("+ Di · Time off")) << text.toStdString();
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("tipResplitConfirm"))->isEnabled());
        // The open dialog re-words when the language changes.
        setActiveLanguage(AppLanguage::TraditionalChinese);
        // Delivers the events queued by the language switch, so the texts are worded anew before
        // they are read.
        QCoreApplication::sendPostedEvents();
        const QString chinese = test::visibleText(harness.view().contentItem());
        EXPECT_TRUE(chinese.contains(QString::fromUtf8("已分配 $14.00 / $15.00"))) << chinese.toStdString();
        EXPECT_FALSE(chinese.contains("Shared $14.00")) << chinese.toStdString();
        // Put back before the screenshots and the merge part, which reads English text. The
        // setting would otherwise carry over into later tests too.
        setActiveLanguage(AppLanguage::English);
        harness.shotEveryScript(QStringLiteral("tip_resplit_dialog"));
    }
    {
        // Builds an open ticket whose order number is its id plus 100, so ticket 2 reads as #102
        // on screen. All share one session, and leaving out the customer gives a ticket without
        // one.
        auto ticketNo = [](std::int64_t id, std::optional<std::int64_t> customer) {
            models::TicketWithDetails t;
            t.ticket.id = id;
            t.ticket.orderNumber = id + 100;
            t.ticket.sessionId = 1;
            t.ticket.status = QStringLiteral("in_service");
            if (customer) {
                models::CustomerDto c;
                c.id = *customer;
                c.name = QStringLiteral("Mia Chen");
                t.customers.push_back(c);
            }
            return t;
        };
        // The ticket being kept has customer 7, candidate 2 has customer 9 and candidate 3 has
        // none. Picking 2 therefore brings two different customers together, though both carry the
        // same name, so the conflict has to be found by id.
        MergeDialogViewModel vm(ticketNo(1, 7), {ticketNo(2, 9), ticketNo(3, std::nullopt)}, {}, languageOf(catalogue));
        test::QmlHarness harness(QSize(1280, 800));
        ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(reversalFrame(dir, "MergeTicketDialog", "MergeDialogViewModel")),
                                    {{"vm", QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(openedIn(harness, "mergeTicketDialog"));
        harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("mergeCandidate_2")));
        harness.shotEveryScript(QStringLiteral("merge_dialog_picker"));
        // Moves from the picker to the review step, where the effects of the merge are spelled
        // out. The text must be read after this click.
        harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("mergeNext")));
        const QString text = test::visibleText(harness.view().contentItem());
        // The kept ticket already has its customer, so the review warns that the one on #102 will
        // be dropped.
        EXPECT_TRUE(text.contains("#102: customer Mia Chen is removed from that ticket")) << text.toStdString();
        harness.shotEveryScript(QStringLiteral("merge_dialog_review"));
    }
}

// Covers a party of two, one a named customer with two lines and the other an unnamed guest with
// one. It follows the dialog from nothing picked to the guest chosen.
TEST(ReversalDialogsScreen, SplitByGuest) {
    setActiveLanguage(AppLanguage::English);
    AppLocalizations catalogue(nullptr);
    test::TempDir dir;
    std::vector<models::TicketPartyGuest> party(2);
    party[0].guestIndex = 1;
    party[0].customerName = QStringLiteral("Mia Chen");
    party[0].lineCount = 2;
    party[1].guestIndex = 2;
    party[1].isGuest = true;
    party[1].lineCount = 1;
    SplitDialogViewModel vm(party, true, {}, {}, languageOf(catalogue));
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(reversalFrame(dir, "SplitTicketDialog", "SplitDialogViewModel")),
                                {{"vm", QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(openedIn(harness, "splitTicketDialog"));
    // With nobody picked there is nothing to move to a new ticket, so confirm starts out disabled.
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("splitConfirm"))->isEnabled());
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("splitGuest_2")));
    // The name field has to be visible once an unnamed guest is picked.
    EXPECT_TRUE(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("splitGuestName")));
    const QString text = test::visibleText(harness.view().contentItem());
    // Guest indexes count from zero while the label counts from one, so index 2 is shown as Guest
    // 3.
    EXPECT_TRUE(text.contains("Guest 3 · 1 items")) << text.toStdString();
    harness.shotEveryScript(QStringLiteral("split_dialog"));
}

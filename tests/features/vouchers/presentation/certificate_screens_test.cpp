/*
 * Exercises the sold certificate list, the certificate detail page, the add certificate dialog and
 * the certificate refund against the demonstration store's primary, run in process.
 * CertificatesRig signs in a client and puts a counting transport in front of the pipeline, and
 * the view models reach the primary through a VoucherRepository built on that client. The screen
 * tests load the real QML in a harness, wait for the view model to reach a named state, then check
 * the view model's values and the shown text. Since loading is asynchronous, a state has to be
 * awaited before rows or fields are read. Pickers, confirmations and card steps are replaced by
 * canned answers.
 */
#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/vouchers/data/voucher_repository.h"
#include "features/vouchers/presentation/sold_certificate_detail_view_model.h"
#include "features/vouchers/presentation/sold_certificates_screen_view_model.h"
#include "features/vouchers/presentation/voucher_redeem_dialog.h"
#include "features/vouchers/presentation/certificate_refund_actions.h"
#include "features/vouchers/data/voucher_columns.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/cart_notifier.h"
#include "core/utils/detach.h"
#include "shared/ui/kit_dialogs.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <deque>

#include <chrono>

namespace glimmerpad::vouchers {
namespace {

using OJson = nlohmann::ordered_json;

// Passes every request on and keeps its path.
class CountingTransport : public network::HttpTransport {
public:
    explicit CountingTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The path is kept before the request is sent, so a request that fails further on is
        // counted too.
        paths.push_back(request.path);
        auto sending = inner_->send(request);
        network::ApiReply reply = co_await std::move(sending);
        co_return reply;
    }
    // Counts the requests whose path begins with the prefix. The search is pinned to position 0,
    // so a path that holds the prefix further along does not count.
    int startingWith(const std::string& prefix) const {
        int n = 0;
        for (const std::string& p : paths)
            n += p.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> paths;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// The store, the client and the repository shared by the tests. The repository's lambda captures
// this object, so a rig must stay where it was built and not be copied or moved.
struct CertificatesRig {
    CertificatesRig() {
        // Signed in as a manager who keeps the gift certificates.
        using namespace std::chrono_literals;
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        // Only the gift certificate permission is granted here. The token lasts 43200 seconds,
        // twelve hours, so it does not run out during a test.
        headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::manageGiftCards}, true, 1, 43200s).token);
        // A request goes from the client through the counter to the in-process transport and into
        // the store's pipeline. The counter is kept as a member so that tests can ask it what was
        // sent.
        front = std::make_shared<CountingTransport>(
            std::make_shared<network::InProcessTransport>(demo.pipeline, demo.fx.cert.fingerprint));
        rig.client = std::make_shared<network::ApiClient>(front, headers);
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    }
    test::ScreenRig rig;
    std::shared_ptr<CountingTransport> front;
    // The client is looked up on each call. That matters because this member is initialized before
    // the constructor's body puts the signed-in client in place.
    std::shared_ptr<VoucherRepository> repository =
        std::make_shared<VoucherRepository>([this] { return rig.client; });
    // The locations a screen asked to open, in order, kept instead of navigating.
    std::vector<QString> pushed;

    // Picks the lowest id with this status, so the same store gives the same certificate each
    // time. The count helper serves here to read one integer, and callers check that the id is
    // above 0 before using it.
    std::int64_t certificateWith(const char* status) {
        return rig.count("SELECT id FROM vouchers WHERE status = ? ORDER BY id LIMIT 1", {std::string(status)});
    }
    // The id must belong to a stored voucher whose code is text, since the value is unwrapped
    // without a check.
    QString codeOf(std::int64_t id) {
        return QString::fromStdString(std::get<std::string>(*rig.demo().db->selectValue("SELECT code FROM vouchers WHERE id = ?", {id})));
    }
};

// Gives an empty string when no visible item has the name, so a missing item shows up as a failed
// comparison and not as a null access. A non-empty result therefore also proves that the item is
// visible.
QString shownText(test::QmlHarness& harness, const char* name) {
    QQuickItem* item = test::findVisibleItem(harness.root(), QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

TEST(SoldCertificatesScreen, ListsFiltersAndOpensACertificate) {
    CertificatesRig r;
    ASSERT_GT(r.rig.count("SELECT COUNT(*) FROM vouchers"), 0) << "the demonstration store sells certificates";
    SoldCertificatesScreenViewModel::Deps deps;
    deps.services = r.rig.services();
    deps.repository = r.repository;
    deps.push = [&r](const QString& location) { r.pushed.push_back(location); };
    // Declared before the harness, so the QML is torn down first and its bindings never outlive
    // the view model they read.
    SoldCertificatesScreenViewModel vm(deps);
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificatesScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("rows"); }));
    EXPECT_EQ(vm.filterKey(), QString()) << "no filter, no query";
    harness.shotEveryScript(QStringLiteral("certificate_records"));

    // The key lists the statuses in the order they were switched on, here redeemed and then
    // unused, with the comma percent-encoded as %2C. A second toggle takes a status out again.
    vm.toggleStatus(QStringLiteral("redeemed"));
    vm.toggleStatus(QStringLiteral("unused"));
    EXPECT_EQ(vm.filterKey(), QStringLiteral("status=redeemed%2Cunused"));
    vm.toggleStatus(QStringLiteral("redeemed"));
    vm.toggleStatus(QStringLiteral("unused"));
    EXPECT_EQ(vm.filterKey(), QString()) << "the last chip off: the full list";

    vm.setSearchText(QStringLiteral("nobody-has-this"));
    EXPECT_EQ(vm.filterKey(), QString()) << "typing never searches";
    // Only now does the typed text become part of the filter and lead to a new load, which finds
    // nothing.
    vm.submitSearch();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("empty"); }));
    EXPECT_EQ(vm.emptyText(), QStringLiteral("No Gift Certificates match these filters."));
    harness.shotEveryLook(QStringLiteral("certificate_records_empty"));
    vm.setSearchText(QString());
    EXPECT_EQ(vm.filterKey(), QString()) << "emptying the field resets the search at once";
    // The full list has to be back before its first row is read below.
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("rows"); }));

    // The row's item name and the pushed location both end in the certificate's id, so one id ties
    // the click to the page it opens.
    const QVariantMap first = vm.rows().front().toMap();
    QQuickItem* row = test::findVisibleItem(harness.root(), QStringLiteral("certificateRow_") + first.value("id").toString());
    ASSERT_TRUE(row);
    harness.click(row);
    ASSERT_EQ(r.pushed.size(), 1u);
    EXPECT_EQ(r.pushed.front(), QStringLiteral("/settings/certificate-records/") + first.value("id").toString());
}

// The primary answers every request with a server failure until `healed`.
class FailingTransport : public network::HttpTransport {
public:
    explicit FailingTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    bool healed = false;
    // The failure is thrown inside the coroutine, so the caller meets it when it awaits the reply,
    // as it would a real one. The flag is read on every request, which lets a test repair the
    // connection while the screen is open.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        if (!healed)
            throw network::ApiError(network::ApiErrorKind::badResponse, request,
                                    network::ApiReply{500, {}, R"({"error":"server_error"})", {}}, "500");
        auto sending = inner_->send(request);
        network::ApiReply reply = co_await std::move(sending);
        co_return reply;
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

TEST(SoldCertificatesScreen, AFailedLoadOffersTryAgain) {
    CertificatesRig r;
    // Placed in front of the rig's counter, so requests refused here never reach the counter or
    // the store.
    auto failing = std::make_shared<FailingTransport>(r.front);
    network::Headers headers;
    headers.set("Authorization", "Bearer " + r.rig.demo().lanToken);
    using namespace std::chrono_literals;
    headers.set("X-Action-Token",
                r.rig.demo().fx.tokens.mint({network::Permission::manageGiftCards}, true, 1, 43200s).token);
    // A client of its own, so the failing transport affects this screen's repository and leaves
    // the rig's client as it was.
    auto client = std::make_shared<network::ApiClient>(failing, headers);
    SoldCertificatesScreenViewModel::Deps deps;
    deps.services = r.rig.services();
    deps.repository = std::make_shared<VoucherRepository>([client] { return client; });
    SoldCertificatesScreenViewModel vm(deps);
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificatesScreen.qml"),
                             {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("error"); }));
    EXPECT_EQ(shownText(harness, "certificateErrorText"), QStringLiteral("Couldn't load the Gift Certificate list."));
    harness.shotEveryLook(QStringLiteral("certificate_records_failed"));
    // Healed before the click, because the retry sends its request through the same transport.
    failing->healed = true;
    harness.click(test::findVisibleItem(harness.root(), QStringLiteral("certificateRetry")));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == QStringLiteral("rows"); }));
}

// Builds the detail page's dependencies with real certificate reads and canned answers for the
// rest. Tests vary the certificate, the device's refund records and whether the primary counts as
// unreachable.
SoldCertificateDetailViewModel::Deps detailDeps(CertificatesRig& r, std::int64_t id, card_transactions::PendingCardRefundStore& records,
                                                bool unreachable) {
    SoldCertificateDetailViewModel::Deps deps;
    deps.services = r.rig.services();
    deps.repository = r.repository;
    deps.certificateId = id;
    // The deleter does nothing, because the caller owns the store. The store must therefore
    // outlive every view model built from these dependencies.
    deps.records = std::shared_ptr<card_transactions::PendingCardRefundStore>(&records, [](card_transactions::PendingCardRefundStore*) {});
    deps.primaryUnreachable = [unreachable] { return unreachable; };
    deps.fetchTicket = [](std::int64_t) -> QCoro::Task<models::TicketWithDetails> {
        throw std::runtime_error("not read in this test");
        // Never reached, but the co_return is what makes this lambda a coroutine. Without it the
        // exception would leave the call itself, and not be delivered when the task is awaited.
        co_return models::TicketWithDetails{};
    };
    deps.blockState = [](std::int64_t) { return test::ready(CardReversalBlockState{}); };
    // Does nothing and finishes at once: the detail test checks which actions are offered and does
    // not run them.
    deps.refund = [](QString, std::int64_t, std::int64_t) { return test::ready(); };
    return deps;
}

// Each block builds its own view model and harness, so no page state carries over. The refund
// records are the exception, being shared by all the blocks.
TEST(SoldCertificateDetailScreen, ShowsTheCertificateAndItsActions) {
    CertificatesRig r;
    device::InMemoryDevicePreferences prefs;
    card_transactions::PendingCardRefundStore records(prefs, nullptr, [] {});
    const std::int64_t unused = r.certificateWith("unused");
    ASSERT_GT(unused, 0);
    {
        SoldCertificateDetailViewModel vm(detailDeps(r, unused, records, false));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        EXPECT_TRUE(vm.actions().value("refundShown").toBool());
        EXPECT_TRUE(vm.actions().value("refundEnabled").toBool());
        EXPECT_EQ(shownText(harness, "certificateRefund"), QStringLiteral("Refund certificate"));
        EXPECT_FALSE(shownText(harness, "certificateField_price").isEmpty());
        harness.shotEveryScript(QStringLiteral("certificate_detail_unused"));

        // A record of this device for the certificate: the refund finishes it.
        card_transactions::PendingCardRefund pending;
        // The record is tied to the certificate by its kind and id together, the same pair that
        // clears it at the end of this block.
        pending.kind = card_transactions::CardRefundKind::certificate;
        pending.id = unused;
        pending.ticketId = 1;
        pending.idempotencyKey = "k";
        pending.body = OJson{{"cardReversal", OJson{{"merchantOrderNo", "R-1"}, {"amount", 10}}}};
        pending.savedAt = QDateTime::currentDateTime();
        records.save(pending);
        // The record was saved after the page had loaded, so the page has to read again before its
        // note can show.
        vm.refresh();
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        const QStringList notes = vm.actions().value("refundNotes").toStringList();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.front(), QStringLiteral("A card refund for this certificate was started on this device and is not "
                                                "recorded yet. Press the button to record it."));
        harness.shotEveryLook(QStringLiteral("certificate_detail_pending"));
        // Removed because the next block reads the same store for the same certificate and expects
        // exactly one note, the one about the main device.
        records.clear(card_transactions::CardRefundKind::certificate, unused);
    }
    {
        // The same unused certificate as before, so the disabled refund can come only from the
        // primary being unreachable.
        SoldCertificateDetailViewModel vm(detailDeps(r, unused, records, true));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
        EXPECT_FALSE(vm.actions().value("refundEnabled").toBool()) << "the emergency buffer cannot refund";
        EXPECT_EQ(vm.actions().value("refundNotes").toStringList(),
                  QStringList{QStringLiteral("Refunding a Gift Certificate needs the main device. Reconnect to refund.")});
    }
    {
        SCOPED_TRACE("redeemed, then refunded");
        const std::int64_t redeemed = r.certificateWith("redeemed");
        // Found through its refund transaction and not by status: a refunded certificate is stored
        // as void, and so is one whose sale was voided, so the status alone would not tell them
        // apart.
        const std::int64_t refunded =
            r.rig.count("SELECT voucher_id FROM voucher_transactions WHERE type = 'refund' ORDER BY id LIMIT 1");
        ASSERT_GT(redeemed, 0);
        ASSERT_GT(refunded, 0);
        const std::pair<std::int64_t, const char*> looks[] = {{redeemed, "certificate_detail_redeemed"},
                                                              {refunded, "certificate_detail_refunded"}};
        for (const auto& [id, shot] : looks) {
            SoldCertificateDetailViewModel vm(detailDeps(r, id, records, false));
            test::QmlHarness harness;
            ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                     {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
            ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("data"); }));
            EXPECT_FALSE(vm.actions().value("refundShown").toBool()) << "only an unused certificate is refunded";
            harness.shotEveryLook(QString::fromLatin1(shot));
        }
    }
    {
        // An id far above those of the demonstration certificates, so the load ends in the
        // not-found state instead of showing data.
        SoldCertificateDetailViewModel vm(detailDeps(r, 999999, records, false));
        test::QmlHarness harness;
        ASSERT_TRUE(harness.load(QStringLiteral("features/vouchers/presentation/SoldCertificateDetailScreen.qml"),
                                 {{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm.pageState() == QStringLiteral("error"); }));
        EXPECT_EQ(vm.loadErrorText(), QStringLiteral("This Gift Certificate was not found."));
        harness.shotEveryLook(QStringLiteral("certificate_detail_not_found"));
    }
}

// One dialog is carried through all the cases in order: two refused serials, which leave it open,
// then the seller and the recipient fields, then an accepted serial, which closes it. Each step
// builds on the fields set before it.
TEST(AddCertificateDialog, ASerialInTheCartOrKnownIsRefusedAndAVoidedOneIsFree) {
    CertificatesRig r;
    const std::int64_t voided = r.rig.count("SELECT id FROM vouchers WHERE status = 'void' ORDER BY id LIMIT 1");
    const std::int64_t unused = r.certificateWith("unused");
    ASSERT_GT(unused, 0);
    ASSERT_GT(voided, 0);
    // A real cart that gets its quotes from the rig's primary. It starts with no staff member, and
    // failures reported to it are ignored.
    checkin::CartNotifier cart{{std::make_shared<checkin::ApiCartQuoteSource>(r.rig.client), [] { return std::optional<std::int64_t>(); },
                                [](const network::MoneyFailure&) {}, [] { return network::newIdempotencyKey(); }}};
    checkin::CertificateDefinition definition;
    // The package and service ids are taken from a certificate the store has already sold, so they
    // refer to rows the primary knows. The name and price are set by hand.
    definition.package.id = r.rig.count("SELECT package_id FROM vouchers WHERE id = ?", {unused});
    definition.package.name = QStringLiteral("Gift");
    definition.package.isCertificate = true;
    definition.package.totalSessions = 1;
    definition.package.price = Money::fromCents(3500);
    definition.serviceId = r.rig.count("SELECT service_id FROM vouchers WHERE id = ?", {unused});
    AddCertificateDialogViewModel::Deps deps;
    deps.definitions = [definition] { return test::ready(std::vector<checkin::CertificateDefinition>{definition}); };
    // The picker answers in turn: Mia; a member no list knows (the seller stays); "No seller"; Mia.
    staff::StaffDto mia;
    mia.id = 7;
    mia.name = QStringLiteral("Mia");
    std::deque<std::optional<std::optional<staff::StaffDto>>> picks{
        std::optional<staff::StaffDto>(mia), std::nullopt, std::optional<staff::StaffDto>(), std::optional<staff::StaffDto>(mia)};
    std::vector<std::optional<std::int64_t>> preselected;
    // Notes the seller that was passed in before handing out the next answer. The queue must not
    // be empty here, so the picker may be opened no more than four times.
    deps.pickSeller = [&picks, &preselected](std::optional<std::int64_t> current) {
        preselected.push_back(current);
        auto next = picks.front();
        picks.pop_front();
        return test::ready(next);
    };
    deps.primaryUnreachable = [] { return false; };
    deps.cart = &cart;
    deps.repository = r.repository;
    AddCertificateDialogViewModel vm(deps);
    test::QmlHarness harness(QSize(1000, 800));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    auto closed = std::make_shared<bool>(false);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(&vm));
    // The dialog stays open for most of the test, so it is shown in a detached coroutine, and the
    // flag turns true only once it has closed.
    utils::detach(
        [](KitDialogs* dialogs, QVariantMap properties, std::shared_ptr<bool> closed) -> QCoro::Task<> {
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/AddCertificateDialog.qml"));
            co_await dialogs->showAt(url, properties);
            *closed = true;
        }(&dialogs, properties, closed),
        {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), QStringLiteral("certificateAddConfirm")); }));
    harness.shotEveryScript(QStringLiteral("add_certificate_dialog"));

    ASSERT_TRUE(test::waitUntil([&] { return vm.hasSelection(); })) << "the one definition is selected";
    // The serial is typed in lower case to show that a known code is recognized whatever its case.
    vm.setSerial(r.codeOf(unused).toLower());
    // Taken as a baseline, so the checks below count only the lookups that adding causes.
    const int before = r.front->startingWith("/api/vouchers/by-code/");
    test::waitFor(vm.runAdd());
    EXPECT_EQ(vm.errorText(), QStringLiteral("This serial number is already used.")) << "an unused certificate's serial";
    EXPECT_EQ(r.front->startingWith("/api/vouchers/by-code/"), before + 1);

    // Put straight into the cart, past the dialog. The dialog's new-1 must then match NEW-1
    // without regard to case, and be refused from the cart alone.
    ASSERT_TRUE(cart.addCertificate(QStringLiteral("NEW-1"), definition.package, QString(), QString(), std::nullopt));
    vm.setSerial(QStringLiteral("new-1"));
    test::waitFor(vm.runAdd());
    EXPECT_EQ(vm.errorText(), QStringLiteral("This serial number is already in the cart."));
    EXPECT_EQ(r.front->startingWith("/api/vouchers/by-code/"), before + 1) << "nothing sent for a serial in the cart";

    auto* sellerField = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("certificateSellerField"));
    ASSERT_TRUE(sellerField);
    EXPECT_EQ(sellerField->property("shownName").toString(), QStringLiteral("Who sold this Gift Certificate?"));
    // The names follow the queued answers: Mia is chosen, the missing answer leaves Mia in place,
    // the empty seller clears the name, and Mia is chosen again.
    for (const char* expected : {"Mia", "Mia", "", "Mia"}) {
        test::waitFor(vm.runPickSeller());
        EXPECT_EQ(vm.sellerName(), QString::fromUtf8(expected));
    }
    // Each entry is the seller held just before that opening: none at first, 7 after Mia was
    // chosen, still 7 after the missing answer, and none after the seller was cleared.
    EXPECT_EQ(preselected, (std::vector<std::optional<std::int64_t>>{std::nullopt, 7, 7, std::nullopt}))
        << "the current seller is preselected";
    EXPECT_EQ(sellerField->property("shownName").toString(), QStringLiteral("Mia"));

    // Of the twelve digits in 555123456799 the first ten are kept, 5551234567, and shown as (555)
    // 123-4567. The setter returns the text as the field should show it, while the cart line below
    // holds the bare digits.
    EXPECT_EQ(vm.setRecipientPhone(QStringLiteral("555123456799")), QStringLiteral("(555) 123-4567")) << "ten digits at most";
    // One character over the limit: 81 go in and 80 are kept, and the cart line is checked for the
    // same length.
    EXPECT_EQ(vm.setPresentedBy(QString(81, u'a')).size(), 80);
    vm.setRecipientName(QStringLiteral("Ana Li"));
    const QString code = r.codeOf(voided);
    vm.setSerial(code);
    test::waitFor(vm.runAdd());
    EXPECT_EQ(vm.errorText(), QString()) << "a voided serial is free";
    const checkin::CartItem* line = nullptr;
    // The line is found by its serial, because the cart also holds NEW-1 from the earlier step.
    for (const auto& i : cart.target()->items)
        if (i.certificateSerial == std::optional<QString>(code))
            line = &i;
    ASSERT_TRUE(line);
    EXPECT_EQ(line->recipientPhone, std::optional<QString>(QStringLiteral("5551234567"))) << "the digits alone";
    EXPECT_EQ(line->recipientName, std::optional<QString>(QStringLiteral("Ana Li")));
    EXPECT_EQ(line->presentedBy->size(), 80);
    // The last pick was Mia, so her id 7 reaches the line as its staff member.
    EXPECT_EQ(line->staffId(), std::optional<std::int64_t>(7)) << "the seller";
    // Waited for, because the dialog's closing reaches the detached coroutine through the event
    // loop and may come after the add has finished.
    EXPECT_TRUE(test::waitUntil([&] { return *closed; })) << "the line is in the cart: the dialog closes";
}

// Runs the refund flow with its prompts and card steps answered by stubs, while the refund itself
// goes through the real repository to the primary. What the primary then reports about the
// certificate is the proof.
TEST(CertificateRefundOverThePrimary, AnUnusedCertificateIsRefundedAndListedAsRefunded) {
    CertificatesRig r;
    const std::int64_t unused = r.certificateWith("unused");
    ASSERT_GT(unused, 0);
    const std::int64_t saleTicket = r.rig.count("SELECT ticket_id FROM vouchers WHERE id = ?", {unused});
    device::InMemoryDevicePreferences prefs;
    auto records = std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [] {});
    std::vector<QString> successes;
    std::vector<QString> errors;
    std::vector<QString> confirmations;
    CertificateRefundPorts ports;
    ports.repository = r.repository;
    ports.records = records;
    ports.hasTerminal = [] { return false; };
    // No terminal is present and no card sale is found for the ticket, so the certificate is
    // refunded without a card reversal.
    ports.saleForTicket = [](std::int64_t) { return test::ready(std::optional<CertificateCardSale>()); };
    ports.driveCard = [](Money, QString, std::int64_t, std::int64_t, std::optional<terminal::CardSaleRef>) {
        return test::ready(terminal::CardReversalDrive{});
    };
    ports.canManage = [] { return true; };
    // Every confirmation is answered yes, so the flow is not stopped by a prompt.
    ports.confirm = [&confirmations](QString title, QString, QString, QString) {
        confirmations.push_back(title);
        return test::ready(true);
    };
    // Messages and error toasts go into the same list, so the one check that it is empty covers
    // both ways of reporting a problem.
    ports.message = [&errors](QString text, bool) {
        errors.push_back(text);
        return test::ready(false);
    };
    ports.toastSuccess = [&successes](QString t) { successes.push_back(t); };
    ports.toastError = [&errors](QString t) { errors.push_back(t); };
    ports.mounted = [] { return true; };
    // The flow gets the certificate's code, the ticket it was sold on and its id, all read from
    // the same voucher row.
    test::waitFor(runCertificateRefund(ports, r.codeOf(unused), saleTicket, unused));
    EXPECT_EQ(errors, std::vector<QString>());
    ASSERT_EQ(successes.size(), 1u);
    // Read again from the primary, so the checks rest on what was stored and not on the success
    // toast.
    const VoucherDetailDto after = test::waitFor(r.repository->detail(unused));
    EXPECT_TRUE(after.voucher.isVoid());
    EXPECT_TRUE(after.voucher.refunded);
    // The label depends on both values: the status is void, and the refunded mark turns the
    // wording into Refunded.
    EXPECT_EQ(voucherStatusLabel(AppLanguage::English, after.voucher.status, after.voucher.refunded), QStringLiteral("Refunded"));
    // The refund is the latest event, so it stands last in the history.
    EXPECT_EQ(after.history.back().type, QStringLiteral("refund"));
    VoucherFilters voided;
    // Refunded certificates carry the status void, so filtering by void has to bring them up as
    // well.
    voided.statuses = {QStringLiteral("void")};
    bool listed = false;
    // Both the id and the refunded mark must match on the same entry, so another void certificate
    // in the list cannot satisfy the check.
    for (const VoucherDto& v : test::waitFor(r.repository->list(voided)))
        listed = listed || (v.id == unused && v.refunded);
    EXPECT_TRUE(listed) << "listed under Void / Refunded";
}

} // namespace
} // namespace glimmerpad::vouchers

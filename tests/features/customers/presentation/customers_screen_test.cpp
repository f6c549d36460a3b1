// The customers screen against a primary in process holding the demonstration store: the list, the
// detail with its notes, the drawers and dialogs, creating, archiving and exporting.

#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/models/data_domain.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "app/theme/theme_controller.h"
#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "features/customers/presentation/customer_archive_dialog_view_model.h"
#include "features/customers/presentation/customer_note_dialog_view_model.h"
#include "features/customers/presentation/customer_rows_model.h"
#include "features/customers/presentation/customers_export_view_model.h"
#include "features/customers/presentation/customers_screen_view_model.h"
#include "features/customers/presentation/membership_benefits.h"
#include "features/customers/presentation/package_adjust_sheet_view_model.h"
#include "features/customers/presentation/package_refund_dialog_view_model.h"
#include "features/customers/presentation/package_void_dialog_view_model.h"
#include "features/customers/presentation/package_usage_dialog_view_model.h"
#include "counted_transport.h"
#include "held_transport.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "features/customers/data/customer_package_repository.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/date_range_picker.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

using namespace glimmerpad;
using customers::CustomerMembershipRepository;
using customers::CustomersScreenViewModel;

namespace {

// Carries each request to the primary and notes it, so a test can count the reads a change set off.
class RecordingTransport : public network::HttpTransport {
public:
    // Shares ownership of the primary's transport with the rig, so the order in which the two are
    // dropped does not matter.
    explicit RecordingTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Keeps the primary's transport alive in the coroutine's frame. The request may still be
        // under way when this object is destroyed, and the member could then no longer be used
        // after the suspension.
        const auto inner = inner_;
        // Noted before the request goes on, so a request the primary refuses is counted too. The
        // query is cut off so that reads differing only in their parameters count as the same one;
        // a path without a question mark is kept whole.
        sent.push_back(request.method + " " + request.path.substr(0, request.path.find('?')));
        co_return co_await inner->send(request);
    }
    // Every request sent, "METHOD path" without its query.
    std::vector<std::string> sent;
    // Compares whole entries, so the argument has to be written just as they are stored, for
    // example "GET /api/customers/membership".
    long count(const std::string& request) const { return std::count(sent.begin(), sent.end(), request); }

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

// Holds every request from now until the test lets them all go.
bool everyRequest(const network::ApiRequest&) { return true; }

// Everything a screen test needs around the demonstration store. Declare it before the screen's
// view-model and the harness: both use its toast, dialogs and transports and have to go first.
struct CustomersScreenStore {
    // These three are declared before the rig because its wrap function, which refers to them
    // through this object, fills them in. Declared later, they would be initialised to null after
    // being set.
    std::shared_ptr<RecordingTransport> transport;
    std::shared_ptr<test::HeldTransport> held;
    std::shared_ptr<test::CountedTransport> counted;
    // The demonstration store on a fixed day, reached through the recording, the holding and the
    // counting transport.
    test::ScreenRig rig{{.wrap = [this](std::shared_ptr<network::InProcessTransport> primary) {
                             transport = std::make_shared<RecordingTransport>(std::move(primary));
                             held = std::make_shared<test::HeldTransport>(transport);
                             // The client meets the counter first, then the hold, then the
                             // recording. A held request is therefore already counted as under way
                             // but is not yet recorded as sent.
                             counted = std::make_shared<test::CountedTransport>(held);
                             return std::shared_ptr<network::HttpTransport>(counted);
                         },
                         .clock = now()}};
    // Names for parts of the rig. Being references into this same object, they tie the store to
    // its address, so it must not be copied or moved.
    std::shared_ptr<network::ApiClient>& client = rig.client;
    std::vector<obs::ObsEventDraft>& events = rig.events;
    AppToast toast{nullptr};
    // The screen's root once it is shown: its dialogs open there, above the screen.
    QPointer<QQuickItem> overlay;
    // Asks for the overlay at the moment a dialog opens. A test can thus point the overlay
    // somewhere else after the screen is loaded, as the test of dialogs going with the screen
    // does.
    KitDialogs dialogs{[this] { return overlay.data(); }};

    CustomersScreenStore() { toast.attachHost(); }
    // The rig's clock. The names of exported files, the range of the visits tab and the age of a
    // saved record all follow from this day.
    static QDateTime now() { return QDateTime(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime); }
    test::StoreFixture& primary() { return rig.demo(); }
    // A client whose staff member may adjust store credit (or another permission).
    std::shared_ptr<network::ApiClient> managerClient(network::Permission permission = network::Permission::manageGiftCards) {
        using namespace std::chrono_literals;
        test::StoreFixture& demo = rig.demo();
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + demo.lanToken);
        // The permission travels in a token minted by the primary itself and good for 43200
        // seconds, or 12 hours, so it cannot run out during a test.
        headers.set("X-Action-Token", demo.fx.tokens.mint({permission}, true, 1, 43200s).token);
        // Uses the same outermost transport as the desk's client, so a manager's requests can be
        // held, are recorded and count as under way like any others.
        auto manager = std::make_shared<network::ApiClient>(counted, headers);
        // Announces on the rig's bus which data a write of this client has changed. The screen
        // listens there, and without the interceptor it would go on showing the old figures after
        // a manager's change.
        manager->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        return manager;
    }
    ScreenServices services() {
        ScreenServices s = rig.services();
        s.toast = &toast;
        s.dialogs = &dialogs;
        return s;
    }
    // The screen in a window of the harness, its dialogs above it.
    bool show(test::QmlHarness& harness, CustomersScreenViewModel& vm) {
        // The overlay is set after loading because the root item does not exist earlier. No dialog
        // can be expected to appear before this has run.
        const bool ok = harness.load(QStringLiteral("features/customers/presentation/CustomersScreen.qml"),
                                     {{QStringLiteral("vm"), QVariant::fromValue(&vm)}});
        overlay = harness.root();
        return ok;
    }
    // Sends the held requests on and holds no more.
    void letGo() {
        // The rule is cleared before the release. The other way round, a request sent in answer to
        // a released one could be caught again and would then wait for ever.
        held->hold = {};
        held->release();
    }
    // Lets the reads a write set off finish before the primary goes with the test.
    void settle(CustomersScreenViewModel& vm) {
        // First the list itself, then whatever else is on its way, since one finished read may set
        // off others. Tests that write call this last, while the primary is still there to answer.
        EXPECT_TRUE(test::waitUntil([&] { return !vm.directoryQuery()->loading(); }));
        EXPECT_TRUE(test::settle([&] { return counted->inFlight() == 0; }));
    }
    std::unique_ptr<CustomersScreenViewModel> screen() {
        // A screen with exporting permitted and the list already loaded. Tests that need to see
        // the loading state build the view-model themselves, because this waits until there are
        // rows.
        auto vm = std::make_unique<CustomersScreenViewModel>(services());
        vm->setExportPermission([] { return true; });
        EXPECT_TRUE(test::waitUntil([&] { return vm->bodyState() == QStringLiteral("rows"); }));
        return vm;
    }
};

// The view-model of the dialog open on the screen under that name, once it shows; none when it
// does not.
template <class T> T* openDialog(QQuickItem* root, const char* name) {
    QQuickItem* dialog = nullptr;
    // The condition stores what it finds, so one wait both detects the dialog and fetches it.
    // After a timeout the pointer is still null, and so is the result; it is null as well when the
    // dialog's view-model is of another type.
    test::waitUntil([&] { return (dialog = test::findVisibleItem(root, QString::fromLatin1(name))) != nullptr; });
    return dialog ? qobject_cast<T*>(dialog->property("vm").value<QObject*>()) : nullptr;
}

bool dialogShown(QQuickItem* root, const char* name) {
    return test::waitUntil([&] { return test::findVisibleItem(root, QString::fromLatin1(name)) != nullptr; });
}

// This is also true at once for a dialog that never opened, so it proves a closing only after a
// check that the dialog was there.
bool dialogGone(QQuickItem* root, const char* name) {
    return test::waitUntil([&] { return test::findVisibleItem(root, QString::fromLatin1(name)) == nullptr; });
}

// Stands in for the question about a phone number already in use. The arguments are taken by value
// because a coroutine keeps its parameters in its frame; a missing phone is noted as an empty
// string, so each question leaves one entry.
QCoro::Task<bool> samePhoneAnswer(bool goOn, std::vector<QString>* asked, std::optional<QString> phone) {
    asked->push_back(phone.value_or(QString()));
    co_return goOn;
}


// Every look: English and Traditional Chinese by the harness, then Simplified Chinese, light and dark.
void shotScreenLooks(test::QmlHarness& harness, const QString& name) {
    // The file names end in the look, as in "customers_list_zh_Hans_light". Light and English come
    // back afterwards, since the tests go on to compare English text.
    harness.shotEveryLook(name);
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    for (bool dark : {false, true}) {
        harness.theme().setDark(dark);
        harness.look(name + "_zh_Hans" + (dark ? "_dark" : "_light"), activeLanguage(), harness.theme().dark());
    }
    harness.theme().setDark(false);
    setActiveLanguage(AppLanguage::English);
}
} // namespace

// One walk through the main path in a single window: paging, the detail, a note, the archive
// question, a new customer, filters, export and an empty search. The steps build on each other, so
// closing each dialog before the next is part of the test.
TEST(CustomersScreen, ListsTheDemonstrationCustomersOpensOneAndShowsANewNote) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_EQ(vm->directoryQuery()->ready(), true);
    // The store holds 25 customers and a page takes 20, so the second page has the remaining 5 and
    // is the last.
    EXPECT_EQ(vm->pageRows()->count(), 20);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("1–20 of 25")));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customersTab-all")), nullptr);
    shotScreenLooks(harness, QStringLiteral("customers_list"));
    // Copied as a string, because the row behind it is replaced when the page turns.
    const QString firstOnPageOne = vm->pageRows()->at(0)->customerName;
    QQuickItem* next = test::findVisibleItem(root, QStringLiteral("customersPage-next"));
    ASSERT_NE(next, nullptr);
    harness.click(next);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("21–25 of 25")); }))
        << "the next page shows";
    EXPECT_EQ(vm->pageRows()->count(), 5);
    const QString firstOnPageTwo = vm->pageRows()->at(0)->customerName;
    EXPECT_TRUE(test::visibleText(root).contains(firstOnPageTwo));
    EXPECT_NE(firstOnPageTwo, firstOnPageOne);
    // A click on the spent button must change nothing. The button is still there to be clicked,
    // unlike in the loading state, where the pager has no buttons at all.
    harness.click(test::findVisibleItem(root, QStringLiteral("customersPage-next")));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("21–25 of 25"))) << "the last page is the end";
    EXPECT_LT(test::findVisibleItem(root, QStringLiteral("customersPage-next"))->opacity(), 1.0) << "and its next button looks spent";
    harness.click(test::findVisibleItem(root, QStringLiteral("customersPage-prev")));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("1–20 of 25")); }));
    EXPECT_TRUE(test::visibleText(root).contains(firstOnPageOne));

    const qint64 id = vm->pageRows()->at(0)->customerId;
    const QString name = vm->pageRows()->at(0)->customerName;
    harness.click(test::findVisibleItem(root, QStringLiteral("customerRow-%1").arg(id)));
    ASSERT_EQ(vm->selectedId(), id);
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerDetailName")) != nullptr; }));
    EXPECT_TRUE(test::visibleText(root).contains(name));

    harness.click(test::findVisibleItem(root, QStringLiteral("customerActionAddNote")));
    auto* note = openDialog<customers::CustomerNoteDialogViewModel>(root, "customerNoteDialog");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->canSave()) << "nothing typed yet";
    QQuickItem* field = test::findVisibleItem(root, QStringLiteral("customerNoteField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus()) << "the note field takes the keyboard";
    // Sets the field's text as typing would, and the checks below read it back from the
    // view-model, which covers the binding between the two. The markup is there to show later that
    // notes are never rendered as rich text.
    field->setProperty("text", QStringLiteral("<img src=x> Latex allergy"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteType-allergy")));
    EXPECT_EQ(note->text(), QStringLiteral("<img src=x> Latex allergy"));
    EXPECT_EQ(note->type(), QStringLiteral("allergy"));
    // The tag has 11 characters, and with the space and the 13 of "Latex allergy" that makes 25.
    // The markup counts like any other text.
    EXPECT_EQ(note->counter(), QStringLiteral("25/500"));
    shotScreenLooks(harness, QStringLiteral("customers_note_dialog"));
    ASSERT_TRUE(note->canSave());
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteSave")));
    EXPECT_TRUE(dialogGone(root, "customerNoteDialog")) << "a saved note closes its dialog";
    EXPECT_EQ(store.toast.message(), QStringLiteral("Note saved"));
    // The banner comes from the notes as read again from the primary, so it follows a moment after
    // the dialog has closed and has to be waited for.
    EXPECT_TRUE(test::waitUntil([&] { return vm->alertBanner().contains(QStringLiteral("Latex allergy")); }));
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(root).contains(QStringLiteral("<img src=x> Latex allergy"));
    })) << "the note shows as plain text, markup and all";
    shotScreenLooks(harness, QStringLiteral("customers_detail"));

    // The question is opened and closed without confirming, here only to check its wording and
    // that closing it is harmless. The archiving itself has a test of its own further down.
    vm->openArchive();
    auto* archive = openDialog<customers::CustomerArchiveDialogViewModel>(root, "customerArchiveDialog");
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("customerArchiveDialog"))).contains(name))
        << "the question names the customer";
    shotScreenLooks(harness, QStringLiteral("customers_archive_dialog"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    ASSERT_TRUE(dialogGone(root, "customerArchiveDialog"));
    EXPECT_EQ(vm->selectedId(), id) << "closing the question archives nothing";
    vm->openNewCustomer();
    ASSERT_NE(test::findVisibleItem(root, QStringLiteral("customerProfileDialog")), nullptr);
    shotScreenLooks(harness, QStringLiteral("customers_new_customer_dialog"));
    // The dialog host closes what is open at sign-out as the close control would.
    QMetaObject::invokeMethod(test::findVisibleItem(root, QStringLiteral("customerProfileDialog")), "close");
    ASSERT_TRUE(dialogGone(root, "customerProfileDialog"));
    EXPECT_FALSE(vm->profileEdit()->open());
    vm->closeDetail();

    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterButton")));
    ASSERT_TRUE(dialogShown(root, "customersFilterDrawer"));
    // The drawer edits a copy of the filters. The two choices, new customers and the 90-day
    // window, count as 2 only after Apply, and the list behind stays as it was until then.
    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterNew")));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterWindow-90")));
    EXPECT_EQ(vm->filterCount(), 0) << "the working copy is not applied yet";
    shotScreenLooks(harness, QStringLiteral("customers_filter_drawer"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterApply")));
    ASSERT_TRUE(dialogGone(root, "customersFilterDrawer"));
    EXPECT_EQ(vm->filterCount(), 2);
    shotScreenLooks(harness, QStringLiteral("customers_filtered"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterButton")));
    ASSERT_TRUE(dialogShown(root, "customersFilterDrawer"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersFilterNew")));
    // Clicks near the corner of the barrier, where the dimmed list is, and not on the panel. The
    // change made just before to the new-customer filter has to be dropped with the working copy.
    harness.click(test::findVisibleItem(root, QStringLiteral("customersDrawerBarrier")), QPointF(20, 20));
    ASSERT_TRUE(dialogGone(root, "customersFilterDrawer"));
    EXPECT_EQ(vm->filterCount(), 2) << "a drawer closed without applying changes nothing";
    // The whole list is needed again: the wheel check below means something only with more rows
    // than fit on the screen.
    vm->clearAllFilters();
    harness.click(test::findVisibleItem(root, QStringLiteral("customersExportButton")));
    ASSERT_TRUE(dialogShown(root, "customersExportDrawer"));
    shotScreenLooks(harness, QStringLiteral("customers_export_drawer"));
    {
        // The wheel over the drawer, its panel or the dimmed list beside it, leaves the list where it is.
        QQuickItem* list = test::findVisibleItem(root, vm->listKey());
        ASSERT_NE(list, nullptr);
        // The precondition of the check: in a list that fits its view, the position would stay the
        // same whether or not the wheel got through.
        ASSERT_GT(list->property("contentHeight").toReal(), list->height()) << "a list that could scroll";
        const qreal before = list->property("contentY").toReal();
        QQuickItem* panel = test::findVisibleItem(root, QStringLiteral("customersSideDrawer"));
        // A quarter of the way across the list lies beside the panel, which covers the other side.
        // One point thus tests the barrier and the other the panel.
        const QPointF overList = list->mapToScene(QPointF(list->width() / 4, list->height() / 2));
        const QPointF overPanel = panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 2));
        for (const QPointF at : {overList, overPanel}) {
            // A turn of 360 units towards the user is three notches of an ordinary wheel, enough
            // to move the list visibly if the event reached it.
            QWheelEvent wheel(at, harness.view().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -360), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&harness.view(), &wheel);
        }
        // A frame is drawn before the position is read, so that a scroll which takes effect only
        // with the next frame would be noticed.
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_EQ(list->property("contentY").toReal(), before);
    }
    QMetaObject::invokeMethod(test::findVisibleItem(root, QStringLiteral("customersExportDrawer")), "close");
    ASSERT_TRUE(dialogGone(root, "customersExportDrawer"));
    // The search works on the customers already loaded, so the state can be checked straight away
    // without a wait.
    vm->setQuery(QStringLiteral("nobody at all"));
    EXPECT_EQ(vm->bodyState(), QStringLiteral("noResults"));
    EXPECT_TRUE(vm->noMatch());
    shotScreenLooks(harness, QStringLiteral("customers_no_results"));
    store.settle(*vm);
}

// Follows one package sold on a ticket through its row: usage, ledger, an accepted and a refused
// adjustment, an extension and the list of used sessions.
TEST(CustomersScreen, ThePackagesTabShowsThePackageSoldOnAPaidTicket) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    // The package is looked up in the primary's own table, since its id and its owner depend on
    // how the demonstration store was filled. A sale on a ticket is recognised by its ticket
    // package id.
    const auto owner = store.primary().db->selectValue(
        "SELECT customer_id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active'");
    ASSERT_TRUE(owner.has_value());
    vm->select(std::get<std::int64_t>(*owner));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
    EXPECT_TRUE(test::waitUntil([&] {
        QQuickItem* card = test::findVisibleItem(root, QStringLiteral("activePackagesCard"));
        return card && test::visibleText(card).contains(QStringLiteral("0 of 10 used"));
    })) << "the card lists the package bought on the paid ticket, none of it used";
    shotScreenLooks(harness, QStringLiteral("customers_detail_packages"));

    // Its row opens to its ledger; an adjustment made on the primary shows there.
    const auto package = std::get<std::int64_t>(*store.primary().db->selectValue(
        "SELECT id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active'"));
    // The same control opens and folds the row. The ledger exists only while the row is open,
    // which the end of the test uses to see it go.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(package)));
    ASSERT_TRUE(vm->packageExpanded(package));
    const QString ledgerKey = QStringLiteral("packageLedger-%1").arg(package);
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* ledger = test::findVisibleItem(root, ledgerKey);
        return ledger && test::visibleText(ledger).contains(QStringLiteral("Purchased"));
    }));
    // Its bar offers Extend and Adjust; an adjustment made there reaches the primary and shows in
    // the ledger, which reads again when the packages change.
    const auto manager = std::make_shared<customers::CustomerPackageRepository>(store.managerClient(network::Permission::adjustPackage));
    // From here on the screen's package changes go through a client that holds the permission to
    // adjust packages. What was shown before came through the desk's own client.
    vm->setPackageSource([manager] { return manager; });
    const QString adjustChip = QStringLiteral("packageChip-adjust-%1").arg(package);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, adjustChip) != nullptr; }));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("packageChip-extend-%1").arg(package)), nullptr);
    // The looks are taken once, on the first of the two adjustments, because the second sheet
    // would show the same thing.
    bool sheetShot = false;
    // Opens the sheet, fills it in and confirms. True means that the sheet opened and went away,
    // not that the primary agreed: the refused adjustment below also returns true, and its outcome
    // has to be read from the toast.
    const auto adjustWith = [&](const char* sessions, bool deduct, const QString& reason) {
        harness.click(test::findVisibleItem(root, adjustChip));
        auto* sheet = openDialog<customers::PackageAdjustSheetViewModel>(root, "packageAdjustSheet");
        if (!sheet)
            return false;
        // A freshly opened sheet has neither sessions nor a reason, so there is nothing to confirm
        // yet.
        EXPECT_FALSE(sheet->canConfirm());
        if (deduct)
            harness.click(test::findVisibleItem(root, QStringLiteral("packageAdjustDeduct")));
        sheet->setSessionsText(QString::fromLatin1(sessions));
        if (!sheetShot) {
            sheetShot = true;
            shotScreenLooks(harness, QStringLiteral("customers_package_adjust_sheet"));
        }
        sheet->setReason(reason);
        harness.click(test::findVisibleItem(root, QStringLiteral("packageAdjustConfirm")));
        return dialogGone(root, "packageAdjustSheet");
    };
    // Takes one session off an unused package of ten: the ledger gets an entry of -1 and the usage
    // turns from 0 to 1 of 10. The tags in the reason must show as typed.
    ASSERT_TRUE(adjustWith("1", true, QStringLiteral("<i>Spilled</i> session")));
    EXPECT_TRUE(test::waitUntil([&] {
        const QString text = test::visibleText(test::findVisibleItem(root, ledgerKey));
        return text.contains(QStringLiteral("Adjusted")) && text.contains(QStringLiteral("-1")) &&
               text.contains(QStringLiteral("<i>Spilled</i> session"));
    })) << "the ledger reads again when the packages change";
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("packageUsage-%1").arg(package))) ==
               QStringLiteral("1 of 10 used");
    }));
    EXPECT_TRUE(test::waitUntil([&] { return store.toast.message() == QStringLiteral("Done."); }));
    // The package is locked while its change is under way. The next adjustment must wait for the
    // lock to go, or its click could fall on a bar that does not respond.
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(package); }));

    // A refusal reads in the staff's words, and nothing changes.
    ASSERT_TRUE(adjustWith("40", true, QStringLiteral("Too many")));
    EXPECT_TRUE(test::waitUntil([&] { return store.toast.message() == QStringLiteral("That would take the balance below zero."); }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(package); }));
    // Events without a reason give an empty string here, so the search can run over everything
    // reported so far and does not depend on the position of the event.
    const auto failed = std::find_if(store.rig.events.begin(), store.rig.events.end(),
                                     [](const obs::ObsEventDraft& e) { return e.context.value("reason", "") == "package_op_failed"; });
    EXPECT_NE(failed, store.rig.events.end());

    // Extending keeps the expiry's time of day, or ends the picked day.
    vm->setPickExtendDate([](QDate, QDate, QDate) { return test::ready(std::optional<QDate>(QDate(2026, 6, 30))); });
    // The date picker is replaced by a function that answers June 30, 2026 immediately, so the
    // click leads straight to the request without a calendar to operate.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageChip-extend-%1").arg(package)));
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("packageRow-%1").arg(package))).contains(QStringLiteral("Expiry: Jun 30, 2026"));
    }));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(test::findVisibleItem(root, ledgerKey)).contains(QStringLiteral("Extended")); }));
    shotScreenLooks(harness, QStringLiteral("customers_package_ledger"));

    // "View all usage" lists the customer's used sessions as the primary keeps them.
    harness.click(test::findVisibleItem(root, QStringLiteral("packagesViewAllUsage")));
    auto* usage = openDialog<customers::PackageUsageDialogViewModel>(root, "packageUsageDialog");
    ASSERT_NE(usage, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return usage->state() != QStringLiteral("loading"); }));
    ASSERT_NE(usage->state(), QStringLiteral("error"));
    // Whether this customer has used sessions depends on the demonstration store, so both outcomes
    // are accepted. An error is not, and was ruled out just before.
    const bool any = usage->state() == QStringLiteral("rows");
    EXPECT_TRUE(test::waitUntil([&] {
        // With rows, the first one is looked up by its id. Without any, the lookup must find the
        // item that stands for the empty list.
        return test::findVisibleItem(root, any ? QStringLiteral("packageUsageRow-%1").arg(usage->rows().value(0).toMap().value("id").toLongLong())
                                               : QStringLiteral("packageUsageEmpty")) != nullptr;
    }));
    shotScreenLooks(harness, QStringLiteral("customers_package_usage"));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageUsageClose")));
    ASSERT_TRUE(dialogGone(root, "packageUsageDialog"));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(package)));
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, ledgerKey) == nullptr; }));
    store.settle(*vm);
}

// Works on packages without a sale ticket, whose refund involves no card terminal. One copy is
// refunded and the other voided, because after either step a package is no longer active and could
// not serve for the second.
TEST(CustomersScreen, APackageNotSoldOnATicketIsRefundedAndVoidedFromItsBar) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    db::AppDatabase& db = *store.primary().db;
    const auto sold = std::get<std::int64_t>(*db.selectValue(
        "SELECT id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active'"));
    // Two packages of the same customer given without a sale ticket: no card payment to return.
    const auto copyWithoutTicket = [&] {
        // The helper runs twice, and the temporary table of the first run would make the second
        // CREATE fail.
        db.execute("DROP TABLE IF EXISTS temp.package_copy");
        db.execute("CREATE TEMP TABLE package_copy AS SELECT * FROM customer_packages WHERE id = ?", {sold});
        // The copy gets the next free id before it goes back into the table; otherwise it would
        // clash with the original. Both references to the ticket are cleared, which is what makes
        // it a package given without a sale.
        db.execute("UPDATE package_copy SET id = (SELECT MAX(id) + 1 FROM customer_packages), ticket_id = NULL, "
                   "ticket_package_id = NULL");
        db.execute("INSERT INTO customer_packages SELECT * FROM package_copy");
        // The row just added has the highest id, because it was given the maximum plus one.
        return std::get<std::int64_t>(*db.selectValue("SELECT MAX(id) FROM customer_packages"));
    };
    // Both rows are written before the customer is selected. Direct SQL announces nothing on the
    // bus, so a screen that had read the packages already would not learn of them.
    const std::int64_t refunded = copyWithoutTicket();
    const std::int64_t voided = copyWithoutTicket();
    const auto owner = std::get<std::int64_t>(*db.selectValue("SELECT customer_id FROM customer_packages WHERE id = ?", {sold}));
    const auto manager = std::make_shared<customers::CustomerPackageRepository>(store.managerClient(network::Permission::adjustPackage));
    vm->setPackageSource([manager] { return manager; });
    vm->select(owner);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(refunded)) != nullptr; }));

    // The package sold on a paid ticket offers its money back too: nothing here holds its sale.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(sold)));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("packageChip-extend-%1").arg(sold)) != nullptr; }));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("packageChip-refund-%1").arg(sold)), nullptr);
    // Folds the sold package again, so the chips of one row at a time are on screen.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(sold)));

    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(refunded)));
    const QString refundChip = QStringLiteral("packageChip-refund-%1").arg(refunded);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, refundChip) != nullptr; }));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("packageChip-void-%1").arg(refunded)), nullptr)
        << "a package never drawn on can be voided too";
    shotScreenLooks(harness, QStringLiteral("customers_package_money_chips"));

    // Refund: a progress circle while the opening price loads; then the primary's suggestion is
    // priced at once, and what staff type is priced again.
    store.held->hold = [](const network::ApiRequest& r) { return r.path.find("/refund-preview") != std::string::npos; };
    // Only the preview request is held, so the progress circle stays for as long as the test needs
    // to see it, while other reads go on as usual.
    harness.click(test::findVisibleItem(root, refundChip));
    ASSERT_TRUE(dialogShown(root, "packageLoadingSpinner"));
    store.letGo();
    ASSERT_TRUE(dialogGone(root, "packageLoadingSpinner"));
    auto* refund = openDialog<customers::PackageRefundDialogViewModel>(root, "packageRefundDialog");
    ASSERT_NE(refund, nullptr);
    // The dialog comes with an amount suggested by the primary, and refunding is possible as soon
    // as that amount has its price.
    ASSERT_TRUE(test::waitUntil([&] { return refund->canRefund(); })) << "the suggestion is priced without typing";
    const QString ceiling = refund->ceilingLine();
    EXPECT_TRUE(ceiling.startsWith(QStringLiteral("The customer paid $"))) << ceiling.toStdString();
    QQuickItem* dialogItem = test::findVisibleItem(root, QStringLiteral("packageRefundDialog"));
    EXPECT_TRUE(test::visibleText(dialogItem).contains(QStringLiteral("Refund Package")));
    EXPECT_TRUE(test::visibleText(dialogItem).contains(ceiling));
    shotScreenLooks(harness, QStringLiteral("customers_package_refund_dialog"));
    QQuickItem* amount = test::findVisibleItem(root, QStringLiteral("packageRefundAmount"));
    ASSERT_NE(amount, nullptr);
    // Sends the signal the field gives when staff type, because the view-model reacts to the edit
    // and not to the mere presence of a text.
    QMetaObject::invokeMethod(amount, "edited", Q_ARG(QString, QStringLiteral("10.00")));
    EXPECT_FALSE(refund->canRefund()) << "a new amount waits for its price";
    // The new amount is priced after a short pause in typing. The rig's timers are moved on by
    // hand, so the test neither sleeps nor depends on the speed of the machine; the answer itself
    // still has to be waited for.
    store.rig.timers.advance(std::chrono::milliseconds(150));
    ASSERT_TRUE(test::waitUntil([&] { return refund->canRefund(); }));
    EXPECT_TRUE(refund->ceilingLine().startsWith(QStringLiteral("The customer paid $")));
    // The spaces around the reason must be gone when it reaches the primary, as the note read from
    // the ledger table below shows.
    refund->setReason(QStringLiteral("  Moved away  "));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageRefundConfirm")));
    ASSERT_TRUE(dialogGone(root, "packageRefundDialog"));
    EXPECT_TRUE(test::waitUntil([&] { return store.toast.message() == QStringLiteral("Done."); }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(refunded); }));
    // The primary's table is the proof that the refund was booked. The toast alone would only show
    // what the screen believes.
    EXPECT_EQ(std::get<std::string>(*db.selectValue("SELECT status FROM customer_packages WHERE id = ?", {refunded})),
              "refunded");
    EXPECT_EQ(std::get<std::string>(*db.selectValue(
                  "SELECT note FROM customer_package_transactions WHERE customer_package_id = ? AND type = 'refund'", {refunded})),
              "Moved away");
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("packageRow-%1").arg(refunded))).contains(QStringLiteral("Refunded"));
    }));

    // Void: the question with no amount, closed with a blank reason.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(voided)));
    const QString voidChip = QStringLiteral("packageChip-void-%1").arg(voided);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, voidChip) != nullptr; }));
    harness.click(test::findVisibleItem(root, voidChip));
    auto* question = openDialog<customers::PackageVoidDialogViewModel>(root, "packageVoidDialog");
    ASSERT_NE(question, nullptr);
    // Voiding returns no money, so for this package the dialog has no line about giving something
    // back.
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("packageVoidGiveBack")), nullptr);
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("packageVoidDialog")))
                    .contains(QStringLiteral("This cannot be undone. The card will no longer be usable.")));
    shotScreenLooks(harness, QStringLiteral("customers_package_void_dialog"));
    // A reason of nothing but spaces does not stop the confirmation: for voiding, the reason is
    // optional.
    question->setReason(QStringLiteral("   "));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageVoidConfirm")));
    ASSERT_TRUE(dialogGone(root, "packageVoidDialog"));
    // The dialog closes without showing whether the change went through, so the table is asked
    // until the status arrives.
    EXPECT_TRUE(test::waitUntil([&] {
        return std::get<std::string>(*db.selectValue("SELECT status FROM customer_packages WHERE id = ?", {voided})) == "void";
    }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(voided); }));
    store.settle(*vm);
}

// Takes the bar of one sold package through the states that decide its chips: what the sale
// ticket's block read answers, a card refund saved on this device but not booked, a package no
// longer active, and a payout left pending.
TEST(CustomersScreen, ASoldPackageBarFollowsItsTicketBlockAndItsPendingRecord) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    db::AppDatabase& db = *store.primary().db;
    const auto sold = std::get<std::int64_t>(*db.selectValue(
        "SELECT id FROM customer_packages WHERE ticket_package_id IS NOT NULL AND status = 'active'"));
    const auto ticket = std::get<std::int64_t>(*db.selectValue("SELECT ticket_id FROM customer_packages WHERE id = ?", {sold}));
    const auto owner = std::get<std::int64_t>(*db.selectValue("SELECT customer_id FROM customer_packages WHERE id = ?", {sold}));
    device::InMemoryDevicePreferences prefs;
    auto records = std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [] {});
    bool payoutPending = false;   // a refund payout of the sale ticket, pending here, names this package
    // Answers for the bar from the test's own store and flag. A record that cannot be read counts
    // as stored as well, so that the bar does not behave as though no refund had ever been
    // started.
    vm->setPackageFacts([records, &payoutPending](const customers::CustomerPackageDto& p) {
        customers::PackageBarFacts facts;
        facts.stored = records->peek(card_transactions::CardRefundKind::package, p.id) || records->hasUnreadable(card_transactions::CardRefundKind::package, p.id);
        facts.finishRecord = payoutPending;
        facts.payoutPendingHere = payoutPending;
        return facts;
    });
    // What the sale ticket's block read answers: none for a failed read.
    std::optional<customers::PackageTicketBlock> block;
    customers::CustomersScreenViewModel::PackageMoneyPorts money;
    // The value of the moment is passed into the inner coroutine as a parameter and so lives in
    // its frame, where a later case cannot change an answer already under way. An empty value
    // throws inside the task, as a failed read would.
    money.ticketBlock = [&block](std::int64_t) {
        return [](std::optional<customers::PackageTicketBlock> block) -> QCoro::Task<customers::PackageTicketBlock> {
            if (!block)
                throw std::runtime_error("holds unreadable");
            co_return *block;
        }(block);
    };
    // Gives the reversal flow the test's records and the fixed clock and nothing of a card
    // terminal, since the steps below offer or book an existing record and never start a new card
    // refund.
    money.reversal = [records] {
        customers::PackageReversalPorts p;
        p.records = records;
        p.clock = [] { return CustomersScreenStore::now(); };
        return p;
    };
    std::vector<std::int64_t> finished;
    // Only notes the ticket and finishes at once. The list lets the last step check which ticket
    // was passed on and that it happened a single time.
    money.finishPayout = [&finished](std::int64_t ticketId) {
        finished.push_back(ticketId);
        return test::ready();
    };
    vm->setPackageMoney(money);
    vm->select(owner);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDetailTab-3")));
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(sold)) != nullptr; }));
    // The row has to be open, because its chips and notes exist only then.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageMore-%1").arg(sold)));
    const QString refundChip = QStringLiteral("packageChip-refund-%1").arg(sold);
    const QString extendChip = QStringLiteral("packageChip-extend-%1").arg(sold);
    const QString note = QStringLiteral("packageNote-%1").arg(sold);
    // An absent note reads as an empty string, so the cases can express "no note" and "this note"
    // with the same comparison.
    auto noteText = [&] {
        QQuickItem* item = test::findVisibleItem(root, note);
        return item ? item->property("text").toString() : QString();
    };

    // One answer of the block read together with what the bar must then show: whether Refund is
    // offered and which note stands beside it.
    struct Case {
        const char* name;
        std::optional<customers::PackageTicketBlock> block;
        bool refundShown;
        QString note;
    };
    // A hold kept by the primary, naming the device and the person who started the refund. These
    // two names have to appear in the note.
    customers::PackageTicketBlock held;
    held.state.hasHold = true;
    held.hold = models::CardReversalHoldDto{};
    held.hold->ticketId = ticket;
    held.hold->deviceId = QStringLiteral("front-desk-ipad");
    held.hold->staffName = QStringLiteral("Maya");
    // No hold at the primary this time: another package of the same ticket has a refund waiting on
    // this device, which blocks this one as well.
    customers::PackageTicketBlock localPackage;
    localPackage.state.packagePending = true;
    // Refund appears in the last case alone. A failed read counts as blocked, because the bar
    // cannot know then whether the sale is held elsewhere.
    const Case cases[] = {
        {"the read failed", std::nullopt, false, QString()},
        {"the primary holds the sale", held, false, QString()},
        {"another package of the ticket is unrecorded here", localPackage, false,
         QStringLiteral("A package on this ticket was refunded on the card terminal but not recorded yet. Open that package "
                        "under the customer to record or discard the refund, then come back to this ticket. If the customer "
                        "no longer exists, contact support.")},
        {"nothing holds it", customers::PackageTicketBlock{}, true, QString()},
    };
    auto holdText = [&] {
        QQuickItem* item = test::findVisibleItem(root, QStringLiteral("packageHoldNote-%1").arg(sold));
        return item ? test::visibleText(item) : QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        block = c.block;
        // Changing the answer does not reach the screen by itself; this makes the bar ask again.
        vm->refreshPackageBars();
        // The chip and the note are awaited together, so that a moment in which one of them still
        // belongs to the previous case is not taken for the result.
        ASSERT_TRUE(test::waitUntil([&] { return (test::findVisibleItem(root, refundChip) != nullptr) == c.refundShown && noteText() == c.note; }))
            << noteText().toStdString();
        EXPECT_NE(test::findVisibleItem(root, extendChip), nullptr) << "the package itself can still change";
        // The hold's own note says who holds the sale, or that it could not be asked.
        if (c.block && c.block->hold) {
            EXPECT_TRUE(test::waitUntil([&] { return holdText().contains(QStringLiteral("A card refund for this sale was started on front-desk-ipad by Maya")); }))
                << holdText().toStdString();
            shotScreenLooks(harness, QStringLiteral("customers_package_bar_held"));
        } else if (!c.block) {
            EXPECT_TRUE(test::waitUntil([&] { return holdText().contains(QStringLiteral("Retry")); })) << holdText().toStdString();
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return holdText().isEmpty(); })) << holdText().toStdString();
        }
    }

    // A card refund of this package that this device has not booked: the amber note, and no change
    // to the package until it is booked or discarded.
    card_transactions::PendingCardRefund record;
    // The record is filed under the package's id, which is how the facts above find it with peek.
    // Its body holds the refund and the card reversal that already took place, both over 12.34.
    record.id = sold;
    record.operation = "refund";
    record.idempotencyKey = "rec-key";
    record.ticketId = ticket;
    record.body = nlohmann::ordered_json::object();
    record.body["refundAmount"] = 12.34;
    record.body["cardReversal"] = nlohmann::ordered_json{{"merchantOrderNo", "R-9"}, {"amount", 12.34}};
    // One hour before the fixed now, so the dialog gives March 12 as the day, and the record is
    // too young to be discarded for its age.
    record.savedAt = CustomersScreenStore::now().addSecs(-3600);
    records->save(record);
    vm->refreshPackageBars();
    ASSERT_TRUE(test::waitUntil([&] { return noteText().startsWith(QStringLiteral("A card refund for this package is not recorded yet.")); }));
    // Extend and Adjust are withdrawn while the money is returned but not booked. Refund stays,
    // because it is the way to the record.
    EXPECT_EQ(test::findVisibleItem(root, extendChip), nullptr);
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("packageChip-adjust-%1").arg(sold)), nullptr);
    ASSERT_NE(test::findVisibleItem(root, refundChip), nullptr);

    // Refund offers the record, never the terminal.
    harness.click(test::findVisibleItem(root, refundChip));
    ASSERT_TRUE(dialogShown(root, "packageRecordText"));
    const QString recordText = test::findVisibleItem(root, QStringLiteral("packageRecordText"))->property("text").toString();
    EXPECT_TRUE(recordText.startsWith(QStringLiteral("The card terminal returned $12.34 to the customer's card at Mar 12, 2025")))
        << recordText.toStdString();
    EXPECT_TRUE(recordText.contains(QStringLiteral("(reference R-9)")));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("packageRecordDiscard")), nullptr) << "neither old nor refused";
    shotScreenLooks(harness, QStringLiteral("customers_package_record_dialog"));
    // Cancelling must leave the record where it is: it is what this device still knows about money
    // already returned.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageRecordCancel")));
    ASSERT_TRUE(dialogGone(root, "packageRecordText"));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(sold); }));
    EXPECT_TRUE(records->peek(card_transactions::CardRefundKind::package, sold)) << "cancel keeps the record";
    // The dialog's words are those of the language it opens in.
    const std::pair<AppLanguage, const char*> chinese[] = {{AppLanguage::TraditionalChinese, "zh_Hant"},
                                                          {AppLanguage::SimplifiedChinese, "zh_Hans"}};
    for (const auto& [language, tag] : chinese) {
        SCOPED_TRACE(tag);
        // The look is set before the click because it also switches the language, and the dialog
        // takes its words when it opens. Opening it first would leave it in the previous language.
        harness.look(QStringLiteral("customers_package_record_dialog_opened_") + QString::fromLatin1(tag), language, false);
        harness.click(test::findVisibleItem(root, refundChip));
        ASSERT_TRUE(dialogShown(root, "packageRecordText"));
        EXPECT_TRUE(test::findVisibleItem(root, QStringLiteral("packageRecordText"))->property("text").toString().contains(QStringLiteral("R-9")));
        EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("packageRecordRecord")))
                        .contains(language == AppLanguage::TraditionalChinese ? QStringLiteral("補記帳") : QStringLiteral("补记账")));
        harness.look(QStringLiteral("customers_package_record_dialog_opened_") + QString::fromLatin1(tag), language, true);
        harness.click(test::findVisibleItem(root, QStringLiteral("packageRecordCancel")));
        ASSERT_TRUE(dialogGone(root, "packageRecordText"));
        EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(sold); }));
    }
    // This look also brings back English, which the comparisons below need.
    harness.look(QStringLiteral("customers_package_bar_stored"), AppLanguage::English, false);

    // Record books it under the record's key; the primary knows no such reversal of the sale, so
    // the record stays and staff read where the money stands.
    harness.click(test::findVisibleItem(root, refundChip));
    ASSERT_TRUE(dialogShown(root, "packageRecordText"));
    // The primary refuses to book this made-up reversal, which leads to the dialog for money
    // returned but not recorded.
    harness.click(test::findVisibleItem(root, QStringLiteral("packageRecordRecord")));
    ASSERT_TRUE(dialogShown(root, "packageCommitFailedText"));
    EXPECT_TRUE(test::findVisibleItem(root, QStringLiteral("packageCommitFailedText"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("The card terminal already returned the money to the customer's card (reference R-9)")));
    shotScreenLooks(harness, QStringLiteral("customers_package_commit_failed"));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageCommitFailedOk")));
    ASSERT_TRUE(dialogGone(root, "packageCommitFailedText"));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(sold); }));
    EXPECT_TRUE(records->peek(card_transactions::CardRefundKind::package, sold));

    // Once the package is no longer active, the bar is Record refund alone; its record is discarded
    // after the warning.
    db.execute("UPDATE customer_packages SET status = 'refunded' WHERE id = ?", {sold});
    // The status was changed directly in the table, which announces nothing. The test therefore
    // tells the bus that the packages have changed, and the screen reads them again.
    store.rig.bus.invalidateDomains({models::DataDomain::packages});
    const QString recordChip = QStringLiteral("packageChip-record-%1").arg(sold);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, recordChip) != nullptr; }));
    EXPECT_EQ(test::findVisibleItem(root, refundChip), nullptr);
    // A refusal noted in the record is what makes Discard available. The same record without one,
    // opened earlier, did not offer it.
    records->save(record.withRefusal("card_not_active"));
    harness.click(test::findVisibleItem(root, recordChip));
    ASSERT_TRUE(dialogShown(root, "packageRecordText"));
    harness.click(test::findVisibleItem(root, QStringLiteral("packageRecordDiscard")));
    // Discarding asks a second time, and the record goes only with that confirmation.
    ASSERT_TRUE(dialogShown(root, "settingsConfirmMessage"));
    EXPECT_TRUE(test::findVisibleItem(root, QStringLiteral("settingsConfirmMessage"))
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Only do this after a manager has checked the books")));
    harness.click(test::findVisibleItem(root, QStringLiteral("settingsConfirmConfirm")));
    EXPECT_TRUE(test::waitUntil([&] { return store.toast.message().startsWith(QStringLiteral("Record discarded.")); }));
    EXPECT_FALSE(records->peek(card_transactions::CardRefundKind::package, sold));
    // The bar must look again once the record is gone. With the package refunded and nothing left
    // to record, the chip disappears.
    vm->refreshPackageBars();
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, recordChip) == nullptr; }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(sold); }));

    // A refund payout of the sale left pending here: Finish pending refund alone, which finishes it.
    payoutPending = true;
    vm->refreshPackageBars();
    const QString finishChip = QStringLiteral("packageChip-finish-%1").arg(sold);
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, finishChip) != nullptr; }));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, finishChip)).contains(QStringLiteral("Finish pending refund")));
    harness.click(test::findVisibleItem(root, finishChip));
    // The comparison is with a list of exactly one ticket, so both a wrong ticket and a second
    // call would fail.
    EXPECT_TRUE(test::waitUntil([&] { return finished == std::vector<std::int64_t>{ticket}; }));
    EXPECT_TRUE(test::waitUntil([&] { return !vm->packageBusy(sold); }));
    store.settle(*vm);
}

TEST(CustomersScreen, ANewCustomerOpensAndStandsFirstUntilTheViewChanges) {
    CustomersScreenStore store;
    auto vm = store.screen();
    // The sort and the search are set beforehand so that the two can be told apart afterwards:
    // creating a customer clears the one and keeps the other.
    vm->setSort(int(customers::CustomerSort::nameAz));
    vm->setQuery(QStringLiteral("a"));
    // The form as its dialog drives it (the screen is not shown here).
    customers::CustomerProfileViewModel* form = vm->profileEdit();
    // The form is driven without a window, in the order its dialog would use: start, fill in,
    // save. Saving is a task and has to be waited for.
    form->startNew();
    ASSERT_TRUE(form->creating());
    form->setName(QStringLiteral("Zzz Newcomer"));
    ASSERT_TRUE(test::waitFor(form->saveNow()));
    EXPECT_FALSE(form->open()) << "the form closes once the customer is made";
    // The new customer is both pinned and selected. The pin is what holds the row at the top,
    // whatever the sort says.
    ASSERT_TRUE(vm->pinnedId().has_value());
    EXPECT_EQ(vm->selectedId(), *vm->pinnedId());
    EXPECT_EQ(vm->query(), QString()) << "search, tab and filters reset";
    EXPECT_EQ(vm->sort(), int(customers::CustomerSort::nameAz)) << "the sort is kept";
    // The 25 customers of the store and the new one.
    ASSERT_TRUE(test::waitUntil([&] { return vm->masterRows()->count() == 26; }));
    EXPECT_EQ(vm->masterRows()->at(0)->customerName, QStringLiteral("Zzz Newcomer")) << "first despite the sort";
    vm->select(vm->masterRows()->at(3)->customerId);
    EXPECT_EQ(vm->masterRows()->at(0)->customerName, QStringLiteral("Zzz Newcomer")) << "choosing another keeps it";
    // Choosing a tab ends the pin, even though this is the tab already shown. Sorted by name,
    // "Zzz" then falls to index 25, the last of the 26.
    vm->setTab(int(customers::CustomerListTab::all));
    EXPECT_FALSE(vm->pinnedId().has_value());
    EXPECT_EQ(vm->masterRows()->at(25)->customerName, QStringLiteral("Zzz Newcomer")) << "back in its sorted place";
    store.settle(*vm);
}

TEST(CustomersScreen, ThePagerReadsLoadingUntilTheListArrives) {
    CustomersScreenStore store;
    // The hold comes before the view-model, which starts to read as soon as it is made. Set
    // afterwards, it could miss the request this test is about.
    store.held->hold = everyRequest;
    CustomersScreenViewModel vm(store.services());
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, vm));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Loading data...")));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("customersPage-next")), nullptr) << "no page to go to yet";
    // Makes sure that a request really is being held, so the loading text above was seen during a
    // read and not before one.
    ASSERT_GT(store.held->waiting(), 0);
    store.letGo();
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("1–20 of 25")); }));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customersPage-next")), nullptr);
    store.settle(vm);
}

// No date and zero days are different cases: without a visit the text says so, and zero means
// today. One day takes the singular in English, while the Chinese text only has to put the number
// in its place.
TEST(CustomersScreen, TheLastVisitReadsItsDaysWithTheCount) {
    struct Case { AppLanguage language; std::optional<qint64> days; const char* shown; };
    const Case cases[] = {
        {AppLanguage::English, std::nullopt, "No visits yet"},
        {AppLanguage::English, 0, "Last visit today"},
        {AppLanguage::English, 1, "Last visit 1 day ago"},
        {AppLanguage::English, 12, "Last visit 12 days ago"},
        {AppLanguage::TraditionalChinese, 1, "上次到店 1 天前"},
        {AppLanguage::SimplifiedChinese, 0, "上次到店 今天"},
        {AppLanguage::SimplifiedChinese, std::nullopt, "尚未到店"},
    };
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        EXPECT_EQ(customers::customerLastVisitAgoText(c.days), QString::fromUtf8(c.shown));
    }
    // The language holds for the whole process, so it is reset for the tests that run after this
    // one.
    setActiveLanguage(AppLanguage::English);
}

TEST(CustomersScreen, TheSortMenuOpensUnderItsButtonAndClosesOnEscapeATapOutsideOrAChoice) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    QQuickItem* button = test::findVisibleItem(root, QStringLiteral("customersSortButton"));
    ASSERT_NE(button, nullptr);
    // Looks the option up afresh each time, because the items of the menu come and go with it and
    // a pointer kept from an earlier opening could be stale.
    const auto option = [&](const char* name) {
        return test::findVisibleItem(root, QStringLiteral("customersSortOption-") + QString::fromLatin1(name));
    };
    // One option stands for the whole menu: it can be seen only while the menu is open.
    const auto menuShown = [&] { return option("nameAz") != nullptr; };

    harness.click(button);
    ASSERT_TRUE(test::waitUntil(menuShown));
    // Both points are mapped to the scene, since the two items have different parents. The top of
    // the option may not lie above the lower edge of the button.
    EXPECT_GE(option("lastVisitNewest")->mapToScene(QPointF(0, 0)).y(), button->mapToScene(QPointF(0, button->height())).y())
        << "the menu opens under its button";
    shotScreenLooks(harness, QStringLiteral("customers_sort_menu"));
    // The second click on the button must leave the menu closed. If the click counted as one
    // outside the menu and again as one on the button, the menu would open anew.
    harness.click(button);
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "its button closes it again";

    harness.click(button);
    ASSERT_TRUE(test::waitUntil(menuShown));
    QTest::keyClick(&harness.view(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "Escape closes it";

    harness.click(button);
    ASSERT_TRUE(test::waitUntil(menuShown));
    harness.click(option("nameAz"));
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "a choice closes it";
    // Choosing an option reaches the view-model as the number of the sort; 4 is the one for the
    // names from A to Z.
    EXPECT_TRUE(test::waitUntil([&] { return vm->sortLabel() != QString() && vm->sort() == 4; })) << "and sorts by name";

    harness.click(button);
    ASSERT_TRUE(test::waitUntil(menuShown));
    QQuickItem* newCustomer = test::findVisibleItem(root, QStringLiteral("customersNewButton"));
    ASSERT_NE(newCustomer, nullptr);
    // The New button is a useful place to tap outside, because its dialog shows whether the tap
    // was passed on after closing the menu or was swallowed.
    harness.click(newCustomer);
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); })) << "a tap outside closes it";
    EXPECT_TRUE(test::waitUntil([&] { return vm->profileEdit()->open(); })) << "and that tap reaches the button it landed on";
    QMetaObject::invokeMethod(test::findVisibleItem(root, QStringLiteral("customerProfileDialog")), "close");
    ASSERT_TRUE(dialogGone(root, "customerProfileDialog"));

    store.settle(*vm);
}

// Closing the dialog does not call the request back. The customer is archived all the same, but
// the steps that belong to a success, closing the pane and the toast, must not run for a dialog
// that is gone.
TEST(CustomersScreen, ClosingTheArchiveDialogMidRequestRunsNoSuccess) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    const qint64 id = vm->pageRows()->at(0)->customerId;
    vm->select(id);
    vm->openArchive();
    auto* archive = openDialog<customers::CustomerArchiveDialogViewModel>(root, "customerArchiveDialog");
    ASSERT_NE(archive, nullptr);
    // Set only now, when the list and the dialog are loaded, so that the archive request is the
    // first to be caught.
    store.held->hold = everyRequest;
    harness.click(test::findVisibleItem(root, QStringLiteral("customerArchiveConfirm")));
    EXPECT_TRUE(archive->busy());
    EXPECT_FALSE(test::findVisibleItem(root, QStringLiteral("customerArchiveConfirm"))->isEnabled()) << "one request at a time";
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    ASSERT_TRUE(dialogGone(root, "customerArchiveDialog"));
    EXPECT_GE(store.held->waiting(), 1) << "the archive is still on its way";
    store.letGo();
    // The selection still names the archived customer, whom the list no longer contains, and the
    // pane reports that as missing.
    EXPECT_TRUE(test::waitUntil([&] { return vm->detailState() == QStringLiteral("missing"); }))
        << "the request went on, and the re-read list no longer holds the customer";
    EXPECT_EQ(vm->selectedId(), id) << "the pane was not closed by the late success";
    EXPECT_NE(store.toast.message(), QStringLiteral("Customer archived"));

    // The same steps without closing the dialog, as a counterpart: here the success does run.
    vm->closeDetail();
    const qint64 other = vm->pageRows()->at(0)->customerId;
    vm->select(other);
    vm->openArchive();
    ASSERT_NE(openDialog<customers::CustomerArchiveDialogViewModel>(root, "customerArchiveDialog"), nullptr);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerArchiveConfirm")));
    // A selected id of -1 means that no customer is open.
    EXPECT_TRUE(test::waitUntil([&] { return vm->selectedId() == -1; })) << "a finished archive closes the pane";
    EXPECT_TRUE(dialogGone(root, "customerArchiveDialog"));
    EXPECT_EQ(store.toast.message(), QStringLiteral("Customer archived"));
    store.settle(*vm);
}

TEST(CustomersScreen, ADialogStillOpenGoesWithTheScreen) {
    // The dialogs open on a layer of their own, as on the root window, so only the screen goes.
    test::QmlHarness layer;
    // An empty window that plays the part of the root layer and outlives each screen of the loop.
    ASSERT_TRUE(layer.loadBlank());
    // Each case opens one dialog through the view-model, and the dialog's name is then used to see
    // it appear and go. An ASSERT inside an opening function ends that function only; the loop
    // notices the failure because the dialog does not show.
    struct Case {
        const char* name;
        const char* dialog;
        std::function<void(CustomersScreenViewModel&)> open;
    };
    const Case cases[] = {
        {"note", "customerNoteDialog", [](auto& vm) { vm.openNote(); }},
        {"note deletion question", "customerNoteDeleteConfirmDialog",
         [&layer](auto& vm) {
             // The question about deletion exists only for a saved note, so this looks for a
             // customer who has one, opens it and asks from there. The customer chosen by the loop
             // might have none.
             const auto alerted = std::find_if(vm.visible().begin(), vm.visible().end(),
                                               [](const auto* c) { return c->alertCount > 0; });
             ASSERT_NE(alerted, vm.visible().end());
             vm.select((*alerted)->customerId);
             ASSERT_TRUE(test::waitUntil([&] { return !vm.notes().isEmpty(); })) << "a customer with an alert note";
             vm.openNote(vm.notes().front().toMap().value("id").toLongLong());
             auto* note = openDialog<customers::CustomerNoteDialogViewModel>(layer.view().contentItem(), "customerNoteDialog");
             ASSERT_NE(note, nullptr);
             note->askDelete();
         }},
        {"archive", "customerArchiveDialog", [](auto& vm) { vm.openArchive(); }},
        {"profile", "customerProfileDialog", [](auto& vm) { vm.openEditProfile(); }},
        {"activity log", "customerActivityDialog", [](auto& vm) { vm.openActivity(); }},
        {"filter drawer", "customersFilterDrawer", [](auto& vm) { vm.openFilter(); }},
        {"export drawer", "customersExportDrawer", [](auto& vm) { vm.openExport(); }},
        {"visit drawer", "customerVisitDetailDrawer",
         [](auto& vm) {
             // The drawer needs a real visit, and the customer with the most visits is the one
             // sure to have any if anybody does.
             const customers::CustomerMembershipDto* most = vm.visible().front();
             for (const auto* c : vm.visible())
                 if (c->visitCount > most->visitCount)
                     most = c;
             vm.select(most->customerId);
             customers::CustomerVisitsViewModel* visits = vm.visits();
             ASSERT_TRUE(test::waitUntil([&] { return visits->state() != QStringLiteral("loading"); }));
             // Opens the first visit that was not made as a guest. Once the drawer is open the
             // condition fails, so the later rows are passed over.
             for (const QVariant& row : visits->rows())
                 if (!visits->drawerOpen() && !row.toMap().value("guest").toBool())
                     visits->openVisit(row.toMap().value("ticketId").toLongLong());
         }},
    };
    // One store serves all cases, while the view-model and the window are made anew for each, as
    // they are when a screen is left and entered again.
    CustomersScreenStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vm = store.screen();
        auto screen = std::make_unique<test::QmlHarness>();
        ASSERT_TRUE(store.show(*screen, *vm));
        // Showing the screen has just set the overlay to the screen's own root. It is moved to the
        // lasting layer here, before a dialog opens; otherwise the dialog would go with the window
        // and prove nothing.
        store.overlay = layer.view().contentItem();
        vm->select(vm->pageRows()->at(0)->customerId);
        c.open(*vm);
        ASSERT_TRUE(dialogShown(store.overlay, c.dialog));
        // The window goes before the view-model because its items are bound to it. Only after both
        // are gone is the layer checked for anything left over.
        screen.reset();
        vm.reset();
        EXPECT_TRUE(dialogGone(store.overlay, c.dialog)) << "nothing is left over the next screen";
    }
}

TEST(CustomersScreen, ExportsCsvAndXlsxIntoTheChosenFolderOnly) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::TempDir out;
    // The temporary directory hands out file paths, so the folder is taken from the path of a file
    // that is never written.
    const QString folder = QFileInfo(out.file(QStringLiteral("x"))).absolutePath();
    vm->setExportFolder(folder);
    customers::CustomerExportRequest request;
    // The scope is left at its default, which covers every customer; the second export below
    // narrows it to the filtered ones.
    request.columns = {customers::CustomerExportColumn::basic, customers::CustomerExportColumn::activePackages};
    request.format = customers::CustomerExportFormat::csv;
    test::waitFor(vm->exportNow(request));
    // The name carries the day of the store's clock, so it is known in advance.
    const QString csvPath = QDir(folder).filePath(QStringLiteral("customers_2025-03-12.csv"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "events: " << store.events.size();
    const QByteArray bytes = csv.readAll();
    // These three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of names that are not plain ASCII.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The header and 25 customers make 26 lines, each closed by a line break, the last one
    // included.
    EXPECT_EQ(QString::fromUtf8(bytes).count(u'\n'), 26) << "a header and every customer";

    vm->setQuery(QStringLiteral("a"));
    request.scope = customers::CustomerExportScope::filtered;
    request.format = customers::CustomerExportFormat::xlsx;
    test::waitFor(vm->exportNow(request));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("customers_2025-03-12.xlsx"))));
    // One csv and one xlsx. A working file left behind by either export would make the count
    // higher.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "nothing else lands in the folder";

    // The folder does not exist and is not created. The export ends without throwing, and the
    // failure shows in the last event reported.
    vm->setExportFolder(QDir(folder).filePath(QStringLiteral("missing")));
    test::waitFor(vm->exportNow(request));
    ASSERT_FALSE(store.events.empty());
    EXPECT_EQ(store.events.back().context.value("reason", ""), "export_failed");
}

TEST(CustomersScreen, TheExportDrawerSavesTheFileItAsksForAndKeepsTheFolderTyped) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    test::TempDir out;
    const QString folder = QFileInfo(out.file(QStringLiteral("x"))).absolutePath();
    vm->setQuery(QStringLiteral("a"));
    // Taken from the screen before the export, so the file can be compared with what staff saw
    // under the same search.
    const int shown = int(vm->visible().size());

    vm->openExport();
    auto* drawer = openDialog<customers::CustomersExportViewModel>(root, "customersExportDrawer");
    ASSERT_NE(drawer, nullptr);
    drawer->setFolder(folder);
    harness.click(test::findVisibleItem(root, QStringLiteral("customersExportScope-filtered")));
    // The format rows lie below the fold of the drawer.
    drawer->setFormat(int(customers::CustomerExportFormat::csv));
    // These four column groups are chosen when the drawer opens, so one click on each leaves none
    // and the button has to be disabled.
    for (const char* column : {"customersExportColumn-basic", "customersExportColumn-contact", "customersExportColumn-visit",
                               "customersExportColumn-spending"})
        harness.click(test::findVisibleItem(root, QString::fromLatin1(column)));
    EXPECT_FALSE(test::findVisibleItem(root, QStringLiteral("customersExportConfirm"))->isEnabled())
        << "no column group, no export";
    harness.click(test::findVisibleItem(root, QStringLiteral("customersExportColumn-basic")));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersExportConfirm")));
    // The drawer closes before the file is necessarily there, which is why the file has to be
    // waited for.
    ASSERT_TRUE(dialogGone(root, "customersExportDrawer"));
    QFile csv(QDir(folder).filePath(QStringLiteral("customers_2025-03-12.csv")));
    ASSERT_TRUE(test::waitUntil([&] { return csv.exists(); })) << QDir(folder).entryList(QDir::Files).join(",").toStdString();
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_EQ(text.count(u'\n'), shown + 1) << "a header and the filtered customers";
    // The contact group was left out, and an address would show itself by its at sign.
    EXPECT_FALSE(text.contains(QStringLiteral("@"))) << "no contact column";

    vm->openExport();
    drawer = openDialog<customers::CustomersExportViewModel>(root, "customersExportDrawer");
    ASSERT_NE(drawer, nullptr);
    // Of the choices made in the drawer only the folder is remembered. The format is back at xlsx
    // and the scope at all customers, though csv and filtered were used a moment ago.
    EXPECT_EQ(drawer->folder(), folder) << "the folder typed last time";
    EXPECT_EQ(drawer->format(), int(customers::CustomerExportFormat::xlsx)) << "the rest starts afresh";
    EXPECT_EQ(drawer->scope(), int(customers::CustomerExportScope::all));
    // Switches the language while the drawer is open, so this covers texts that follow at once and
    // not just those set on opening.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("customersExportColumn-basic")))
            .contains(QStringLiteral("基本資料（客戶編號、姓名）"));
    })) << "the column groups follow the language";
    setActiveLanguage(AppLanguage::English);
    drawer->setFolder(QDir(folder).filePath(QStringLiteral("other")));
    harness.click(test::findVisibleItem(root, QStringLiteral("customersDrawerClose")));
    ASSERT_TRUE(dialogGone(root, "customersExportDrawer"));
    EXPECT_EQ(vm->exportFolder(), QDir(folder).filePath(QStringLiteral("other"))) << "kept even without an export";
    // The folder still holds just the csv of the first export.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "closing the drawer exports nothing";
    store.settle(*vm);
}

TEST(CustomerNoteDialog, SavesOnlyAChangedNoteOfAtMostFiveHundredCharacters) {
    CustomersScreenStore store;
    // The note to compare against when editing: saving is possible only if the text, the type or
    // the pin differs from it.
    customers::CustomerNoteDto pinned;
    pinned.id = 9;
    pinned.content = QStringLiteral("Likes tea");
    pinned.type = QStringLiteral("general");
    pinned.isPinned = true;
    // One state of the dialog with the two things staff see of it, whether Save works and what the
    // counter says.
    struct Case {
        const char* name;
        std::optional<customers::CustomerNoteDto> editing;
        QString text;
        QString type;
        bool togglePin;
        bool canSave;
        const char* counter;
    };
    // A family emoji built from three people and two joiners. It takes 8 UTF-16 units but reads as
    // one character, so 500 of them are 4000 units and still exactly at the limit.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The counter shows the text as typed, while the comparison ignores spaces at the ends: "Likes
    // tea " counts 10, yet it equals the saved note and cannot be saved. Three spaces count 3 and
    // are still blank.
    const Case cases[] = {
        {"blank", std::nullopt, QStringLiteral("   "), QStringLiteral("general"), false, false, "3/500"},
        {"a new note", std::nullopt, QStringLiteral("Likes tea"), QStringLiteral("general"), false, true, "9/500"},
        {"at the limit", std::nullopt, QString(500, u'x'), QStringLiteral("general"), false, true, "500/500"},
        {"over the limit", std::nullopt, QString(501, u'x'), QStringLiteral("general"), false, false, "501/500"},
        {"characters, not code units", std::nullopt, family.repeated(500), QStringLiteral("general"), false, true, "500/500"},
        {"unchanged", pinned, QStringLiteral("Likes tea "), QStringLiteral("general"), false, false, "10/500"},
        {"another type", pinned, QStringLiteral("Likes tea"), QStringLiteral("preference"), false, true, "9/500"},
        {"unpinned", pinned, QStringLiteral("Likes tea"), QStringLiteral("general"), true, true, "9/500"},
        {"edited text", pinned, QStringLiteral("Likes green tea"), QStringLiteral("general"), false, true, "15/500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        customers::CustomerNoteDialogViewModel note(store.services(), 1, c.editing, {});
        note.setText(c.text);
        note.setType(c.type);
        // The saved note is pinned, so one toggle unpins it, and that alone is a change worth
        // saving.
        if (c.togglePin)
            note.togglePin();
        EXPECT_EQ(note.canSave(), c.canSave);
        EXPECT_EQ(note.counter(), QString::fromLatin1(c.counter));
        // Among the cases only the 501 characters are over the limit; 500 are not.
        EXPECT_EQ(note.overLimit(), note.counter() == u"501/500");
    }
}

TEST(CustomersScreen, EachShownValueTellsOnlyItsOwnChange) {
    CustomersScreenStore store;
    auto vm = store.screen();
    // One spy for each signal, set up after the list has loaded so that they count only what the
    // steps below cause. A signal sent without a change would redraw parts of the screen for
    // nothing.
    QSignalSpy tabs(vm.get(), &CustomersScreenViewModel::tabsChanged);
    QSignalSpy pagination(vm.get(), &CustomersScreenViewModel::paginationTextChanged);
    QSignalSpy query(vm.get(), &CustomersScreenViewModel::queryChanged);
    QSignalSpy detail(vm->detailHead(), &customers::CustomerDetailHead::changed);
    QSignalSpy detailTab(vm.get(), &CustomersScreenViewModel::detailTabChanged);

    // Turning the page touches only the text of the pager, which goes from the first 20 customers
    // to the last 5.
    vm->pages()->goTo(2);
    EXPECT_EQ(pagination.count(), 1);
    EXPECT_EQ(vm->paginationText(), QStringLiteral("21–25 of 25"));
    vm->setQuery(QStringLiteral("a"));
    EXPECT_EQ(query.count(), 1);
    // The search changes the range of customers shown, so the pager's text is announced a second
    // time.
    EXPECT_EQ(pagination.count(), 2);
    EXPECT_EQ(tabs.count(), 0) << "searching leaves the tabs' counts as they are";
    vm->select(vm->visible().front()->customerId);
    EXPECT_EQ(detail.count(), 1);
    // Either notes or the loaded customer will do, since this customer need not have any notes.
    ASSERT_TRUE(test::waitUntil([&] { return !vm->notes().isEmpty() || vm->detailState() == QStringLiteral("customer"); }));
    vm->setDetailTab(1);
    EXPECT_EQ(detailTab.count(), 1);
    store.settle(*vm);
    // Selecting a customer starts further reads. Once they are finished the count must still be 1,
    // as their results leave the head of the detail as it was.
    EXPECT_EQ(detail.count(), 1) << "the reads the detail set off change nothing of it";
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(query.count(), 1);
}

TEST(CustomersScreen, GoingBackFromTheSamePhoneCheckSavesNothing) {
    CustomersScreenStore store;
    auto vm = store.screen();
    std::vector<QString> asked;
    bool goOn = false;
    // The answer is read when the question is asked, so the same function refuses first and agrees
    // after the flag is changed.
    vm->setConfirmSamePhone([&](std::optional<QString> phone) { return samePhoneAnswer(goOn, &asked, phone); });
    // Counted in the primary's table, so the checks below show what was really stored and not just
    // what the form reports.
    const auto before = store.primary().count("customers");
    customers::CustomerProfileViewModel* form = vm->profileEdit();
    form->startNew();
    form->setName(QStringLiteral("Ann Twin"));
    form->setPhone(QStringLiteral("4155550114"));
    EXPECT_FALSE(test::waitFor(form->saveNow()));
    // The number was typed as bare digits, and the question is put with the formatted one.
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("(415) 555-0114")});
    EXPECT_TRUE(form->open()) << "staff are back in the form";
    EXPECT_FALSE(form->saving());
    EXPECT_EQ(store.primary().count("customers"), before);

    goOn = true;
    // The form still holds what was typed, so saving again needs no new input. The question comes
    // a second time and is answered with yes.
    ASSERT_TRUE(test::waitFor(form->saveNow()));
    EXPECT_FALSE(form->open());
    EXPECT_EQ(store.primary().count("customers"), before + 1);
    form->startNew();
    form->setName(QStringLiteral("No Phone"));
    ASSERT_TRUE(test::waitFor(form->saveNow()));
    // Two questions for the two attempts with a phone, and none for the customer saved without
    // one.
    EXPECT_EQ(asked.size(), 2u) << "a customer without a phone is not checked";
    store.settle(*vm);
}

// Within one year the year stands once, at the end. When the range crosses into another year, each
// date carries its own.
TEST(CustomerVisits, RangeLabelsWithinAndAcrossYears) {
    EXPECT_EQ(customers::visitsRangeLabel(QDate(2025, 1, 1), QDate(2025, 3, 5)), QStringLiteral("Jan 1 - Mar 5, 2025"));
    EXPECT_EQ(customers::visitsRangeLabel(QDate(2024, 12, 1), QDate(2025, 1, 5)),
              QStringLiteral("Dec 1, 2024 - Jan 5, 2025"));
}

namespace {
// The co_return after the throw is never reached, but it makes the function a coroutine. Without
// it the exception would leave the call itself instead of arriving through the task, as a failed
// print does.
QCoro::Task<> refusePrint(std::vector<std::int64_t>* asked, QString code, std::int64_t ticketId) {
    asked->push_back(ticketId);
    throw printing::ReceiptPrintException(code);
    co_return;
}
} // namespace

TEST(CustomersScreen, TheVisitsTabSearchesPagesAndOpensAVisit) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    std::vector<std::int64_t> printed;
    QString printCode = QStringLiteral("not_configured");
    // The code is read at each print, and every ticket asked for is noted, so the test can check
    // which one the button sent.
    vm->visits()->setPrintReceipt([&](std::int64_t id) { return refusePrint(&printed, printCode, id); });

    // The customer with the most visits, so that the tab has rows to show, search and open.
    const customers::CustomerMembershipDto* most = vm->visible().front();
    for (const auto* c : vm->visible())
        if (c->visitCount > most->visitCount)
            most = c;
    ASSERT_GT(most->visitCount, 0);
    vm->select(most->customerId);
    vm->setDetailTab(1);
    customers::CustomerVisitsViewModel* visits = vm->visits();
    // The end of the range is the day of the store's clock.
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Jan 1 - Mar 12, 2025")) << "this year up to today";
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("rows"); }));
    const QVariantMap first = visits->rows().front().toMap();
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customerVisit-%1").arg(first.value("ticketId").toLongLong())), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(first.value("total").toString()));
    shotScreenLooks(harness, QStringLiteral("customers_visits_tab"));

    // Several keystrokes inside the pause make one search with the trimmed text, from page 1.
    visits->setSearchText(QStringLiteral(" n"));
    visits->setSearchText(QStringLiteral(" no such"));
    visits->setSearchText(QStringLiteral(" no such service "));
    EXPECT_EQ(visits->query(), QString()) << "nothing is asked before the pause ends";
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("empty"); }));
    // The last of the three texts, without its outer spaces. The earlier ones never became a
    // search of their own.
    EXPECT_EQ(visits->query(), QStringLiteral("no such service"));
    EXPECT_EQ(visits->key().page, 1);
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("No visits match your search.")); }));
    shotScreenLooks(harness, QStringLiteral("customers_visits_no_match"));
    visits->setSearchText(QStringLiteral("   "));
    // Ends the pause at once. A text of spaces counts as no search, which matters for the next
    // check: with a search still active, the empty list would speak of no match instead of the
    // period.
    visits->flushSearch();
    // A period long before the store's first visit, chosen so that the list is empty because of
    // its dates.
    visits->setRange(QDate(2001, 1, 1), QDate(2001, 2, 1));
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("empty"); }));
    EXPECT_EQ(visits->message(), QStringLiteral("No visits in this period."));
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Jan 1 - Feb 1, 2001"));
    visits->setRange(QDate(2025, 1, 1), QDate(2025, 3, 12));
    ASSERT_TRUE(test::waitUntil([&] { return visits->state() == QStringLiteral("rows"); }));

    QVariantMap own;
    // The first visit the customer did not make as a guest, so the ticket read by the drawer is
    // the customer's own.
    for (const QVariant& r : visits->rows())
        if (own.isEmpty() && !r.toMap().value("guest").toBool())
            own = r.toMap();
    ASSERT_FALSE(own.isEmpty());
    const qint64 ticketId = own.value("ticketId").toLongLong();
    harness.click(test::findVisibleItem(root, QStringLiteral("customerVisit-%1").arg(ticketId)));
    ASSERT_TRUE(visits->drawerOpen());
    EXPECT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("visitDetailTotal")) != nullptr; }))
        << "the drawer reads the visit's ticket";
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Visit Detail")));
    EXPECT_TRUE(test::visibleText(test::findVisibleItem(root, QStringLiteral("visitDetailOrderNumber"))).startsWith(u'#'));
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Payment Breakdown")));
    shotScreenLooks(harness, QStringLiteral("customers_visit_detail"));

    harness.click(test::findVisibleItem(root, QStringLiteral("visitDetailPrint")));
    // The refusal's code "not_configured" is turned into a sentence that staff can act on, while
    // the code itself goes into the event below.
    ASSERT_TRUE(test::waitUntil([&] { return store.toast.message() == QStringLiteral("No printer configured. Set one in Settings."); }));
    ASSERT_EQ(printed, std::vector<std::int64_t>{ticketId});
    const auto failed = std::find_if(store.events.begin(), store.events.end(), [](const obs::ObsEventDraft& e) {
        return e.message == "VisitDetailDrawer print failed: not_configured";
    });
    ASSERT_NE(failed, store.events.end());
    EXPECT_EQ(failed->context.value("ticketId", 0), ticketId);
    // The second button at the foot of the drawer closes it. It is then opened again so that the
    // change of customer below has an open drawer to take away.
    harness.click(test::findVisibleItem(root, QStringLiteral("customersDrawerSecondary")));
    ASSERT_TRUE(dialogGone(root, "customerVisitDetailDrawer"));
    EXPECT_FALSE(visits->drawerOpen());
    harness.click(test::findVisibleItem(root, QStringLiteral("customerVisit-%1").arg(ticketId)));
    ASSERT_TRUE(dialogShown(root, "customerVisitDetailDrawer")) << "it opens again once closed";

    // Another customer starts afresh.
    visits->setPage(3);
    // Picks somebody other than the customer on show: the last in the list, or the first if the
    // last is the one with the most visits.
    vm->select(vm->visible().back()->customerId == most->customerId ? vm->visible().front()->customerId
                                                                     : vm->visible().back()->customerId);
    EXPECT_FALSE(visits->drawerOpen());
    EXPECT_TRUE(dialogGone(root, "customerVisitDetailDrawer")) << "the drawer goes with the customer it showed";
    EXPECT_EQ(visits->key().page, 1);
    EXPECT_EQ(visits->query(), QString());
    store.settle(*vm);
}

// The range button opens the picker on the range shown, with no day after today; the range applied
// is the one the tab then reads.
TEST(CustomersScreen, TheVisitsRangeButtonPicksADateRangeUpToToday) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    vm->select(vm->visible().front()->customerId);
    vm->setDetailTab(1);
    customers::CustomerVisitsViewModel* visits = vm->visits();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("customerVisitsRange")) != nullptr; }));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerVisitsRange")));
    ASSERT_TRUE(dialogShown(root, "dateRangeApply"));
    // The model belongs to the visits tab and is the same object at each opening, so the pointer
    // can be used again for the second one.
    DateRangePickerModel* picker = visits->rangePicker();
    EXPECT_EQ(picker->leftMonth(), QDate(2025, 1, 1)) << "it opens on the range shown";
    EXPECT_EQ(picker->start(), std::optional(QDate(2025, 1, 1)));
    EXPECT_EQ(picker->end(), std::optional(QDate(2025, 3, 12)));
    // Today is March 12 by the store's clock, so the 13th is refused, and the range set before
    // stays as it was.
    EXPECT_FALSE(picker->tap(QDate(2025, 3, 13))) << "no day after today";
    // The picker shows two months, numbered from 0. With January on the left, month 1 is February,
    // so these clicks choose February 3 to 10.
    harness.click(test::findVisibleItem(root, QStringLiteral("dateRangeDay-1-3")));
    harness.click(test::findVisibleItem(root, QStringLiteral("dateRangeDay-1-10")));
    harness.click(test::findVisibleItem(root, QStringLiteral("dateRangeApply")));
    ASSERT_TRUE(dialogGone(root, "dateRangeApply"));
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Feb 3 - Feb 10, 2025"));
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(root).contains(QStringLiteral("Feb 3 - Feb 10, 2025")); }));
    // Another range means another list, so the paging starts again at the first page.
    EXPECT_EQ(visits->key().page, 1);

    harness.click(test::findVisibleItem(root, QStringLiteral("customerVisitsRange")));
    ASSERT_TRUE(dialogShown(root, "dateRangeApply"));
    // The picker takes its days from the range applied before and not from the one it first opened
    // with.
    EXPECT_EQ(picker->start(), std::optional(QDate(2025, 2, 3))) << "it opens on the new range";
    harness.click(test::findVisibleItem(root, QStringLiteral("dateRangeCancel")));
    ASSERT_TRUE(dialogGone(root, "dateRangeApply"));
    EXPECT_EQ(visits->rangeLabel(), QStringLiteral("Feb 3 - Feb 10, 2025")) << "cancelling keeps the range";
    store.settle(*vm);
}

// A benefit number shows decimals only if it has any: 2 stays "2" and 0.125 as a percentage gives
// "12.5". Multiplying 0.1 by 100 must not bring rounding remains into the text.
TEST(CustomerMembership, BenefitNumbersAndWhichBenefitsShow) {
    EXPECT_EQ(customers::benefitNumber(2), QStringLiteral("2"));
    EXPECT_EQ(customers::benefitNumber(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(customers::benefitNumber(0.1 * 100), QStringLiteral("10"));
    EXPECT_EQ(customers::benefitNumber(0.125 * 100), QStringLiteral("12.5"));
    setActiveLanguage(AppLanguage::English);
    auto both = customers::membershipBenefits(true, 1.5, 0.1);
    // Earning comes first and the discount second. An earn rate of 1.5 goes into the subtitle, and
    // a discount rate of 0.1 becomes 10%.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].subtitle, QStringLiteral("Earn 1.5 points for every $1 spent"));
    EXPECT_EQ(both[1].title, QStringLiteral("10% Member Discount"));
    // The earn rate of 3 is ignored because loyalty is off, so nothing is left to show.
    EXPECT_TRUE(customers::membershipBenefits(false, 3, 0).empty()) << "loyalty off and no discount";
    EXPECT_TRUE(customers::membershipBenefits(true, 0, 0).empty()) << "a zero earn rate gives nothing";
}

TEST(CustomersScreen, TheMembershipTabShowsTheLadderAndBenefits) {
    CustomersScreenStore store;
    auto vm = store.screen();
    // Two points for each dollar with loyalty switched on. The test gives the configuration
    // itself, so the sentence about earning can be checked word for word.
    vm->setLoyaltyConfig([] { return std::optional<CustomersScreenViewModel::LoyaltyConfig>({2, true}); });
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    const customers::CustomerMembershipDto* member = nullptr;
    // Looks for a customer whose tier brings a discount, as both benefits have to show. If several
    // qualify, the last one is used.
    for (const auto* c : vm->visible())
        if (c->tier && c->tier->discountRate > 0)
            member = c;
    ASSERT_NE(member, nullptr);
    vm->select(member->customerId);
    vm->setDetailTab(2);
    ASSERT_TRUE(test::waitUntil([&] { return !vm->membershipView().value("loading").toBool(); }));
    const QVariantMap view = vm->membershipView();
    EXPECT_EQ(view.value("tierName").toString(), member->tier->name);
    EXPECT_FALSE(view.value("steps").toList().isEmpty());
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("membershipBenefit-earn")), nullptr);
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("membershipBenefit-discount")), nullptr);
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Earn 2 points for every $1 spent")));
    shotScreenLooks(harness, QStringLiteral("customers_membership_tab"));

    // The last tab shows the store credit as the primary holds it.
    CustomerMembershipRepository manager(store.managerClient());
    // Written through the manager's client, whose interceptor announces the change. The screen
    // then reads the new balance by itself, without being told by the test.
    test::waitFor(manager.setStoreCredit(member->customerId, QStringLiteral("<b>Goodwill</b>"), Money::fromCents(1500)));
    vm->setDetailTab(3);
    EXPECT_TRUE(test::waitUntil([&] { return vm->packagesView().value("storeCredit") == QStringLiteral("$15"); }));
    EXPECT_TRUE(test::waitUntil([&] {
        return test::visibleText(test::findVisibleItem(root, QStringLiteral("storeCreditBalance"))) == QStringLiteral("$15");
    }));

    // "Manage Store Credit" asks for the permission first: refused, nothing opens; granted, the
    // dialog opens on the balance and the grant lasts until it closes.
    bool granting = false;
    int asked = 0;
    bool running = false;
    // Stands in for the permission prompt. A refusal answers false and never runs the action; a
    // grant awaits it, and the flag is up for as long as that takes. The inner coroutine has no
    // captures and takes its values as parameters, since those live in its frame.
    vm->setCreditPermission([&](std::function<QCoro::Task<>()> action) -> QCoro::Task<bool> {
        ++asked;
        if (!granting)
            return test::ready(false);
        return [](std::function<QCoro::Task<>()> action, bool* running) -> QCoro::Task<bool> {
            *running = true;
            co_await action();
            *running = false;
            co_return true;
        }(std::move(action), &running);
    });
    harness.click(test::findVisibleItem(root, QStringLiteral("storeCreditManage")));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(test::waitUntil([&] { return !vm->storeCreditShown(); }));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("storeCreditDialog")), nullptr) << "refused: no dialog";
    granting = true;
    harness.click(test::findVisibleItem(root, QStringLiteral("storeCreditManage")));
    ASSERT_TRUE(dialogShown(root, "storeCreditDialog"));
    // The action is still running while the dialog is open, so the permission covers the whole
    // time staff work in it.
    EXPECT_TRUE(running);
    // The dialog always writes the cents, whereas the tab shortens the same balance to "$15".
    EXPECT_EQ(test::visibleText(test::findVisibleItem(root, QStringLiteral("creditCurrent"))), QStringLiteral("$15.00"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerDialogClose")));
    ASSERT_TRUE(dialogGone(root, "storeCreditDialog"));
    // Closing the dialog lets the action finish, and with it the permission ends.
    EXPECT_TRUE(test::waitUntil([&] { return !running && !vm->storeCreditShown(); }));
    shotScreenLooks(harness, QStringLiteral("customers_store_credit"));
    store.settle(*vm);
}

// Store credit set from another screen of the device: the customer list reads once and shows it,
// and a refused adjustment, which changed nothing on the primary, makes it read nothing.
TEST(CustomersScreen, AStoreCreditAdjustmentMakesTheListReadOnceAndARefusalNone) {
    CustomersScreenStore store;
    auto vm = store.screen();
    ASSERT_FALSE(vm->visible().empty());
    const std::int64_t customer = vm->visible().front()->customerId;
    // Searches the list anew at each call, because a read replaces the customers and a pointer
    // kept from before would be out of date. A customer no longer listed gives an empty value.
    const auto creditOf = [&]() -> std::optional<Money> {
        for (const auto* c : vm->visible())
            if (c->customerId == customer)
                return c->storeCredit;
        return std::nullopt;
    };
    const std::string listRead = "GET /api/customers/membership";
    // The list has been read already, so the later counts are compared with this one and not with
    // zero.
    const long before = store.transport->count(listRead);

    // The desk's staff member may not adjust store credit.
    EXPECT_THROW(test::waitFor(CustomerMembershipRepository(store.client)
                                   .setStoreCredit(customer, QStringLiteral("Goodwill"), Money::fromCents(1500))),
                 network::ApiError);
    // A refused write announces no change, so the list has no cause to read again.
    EXPECT_EQ(store.transport->count(listRead), before);

    // The write goes through the manager's client, whose requests pass the same recording, so any
    // read it sets off is seen here as well.
    test::waitFor(CustomerMembershipRepository(store.managerClient())
                      .setStoreCredit(customer, QStringLiteral("Goodwill"), Money::fromCents(1500)));
    ASSERT_TRUE(test::waitUntil([&] { return creditOf() == std::optional<Money>(Money::fromCents(1500)); }));
    // Waits for the read to end before counting, so that a second one started by the same change
    // would not be missed while the first is still under way.
    EXPECT_TRUE(test::waitUntil([&] { return !vm->directoryQuery()->loading(); }));
    EXPECT_EQ(store.transport->count(listRead), before + 1);
}

// Makes a note of its own, reopens it and goes through the question twice, first cancelling and
// then confirming.
TEST(CustomersScreen, ANoteIsDeletedOnlyAfterTheConfirmation) {
    CustomersScreenStore store;
    auto vm = store.screen();
    test::QmlHarness harness;
    ASSERT_TRUE(store.show(harness, *vm));
    QQuickItem* root = harness.view().contentItem();
    const qint64 id = vm->visible().front()->customerId;
    vm->select(id);
    vm->openNote();
    auto* note = openDialog<customers::CustomerNoteDialogViewModel>(root, "customerNoteDialog");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("customerNoteDelete")), nullptr) << "a new note has nothing to delete";
    note->setText(QStringLiteral("Likes tea"));
    // Saves directly through the view-model and not with a click; the Save button is covered by
    // the first test of the screen.
    ASSERT_TRUE(test::waitFor(note->write()));
    ASSERT_TRUE(dialogGone(root, "customerNoteDialog"));
    // The customer may have notes of the demonstration already: the new one is found by its text.
    qint64 noteId = 0;
    // The notes are read again after the save, so the new one appears with a delay. The condition
    // keeps its id, which is needed to open it and later to see it gone.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QVariant& n : vm->notes())
            if (n.toMap().value("content").toString() == QStringLiteral("Likes tea"))
                noteId = n.toMap().value("id").toLongLong();
        return noteId != 0;
    }));
    // The number with the new note included; cancelling the question has to leave it unchanged.
    const qsizetype notesBefore = vm->notes().size();
    vm->openNote(noteId);
    note = openDialog<customers::CustomerNoteDialogViewModel>(root, "customerNoteDialog");
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->editing());
    EXPECT_EQ(note->text(), QStringLiteral("Likes tea"));
    EXPECT_FALSE(note->canSave()) << "nothing changed yet";
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDelete")));
    ASSERT_TRUE(dialogShown(root, "customerNoteDeleteConfirmDialog"));
    shotScreenLooks(harness, QStringLiteral("customers_note_delete_confirm"));
    // Cancels the question alone. The dialog of the note underneath stays open, which is why the
    // delete button can be clicked again straight afterwards.
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDeleteCancel")));
    ASSERT_TRUE(dialogGone(root, "customerNoteDeleteConfirmDialog"));
    EXPECT_NE(test::findVisibleItem(root, QStringLiteral("customerNoteDialog")), nullptr)
        << "cancelling leaves the note and the dialog";
    EXPECT_EQ(vm->notes().size(), notesBefore);
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDelete")));
    ASSERT_TRUE(dialogShown(root, "customerNoteDeleteConfirmDialog"));
    harness.click(test::findVisibleItem(root, QStringLiteral("customerNoteDeleteConfirm")));
    EXPECT_TRUE(dialogGone(root, "customerNoteDialog"));
    EXPECT_EQ(store.toast.message(), QStringLiteral("Note deleted"));
    // Looks for the id and not the text, since another note of the customer could have the same
    // words.
    EXPECT_TRUE(test::waitUntil([&] {
        for (const QVariant& n : vm->notes())
            if (n.toMap().value("id").toLongLong() == noteId)
                return false;
        return true;
    }));
    store.settle(*vm);
}

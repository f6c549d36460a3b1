/*
 * Exercises the customer dialogs end to end: a model made by the ports is filled in and saved, the
 * dialogs it opens are answered by clicking their controls, and the outcome is read back from the
 * store's database. A save reports through the finished signal, whose map carries customerId and
 * existing, while failures reach the counter passed to the ports. The alert tests start the
 * warning chain as a task and answer its dialogs while it is pending. The fixture is layered, so
 * the view has to load before the dialogs are built, and the dialogs before the ports.
 */
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// The shared customer dialogs on an empty screen, over a primary on an in-memory store.
class CustomerDialogPortsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // One test switches to Traditional Chinese, so the language is set again for each test;
        // the English titles compared below depend on it.
        setActiveLanguage(AppLanguage::English);
        // A fatal failure here also keeps the test body from running, so no test dereferences a
        // ports optional that was never filled.
        ASSERT_TRUE(harness.loadBlank());
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        // The handler only counts, so tests can tell a reported failure from a save that ended
        // quietly, such as a cancelled one.
        ports.emplace(*dialogs, source, [this](const std::string&, std::exception_ptr) { ++failures; });
    }
    // The visible control, waited for while the primary answers on its own thread.
    QQuickItem* find(const QString& name) {
        // The wait keeps processing events, which lets network replies and dialog creation go on
        // meanwhile. After five seconds the result is null, so callers assert on it before
        // clicking or reading a property.
        QQuickItem* found = nullptr;
        return QTest::qWaitFor([&] { return (found = findNow(name)) != nullptr; }, 5000) ? found : nullptr;
    }
    QQuickItem* findNow(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    // Whether the control is shown once what is queued has run: for what must not appear.
    bool shownOnceQueuedRan(const QString& name) {
        // Absence cannot be waited for, and looking at once could miss a dialog whose opening is
        // still queued. Draining the events first makes a false result meaningful.
        EXPECT_TRUE(test::drainEvents());
        return findNow(name) != nullptr;
    }
    // Whether the control goes away (a dialog closing).
    bool closes(const QString& name) {
        // This is also true at once for a control that was never shown, so a test should first
        // establish that the dialog was open.
        return QTest::qWaitFor([&] { return findNow(name) == nullptr; }, 5000);
    }
    // Writes the row directly, without the dialog or the network, and returns its id for building
    // control names and comparing results.
    std::int64_t customer(const std::string& name, const std::string& phone) {
        primary.db->execute("INSERT INTO customers (name, phone) VALUES (?, ?)", {name, phone});
        return std::get<std::int64_t>(*primary.db->selectValue("SELECT last_insert_rowid()"));
    }
    std::int64_t customers() { return std::get<std::int64_t>(*primary.db->selectValue("SELECT COUNT(*) FROM customers")); }
    QVariant finishedWith(QSignalSpy& spy) {
        // The signal may have fired before this call, and wait() only notices new emissions, so
        // the count is looked at first. Taking the entry out leaves the spy ready for a later
        // save; a timeout gives an invalid value, whose map is empty.
        EXPECT_TRUE(spy.count() > 0 || spy.wait(5000));
        return spy.isEmpty() ? QVariant() : spy.takeFirst().at(0);
    }

    // Declaration order matters: the rig reads from primary, source reads api, and ports is built
    // from dialogs and source. Destruction runs in reverse, so ports goes before the things it was
    // built from.
    QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    test::StoreFixture primary;
    // The empty store's primary, reached by a device signed in without a staff member.
    test::ScreenRig rig{{.domainsFromReplies = false, .primary = [this] {
                             test::ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
                             link.headers.set("Content-Type", "application/json");
                             link.headers.set("Authorization", "Bearer " + primary.lanToken);
                             return link;
                         }}};
    std::shared_ptr<network::ApiClient> api = rig.client;
    // The getter reads api at each call, so a test that resets the pointer takes the client away
    // from a source that already exists.
    customers::CustomerDialogSource source{[this] { return api; }};
    std::optional<customers::CustomerDialogPorts> ports;
    int failures = 0;
};

} // namespace

TEST_F(CustomerDialogPortsScreen, ANewPhoneCreatesTheCustomerWithoutAsking) {
    std::unique_ptr<AddCustomerDialogModel> vm(ports->newAddCustomerDialog());
    QSignalSpy finished(vm.get(), &AddCustomerDialogModel::finished);
    vm->setName(QStringLiteral("Ann Lee"));
    vm->setPhone(QStringLiteral("5551234567"));
    vm->setNotes(QStringLiteral("Latex allergy"));
    vm->save();
    const QVariantMap result = finishedWith(finished).toMap();
    // No stored customer has this number, so the save must finish without the same-phone question.
    EXPECT_FALSE(shownOnceQueuedRan(QStringLiteral("same-phone-different-person")));
    EXPECT_FALSE(result.value(QStringLiteral("existing")).toBool());
    const std::int64_t id = result.value(QStringLiteral("customerId")).toLongLong();
    // Reading the row by the returned id proves that the id belongs to the new customer, and that
    // the phone is stored as bare digits.
    EXPECT_EQ(std::get<std::string>(*primary.db->selectValue("SELECT name || '/' || phone FROM customers WHERE id = ?",
                                                             {id})),
              "Ann Lee/5551234567");
    EXPECT_EQ(std::get<std::string>(*primary.db->selectValue("SELECT content FROM customer_notes")), "Latex allergy");
    EXPECT_EQ(failures, 0);
}

TEST_F(CustomerDialogPortsScreen, AnExistingCustomerOnThePhoneIsPickedAndItsAlertsShown) {
    const std::int64_t ann = customer("Ann Lee", "5551234567");
    // A customer on another number, who must not be matched; with Ann this makes the two rows
    // counted at the end.
    customer("Someone else", "5559999999");
    primary.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, created_at, updated_at) VALUES "
                        "(?, 'Took a bottle', 'blacklist', 1, 1)",
                        {ann});

    std::unique_ptr<AddCustomerDialogModel> vm(ports->newAddCustomerDialog());
    QSignalSpy finished(vm.get(), &AddCustomerDialogModel::finished);
    vm->setName(QStringLiteral("Ann"));
    // Typed with dashes while the stored number is bare digits: the match must not depend on
    // punctuation.
    vm->setPhone(QStringLiteral("555-123-4567"));
    vm->save();
    ASSERT_TRUE(find(QStringLiteral("same-phone-customer-") + QString::number(ann)));
    EXPECT_EQ(find(QStringLiteral("kitDialogTitle"))->property("text").toString(), "Phone number already on file");
    harness.click(find(QStringLiteral("same-phone-customer-") + QString::number(ann)));
    const QVariantMap result = finishedWith(finished).toMap();
    EXPECT_TRUE(result.value(QStringLiteral("existing")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("customerId")).toLongLong(), ann);
    EXPECT_EQ(customers(), 2) << "nobody new";

    // As if the customer had been picked: the blacklist warning names them and can stop the sale.
    auto chosen = customerAfterAdd(AddedCustomer{ann, true}, ports->alertPorts());
    // The chain is not awaited yet, because it cannot finish until its dialog is answered. Looking
    // for the body runs the events that bring the dialog up.
    ASSERT_TRUE(find(QStringLiteral("customerAlertBody")));
    EXPECT_TRUE(find(QStringLiteral("customerAlertBody"))->property("text").toString().startsWith("Ann Lee is on the blacklist"));
    harness.click(find(QStringLiteral("customerAlertCancel")));
    // Cancelling the warning ends the task with no customer id, so the caller has nobody to put on
    // the sale.
    EXPECT_FALSE(test::waitFor(std::move(chosen), 5000));
}

TEST_F(CustomerDialogPortsScreen, AFailedLookUpSavesAnywayAndAFailedSaveIsReported) {
    customer("Ann Lee", "5551234567");
    api.reset(); // no primary: the look-up fails, and so does the save after it
    std::unique_ptr<AddCustomerDialogModel> vm(ports->newAddCustomerDialog());
    vm->setName(QStringLiteral("Ann"));
    vm->setPhone(QStringLiteral("5551234567"));
    // The save is awaited directly, since a failed one emits no finished signal to wait for.
    test::waitFor(vm->runSave(), 5000);
    // Ann has this very number, yet the question stays away because the look-up could not find
    // her.
    EXPECT_FALSE(shownOnceQueuedRan(QStringLiteral("same-phone-different-person")));
    // Two calls fail but one report is expected: the failed look-up does not count, the failed
    // save does.
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(vm->saving()) << "staff can try again";
    EXPECT_EQ(customers(), 1);
}

TEST_F(CustomerDialogPortsScreen, CancellingTheSamePhoneQuestionKeepsTheFormAndADifferentPersonIsAdded) {
    setActiveLanguage(AppLanguage::TraditionalChinese);
    const std::int64_t ann = customer("Ann Lee", "5551234567");
    std::unique_ptr<AddCustomerDialogModel> vm(ports->newAddCustomerDialog());
    QSignalSpy finished(vm.get(), &AddCustomerDialogModel::finished);
    vm->setName(QStringLiteral("Ann Li"));
    // The leading 1 is dropped for both matching and storing: 1-555-123-4567 finds the stored
    // 5551234567, and the new row below ends with those same ten digits.
    vm->setPhone(QStringLiteral("1-555-123-4567"));

    vm->save();
    ASSERT_TRUE(find(QStringLiteral("same-phone-customer-") + QString::number(ann)));
    const QString shown = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(shown.contains(QStringLiteral("這支電話已有客戶使用"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("可選擇其中一位"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Ann Lee"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("(555) 123-4567"))) << shown.toStdString();
    harness.click(find(QStringLiteral("samePhoneCancel")));
    // The first dialog has to be gone before the second save, or the next search could find its
    // old button and click that.
    EXPECT_TRUE(closes(QStringLiteral("same-phone-different-person")));
    EXPECT_TRUE(finished.isEmpty()) << "the form stays open";
    EXPECT_FALSE(vm->saving());
    EXPECT_EQ(customers(), 1);

    // The same model is saved again without retyping, which shows that cancelling kept the fields;
    // the question is asked afresh.
    vm->save();
    ASSERT_TRUE(find(QStringLiteral("same-phone-different-person")));
    EXPECT_EQ(find(QStringLiteral("same-phone-different-person"))->property("text").toString(), "是不同的人");
    harness.click(find(QStringLiteral("same-phone-different-person")));
    const QVariantMap result = finishedWith(finished).toMap();
    EXPECT_FALSE(result.value(QStringLiteral("existing")).toBool());
    // Both customers now share the number, so a different id is what shows that a second record
    // was made.
    EXPECT_NE(result.value(QStringLiteral("customerId")).toLongLong(), ann);
    EXPECT_EQ(std::get<std::string>(*primary.db->selectValue(
                  "SELECT name || '/' || phone FROM customers WHERE id = ?",
                  {static_cast<std::int64_t>(result.value(QStringLiteral("customerId")).toLongLong())})),
              "Ann Li/5551234567");
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(failures, 0);
}

TEST_F(CustomerDialogPortsScreen, AnExistingCustomersAllergiesAlwaysShowAndItsNotesOnceUntilTheyChange) {
    const std::int64_t ann = customer("Ann Lee", "5551234567");
    // Adds a note for Ann with a chosen type and pin state, the two things that decide whether it
    // is shown as an alert.
    const auto note = [&](const std::string& content, const std::string& type, bool pinned) {
        primary.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, is_pinned, created_at, "
                            "updated_at) VALUES (?, ?, ?, ?, 1, 1)",
                            {ann, content, type, std::int64_t{pinned ? 1 : 0}});
    };
    // Unpinned on purpose: an allergy is shown without a pin, whereas a general note needs one.
    note("Latex", "allergy", false);
    note("Tea, no sugar", "general", true);
    note("Parks outside", "general", false);

    // Each dialog of the chain in turn, acknowledged; their titles in the order they were shown.
    const auto runChain = [&] {
        auto chain = runCustomerAlertChain(ann, ports->alertPorts());
        QStringList shown;
        // Two dialogs are expected; the third pass either sees the chain finished or records an
        // unexpected extra title, which then fails the comparison.
        for (int i = 0; i < 3; ++i) {
            QQuickItem* title = nullptr;
            // Waits for whichever comes first, another dialog or the end of the chain. When the
            // chain ends, title stays null and the loop stops without waiting out the timeout.
            const bool settled = QTest::qWaitFor(
                [&] { return (title = findNow(QStringLiteral("customerAlertTitle"))) || chain.isReady(); }, 5000);
            if (!settled || !title)
                break;
            shown << title->property("text").toString();
            if (shown.last() == QLatin1String("Allergy Warning")) {
                EXPECT_EQ(test::visibleText(find(QStringLiteral("customerAllergyTag"))), "Latex");
            }
            if (shown.last() == QLatin1String("Customer Notes")) {
                const QString body = find(QStringLiteral("customerAlertBody"))->property("text").toString();
                EXPECT_TRUE(body.contains(QStringLiteral("Tea, no sugar"))) << body.toStdString();
                EXPECT_FALSE(body.contains(QStringLiteral("Parks outside"))) << "an unpinned note is no alert";
            }
            // The pointer clears itself if the item is destroyed. Waiting until the title is gone
            // or hidden keeps the next pass from finding the same dialog and listing it twice.
            const QPointer<QQuickItem> answered(title);
            harness.click(find(QStringLiteral("customerAlertConfirm")));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !answered || !answered->isVisible(); }, 5000));
        }
        // Acknowledging each dialog lets the chain finish with true, meaning the customer may be
        // used.
        EXPECT_TRUE(test::waitFor(std::move(chain), 5000));
        return shown;
    };
    const QStringList both{"Allergy Warning", "Customer Notes"};
    EXPECT_EQ(runChain(), both);
    EXPECT_EQ(runChain(), QStringList{"Allergy Warning"}) << "the same notes are not shown twice";
    // Another pinned note changes what the notes dialog would say, so having seen the earlier text
    // no longer suppresses it. Its type is preference, so pinning matters here rather than the
    // general type.
    note("Prefers mornings", "preference", true);
    EXPECT_EQ(runChain(), both) << "a new pinned note is";
}

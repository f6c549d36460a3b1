/*
 * Checks the logic behind the customer dialogs without a screen or a store. AddCustomerWorld
 * supplies the callbacks: they record what they were asked and hand back tasks that are already
 * finished, so a save has run to its end when save() returns and results can be checked on the
 * next line. What the dialog emits is turned into an AddedCustomer and passed on to the alert
 * chain, which uses the same world. The later tests cover the same-phone model and the avatar
 * colours on their own.
 */
#include "features/customers/presentation/customer_dialogs.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>

using namespace glimmerpad;

namespace {

// The customer records and the dialogs around the add-customer flow, with what each was asked.
struct AddCustomerWorld {
    // Scripted replies, used from the front. An entry of nullopt stands for a cancelled question,
    // which differs from an empty queue: that answers "different person".
    std::deque<std::optional<SamePhoneChoice>> samePhoneAnswers;
    std::vector<std::optional<QString>> phonesChecked;
    struct Created {
        QString name;
        std::optional<QString> notes;
        std::optional<QString> phone;
    };
    std::vector<Created> created;
    bool createFails = false;
    std::vector<std::string> reports;
    std::map<std::int64_t, models::CustomerUiModel> records;
    std::vector<std::int64_t> loadedIds;
    std::vector<QString> alertsShown;
    bool proceedPastBlacklist = true;

    // The callbacks capture this world by pointer, so it has to outlive the dialog; the tests
    // declare it first for that reason.
    std::unique_ptr<AddCustomerDialogModel> dialog() {
        return std::make_unique<AddCustomerDialogModel>(
            [this](std::optional<QString> phone) -> QCoro::Task<std::optional<SamePhoneChoice>> {
                // Recorded before anything is decided, so an empty list proves that the save
                // stopped before the phone check.
                phonesChecked.push_back(phone);
                // Without a phone or a scripted answer the save carries on and creates the
                // customer, so a test only scripts the question when it matters.
                if (!phone || samePhoneAnswers.empty())
                    return test::ready<std::optional<SamePhoneChoice>>(SamePhoneChoice{KeepAsDifferentCustomer{}});
                auto answer = samePhoneAnswers.front();
                samePhoneAnswers.pop_front();
                return test::ready<std::optional<SamePhoneChoice>>(answer);
            },
            [this](QString name, std::optional<QString> notes,
                   std::optional<QString> phone) -> QCoro::Task<std::int64_t> {
                // Fails before recording, so a refused creation leaves no entry in created.
                if (createFails)
                    return test::failed<std::int64_t>(std::make_exception_ptr(std::runtime_error("refused")));
                created.push_back({name, notes, phone});
                // A fixed id, which the tests expect back as customerId.
                return test::ready<std::int64_t>(500);
            },
            [this](const std::string& message, std::exception_ptr) { reports.push_back(message); });
    }

    CustomerAlertPorts alerts() {
        CustomerAlertPorts p;
        // An id with no record gives nullopt rather than an error, and the id is logged either
        // way.
        p.loadCustomer = [this](std::int64_t id) -> QCoro::Task<std::optional<models::CustomerUiModel>> {
            loadedIds.push_back(id);
            const auto it = records.find(id);
            return test::ready<std::optional<models::CustomerUiModel>>(it == records.end() ? std::nullopt
                                                                                           : std::optional(it->second));
        };
        // The one alert with an answer: its bool decides whether the chain goes on, while the
        // other two merely complete.
        p.blacklistWarning = [this](models::CustomerUiModel c) -> QCoro::Task<bool> {
            alertsShown.push_back("blacklist:" + c.name);
            return test::ready<bool>(proceedPastBlacklist);
        };
        p.allergyAlert = [this](models::CustomerUiModel c) -> QCoro::Task<> {
            alertsShown.push_back("allergy:" + c.allergyNotes.join(','));
            return test::ready();
        };
        p.notesAlert = [this](models::CustomerUiModel c) -> QCoro::Task<> {
            alertsShown.push_back("notes:" + c.alertNotes);
            return test::ready();
        };
        return p;
    }
};

// Looks at the first emission without removing it, so it can be called repeatedly on one spy. No
// emission, or one with an invalid value, gives nullopt.
std::optional<AddedCustomer> addedFrom(const QSignalSpy& finished) {
    if (finished.isEmpty() || !finished.front().front().isValid())
        return std::nullopt;
    const QVariantMap m = finished.front().front().toMap();
    return AddedCustomer{m.value("customerId").toLongLong(), m.value("existing").toBool()};
}

} // namespace

TEST(AddCustomer, SavesTheTrimmedNameAndOnlyTheFieldsGiven) {
    AddCustomerWorld world;
    auto dialog = world.dialog();
    QSignalSpy finished(dialog.get(), &AddCustomerDialogModel::finished);
    dialog->setName("   ");
    dialog->save();
    EXPECT_TRUE(world.phonesChecked.empty()) << "a name of spaces sends nothing";
    dialog->setName("  Ann Lee ");
    // Notes of nothing but spaces count as not given, so they arrive as nullopt rather than as an
    // empty string.
    dialog->setNotes("  ");
    dialog->save();
    ASSERT_EQ(world.created.size(), 1u);
    EXPECT_EQ(world.created[0].name, "Ann Lee");
    EXPECT_FALSE(world.created[0].phone);
    EXPECT_FALSE(world.created[0].notes);
    EXPECT_EQ(addedFrom(finished)->customerId, 500);
    EXPECT_FALSE(addedFrom(finished)->existing);
}

TEST(AddCustomer, PhoneIsShapedAsTypedAndACancelledSamePhoneDialogKeepsTheDialogOpen) {
    AddCustomerWorld world;
    // One scripted answer, nullopt: staff close the question without choosing.
    world.samePhoneAnswers = {std::nullopt};
    auto dialog = world.dialog();
    QSignalSpy finished(dialog.get(), &AddCustomerDialogModel::finished);
    dialog->setName("Ann");
    dialog->setPhone("5551234567");
    EXPECT_EQ(dialog->phone(), "(555) 123-4567");
    dialog->save();
    // Cancelling is not a result: nothing is emitted or created, and saving is back to false so
    // that the form can be used again.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(dialog->saving());
    EXPECT_EQ(dialog->name(), "Ann");
    EXPECT_TRUE(world.created.empty());
}

TEST(AddCustomer, FailedCreationIsReportedAndTheDialogStaysUsable) {
    AddCustomerWorld world;
    world.createFails = true;
    auto dialog = world.dialog();
    QSignalSpy finished(dialog.get(), &AddCustomerDialogModel::finished);
    dialog->setName("Ann");
    dialog->save();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(dialog->saving());
    ASSERT_EQ(world.reports.size(), 1u);
    // Finding the text at position 0 makes this a prefix check; what follows the bracket is left
    // open.
    EXPECT_EQ(world.reports[0].rfind("add customer failed (", 0), 0u);
}

TEST(AddCustomer, AnExistingCustomerByPhoneRunsThePickAlertsFromItsRecord) {
    AddCustomerWorld world;
    models::CustomerUiModel existing;
    existing.id = 77;
    existing.name = "<b>Ann</b>";
    // All three kinds of alert are set, so the chain has to show each one and their order can be
    // checked.
    existing.isBlacklisted = true;
    existing.allergyNotes = {"latex", "acetone"};
    existing.alertNotes = "Prefers quiet";
    world.records[77] = existing;
    world.samePhoneAnswers = {SamePhoneChoice{UseExistingCustomer{77}}};
    auto dialog = world.dialog();
    QSignalSpy finished(dialog.get(), &AddCustomerDialogModel::finished);
    dialog->setName("Ann B");
    dialog->setPhone("555 123 4567");
    // These notes must not surface in the alerts: the person already exists, so the chain shows
    // "Prefers quiet" from the record.
    dialog->setNotes("typed here, not the record's notes");
    dialog->save();
    EXPECT_TRUE(world.created.empty()) << "no duplicate is made";
    const auto added = addedFrom(finished);
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->existing);

    // The warnings run blacklist, allergy, notes, and the id comes back once all have been passed.
    const auto used = test::waitFor(customerAfterAdd(added, world.alerts()));
    EXPECT_EQ(used, 77);
    EXPECT_EQ(world.loadedIds, std::vector<std::int64_t>{77}) << "the chain reads the customer by id";
    EXPECT_EQ(world.alertsShown,
              (std::vector<QString>{"blacklist:<b>Ann</b>", "allergy:latex,acetone", "notes:Prefers quiet"}));

    world.alertsShown.clear();
    // Refusing at the first warning returns no id, and neither the allergy nor the notes alert is
    // reached.
    world.proceedPastBlacklist = false;
    EXPECT_EQ(test::waitFor(customerAfterAdd(added, world.alerts())), std::nullopt)
        << "the chain stops at the blacklist";
    EXPECT_EQ(world.alertsShown, std::vector<QString>{"blacklist:<b>Ann</b>"});

    world.alertsShown.clear();
    // With existing false the id is handed straight back. Customer 500 has no record here, and
    // none is needed.
    EXPECT_EQ(test::waitFor(customerAfterAdd(AddedCustomer{500, false}, world.alerts())), 500);
    EXPECT_TRUE(world.alertsShown.empty()) << "a brand-new customer has nothing to warn about";
}

TEST(SamePhone, RowsAndChoices) {
    SamePhoneDialogModel m;
    // The first row has both details: 15551234567 loses its leading 1 and is joined to the email
    // with a dot. The second has neither, so its detail is empty, with no stray separator.
    m.setUp("Phone number already on file", "Two customers have this number.",
            {{1, "Ann", QString("15551234567"), QString("ann@example.com")}, {2, "Bo", QString(), std::nullopt}},
            "It's a different person");
    const QVariantList rows = m.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("detail").toString(), QString::fromUtf8("(555) 123-4567 · ann@example.com"));
    EXPECT_EQ(rows[1].toMap().value("detail").toString(), QString());
    std::optional<SamePhoneChoice> choice;
    QObject::connect(&m, &SamePhoneDialogModel::chosen, [&](const SamePhoneChoice& c) { choice = c; });
    m.pickExisting(2);
    ASSERT_TRUE(choice);
    EXPECT_EQ(std::get<UseExistingCustomer>(*choice).customerId, 2);

    SamePhoneDialogModel readOnly;
    // The final false turns picking off, leaving the rows as information only; the button for a
    // different person still answers.
    readOnly.setUp("t", "m", {{1, "Ann", {}, {}}}, "Save anyway", false);
    std::optional<SamePhoneChoice> second;
    QObject::connect(&readOnly, &SamePhoneDialogModel::chosen, [&](const SamePhoneChoice& c) { second = c; });
    readOnly.pickExisting(1);
    EXPECT_FALSE(second) << "rows do nothing when picking is not allowed";
    readOnly.differentPerson();
    ASSERT_TRUE(second);
    EXPECT_TRUE(std::holds_alternative<KeepAsDifferentCustomer>(*second));
}

TEST(CustomerAvatar, TierAwareColours) {
    models::MembershipTierDto tier;
    // Six characters, but not hexadecimal digits, so no colour can be read from them. The second
    // colour becomes the grey 158, not the #5B57E0 that the same initials get without a tier.
    tier.colorHex = "zzzzzz";
    EXPECT_EQ(tierAwareAvatarColors("AL", tier).second, QColor(158, 158, 158));
    EXPECT_EQ(tierAwareAvatarColors("G", std::nullopt).first, QColor("#8680F0"));
    EXPECT_EQ(tierAwareAvatarColors("AL", std::nullopt).second, QColor("#5B57E0"));
}

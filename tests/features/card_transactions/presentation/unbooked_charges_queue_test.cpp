// The owner queue of unbooked card charges over the demonstration store's primary, which holds one
// open card sale on a ticket waiting at the desk: the banner, the row, Apply against the ticket's
// quote, and the note dialog's resolve with its one key.

#include "core/network/client/api_client.h"
#include "features/card_transactions/data/unbooked_charges_repository.h"
#include "features/card_transactions/presentation/unbooked_charges_queue.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "core/utils/detach.h"
#include "shared/ui/kit_dialogs.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Runs the unbooked charges queue over a repository that reaches the demonstration primary, while
// the ports that would need a person or another screen are answered by the rig itself. makeQueue
// joins the rig's ports, a query and the queue, and waits for the first load. A test then sets
// what the next quote or resolve meets, runs applyNow or resolveNow, and reads the recorded
// toasts, keys and opened tickets beside the database row. The ports point back into the rig, so
// it must stay where it is and outlive the queue, which is why each test declares it first.
struct QueueRig {
    test::ScreenRig rig;
    std::shared_ptr<network::ApiClient> client;
    std::shared_ptr<UnbookedChargesRepository> repository;
    // The quote port reads this at each call, so a test can change the answer between two applies.
    std::vector<UnbookedQuotedCharge> quoted;
    std::vector<QString> successes;
    std::vector<QString> warnings;
    std::vector<QString> errors;
    std::vector<std::int64_t> opened;
    std::vector<std::string> resolveKeys;
    // How many resolves are still to lose their answer; resolveOnce counts it down, and at 0 the
    // answers come through.
    int timeOuts = 0;
    QString note = QStringLiteral("Given back on the terminal by Rita");
    // Raised before use, so the first key is resolve-1. A second key within a test would show as
    // resolve-2.
    int keys = 0;

    // The token is minted before the client because the client connects to a primary already
    // signed in with it.
    QueueRig() {
        const std::string token = rig.demo()
                                      .fx.tokens
                                      .mint({Permission::accessCCtransaction, Permission::settleCardBatch}, true, 1,
                                            std::chrono::hours(1))
                                      .token;
        client = test::ScreenRig::connect(test::signedInPrimary(rig.demo(), token), {});
        repository = std::make_shared<UnbookedChargesRepository>([c = client] { return c; });
    }

    // These closures hold a bare pointer to the rig, so copying or moving the rig after this call
    // would leave them on the old one.
    UnbookedQueuePorts ports() {
        UnbookedQueuePorts p;
        p.repository = [r = repository] { return r; };
        // Gives the same facts for any ticket id. The 7 is the number seen in the row and in the
        // toast, not the database id.
        p.ticket = [](std::int64_t) { return test::ready(UnbookedTicketFacts{7, false, true}); };
        p.quote = [this](std::int64_t) { return test::ready(quoted); };
        // Runs the action at once with no string; the resolve port below ignores that argument
        // anyway.
        p.withSettle = [](std::function<QCoro::Task<>(std::optional<std::string>)> action) {
            return granted(std::move(action));
        };
        p.resolve = [this](std::optional<std::string>, std::int64_t id, UnbookedCloseState state, std::string key,
                           QString text) { return resolveOnce(this, id, state, std::move(key), std::move(text)); };
        // No dialog is shown here: the rig's note is written and saved straight away, so
        // resolveNow can run to its end without a screen.
        p.showNote = [this](UnbookedResolveNote* dialog) { return writeAndSave(dialog, note); };
        p.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        // Says yes whenever asked, so the tries go on without a person and end once timeOuts has
        // run down.
        p.askRetryRecording = [](QString) { return test::ready(true); };
        p.openTicket = [this](std::int64_t id) { opened.push_back(id); };
        p.successToast = [this](QString m) { successes.push_back(m); };
        p.warningToast = [this](QString m) { warnings.push_back(m); };
        p.errorToast = [this](QString m) { errors.push_back(m); };
        p.makeKey = [this] { return "resolve-" + std::to_string(++keys); };
        return p;
    }

    // The action is taken by value so that it lives in the coroutine frame until its task is done.
    // The coroutines here are static functions, not capturing lambdas, because a lambda's captures
    // die with the lambda while the coroutine may still be suspended.
    static QCoro::Task<bool> granted(std::function<QCoro::Task<>(std::optional<std::string>)> action) {
        co_await action(std::nullopt);
        co_return true;
    }
    // The primary's resolve; the first `timeOuts` tries reach it but their answers are lost.
    static QCoro::Task<> resolveOnce(QueueRig* self, std::int64_t id, UnbookedCloseState state, std::string key,
                                     QString text) {
        // Noted before the call, so a try that fails is listed too.
        self->resolveKeys.push_back(key);
        co_await self->repository->resolve(id, state, key, text);
        // The primary has already closed the charge when this throws. With timeOuts at 1, the
        // first call writes the state and then times out, and the second call meets a closed
        // charge under the same key and returns normally.
        if (self->timeOuts > 0) {
            --self->timeOuts;
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "timed out");
        }
    }
    static QCoro::Task<> writeAndSave(UnbookedResolveNote* dialog, QString text) {
        dialog->setNote(text);
        co_await dialog->saveNow();
    }

    // The kind filter matters: the store's tip adjustment is open as well, and without the filter
    // its id could come back instead.
    std::int64_t openCharge() {
        return rig.count("SELECT id FROM unbooked_card_charges WHERE state = 'open' AND kind = 'sale'");
    }
    // A missing value or one that is not text gives nullopt, so a wrong lookup fails the
    // comparison instead of throwing from std::get.
    std::optional<std::string> text(const std::string& sql, std::int64_t id) {
        const auto v = rig.demo().db->selectValue(sql, {id});
        return v && std::holds_alternative<std::string>(*v) ? std::optional(std::get<std::string>(*v)) : std::nullopt;
    }
    std::optional<std::string> stateOf(std::int64_t id) {
        return text("SELECT state FROM unbooked_card_charges WHERE id = ?", id);
    }
};

// The query pointer is only borrowed: makeQueue makes the query a child of the queue, so it is
// valid just as long as the queue is.
struct Queue {
    UnbookedChargesQuery* query;
    std::unique_ptr<UnbookedChargesQueue> queue;
};

Queue makeQueue(QueueRig& r) {
    // Built without a parent because the queue takes the query in its constructor and so cannot
    // exist yet. From setParent on, the queue deletes it.
    auto* query = new UnbookedChargesQuery([repo = r.repository] { return repo; }, nullptr);
    auto queue = std::make_unique<UnbookedChargesQueue>(r.ports(), query, nullptr);
    query->setParent(queue.get());
    query->reload();
    // Leaving "loading" does not prove that the load succeeded, so tests still check what was
    // loaded. EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(test::waitUntil([&] { return queue->listState() != "loading"; }));
    return {query, std::move(queue)};
}

} // namespace

TEST(UnbookedChargesQueue, TheOpenChargesOfTheDemonstrationStoreShowInTheBannerAndTheirRows) {
    QueueRig r;
    auto q = makeQueue(r);
    ASSERT_EQ(q.queue->bannerState(), "count");
    EXPECT_EQ(q.queue->bannerText(), "2 card charges went through but are on no bill.");
    // Matches by the start of the heading, since amounts follow it. Without a match it gives an
    // empty map, whose applyEnabled reads as false, so the wait below can call it before the row
    // is there.
    const auto rowOf = [&](const char* heading) {
        for (const QVariant& row : q.queue->rows())
            if (row.toMap().value("heading").toString().startsWith(QString::fromUtf8(heading)))
                return row.toMap();
        return QVariantMap();
    };
    // Having both rows is not enough, since the checks below need the sale's row in its final
    // form; the wait goes on until its Apply is enabled.
    ASSERT_TRUE(test::waitUntil([&] { return q.queue->rows().size() == 2 && rowOf("SALE").value("applyEnabled").toBool(); }));
    // The tip adjustment of an earlier day: its new tip, no bill note, nothing to apply.
    const QVariantMap tip = rowOf("Adjust Tip");
    EXPECT_TRUE(tip.value("heading").toString().startsWith("Adjust Tip · $5.00")) << tip.value("heading").toString().toStdString();
    EXPECT_TRUE(tip.value("note").toString().isEmpty());
    EXPECT_FALSE(tip.value("isSale").toBool());
    const QVariantMap row = rowOf("SALE");
    EXPECT_TRUE(row.value("heading").toString().startsWith("SALE · $")) << row.value("heading").toString().toStdString();
    EXPECT_TRUE(row.value("heading").toString().endsWith(" · Visa · 4821"));
    EXPECT_TRUE(row.value("second").toString().endsWith(" · Ticket #7"));
    EXPECT_TRUE(row.value("note").toString().startsWith("Pays $"));
}

TEST(UnbookedChargesQueue, ApplyFollowsTheTicketsQuote) {
    QueueRig r;
    auto q = makeQueue(r);
    const std::int64_t id = r.openCharge();
    ASSERT_GT(id, 0);
    // The database id is needed because openTicket receives that, while the toast names the ticket
    // by its number, 7.
    const std::int64_t ticket = r.rig.count("SELECT ticket_id FROM unbooked_card_charges WHERE id = ?", {id});

    // The quote no longer lists it: a warning, and the list reads again.
    int loads = 0;
    // Connected after the first load has been waited for, so the count covers only reloads that
    // the applies below set off.
    QObject::connect(q.query, &Query::settled, [&loads] { ++loads; });
    r.quoted = {};
    test::waitFor(q.queue->applyNow(id));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "This ticket can't take this charge any more. The list is refreshed.");
    ASSERT_TRUE(test::waitUntil([&] { return loads == 1; })) << "the list reads again";

    // More than the ticket owes: a warning, and it stays.
    r.quoted = {{id, false, QStringLiteral("exceeds_due")}};
    test::waitFor(q.queue->applyNow(id));
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_TRUE(r.warnings[1].startsWith("This charge is more than the ticket still owes"));
    // Lets queued events run first; otherwise a reload still waiting in the event loop would go
    // unnoticed and the count would hold by chance.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(loads, 1) << "the list stays";
    EXPECT_TRUE(r.opened.empty());

    // Offered: the ticket opens, and nothing is booked here.
    r.quoted = {{id, true, std::nullopt}};
    test::waitFor(q.queue->applyNow(id));
    EXPECT_EQ(r.opened, std::vector<std::int64_t>{ticket});
    ASSERT_EQ(r.successes.size(), 1u);
    EXPECT_TRUE(r.successes[0].startsWith("Opening ticket #7."));
    // Apply only leads to the ticket, so the row in the database must still be open.
    EXPECT_EQ(r.stateOf(id), std::optional<std::string>("open"));
}

TEST(UnbookedChargesQueue, AResolveThatTimedOutGoesAgainUnderItsKey) {
    QueueRig r;
    auto q = makeQueue(r);
    const std::int64_t id = r.openCharge();
    r.timeOuts = 1;
    test::waitFor(q.queue->resolveNow(id, UnbookedCloseState::refunded));
    // Two tries but one key: the key is made once for the resolve and kept for the repeat, so the
    // primary can tell that both are the same request.
    EXPECT_EQ(r.resolveKeys, (std::vector<std::string>{"resolve-1", "resolve-1"}));
    EXPECT_EQ(r.stateOf(id), std::optional<std::string>("refunded"));
    EXPECT_EQ(r.successes, std::vector<QString>{"Recorded."});
    // The note has come the whole way, from the dialog's saveNow through the resolve port to the
    // primary's row.
    EXPECT_EQ(r.text("SELECT resolved_note FROM unbooked_card_charges WHERE id = ?", id),
              std::optional<std::string>("Given back on the terminal by Rita"));
}

TEST(UnbookedChargesQueue, AChargeAppliedMeanwhileIsToldAsAlreadyClosed) {
    QueueRig r;
    auto q = makeQueue(r);
    const std::int64_t id = r.openCharge();
    // Written straight to the database, so the queue still holds the charge as open and learns of
    // the change only when it tries to resolve it.
    r.rig.demo().db->execute("UPDATE unbooked_card_charges SET state = 'applied' WHERE id = ?", {id});
    test::waitFor(q.queue->resolveNow(id, UnbookedCloseState::resolved));
    EXPECT_EQ(r.warnings, std::vector<QString>{"This charge is already closed (applied). The list is refreshed."});
    ASSERT_TRUE(test::waitUntil([&] { return q.query->ready(); }));
    // The list was read again: of the two open charges one is now applied, which leaves 1 and the
    // singular wording.
    EXPECT_EQ(q.queue->bannerText(), "1 card charge went through but is on no bill.") << "the tip adjustment stays";
}

TEST(UnbookedChargesQueue, TheBannerTheQueueAndTheNoteDialogOnScreen) {
    QueueRig r;
    test::QmlHarness harness;
    auto q = makeQueue(r);
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/UnbookedChargesBanner.qml",
                             {{"queue", QVariant::fromValue(static_cast<QObject*>(q.queue.get()))}}));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains("2 card charges went through but are on no bill."));
    harness.shotEveryScript(QStringLiteral("unbooked_charges_banner"));

    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs([&harness] { return harness.view().contentItem(); }, harness.view().engine());
    const QVariantMap queue{{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(q.queue.get()))}};
    // Detached because the test has to go on and click while the dialog is up. The lambda takes
    // its data as parameters, which are kept in the coroutine frame, as the lambda itself is gone
    // after this statement.
    utils::detach(
        [](KitDialogs* d, QVariantMap p) -> QCoro::Task<> {
            co_await d->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/"
                                                   "UnbookedChargesDialog.qml")),
                               p);
        }(&dialogs, queue),
        {});
    const std::int64_t id = r.openCharge();
    QQuickItem* apply = nullptr;
    // The button carries the charge's id in its name. It may appear before it can be used, so the
    // wait also asks that it is enabled.
    ASSERT_TRUE(test::waitUntil([&] {
        return (apply = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("unbookedApply-%1").arg(id))) &&
               apply->isEnabled();
    }));
    harness.shotEveryScript(QStringLiteral("unbooked_charges_queue"));
    harness.click(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("unbookedClose")));

    const auto open = r.repository ? test::waitFor(r.repository->listOpen()) : std::vector<UnbookedChargeDto>{};
    const auto sale = std::find_if(open.begin(), open.end(), [id](const UnbookedChargeDto& c) { return c.id == id; });
    ASSERT_NE(sale, open.end());
    // The save callback does nothing, so this dialog can be shown without closing the charge on
    // the primary.
    UnbookedResolveNote note(UnbookedCloseState::refunded, *sale, [](QString, std::string) { return test::ready(); },
                             r.ports());
    note.setNote(QStringLiteral("Given back on the terminal"));
    const QVariantMap noteProps{{QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(&note))}};
    utils::detach(
        [](KitDialogs* d, QVariantMap p) -> QCoro::Task<> {
            co_await d->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/"
                                                   "UnbookedResolveNoteDialog.qml")),
                               p);
        }(&dialogs, noteProps),
        {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), "unbookedNote"); }));
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(test::visibleText(harness.view().contentItem()).contains("Records that this money was given back"));
    harness.shotEveryScript(QStringLiteral("unbooked_resolve_note"));
    note.cancel();
    // The view is emptied while the note and the queue still exist. Both are destroyed before the
    // harness, and QML bound to them would otherwise be left with dead objects.
    ASSERT_TRUE(harness.loadBlank());
}

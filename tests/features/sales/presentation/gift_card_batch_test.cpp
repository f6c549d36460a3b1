// Selling gift cards in a batch: swiped numbers, checks that run while staff go on, inactive cards.

#include "features/cart/data/cart_notifier.h"
#include "features/sales/presentation/gift_card_batch_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace glimmerpad::test {
namespace {

// Answers every lookup once the gate opens.
struct GatedLookup : GiftCardLookup {
    // A number that is not in this map comes back as no card, which the dialog shows as a new one.
    std::map<QString, GiftCardInfo> cards;
    std::shared_ptr<CartRunSignal> gate = std::make_shared<CartRunSignal>();
    std::vector<QString> asked;
    QCoro::Task<std::optional<GiftCardInfo>> lookup(QString code) override {
        asked.push_back(code);
        // The local copy keeps the signal alive for as long as this lookup waits on it. The number
        // was noted before the wait, so a test can see what was asked while the answer is still
        // held back.
        auto g = gate;
        co_await g;
        auto it = cards.find(code);
        if (it == cards.end())
            co_return std::nullopt;
        co_return it->second;
    }
};

// The view model holds the address of the lookup and a callback into this struct, so both must be
// in place before it. The harness comes last and is destroyed first, because its page holds a
// pointer to the model.
struct BatchScreen {
    GatedLookup lookup;
    std::vector<std::vector<QString>> added;
    // Cards of $50.00 with a bonus of $10.00. The first function reports which numbers are already
    // in the cart; the second receives the numbers to add and reports success.
    GiftCardBatchViewModel vm{{Money::fromCents(5000), Money::fromCents(1000), "Spring  ·  $50.00 + $10.00 → $60.00",
                               [](const QString& code) { return code == "7777666655554444"; }, &lookup,
                               [this](std::vector<QString> codes) -> QCoro::Task<bool> {
                                   added.push_back(codes);
                                   return test::ready<bool>(true);
                               }}};
    TempDir dir;
    QmlHarness harness{QSize(1280, 800)};
    BatchScreen() {
        // The active language is shared by the whole process, and the texts compared below are the
        // English ones.
        setActiveLanguage(AppLanguage::English);
        lookup.cards["5000"] = {Money::fromCents(0), false};
        lookup.cards["9999888877776666"] = {Money::fromCents(1234), true};
    }
    bool load() {
        const QString path = dir.path() + "/BatchFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property GiftCardBatchViewModel vm
    color: Theme.pageBackground
    GiftCardBatchDialog { vm: frame.vm; Component.onCompleted: Qt.callLater(open) }
}
)");
        file.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(&vm)}});
    }
    QQuickItem* item(const char* name) { return findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name)); }
    // Fills the field and submits through the model, then runs pending events so that the page
    // follows the change.
    void enter(const QString& text) {
        vm.setFieldText(text);
        vm.submitField();
        QCoreApplication::processEvents();
    }
    QString status(int row) { return vm.rows().at(row).toMap().value("statusText").toString(); }
};

TEST(GiftCardBatch, ParsesSwipesChecksWhileStaffGoOnAndRefusesInactiveCards) {
    BatchScreen s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(waitUntil([&] { return s.item("giftCardAdd") != nullptr; }));

    // The leading semicolon and everything from the equals sign on are dropped before the lookup,
    // so the rest of the swipe does not reach it.
    s.enter(";4111222233334444=2512101?5");
    ASSERT_EQ(s.lookup.asked, std::vector<QString>{"4111222233334444"}) << "only the number between sentinel and =";
    EXPECT_EQ(s.vm.rows().at(0).toMap().value("masked").toString(), QString::fromUtf8("••••4444"));
    EXPECT_EQ(s.status(0), QString::fromUtf8("Checking…"));
    ASSERT_TRUE(s.item("giftCardAdd"));
    EXPECT_FALSE(s.item("giftCardAdd")->isEnabled()) << "no add while a card is being checked";

    // Three characters are one short of the minimum. A refused entry clears the field and adds no
    // row, which is why the next accepted card is row 1 although two entries were refused in
    // between.
    s.enter("123");
    EXPECT_EQ(s.vm.error(), "Gift card number must be at least 4 characters.");
    EXPECT_TRUE(s.vm.fieldText().isEmpty());
    s.enter("7777666655554444");
    EXPECT_EQ(s.vm.error(), QString::fromUtf8("Card ••••4444 is already added")) << "already in the cart";
    s.enter("9999888877776666");
    s.enter("5000");
    // All three lookups wait on the same gate, so this one signal answers them together, after the
    // whole batch has been entered.
    s.lookup.gate->complete(CartOutcome::quoted);
    QCoreApplication::processEvents();

    EXPECT_EQ(s.status(0), "New card");
    EXPECT_EQ(s.status(1), QString::fromUtf8("Top-up · balance $12.34"));
    EXPECT_EQ(s.status(2), QString::fromUtf8("Inactive · not added"));
    // A number of only four characters shows just its last one, where longer ones show four;
    // otherwise the mask would reveal it whole.
    EXPECT_EQ(s.vm.error(),
              QString::fromUtf8("Gift Card •••0 already exists and is inactive. Please reactivate it before adding funds."));
    // Two cards at $50.00 make $100.00: the inactive card is left out, and the bonus is not part
    // of what is charged.
    EXPECT_EQ(s.vm.countLine(), "2 cards · Total $100.00");
    EXPECT_EQ(s.vm.addLabel(), "Add to cart (2)");
    EXPECT_TRUE(waitUntil([&] { return s.item("giftCardAdd")->isEnabled(); }));
    s.harness.shotEveryScript("gift_card_batch_dialog");

    s.harness.click(s.item("giftCardAdd"));
    ASSERT_TRUE(waitUntil([&] { return s.vm.closed(); }));
    ASSERT_EQ(s.added.size(), 1u);
    EXPECT_EQ(s.added[0], (std::vector<QString>{"4111222233334444", "9999888877776666"}));
}

// Qt takes a plain function as message handler, which cannot capture anything, so the list is
// reached through this pointer. While it is null, messages are dropped.
QStringList* logged = nullptr;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (logged)
        logged->push_back(message);
}

// A lookup that cannot answer must not stop the sale. The first add fails on purpose, because a
// failure is what gets logged and could carry the number along.
TEST(GiftCardBatch, AnUncheckableCardStaysSellableAndNoNumberReachesTheLog) {
    QStringList messages;
    logged = &messages;
    const auto previous = qInstallMessageHandler(keepMessage);
    UnavailableGiftCardLookup unavailable;
    std::vector<QString> added;
    bool refuse = true;
    // No bonus, which leaves the bonus line empty, and no function for numbers already in the
    // cart.
    GiftCardBatchViewModel vm({Money::fromCents(2500), std::nullopt, QString(), nullptr, &unavailable,
                               [&](std::vector<QString> codes) -> QCoro::Task<bool> {
                                   added = codes;
                                   // The failure comes as an exception inside the task, not as a
                                   // false result.
                                   if (refuse)
                                       return test::failed<bool>(
                                           std::make_exception_ptr(std::runtime_error("cart refused")));
                                   return test::ready<bool>(true);
                               }});
    setActiveLanguage(AppLanguage::English);
    // The number is only typed, not entered: submit() has to take up what is still in the field.
    vm.setFieldText("60001234");
    test::waitFor(vm.submit());
    EXPECT_EQ(vm.rows().at(0).toMap().value("statusText").toString(), "Couldn't check");
    EXPECT_EQ(added, std::vector<QString>{"60001234"});
    EXPECT_FALSE(vm.closed()) << "a failed add keeps the dialog open";
    // Nothing is typed again, since the dialog still has the card from the failed attempt.
    refuse = false;
    test::waitFor(vm.submit());
    EXPECT_TRUE(vm.closed());
    EXPECT_TRUE(vm.bonusLine().isEmpty());
    // The handler is put back and the pointer cleared before the list goes out of scope, so later
    // messages cannot be written to a list that is gone.
    qInstallMessageHandler(previous);
    logged = nullptr;
    // Without this check the loop below would pass on an empty list and prove nothing.
    EXPECT_FALSE(messages.isEmpty()) << "the failed add was logged";
    for (const auto& m : messages)
        EXPECT_FALSE(m.contains("60001234")) << m.toStdString();
}

} // namespace
} // namespace glimmerpad::test

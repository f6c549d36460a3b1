// The checkout's "Add customer" through the shared customer picker dialog: staff search, the
// customer's alerts are passed, and the customer chosen is handed to the opener to attach.

#include "features/cart/presentation/cart_customer_picker.h"
#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "ready_task.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>

namespace glimmerpad::test {
namespace {

using namespace checkout;

models::CustomerDto customerNamed(std::int64_t id, const char* name, const char* phone) {
    models::CustomerDto c;
    c.id = id;
    c.name = name;
    c.phone = QString(phone);
    return c;
}

// Runs the real checkout dialog in a window with the real picker above it; the directory, the
// alerts and the attach step answer from memory. The constructor builds and starts the view-model,
// and load() must succeed before item() or text() can find anything. The callbacks hold `this`, so
// the object has to stay where it was built.
struct AttachScreen {
    CheckoutRig rig;
    TempDir dir;
    // The dialog's view-model outlives the window that shows it.
    std::unique_ptr<CheckoutDialogViewModel> vm;
    QmlHarness harness{QSize(1280, 800)};
    QPointer<QQuickItem> overlay;
    // Asks for the overlay each time instead of taking it now, because load() sets it after the
    // window has its root item.
    KitDialogs dialogs{[this] { return overlay.data(); }};
    std::vector<models::CustomerDto> directory{customerNamed(4, "Chloe Wu", "5550101"),
                                               customerNamed(5, "Dana Li", "5550102")};
    std::vector<QString> searched;
    std::vector<std::int64_t> alerted;
    std::vector<models::CustomerDto> attached;

    // The sale starts without a customer, which is the state that offers "Add customer".
    AttachScreen() {
        auto in = rig.inputs();
        in.customerId.reset();
        in.customerName = "Guest";
        in.initials = "G";
        // Records the customer, then answers with the same id and name. The name shown on the
        // dialog afterwards comes from this bundle, while the initials are fixed for Dana Li.
        in.edits.onAttachCustomer = [this](models::CustomerDto c) -> QCoro::Task<std::optional<CheckoutCustomerBundle>> {
            attached.push_back(c);
            return test::ready<std::optional<CheckoutCustomerBundle>>(
                CheckoutCustomerBundle{c.id, c.name, "DL", std::nullopt, {}});
        };
        auto services = rig.services();
        // pickerDeps() runs at each opening, so every picker gets its own set of callbacks.
        services.pickCustomer = [this] { return checkin::showCustomerPickerDialog(&dialogs, pickerDeps()); };
        vm = std::make_unique<CheckoutDialogViewModel>(std::move(in), std::move(services));
        vm->start();
    }
    checkin::CartCustomerSearchViewModel::Deps pickerDeps() {
        checkin::CartCustomerSearchViewModel::Deps d;
        // Notes the text before filtering. The match ignores case and looks anywhere in the name,
        // so "dana" finds Dana Li and leaves out Chloe Wu.
        d.search = [this](QString text) -> QCoro::Task<std::vector<models::CustomerDto>> {
            searched.push_back(text);
            std::vector<models::CustomerDto> found;
            for (const auto& c : directory)
                if (c.name.contains(text, Qt::CaseInsensitive))
                    found.push_back(c);
            return test::ready<std::vector<models::CustomerDto>>(found);
        };
        // Answers true for everyone and notes the id, which lets a test check that alerts ran for
        // the chosen customer and how often.
        d.alerts = [this](std::int64_t id) -> QCoro::Task<bool> {
            alerted.push_back(id);
            return test::ready<bool>(true);
        };
        return d;
    }
    // Waits for the first quote, then writes a small QML file whose root is the dialog and loads
    // it with the view-model as `vm`. Returns false at the first step that fails, so a test must
    // assert it before touching the screen.
    bool load() {
        if (!CheckoutRig::settle(*vm))
            return false;
        const QString path = dir.path() + "/CheckoutFrame.qml";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("import QtQuick\nimport Glimmerpad\nCheckoutDialog { }\n");
        file.close();
        if (!harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(vm.get())}}))
            return false;
        overlay = harness.root();
        return true;
    }
    // Handles waiting events first so that recent changes show. The result is null when no visible
    // item has that name, which is how the tests see that the picker has closed.
    QQuickItem* item(const QString& name) {
        QCoreApplication::processEvents();
        return findVisibleItem(harness.view().contentItem(), name);
    }
    QString text() {
        QCoreApplication::processEvents();
        return visibleText(harness.view().contentItem());
    }
};

TEST(CheckoutAttachCustomerScreen, AddCustomerPicksThroughTheSharedPickerAndAttachesTheChoice) {
    AttachScreen s;
    ASSERT_TRUE(s.load());
    QQuickItem* add = s.item("checkoutAddCustomer");
    ASSERT_TRUE(add);
    EXPECT_TRUE(s.text().contains("Add customer"));

    s.harness.click(add);
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") != nullptr; }));
    QQuickItem* field = s.item("cartCustomerPickerSearch");
    field->setProperty("text", QString("dana"));
    // Setting the text from code does not count as typing, so the signal of a user's edit is
    // raised by hand to start the search.
    QMetaObject::invokeMethod(field, "textEdited");
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerResult-0") != nullptr; }));
    EXPECT_TRUE(s.text().contains("Dana Li"));
    EXPECT_FALSE(s.text().contains("Chloe Wu")) << "only the customers the search found are listed";
    s.harness.shotEveryScript("checkout_attach_customer_picker");

    s.harness.click(s.item("cartCustomerResult-0"));
    // Waits for both effects, since the attach and the closing of the picker need not land in the
    // same round of events.
    ASSERT_TRUE(waitUntil([&] { return s.attached.size() == 1u && s.item("cartCustomerPickerSearch") == nullptr; }));
    EXPECT_EQ(s.alerted, std::vector<std::int64_t>{5}) << "the customer's alerts came first, once";
    EXPECT_EQ(s.attached[0].id, 5);
    // The name changes after the attach has answered, so this polls, and it allows for the item
    // being absent meanwhile.
    ASSERT_TRUE(waitUntil([&] {
        const QQuickItem* name = s.item("checkoutCustomerName");
        return name && name->property("text").toString() == "Dana Li";
    }));
    s.harness.shotEveryScript("checkout_attach_customer_done");
}

TEST(CheckoutAttachCustomerScreen, ClosingThePickerWithoutAChoiceAttachesNobody) {
    AttachScreen s;
    ASSERT_TRUE(s.load());
    s.harness.click(s.item("checkoutAddCustomer"));
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") != nullptr; }));
    // A click near the top left corner of the 1280 by 800 window, away from the picker's own
    // fields, dismisses it.
    s.harness.click(s.harness.root(), QPointF(20, 20));
    ASSERT_TRUE(waitUntil([&] { return s.item("cartCustomerPickerSearch") == nullptr; }));
    // One more round of events gives a late attach the chance to show up before the list is
    // checked as empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.attached.empty());
    EXPECT_EQ(s.item("checkoutCustomerName")->property("text").toString(), "Guest");
    EXPECT_NE(s.item("checkoutAddCustomer"), nullptr);
}

} // namespace
} // namespace glimmerpad::test

// The resources page over a primary in process: the groups and the search, reorder mode, a drag
// within a type, reactivation, and the dialogs.

#include "features/resources/presentation/resources_screen_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// The order of the members matters: the token is minted by the primary, the rig's function reads
// the token, the services come from the rig and the repository from the services. That function
// captures this, so the struct must stay where it was built. vm is null until load() or the test
// itself creates the model.
struct ResourcesRig {
    StoreFixture primary;
    // The token carries the settings permission alone and is minted for 43200 seconds, which is
    // twelve hours.
    std::string settingsToken = primary.fx.tokens.mint({network::Permission::accessSettings}, true, 7, 43200s).token;
    ScreenRig rig{{.primary = [this] { return signedInPrimary(primary, settingsToken); }}};
    std::shared_ptr<const ScreenServices> services = std::make_shared<const ScreenServices>(rig.services());
    std::shared_ptr<resources::ResourceRepository> repository =
        std::make_shared<resources::ResourceRepository>(services->client);
    QmlHarness harness{QSize(1280, 800)};
    resources::ResourcesScreenViewModel* vm = nullptr;

    // The ids follow the rows: the rooms are 1 and 3, the chairs 2, 4 and 5, the inactive lamp 6.
    // Rooms and chairs alternate in sort order, so a move among the chairs would show if it
    // disturbed a room. Seeding is a separate step, which lets a test see the empty page first.
    void seed() {
        primary.db->execute(
            "INSERT INTO resources (name, type, capacity, sort_order, is_active, created_at) VALUES "
            "('Room A', 'room', 1, 0, 1, 0), ('Chair 1', 'chair', 4, 1, 1, 0), ('Room B', 'room', 1, 2, 1, 0), "
            "('Chair 2', 'chair', 4, 3, 1, 0), ('Chair 3', 'chair', 4, 4, 1, 0), ('Old lamp', 'equipment', 1, 5, 0, 0)");
    }
    // The model is created before the page, because the page receives it as its vm property while
    // loading.
    bool load() {
        vm = new resources::ResourcesScreenViewModel(services, repository, harness.view().contentItem());
        return harness.load(QStringLiteral("features/resources/presentation/ResourcesScreen.qml"),
                            {{"vm", QVariant::fromValue(vm)}});
    }
    QString text() { return visibleText(harness.root()); }
    // Reads the table directly and not through the view model, so it shows what the primary has
    // stored and not what the page assumes after a move.
    std::vector<std::string> storedOrder() {
        std::vector<std::string> out;
        for (const auto& row : primary.db->select("SELECT name FROM resources WHERE is_active = 1 ORDER BY sort_order"))
            out.push_back(std::get<std::string>(row[0]));
        return out;
    }
};

// One long run in which each step starts from the state the last one left: empty page, seeded
// list, search, reorder mode, move, then reactivation.
TEST(ResourcesScreen, ListsSearchesReordersAndReactivates) {
    ResourcesRig r;
    ASSERT_TRUE(r.load());
    ASSERT_TRUE(waitUntil([&] { return r.vm->loaded(); }));
    // The visible text is read from the drawn items, so a frame has to pass after a change in the
    // model before the text is checked.
    ASSERT_TRUE(r.harness.waitForFrame());
    EXPECT_TRUE(r.text().contains(QStringLiteral("Rooms · Chairs · Equipment")));
    EXPECT_TRUE(r.text().contains(QStringLiteral("No resources configured")));

    r.seed();
    // The rows went straight into the database, so the page is told to read again. The lamp is the
    // only equipment and is inactive, which leaves two groups: rooms and chairs.
    r.vm->query()->reload();
    ASSERT_TRUE(waitUntil([&] { return r.vm->groups().size() == 2; })) << "the deactivated lamp is hidden";
    ASSERT_TRUE(r.harness.waitForFrame());
    EXPECT_TRUE(r.text().contains(QStringLiteral("5 resources")));
    EXPECT_TRUE(r.text().contains(QStringLiteral("Chair 1\nChair · Capacity: 4")));
    r.harness.shotEveryLook(QStringLiteral("resources_screen"));

    r.vm->setSearch(QStringLiteral("room"));
    ASSERT_TRUE(r.harness.waitForFrame());
    EXPECT_EQ(r.vm->groups().size(), 1);
    EXPECT_FALSE(r.text().contains(QStringLiteral("Chair 1")));
    r.vm->setSearch(QStringLiteral("xyz"));
    ASSERT_TRUE(r.harness.waitForFrame());
    EXPECT_TRUE(r.text().contains(QStringLiteral("No matching items")));

    // The search still holds "xyz" from the step above, and now the deactivated are shown too, so
    // the click on the toggle has both to undo.
    r.vm->setShowDeactivated(true);
    r.harness.click(r.harness.findItem(QStringLiteral("resourcesReorderToggle")));
    ASSERT_TRUE(r.harness.waitForFrame());
    EXPECT_TRUE(r.vm->search().isEmpty()) << "reorder mode empties the search";
    EXPECT_FALSE(r.vm->showDeactivated());
    EXPECT_TRUE(r.text().contains(QStringLiteral("Drag the handles to reorder.")));
    r.harness.look(QStringLiteral("resources_reorder_en_light"), AppLanguage::English, false);

    // The second of three chairs to the top: every active resource renumbered, the rooms in place.
    r.vm->move(QStringLiteral("chair"), 1, 0);
    // The move's indexes count within the chairs, not the whole list. The chairs hold places 1, 3
    // and 4 of the stored order; moving Chair 2 ahead of Chair 1 refills those places with Chair
    // 2, Chair 1, Chair 3, while Room A and Room B keep places 0 and 2.
    ASSERT_TRUE(waitUntil([&] { return r.storedOrder().front() == "Room A" && r.storedOrder()[1] == "Chair 2"; }));
    EXPECT_EQ(r.storedOrder(), (std::vector<std::string>{"Room A", "Chair 2", "Room B", "Chair 1", "Chair 3"}));
    r.vm->toggleReorder();

    // Entering reorder mode switched this off, so it has to be set again before the lamp's row can
    // appear.
    r.vm->setShowDeactivated(true);
    ASSERT_TRUE(r.harness.waitForFrame());
    // The item's name ends in the resource's id, and 6 is the lamp, the last row of the seed.
    QQuickItem* reactivate = findVisibleItem(r.harness.root(), QStringLiteral("resourceReactivate-6"));
    ASSERT_TRUE(reactivate);
    r.harness.click(reactivate);
    // The subtitle counts active resources, so it goes from 5 to 6. Waiting for it lets the write
    // and the new read finish before the table is checked.
    ASSERT_TRUE(waitUntil([&] { return r.vm->subtitle() == QStringLiteral("6 resources"); }));
    EXPECT_EQ(std::get<std::int64_t>(*r.primary.db->selectValue("SELECT is_active FROM resources WHERE id = 6")), 1);
}

// Shows the dialogs in a small frame of their own instead of the page, so the model is created
// here and not by load().
TEST(ResourcesScreen, TheDialogsAskAndTell) {
    ResourcesRig r;
    r.seed();
    r.primary.db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
    r.primary.db->execute("INSERT INTO services (name, price, category_id) VALUES ('Cut', 30, 1), ('Wash', 10, 1)");
    // Both services use resource 2, which is Chair 1; this gives the count of two in the usage
    // text.
    r.primary.db->execute("INSERT INTO service_resources (service_id, resource_id) VALUES (1, 2), (2, 2)");
    r.vm = new resources::ResourcesScreenViewModel(r.services, r.repository, r.harness.view().contentItem());
    ASSERT_TRUE(waitUntil([&] { return r.vm->loaded(); }));
    TempDir dir;
    const QString path = dir.path() + "/DialogsFrame.qml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One frame serves both dialogs, and the which property picks the one that opens. Qt.callLater
    // puts off the opening until control is back in the event loop, after the frame has been
    // built.
    file.write(R"(import QtQuick
import Glimmerpad
Rectangle {
    id: frame
    required property ResourcesScreenViewModel vm
    required property string which
    color: Theme.pageBackground
    ResourceFormDialog { vm: frame.vm; editing: true; initialName: "Chair 1"; initialType: "chair"; initialCapacity: "4"
                         visible: frame.which === "form"; Component.onCompleted: if (frame.which === "form") Qt.callLater(open) }
    DeleteResourceDialog { vm: frame.vm; resourceName: "Chair 1"
                           Component.onCompleted: if (frame.which === "delete") Qt.callLater(open) }
}
)");
    // Closing writes out what is still buffered; the engine reads the file by its path on the next
    // line.
    file.close();
    ASSERT_TRUE(r.harness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(r.vm)}, {"which", "form"}}));
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(r.harness.view().contentItem(), "resourceFormName") != nullptr; }));
    r.harness.shotEveryLook(QStringLiteral("resource_form_dialog"));
    EXPECT_FALSE(r.vm->acceptName(QStringLiteral("   "))) << "a name of spaces is refused";
    EXPECT_TRUE(r.vm->acceptName(QStringLiteral("Chair 9")));

    // The use of the resource, read while the dialog shows.
    r.vm->deactivate(2); // no dialog host here: only the use is read
    ASSERT_TRUE(waitUntil([&] { return !r.vm->usageLoading(); }));
    EXPECT_EQ(r.vm->usageText(),
              QStringLiteral("Used by 2 active service(s) and 0 upcoming appointment(s). Deactivating removes it from them."));
    // A second window over the same model, so the delete dialog shows the usage just read. It is
    // declared after the rig and therefore destroyed before it.
    QmlHarness deleteHarness(QSize(1280, 800));
    ASSERT_TRUE(deleteHarness.loadUrl(QUrl::fromLocalFile(path), {{"vm", QVariant::fromValue(r.vm)}, {"which", "delete"}}));
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(deleteHarness.view().contentItem(), "deleteResourceBody") != nullptr; }));
    deleteHarness.shotEveryLook(QStringLiteral("resource_delete_dialog"));
    // Resource 1 is Room A, which has no service link and no appointment, so the text leaves out
    // the counts.
    r.vm->deactivate(1);
    ASSERT_TRUE(waitUntil([&] { return !r.vm->usageLoading(); }));
    EXPECT_EQ(r.vm->usageText(), QStringLiteral("Deactivate this resource? Existing appointments are not affected."))
        << "nothing uses it: the question alone";
}

} // namespace
} // namespace glimmerpad::test

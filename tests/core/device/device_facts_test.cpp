/*
 * Checks what a device tells about itself and how it announces changes of role and of the
 * primary's address. Model detection runs on small files written into a temporary directory, with
 * a Qt message handler catching what it prints. The role and address tests share one in-memory
 * preference store between the object that writes and the object that reads. Subscriptions are
 * held as values, and dropping one ends the calls to its listener.
 */
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "temp_dir.h"

#include <QFile>
#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace glimmerpad::device;

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList printed;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only what the category lets through reaches a handler; each line with its level and category.
    printed << QStringLiteral("%1 %2 %3").arg(type == QtDebugMsg ? "debug" : "other", context.category, message);
}

// The file is closed when f goes out of scope, so the text is there before detection reads it. A
// failed ASSERT leaves only this helper, not the calling test.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(DeviceModel, ReadsTheProductNameAndFallsBackWithAReason) {
    glimmerpad::test::TempDir dir;
    struct Case {
        const char* name;
        // nullopt means the file is never created, which is a different case from a file with
        // blank content.
        std::optional<QByteArray> product, vendor;
        std::string model;
        QString reason;   // empty: nothing printed
    };
    // The maker is put in front unless the name already starts with it: "LENOVO" and "ThinkCentre
    // M70q" are joined, while "Dell Inc." adds nothing to "Dell OptiPlex 3000". A filler text
    // counts as no value. Without a usable product name the maker alone is not enough, and the
    // fallback is returned.
    const std::vector<Case> cases{
        {"product and maker", QByteArray("ThinkCentre M70q\n"), QByteArray("LENOVO\n"), "LENOVO ThinkCentre M70q", {}},
        {"maker already in the name", QByteArray("Dell OptiPlex 3000\n"), QByteArray("Dell Inc.\n"), "Dell OptiPlex 3000", {}},
        {"maker not filled in", QByteArray("NUC11TNHi5\n"), QByteArray("To Be Filled By O.E.M.\n"), "NUC11TNHi5", {}},
        {"no maker file", QByteArray("Surface Go 3"), std::nullopt, "Surface Go 3", {}},
        {"no product file", std::nullopt, QByteArray("LENOVO"), "Android device", "cannot read"},
        {"empty product", QByteArray("  \n"), QByteArray("LENOVO"), "Android device", "no product name"},
        {"placeholder product", QByteArray("System Product Name\n"), QByteArray("ASUS"), "Android device", "no product name"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceModelSource source;
        // Both paths carry the case number, which goes up only after the second, so a file left by
        // an earlier case cannot stand in for a missing one.
        source.productNamePath = dir.file(QStringLiteral("product_%1").arg(n));
        source.vendorPath = dir.file(QStringLiteral("vendor_%1").arg(n++));
        if (c.product)
            write(source.productNamePath, *c.product);
        if (c.vendor)
            write(source.vendorPath, *c.vendor);
        // A machine that tells no model is no fault: nothing is printed unless the device's debug
        // lines are asked for, and then the reason is a debug line.
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const std::string model = detectDeviceModel(source);
        EXPECT_TRUE(printed.isEmpty()) << printed.join(u'|').toStdString();
        QLoggingCategory::setFilterRules(QStringLiteral("glimmerpad.device.debug=true"));
        // The first call printed nothing, so whatever is in the list afterwards comes from this
        // second call.
        EXPECT_EQ(detectDeviceModel(source), model);
        // Filter rules and handler are global to the process; both are put back so the next case
        // starts silent again.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        EXPECT_EQ(model, c.model);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(printed.isEmpty()) << printed.join(u'|').toStdString();
        } else {
            ASSERT_EQ(printed.size(), 1);
            EXPECT_TRUE(printed[0].startsWith(QStringLiteral("debug glimmerpad.device [detectDeviceModel] failed: ") + c.reason))
                << printed[0].toStdString();
        }
    }
    EXPECT_EQ(DeviceFacts{}.deviceModel, "unknown");
    EXPECT_EQ(DeviceFacts{}.deviceId, "unknown");
}

TEST(DeviceRoleListeners, HearRealChangesOnlyAndStopWhenDropped) {
    InMemoryDevicePreferences prefs;
    DeviceRoleNotifier roles(prefs);
    std::vector<std::string> heard;
    auto subscription = roles.onChanged([&](DeviceRole r) { heard.push_back(deviceRoleName(r)); });
    roles.switchToPrimary();                 // already primary
    roles.switchToSecondary("10.0.0.5");
    roles.switchToSecondary("10.0.0.6");     // same role, new address: the address provider's business
    roles.enterEmergencyBuffer();
    subscription.reset();
    roles.switchToPrimary();
    // Of the five switches two are heard: the first changes nothing, the third changes only the
    // address, and the last comes after the subscription was dropped.
    EXPECT_EQ(heard, (std::vector<std::string>{"secondary", "emergencyBuffer"}));

    // A listener may drop another one while they are being told.
    Subscription second;
    int secondCalls = 0;
    // second is captured by reference and is still empty here; it is filled on the next line,
    // before a change can call this listener.
    auto first = roles.onChanged([&](DeviceRole) { second.reset(); });
    second = roles.onChanged([&](DeviceRole) { ++secondCalls; });
    // The role went back to primary above, so this is a real change and the listeners are told.
    roles.switchToSecondary("10.0.0.5");
    EXPECT_EQ(secondCalls, 0);

    // A subscription that outlives its notifier ends quietly.
    Subscription late;
    {
        DeviceRoleNotifier shortLived(prefs);
        late = shortLived.onChanged([](DeviceRole) {});
    }
    late.reset();
}

TEST(PrimaryAddress, KeptUntilInvalidatedAndTellsOnlyRealChanges) {
    InMemoryDevicePreferences prefs;
    prefs.set("primary_device_ip", "10.0.0.5");
    PrimaryAddressProvider address(prefs);
    int changes = 0;
    auto subscription = address.onChanged([&] { ++changes; });
    EXPECT_EQ(address.address(), "10.0.0.5");
    // Another object writes the new address into the same store, so the provider cannot know of it
    // until invalidate() is called.
    DeviceRoleNotifier(prefs).switchToSecondary("10.0.0.9");
    EXPECT_EQ(address.address(), "10.0.0.5") << "a switch does not refresh the address";
    address.invalidate();
    EXPECT_EQ(address.address(), "10.0.0.9");
    address.invalidate();
    EXPECT_EQ(changes, 1);
    prefs.remove("primary_device_ip");
    address.invalidate();
    EXPECT_EQ(address.address(), std::nullopt);
    // One change from .5 to .9 and one from .9 to no address; the invalidate() between them found
    // the same value and was not counted.
    EXPECT_EQ(changes, 2);
}

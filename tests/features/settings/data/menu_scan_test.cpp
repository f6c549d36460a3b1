// Menu import from photos on the device: the scan reply as read, the refusals as the kinds the
// screen words, pages merged, and the import runner over the primary's own catalogue routes.

#include "catalogue_fixture.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/observability/obs_event.h"
#include "features/settings/data/menu_import_runner.h"
#include "features/settings/data/menu_scan.h"
#include "json_view_of.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using namespace glimmerpad::settings;
using models::Json;

TEST(MenuScan, ReadsTheReplyAndMapsEachRefusalToItsKind) {
    // Gel has no price of its own but two priced variants, Repair has neither, and Spa has no
    // items key at all. These are the shapes the reader must accept without throwing.
    const auto result = MenuScanResult::fromJson(test::jsonView(R"({"categories": [
        {"name": "Nails", "items": [
            {"name": "Gel", "price": null, "variants": [{"name": "Short", "price": 30}, {"name": "Long", "price": 45}]},
            {"name": "Repair", "price": null, "confidence": "low"},
            {"name": "Polish", "price": 12.5, "confidence": "LOW"}]},
        {"name": "Spa"}]})"));
    ASSERT_EQ(result.categories.size(), 2u);
    const auto& nails = result.categories[0].items;
    EXPECT_TRUE(nails[0]->selected) << "variants without a price";
    EXPECT_FALSE(nails[1]->selected) << "no price, no variants";
    EXPECT_TRUE(nails[1]->lowConfidence);
    EXPECT_FALSE(nails[2]->lowConfidence) << "the comparison is exact";
    EXPECT_EQ(nails[2]->price, 12.5);
    EXPECT_TRUE(result.categories[1].items.empty());
    // A reply without categories is an empty result, while a variant without a price makes the
    // whole reply fail to decode instead of being dropped quietly.
    EXPECT_TRUE(MenuScanResult::fromJson(test::jsonView("{}")).categories.empty());
    EXPECT_THROW(MenuScanResult::fromJson(test::jsonView(R"({"categories":[{"name":"A","items":[{"name":"B","variants":[{"name":"C"}]}]}]})")),
                 models::JsonDecodeError);

    auto primary = test::CatalogueScriptedPrimary::make();
    // The repository gets its client through a callback. The captured shared pointer keeps the
    // scripted primary alive as long as the repository holds that callback.
    MenuScanRepository repository([p = primary] { return p->client(); });
    struct Case {
        const char* name;
        int status;
        const char* body;
        // When set, the request fails with this kind and no reply arrives, so status and body are
        // not used for that case.
        std::optional<network::ApiErrorKind> noReply;
        MenuScanFailure kind;
    };
    // The kind follows the code in the reply body. A code with no kind of its own, such as
    // invalid_request, and a body that is not JSON, as in the plain 500, both end as unknown. A
    // time-out counts as a network failure.
    const Case cases[] = {
        {"400 invalid_request", 400, R"({"code":"invalid_request"})", std::nullopt, MenuScanFailure::unknown},
        {"409 not_onboarded", 409, R"({"code":"not_onboarded"})", std::nullopt, MenuScanFailure::notOnboarded},
        {"429 quota", 429, R"({"code":"quota_exceeded"})", std::nullopt, MenuScanFailure::quotaExceeded},
        {"502 recognition", 502, R"({"code":"recognition_failed"})", std::nullopt, MenuScanFailure::recognitionFailed},
        {"503 network", 503, R"({"code":"network"})", std::nullopt, MenuScanFailure::network},
        {"plain 500", 500, "Internal error", std::nullopt, MenuScanFailure::unknown},
        {"time-out", 0, "", network::ApiErrorKind::receiveTimeout, MenuScanFailure::network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noReply)
            primary->fail("POST /api/menu-scan", *c.noReply);
        else
            primary->answer("POST /api/menu-scan", c.status, c.body);
        try {
            // This call has to throw. If it returns, the next line records a failure; an exception
            // of another type is not caught here and fails the test as well.
            test::waitFor(repository.analyze("photo", "image/png"));
            ADD_FAILURE() << "no refusal";
        } catch (const MenuScanException& e) {
            // Kinds are compared by name so that a mismatch prints as words.
            EXPECT_EQ(menuScanFailureName(e.failureKind), std::string(menuScanFailureName(c.kind)));
        }
    }
    // The cases all send the same photo, so the last request can stand for them. The bytes of
    // "photo" travel as base64 text in a JSON body, next to their media type.
    const auto& sent = primary->last();
    EXPECT_EQ(sent.body->value("imageBase64", ""), "cGhvdG8=");
    EXPECT_EQ(sent.body->value("mediaType", ""), "image/png");
    // The scan request waits up to 130 seconds for its reply.
    EXPECT_EQ(sent.receiveTimeout, std::chrono::milliseconds(130000));
    EXPECT_TRUE(sent.flag("noEmergencyBuffer"));

    // With 3 of 3 scans used, nothing remains. The status request must carry the same flag as the
    // scan itself.
    primary->answer("GET /api/menu-scan/status", 200, R"({"used": 3, "remaining": 0, "limit": 3})");
    const MenuScanStatus status = test::waitFor(repository.status());
    EXPECT_EQ(status.used, 3);
    EXPECT_EQ(status.remaining, 0);
    EXPECT_TRUE(primary->last().flag("noEmergencyBuffer"));

    struct Media {
        QByteArray bytes;
        const char* type;
    };
    // Lengths are given because the data holds zero bytes, at which a plain C string would end.
    // The third entry stops at 11 bytes, one short of the complete WEBP tag, and so falls back to
    // JPEG, as does the unrecognised last entry. Its literal is split because the f of ftyp would
    // otherwise be read as part of the hex escape.
    const Media media[] = {{QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
                           {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
                           {QByteArray("RIFF\0\0\0\0WEB", 11), "image/jpeg"},
                           {QByteArray("\0\0\0\x18" "ftypheic", 12), "image/jpeg"}};
    for (const auto& m : media)
        EXPECT_EQ(detectMediaType(m.bytes), m.type);
}

TEST(MenuScan, MergesPagesByCategoryNameKeepingTheSameItems) {
    // Builds a page from category names and item counts: {"Nails", 2} gives a Nails category with
    // the items Nails0 and Nails1.
    const auto page = [](std::vector<std::pair<QString, int>> categories) {
        MenuScanResult r;
        for (const auto& [name, items] : categories) {
            ScannedCategory c;
            c.name = name;
            for (int i = 0; i < items; ++i) {
                auto item = std::make_shared<ScannedItem>();
                item->name = name + QString::number(i);
                c.items.push_back(item);
            }
            r.categories.push_back(c);
        }
        return r;
    };
    const MenuScanResult first = page({{"Nails", 2}, {"Hair", 1}});
    // The name differs from the first page's in case and outer spaces, so the merge must ignore
    // both and keep the first page's spelling and position.
    const MenuScanResult second = page({{" nails ", 1}, {"Lashes", 0}});
    const MenuScanResult merged = MenuScanResult::merge({first, second});
    ASSERT_EQ(merged.categories.size(), 3u);
    EXPECT_EQ(merged.categories[0].name, "Nails");
    EXPECT_EQ(merged.categories[1].name, "Hair");
    EXPECT_EQ(merged.categories[2].name, "Lashes") << "an empty category stays";
    // Two items from the first page plus one from the second, appended in page order, which puts
    // the second page's item at index 2 below.
    ASSERT_EQ(merged.categories[0].items.size(), 3u);
    // Items are held by shared pointer, so this compares addresses. A change made to an item
    // through the merged result also shows in its page.
    EXPECT_EQ(merged.categories[0].items[0], first.categories[0].items[0]) << "the same item objects";
    EXPECT_EQ(merged.categories[0].items[2], second.categories[0].items[0]);
    EXPECT_EQ(first.categories[0].items.size(), 2u) << "the pages are left as they were";
    EXPECT_TRUE(MenuScanResult::merge({}).categories.empty());
}

namespace {

// The primary's catalogue routes in process, refusing the services a test names.
struct ImportPrimary : test::CatalogServer {
    // Stands between the client and the in-process server. A service creation whose name is in the
    // refused set gets a 500 without reaching the server; other requests pass through to the inner
    // transport.
    struct Refusing : network::HttpTransport {
        std::shared_ptr<network::HttpTransport> inner;
        std::set<std::string> refused;
        int requests = 0;
        QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
            ++requests;
            // The copy lives in the coroutine frame and keeps the inner transport alive while its
            // reply is awaited.
            const auto inner_ = inner;
            if (request.method == "POST" && request.path == "/api/services" && request.body &&
                refused.count(request.body->value("name", "")) != 0) {
                network::ApiReply reply;
                reply.status = 500;
                reply.body = R"({"error":"internal"})";
                co_return reply;
            }
            co_return co_await inner_->send(request);
        }
    };
    // Members are initialised in the order they are declared, after the base class. The transport
    // must therefore stay ahead of the client, which is built from it, and both rely on the base
    // fixture's pipeline and tokens being ready.
    std::shared_ptr<Refusing> transport = makeTransport();
    std::shared_ptr<network::ApiClient> client = makeClient();
    std::vector<obs::ObsEventDraft> events;

    std::shared_ptr<Refusing> makeTransport() {
        auto t = std::make_shared<Refusing>();
        t->inner = std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
        return t;
    }
    std::shared_ptr<network::ApiClient> makeClient() {
        // The client carries both the LAN token and the settings action token, so category and
        // service changes go through the server's own routes.
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", settingsToken);
        return std::make_shared<network::ApiClient>(transport, headers);
    }
    // Gives a new runner on each call. Its event callback writes into this fixture, so the runner
    // must not outlive it.
    MenuImportRunner runner() {
        return MenuImportRunner([c = client] { return c; }, [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); });
    }
    std::int64_t category(const QString& name, CategoryType type) {
        return test::waitFor(CategoryRepository([c = client] { return c; }).create(name, type));
    }
    void service(std::int64_t categoryId, const QString& name) {
        ServiceCreate in;
        in.name = name;
        in.price = Money::fromCents(1000);
        in.categoryId = categoryId;
        test::waitFor(ServiceRepository([c = client] { return c; }).create(in));
    }
    // The query must yield one integer, as COUNT(*) does, because std::get throws on a value of
    // another type.
    std::int64_t count(const std::string& sql) { return std::get<std::int64_t>(*db->selectValue(sql, {})); }
};

// Builds an item as the scan would deliver it. It is selected unless the caller says otherwise,
// even without a price, so the runner's handling of unpriced items can be tested.
std::shared_ptr<ScannedItem> scanned(const QString& name, std::optional<double> price,
                                     std::vector<ScannedVariant> variants = {}, bool selected = true) {
    auto item = std::make_shared<ScannedItem>();
    item->name = name;
    item->price = price;
    item->variants = std::move(variants);
    item->selected = selected;
    return item;
}

MenuScanResult scannedMenu(std::vector<ScannedCategory> categories) {
    MenuScanResult r;
    r.categories = std::move(categories);
    return r;
}

} // namespace

TEST(MenuImportRunner, FilesItemsUnderTheirCategoriesAndSkipsWhatIsThere) {
    ImportPrimary p;
    // The names already stored differ from the scanned ones in case and outer spaces, so a plain
    // string comparison would create duplicates.
    const auto nails = p.category("nails ", CategoryType::service);
    p.service(nails, "MANICURE");
    // A variant is filed as a service named "item - variant". This row therefore matches the Short
    // variant of the scanned " Gel ", whose name is trimmed before the two parts are joined.
    p.service(nails, "gel - short");
    const auto retired = p.category("Lashes", CategoryType::service);
    test::waitFor(CategoryRepository([c = p.client] { return c; }).deactivate(retired));
    // Counted after the setup, so the difference taken later comes from the import alone.
    const auto sizeBefore = p.count("SELECT COUNT(*) FROM services");

    // Manicure and Gel - Short exist already, the second Repair repeats the first within the scan,
    // and Cut is not selected. That leaves Gel - Long, Repair and Lift, which makes 3.
    const MenuScanResult menu = scannedMenu({
        {"Nails", {scanned("Manicure", 20), scanned(" Gel ", std::nullopt, {{"Short", 30}, {"Long", 45}}),
                   scanned("Repair", std::nullopt), scanned("repair ", 5)}},
        {"Hair", {scanned("Cut", 40, {}, false)}},
        {"Lashes", {scanned("Lift", 55)}},
    });
    const MenuImportResult done = test::waitFor(p.runner().importSelected(menu));
    EXPECT_EQ(done.created, 3) << "Gel - Long, Repair (once) and Lift";
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM services") - sizeBefore, 3);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM services WHERE name = 'Gel - Long' AND price = 45 AND category_id = " +
                      std::to_string(nails)), 1);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM services WHERE name = 'Repair' AND price = 0"), 1) << "no price: 0";
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM categories WHERE name = 'Hair'"), 0) << "nothing chosen, no category";
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM categories WHERE name = 'Lashes' AND is_active = 1 AND type = 'service'"), 1)
        << "an inactive namesake gets a new active category";
    EXPECT_EQ(menu.categories[0].items[1]->name, " Gel ") << "the scan is left as it was";
    EXPECT_EQ(test::waitFor(p.runner().importSelected(menu)).created, 0) << "a second run finds everything there";
    EXPECT_TRUE(p.events.empty());
}

TEST(MenuImportRunner, ARefusedRowCostsOnlyItselfAndIsReportedOnce) {
    ImportPrimary p;
    p.category("Retail", CategoryType::product);
    // The scanned "retail" matches the product category by name, so both rows are refused; the two
    // refusals must still give a single event.
    const MenuImportResult intoProducts =
        test::waitFor(p.runner().importSelected(scannedMenu({{"retail", {scanned("Oil", 12), scanned("Wax", 9)}}})));
    EXPECT_EQ(intoProducts.created, 0) << "a product category takes no service";
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].context.value("reason", ""), "menu_import_row_rejected");
    EXPECT_EQ(p.events[0].severity, obs::ObsSeverity::warning);
    // Finding the text at position 0 checks the start of the message only, leaving the reason that
    // follows it free to vary.
    EXPECT_EQ(p.events[0].message.rfind("menu import: service row rejected: ", 0), 0u);

    p.events.clear();
    // The refused row sits between two good ones, so a count of 2 shows that the run carries on
    // after a failure.
    p.transport->refused = {"Two"};
    const MenuImportResult oneOfThree = test::waitFor(
        p.runner().importSelected(scannedMenu({{"Brows", {scanned("One", 1), scanned("Two", 2), scanned("Three", 3)}}})));
    EXPECT_EQ(oneOfThree.created, 2);
    EXPECT_EQ(p.events.size(), 1u);

    p.events.clear();
    // Replaces the earlier set. Refusing all three rows shows that a run does not report again for
    // later failures, while a new run does report its own first one.
    p.transport->refused = {"Four", "Five", "Six"};
    EXPECT_EQ(test::waitFor(p.runner().importSelected(
                  scannedMenu({{"Brows", {scanned("Four", 1), scanned("Five", 2), scanned("Six", 3)}}})))
                  .created,
              0);
    EXPECT_EQ(p.events.size(), 1u) << "only the first refusal of a run is reported";
}

// Package definitions: ordinary packages and certificate definitions told apart by one rule.

#include "core/database/ops/package_definitions.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/ticket_packages_table.h"

#include "ops_fixture.h"

using namespace glimmerpad::db;
using glimmerpad::test::StoreTest;

namespace {

// Checks how package definitions are filtered by kind and how a ticket is recognised as selling a
// certificate. The helpers write rows straight into the tables of the in-memory store that the
// base fixture makes for each test, and the functions under test read them back. Rows get their
// ids in insertion order, so a list sorted by id follows the order of the inserts. Ticket lines
// name bare ticket numbers, and no ticket row is written for them.
class PackageDefinitions : public StoreTest {
protected:
    std::int64_t definition(const std::string& name, bool certificate, bool active = true) {
        auto row = ServicePackagesCompanion::insert(name, glimmerpad::Money::fromCents(10000));
        row.isCertificate = certificate;
        row.isActive = active;
        return db().servicePackages().insert(row);
    }
    void line(std::int64_t ticketId, std::int64_t packageId) {
        db().ticketPackages().insert(TicketPackagesCompanion::insert(ticketId, packageId, 1, glimmerpad::Money::fromCents(10000)));
    }
    static std::vector<std::string> names(const std::vector<ServicePackage>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.name);
        return out;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(PackageDefinitions, EachKindListsItsRows) {
    definition("Ten cuts", false);
    definition("Gift $50", true);
    definition("Old gift", true, false);
    definition("Spa month", false, false);
    // A flag outside 0 and 1 (only possible in a file written around the CHECK) is not an ordinary package.
    db().execute("PRAGMA ignore_check_constraints = 1");
    // With 2 in the flag the row must still appear among the certificates, so the certificate kind
    // cannot be a plain test for 1.
    db().execute("UPDATE service_packages SET is_certificate = 2 WHERE name = 'Old gift'");
    db().execute("PRAGMA ignore_check_constraints = 0");

    struct Case {
        PackageDefinitionKind kind;
        Names expected;
    };
    const Case cases[] = {
        {PackageDefinitionKind::package, {"Ten cuts", "Spa month"}},
        {PackageDefinitionKind::certificate, {"Gift $50", "Old gift"}},
        {PackageDefinitionKind::all, {"Ten cuts", "Gift $50", "Old gift", "Spa month"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(packageDefinitionKindName(c.kind)));
        EXPECT_EQ(names(packageDefinitions(db(), c.kind).orderBy("id").get()), c.expected);
        EXPECT_EQ(packageDefinitionKindFromName(packageDefinitionKindName(c.kind)), c.kind);
    }
    // Names match by exact case, and an unknown one gives nullopt instead of falling back to some
    // kind.
    EXPECT_EQ(packageDefinitionKindFromName("Package"), std::nullopt);

    EXPECT_EQ(names(packageDefinitions(db(), PackageDefinitionKind::certificate).where(Where("is_active = ?", {1})).get()),
              Names{"Gift $50"})
        << "a caller's condition joins the kind's";
    // Ten cuts and Gift $50 pass as active and Old gift by its name, while Spa month meets neither
    // half.
    EXPECT_EQ(names(packageDefinitions(db(), PackageDefinitionKind::all)
                        .where(Where("is_active = 1 OR name = ?", {std::string("Old gift")}))
                        .orderBy("name DESC")
                        .get()),
              (Names{"Ten cuts", "Old gift", "Gift $50"}));
    // Joined without parentheses, the OR would let Gift $50 in although it is a certificate.
    EXPECT_EQ(names(packageDefinitions(db(), PackageDefinitionKind::package)
                        .where(Where("is_active = 0 OR name = ?", {std::string("Gift $50")}))
                        .get()),
              Names{"Spa month"})
        << "an OR in a caller's condition stays inside it";
}

TEST_F(PackageDefinitions, TicketSellsCertificateOnlyWithACertificateLine) {
    const std::int64_t ordinary = definition("Ten cuts", false);
    const std::int64_t other = definition("Five blowouts", false);
    const std::int64_t gift = definition("Gift $50", true);
    // Ticket 1 has an ordinary line only, ticket 2 has its certificate between two ordinary lines,
    // and ticket 4 gets no line at all.
    line(1, ordinary);
    line(2, ordinary);
    line(2, gift);
    line(2, other);
    line(3, 999); // its definition is gone

    struct Case {
        std::int64_t ticket;
        bool expected;
    };
    for (const auto& c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.ticket);
        EXPECT_EQ(ticketSellsCertificateAsPackage(db(), c.ticket), c.expected);
    }
}

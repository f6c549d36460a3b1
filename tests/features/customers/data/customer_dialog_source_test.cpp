/*
 * Runs the customer dialog's data source against a primary with a real request pipeline and checks
 * what ends up in its database. Calls go from the source through the API client and a transport
 * that records them and can lose answers, then into the primary in the same process. Customers and
 * notes are mostly written straight to the database, so the source learns of them only by asking.
 * The source also keeps state between calls: the key of an unanswered creation, customers found by
 * a search, and the notes already shown. The order of calls within a test therefore matters.
 */
#include "core/network/client_stack_fixture.h"
#include "features/customers/data/customer_dialog_source.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/customer_repository.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;

namespace {

// Carries each request to the primary; while `loseAnswers` is above 0 the primary's answer is lost
// on the way back, as when the store's network drops after the request went through.
class LostAnswerTransport : public network::HttpTransport {
public:
    explicit LostAnswerTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    // The request is recorded before it is passed on, so attempts whose answer is lost are counted
    // too.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        // The primary finishes its work before the error is thrown. The caller sees a timeout
        // although the change is already stored, which is the situation a retry has to cope with.
        network::ApiReply reply = co_await inner_->send(request);
        if (loseAnswers > 0) {
            // One is used up per lost answer, so a value of 1 fails the first call and lets the
            // retry through.
            --loseAnswers;
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "answer lost");
        }
        co_return reply;
    }
    int loseAnswers = 0;
    std::vector<network::ApiRequest> sent;

private:
    std::shared_ptr<network::InProcessTransport> inner_;
};

// A secondary's client to a primary on an in-memory store, without the device's interceptors.
struct CustomerClient {
    // Must stay the first member: the transport below is built from its pipeline and certificate,
    // and members are created in order of declaration.
    StoreFixture primary;
    std::shared_ptr<LostAnswerTransport> transport = std::make_shared<LostAnswerTransport>(
        std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint));
    std::shared_ptr<network::ApiClient> api;
    // Looks up the client at each call, because api is still empty when this member is built and
    // is filled in the constructor body. The lambda holds this, so the struct must stay where it
    // was created.
    customers::CustomerDialogSource source{[this] { return api; }};

    // No interceptor adds the credentials here, so the network token and the staff member's action
    // token are set as default headers for each request.
    CustomerClient() {
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.staffToken);
        api = std::make_shared<network::ApiClient>(transport, headers);
    }
    // The argument is an SQL condition placed after WHERE; the default "1" is true for each row
    // and counts them all.
    std::int64_t customers(const std::string& where = "1") {
        return std::get<std::int64_t>(*primary.db->selectValue("SELECT COUNT(*) FROM customers WHERE " + where));
    }
    std::int64_t insertCustomer(const std::string& name, const std::string& phone) {
        primary.db->execute("INSERT INTO customers (name, phone) VALUES (?, ?)", {name, phone});
        // Has to follow the insert directly, since it returns the id of the latest row inserted on
        // this connection.
        return std::get<std::int64_t>(*primary.db->selectValue("SELECT last_insert_rowid()"));
    }
    // Goes around the API, so the source is not told about the note. The flag is stored as 1 or 0,
    // and all notes share the same times.
    void insertNote(std::int64_t customer, const std::string& content, const std::string& type, bool pinned) {
        primary.db->execute("INSERT INTO customer_notes (customer_id, content, note_type, is_pinned, created_at, "
                            "updated_at) VALUES (?, ?, ?, ?, 100, 100)",
                            {customer, content, type, std::int64_t{pinned ? 1 : 0}});
    }
};

} // namespace

// A creation keeps its idempotency key until an answer arrives. The primary recognises the
// repeated key and returns the customer it already made instead of adding another.
TEST(CustomerDialogSource, ACreationRetriedAfterALostAnswerMakesOneCustomer) {
    CustomerClient c;
    c.transport->loseAnswers = 1;
    const auto name = QStringLiteral("Ann Lee");
    const auto phone = std::optional<QString>(QStringLiteral("(555) 123-4567"));
    const auto notes = std::optional<QString>(QStringLiteral("Latex allergy"));
    EXPECT_THROW(test::waitFor(c.source.createCustomer(name, notes, phone)), network::ApiError);
    EXPECT_EQ(c.customers(), 1) << "the primary made it; the desk did not hear";

    const std::int64_t id = test::waitFor(c.source.createCustomer(name, notes, phone));
    EXPECT_EQ(c.customers(), 1) << "the retry gets the same customer back";
    EXPECT_EQ(id, std::get<std::int64_t>(*c.primary.db->selectValue("SELECT id FROM customers")));
    ASSERT_EQ(c.transport->sent.size(), 2u);
    const std::string key = c.transport->sent[0].headers.value("Idempotency-Key");
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(c.transport->sent[1].headers.value("Idempotency-Key"), key);
    // Marks the request as one that must not be put aside for later when the primary cannot be
    // reached.
    EXPECT_TRUE(c.transport->sent[0].flag("noEmergencyBuffer"));

    // The same three values again, but the previous attempt was answered, so a new key is used and
    // a second customer is made.
    test::waitFor(c.source.createCustomer(name, notes, phone));
    EXPECT_EQ(c.customers(), 2) << "once answered, the same draft is a new customer";
    EXPECT_NE(c.transport->sent[2].headers.value("Idempotency-Key"), key);
}

TEST(CustomerDialogSource, ACreationIsNeverBufferedForLater) {
    StoreFixture primary;
    // This test needs the full client stack, because buffering happens there and the plain client
    // above would have nothing to buffer with.
    ClientStack stack(primary);
    customers::CustomerDialogSource source([&] { return stack.api; });
    // Only the customer path fails, and it fails as a connection error, the kind that could
    // otherwise lead to buffering.
    stack.transport->inject = [](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        if (r.path == "/api/customers")
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    EXPECT_THROW(test::waitFor(source.createCustomer(QStringLiteral("Ann"), std::nullopt, std::nullopt)),
                 network::ApiError);
    EXPECT_TRUE(stack.buffered().empty());
    EXPECT_EQ(stack.switches, 0) << "an unreachable primary does not turn the desk into a buffer";
}

// Phones are compared by their digits, with a leading 1 dropped when there are eleven.
// "1-555-010-0100" becomes 5550100100 and finds Ann and Bea, the newer one first. The near misses,
// one digit longer or only seven digits, must not match.
TEST(CustomerDialogSource, SamePhoneMatchesByPhoneKey) {
    CustomerClient c;
    const auto ann = c.insertCustomer("Ann", "5550100100");
    c.insertCustomer("Longer", "55501001009");
    c.insertCustomer("Seven", "5550100");
    const auto bea = c.insertCustomer("Bea", "5550100100");
    // The optional id leaves one customer out of the result, so that a customer's own number is
    // not reported as a duplicate.
    const auto ids = [&](std::optional<QString> phone, std::optional<std::int64_t> exclude = std::nullopt) {
        std::vector<std::int64_t> out;
        for (const auto& m : test::waitFor(c.source.samePhoneMatches(phone, exclude)))
            out.push_back(m.id);
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("1-555-010-0100")), (std::vector<std::int64_t>{bea, ann}));
    EXPECT_EQ(ids(QStringLiteral("(555) 010-0100"), ann), std::vector<std::int64_t>{bea});
    // Eight digits, so the 1 stays and 15550100 does not match the stored 5550100.
    EXPECT_TRUE(ids(QStringLiteral("1-555-0100")).empty()) << "the 1 is dropped only from eleven digits";
    // Counted before the short and the missing phone, to show that neither sends a request.
    const std::size_t asked = c.transport->sent.size();
    EXPECT_TRUE(ids(QStringLiteral("55")).empty());
    EXPECT_TRUE(ids(std::nullopt).empty());
    EXPECT_EQ(c.transport->sent.size(), asked) << "a short phone asks nothing";
}

TEST(CustomerDialogSource, TheAlertChainReadsTheNotesAsTheyAreNow) {
    CustomerClient c;
    const auto ann = c.insertCustomer("Ann", "5550100100");
    // The search comes before the notes exist. It supplies the name checked below, while the
    // alerts can only come from the notes read by loadCustomer().
    test::waitFor(c.source.samePhoneMatches(QStringLiteral("5550100100")));
    c.insertNote(ann, "Latex", "allergy", false);
    c.insertNote(ann, "Banned", "blacklist", false);
    c.insertNote(ann, "Tea, no sugar", "general", true);
    // Neither pinned nor of an alerting type, so it must not appear in the alert text.
    c.insertNote(ann, "Parks outside", "general", false);

    const auto customer = test::waitFor(c.source.loadCustomer(ann));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->name, "Ann") << "as the search saw it";
    EXPECT_TRUE(customer->isBlacklisted);
    EXPECT_EQ(customer->allergyNotes, QStringList{"Latex"});
    EXPECT_EQ(customer->alertNotes, "Tea, no sugar");
    // The call also records the notes as shown: the first returns false and the second, for the
    // same text, returns true. Asking twice is therefore not the same as asking once.
    EXPECT_FALSE(c.source.notesShownBefore(ann));
    EXPECT_TRUE(c.source.notesShownBefore(ann)) << "shown once per text";

    // A pin alerts for any of the types used here, so this preference changes the alert text. The
    // customer has to be loaded again before the source can notice it.
    c.insertNote(ann, "New pin", "preference", true);
    test::waitFor(c.source.loadCustomer(ann));
    EXPECT_FALSE(c.source.notesShownBefore(ann)) << "changed notes are shown again";
}

TEST(CustomerAlertsOfNotes, TheSameFiguresAsThePrimary) {
    const auto note = [](const char* type, bool pinned, const char* content) {
        return customers::CustomerNoteDto{1, QString::fromUtf8(content), QString::fromUtf8(type), pinned, std::nullopt};
    };
    // A pinned note raises an alert even when it is general; an allergy does so without a pin, and
    // an unpinned preference does not.
    EXPECT_TRUE(customers::noteRaisesAlert(QStringLiteral("general"), true));
    EXPECT_FALSE(customers::noteRaisesAlert(QStringLiteral("preference"), false));
    EXPECT_TRUE(customers::noteRaisesAlert(QStringLiteral("allergy"), false));
    const auto three = customers::customerAlertsOf(
        {note("allergy", false, "Nuts"), note("blacklist", false, "Theft"), note("general", true, "VIP room")});
    EXPECT_EQ(three.allergyNotes, QStringList{"Nuts"});
    EXPECT_EQ(three.alertNotes, QStringLiteral("VIP room"));
    // One allergy, one blacklist note and one pinned note: each counts once, and the blacklist
    // text goes into neither of the two note fields.
    EXPECT_EQ(three.count, 3);
    EXPECT_TRUE(three.isBlacklisted);
    const auto none = customers::customerAlertsOf({});
    // Without notes the alert text is absent, not an empty string.
    EXPECT_FALSE(none.alertNotes);
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.isBlacklisted);

    // A time that cannot be read is an error, not a default value. The missing pin is not the
    // cause, as the next note lacks it too and is accepted.
    EXPECT_THROW(customers::CustomerNoteDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
                     R"({"id":1,"customerId":2,"content":"x","type":"general","createdAt":"soon","updatedAt":"soon"})"))),
                 models::JsonDecodeError);
    const auto read = customers::CustomerNoteDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"id":1,"customerId":2,"content":"x","type":"general","staffName":null,"createdAt":"2025-03-04T15:20:00.000","updatedAt":"2025-03-04T15:20:00.000"})")));
    EXPECT_FALSE(read.isPinned) << "a missing pin is no pin";
}

// The time-off types client over the primary's routes, and the label and colour rules of a type.

#include "core/network/client/api_client.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/time_off_type_repository.h"
#include "json_view_of.h"

using namespace glimmerpad;

namespace {

// A manager's device: the types change only with a token that may manage staff.
std::shared_ptr<network::ApiClient> timeOffTypesClient(test::StaffStore& store) {
    // The member must be in the store before tokenFor is asked with the same PIN.
    store.addStaff("Grace", "3141", "Manager");
    network::Headers headers;
    headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
    headers.set("X-Action-Token", store.tokenFor("3141"));
    return std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint), headers);
}

// Packs a whole list into one text so that a single comparison covers names, list order, sort
// orders, system flags and effects. A system type with sort order 0 reads as leave:0*:unavailable,
// the star marking isSystem.
std::string typeLine(const std::vector<staff::TimeOffTypeDto>& types) {
    std::string out;
    for (const auto& t : types)
        out += (out.empty() ? "" : " ") + t.name.toStdString() + ":" + std::to_string(t.sortOrder) +
               (t.isSystem ? "*" : "") + ":" + t.effect.toStdString();
    return out;
}

// Turns the outcome of a call into a status to compare. The code is written only when an ApiError
// is caught, so after a success it still holds its previous value; other exceptions pass through.
int replyStatus(const std::function<void()>& call, std::string* code) {
    try {
        call();
    } catch (const network::ApiError& e) {
        *code = e.errorCode();
        // An error without a reply, such as a lost connection, gives 0, which no HTTP status can
        // equal.
        return e.reply ? e.reply->status : 0;
    }
    // Stands for a call that did not throw; it is not read from a reply.
    return 200;
}

TEST(TimeOffTypeRepository, ListsAddsReordersAndDeletesTypesOnThePrimary) {
    test::StaffStore store;
    staff::TimeOffTypeRepository types(timeOffTypesClient(store));
    // The primary starts with three system types. This list is kept because later steps take ids
    // and sort orders from it.
    const auto seeded = test::waitFor(types.list());
    EXPECT_EQ(typeLine(seeded), "leave:0*:unavailable sick:1*:unavailable extra:2*:available");

    const staff::TimeOffTypeDto training = test::waitFor(types.create("Training", "#8B5CF6", "available"));
    // The id is known only at run time, so it is spliced into the expected text. The new type
    // follows the seeded 0 to 2 with sort order 3, and a false isSystem is not written at all.
    EXPECT_EQ(training.toJson().dump(),
              R"({"id":)" + std::to_string(*training.id) + R"(,"name":"Training","color":"#8B5CF6","sortOrder":3,"effect":"available"})");
    EXPECT_FALSE(training.isSystem);

    std::string code;
    EXPECT_EQ(replyStatus([&] { test::waitFor(types.create("training", "#A8B2C0", "unavailable")); }, &code), 409);
    EXPECT_EQ(code, "name_exists") << "the same name in other letter case";

    // Moving Training above Extra: the two sort orders swapped, one request each.
    test::waitFor(types.patch(*training.id, seeded[2].sortOrder));
    // The local training record still holds 3, its sort order at creation, although the primary
    // now has 2. Between the two requests both types have sort order 2, so the list is read only
    // after the second.
    test::waitFor(types.patch(*seeded[2].id, training.sortOrder));
    EXPECT_EQ(typeLine(test::waitFor(types.list())),
              "leave:0*:unavailable sick:1*:unavailable Training:2:available extra:3*:available");

    // The first seeded type is leave, a system type. The refusal has the same status 409 as a name
    // clash, so only the code tells the two apart.
    EXPECT_EQ(replyStatus([&] { test::waitFor(types.remove(*seeded[0].id)); }, &code), 409);
    EXPECT_EQ(code, "system_time_off_type");
    test::waitFor(types.remove(*training.id));
    // Deleting does not renumber the rest: extra keeps 3 and the gap at 2 stays.
    EXPECT_EQ(typeLine(test::waitFor(types.list())), "leave:0*:unavailable sick:1*:unavailable extra:3*:available");
}

TEST(TimeOffTypeDto, ReadsATypeAndRefusesAMalformedOne) {
    // Without id, isSystem and effect the type is still read: no id, not a system type, and the
    // effect unavailable.
    const auto t = staff::TimeOffTypeDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"name":"Training","color":"#8B5CF6","sortOrder":4})")));
    EXPECT_FALSE(t.id);
    EXPECT_FALSE(t.isSystem);
    EXPECT_EQ(t.effect, "unavailable");
    // The default effect is written out, while the missing id and the false isSystem leave no key.
    EXPECT_EQ(t.toJson().dump(), R"({"name":"Training","color":"#8B5CF6","sortOrder":4,"effect":"unavailable"})");
    // In turn: no name, a null colour, no sort order, a sort order as text, isSystem as text, an
    // id as text. Members that may be absent must still have the right form when present.
    for (const char* bad : {R"({"color":"#8B5CF6","sortOrder":4})", R"({"name":"T","color":null,"sortOrder":4})",
                            R"({"name":"T","color":"#8B5CF6"})", R"({"name":"T","color":"#8B5CF6","sortOrder":"4"})",
                            R"({"name":"T","color":"#8B5CF6","sortOrder":4,"isSystem":"no"})",
                            R"({"id":"1","name":"T","color":"#8B5CF6","sortOrder":4})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(staff::TimeOffTypeDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(bad))), models::JsonDecodeError);
    }
    auto other = t;
    other.color = "#E4A11B";
    EXPECT_NE(other, t) << "every field counts";
}

TEST(TimeOffTypeRules, LabelsAndColours) {
    using staff::formatTimeOffTypeLabel;
    // Only the lower-case keys of the system types are translated; a name such as Training comes
    // back unchanged in every language tested here.
    EXPECT_EQ(formatTimeOffTypeLabel("extra", AppLanguage::English), "Extra hours");
    EXPECT_EQ(formatTimeOffTypeLabel("extra", AppLanguage::TraditionalChinese), "加班");
    EXPECT_EQ(formatTimeOffTypeLabel("extra", AppLanguage::SimplifiedChinese), "加班");
    EXPECT_EQ(formatTimeOffTypeLabel("sick", AppLanguage::TraditionalChinese), "病假");
    EXPECT_EQ(formatTimeOffTypeLabel("leave", AppLanguage::SimplifiedChinese), "请假");
    EXPECT_EQ(formatTimeOffTypeLabel("LEAVE", AppLanguage::English), "LEAVE") << "the keys match exactly";
    EXPECT_EQ(formatTimeOffTypeLabel("Training", AppLanguage::TraditionalChinese), "Training");

    // A valid text is six hex digits in either case, with or without one leading #, and gets full
    // alpha in front: #3CC07A becomes 0xFF3CC07A. Anything else falls back to 0xFFA8B2C0. The
    // +3CC07 case has six characters and would slip past a number parser that accepts a sign.
    const std::pair<const char*, std::uint32_t> colours[] = {
        {"#3CC07A", 0xFF3CC07Au}, {"3CC07A", 0xFF3CC07Au}, {"#3cc07a", 0xFF3CC07Au}, {"#3CC07", 0xFFA8B2C0u},
        {"#3CC07G", 0xFFA8B2C0u}, {"", 0xFFA8B2C0u},      {"#+3CC07", 0xFFA8B2C0u}, {"##3CC07A", 0xFFA8B2C0u},
    };
    for (const auto& [text, rgb] : colours) {
        SCOPED_TRACE(text);
        EXPECT_EQ(staff::timeOffTypeColor(text), rgb);
    }
    // The first palette colour is the same one that unreadable colour texts fall back to.
    EXPECT_EQ(staff::timeOffTypePalette().front(), "#A8B2C0");
    EXPECT_EQ(staff::timeOffTypePalette().size(), 8u);
}

} // namespace

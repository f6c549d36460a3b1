/*
 * Gathers the store profile from three replies of the primary (the store settings row, the app
 * settings table and the cloud identity) into one StoreInfo, and writes edits back. Row fields go
 * out through the StoreSettingsStore as a patch, while the logo path is an app setting with a PUT
 * of its own. StoreInfoProvider sits on top: callers share one cached profile and one running
 * read, and a move of the store's revision drops both. A generation counter and a shared alive
 * flag keep a late reply from touching newer state or a destroyed provider. The checks at the end
 * judge form input without any request.
 */
#include "features/settings/data/store_info.h"

#include "core/network/client/api_client.h"
#include "core/utils/detach.h"

#include <QRegularExpression>
#include <QString>
#include <QUuid>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

using models::Json;

// Values of either settings source in their text form: a number under a text key reads as text.
std::string textFormOf(models::JsonView object, const char* key) {
    // Absent, null and empty text all come out as the empty text, so callers cannot tell them
    // apart.
    const auto v = object.find(key);
    if (!v || v->isNull())
        return {};
    if (v->isText())
        return std::string(v->asText());
    return v->toJson().dump();
}

// For fields where blank means "not set": an empty stored text answers none, which is how a
// cleared logo path reads back.
std::optional<std::string> presentText(models::JsonView object, const char* key) {
    std::string text = textFormOf(object, key);
    if (text.empty())
        return std::nullopt;
    return text;
}

// An empty body reads as an object with no members.
models::JsonDocument objectOf(const network::ApiReply& reply, const char* what) {
    auto body = models::JsonDocument::tryParse(reply.body.empty() ? std::string_view("{}") : std::string_view(reply.body));
    // A body that does not parse and one that parses to a list or a plain value raise the same
    // error.
    if (!body || !body->root().isObject())
        throw models::JsonDecodeError(what, "must be an object");
    return std::move(*body);
}

// The key is joined to the path as it stands, with no escaping.
network::ApiRequest appSettingPut(const std::string& key, const std::string& value) {
    Json body = Json::object();
    body["value"] = value;
    return network::ApiClient::make("PUT", "/api/settings/" + key, body);
}

std::string sortedHours(const std::map<int, booking::DayHours>& hours) {
    // std::map keeps its weekdays ascending already.
    return StoreInfoRepository::encodeHours(hours);
}

// The whole profile in row form, blank texts included. The timezone is left out when it has no
// value, so the patch does not mention it; the logo path is absent because it is not part of this
// row.
Json profilePatch(const StoreInfo& info) {
    Json changes = Json::object();
    changes["storeName"] = info.storeName;
    changes["storeAddress"] = info.storeAddress;
    changes["storePhone"] = info.storePhone;
    changes["storeEmail"] = info.storeEmail;
    changes["storeHoursJson"] = StoreInfoRepository::encodeHours(info.weeklyHours);
    changes["holidaysJson"] = booking::StoreHoliday::encodeList(info.holidays);
    if (info.timezone)
        changes["timezone"] = *info.timezone;
    return changes;
}

QString trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

} // namespace

// ---- StoreInfo ----

booking::StoreHours StoreInfo::storeHours() const {
    // Unconfigured hours are passed as the empty text, since encoding an empty map would give "{}"
    // instead.
    return booking::StoreHours::parse(hoursConfigured ? StoreInfoRepository::encodeHours(weeklyHours) : std::string(),
                                      booking::StoreHoliday::encodeList(holidays));
}

// Works on a copy. A name of spaces alone counts as blank, but configured hours are kept even if
// their map is empty.
StoreInfo StoreInfo::withBlanksFilled(std::map<int, booking::DayHours> defaultHours, const std::string& fallbackName) const {
    StoreInfo out = *this;
    if (trimmed(storeName).isEmpty())
        out.storeName = fallbackName;
    if (!hoursConfigured)
        out.weeklyHours = std::move(defaultHours);
    out.hoursConfigured = true;
    return out;
}

// ---- StoreInfoRepository ----

std::string StoreInfoRepository::encodeHours(const std::map<int, booking::DayHours>& hours) {
    // Weekday 1 becomes the member "1" with its open and close. An empty map gives "{}", which is
    // not empty text, so once stored it reads back as configured hours.
    Json out = Json::object();
    for (const auto& [weekday, day] : hours) {
        Json window = Json::object();
        window["open"] = day.open;
        window["close"] = day.close;
        out[std::to_string(weekday)] = window;
    }
    return out.dump();
}

// The strict read: hours that cannot be decoded fail the whole call, where getForEditing flags
// them and goes on.
QCoro::Task<StoreInfo> StoreInfoRepository::get() {
    EditableRead r = co_await read(false);
    co_return std::move(r.info);
}

QCoro::Task<StoreInfoRepository::EditableRead> StoreInfoRepository::getForEditing() {
    return read(true);
}

// Three requests one after another; a failure in one of them ends the read with no partial
// profile. The client is copied first and no member is used after that, so the suspended read does
// not lean on the repository's own fields. Each document is a named local that outlives the view
// taken from its root.
QCoro::Task<StoreInfoRepository::EditableRead> StoreInfoRepository::read(bool lenientHours) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply storeReply = co_await client->get("/api/store-settings");
    const models::JsonDocument storeDocument = objectOf(storeReply, "store settings");
    const models::JsonView store = storeDocument.root();
    const network::ApiReply appReply = co_await client->get("/api/settings");
    const models::JsonDocument appDocument = objectOf(appReply, "settings");
    const models::JsonView app = appDocument.root();
    const network::ApiReply identityReply = co_await client->get("/api/cloud/identity");
    const models::JsonDocument identityDocument = objectOf(identityReply, "cloud identity");
    const models::JsonView identity = identityDocument.root();

    EditableRead out;
    StoreInfo& info = out.info;
    const std::string hoursText = textFormOf(store, "storeHoursJson");
    // Decided from the text before decoding, so unreadable hours still count as configured.
    info.hoursConfigured = !hoursText.empty();
    info.storeName = textFormOf(store, "storeName");
    info.storeAddress = textFormOf(store, "storeAddress");
    info.storePhone = textFormOf(store, "storePhone");
    info.storeEmail = textFormOf(store, "storeEmail");
    info.storeLogoPath = presentText(app, "store_logo_path");
    // Holds a value even when the row has no timezone: the empty text. changedFields treats that
    // the same as none on the "before" side.
    info.timezone = textFormOf(store, "timezone");
    info.logoUrl = presentText(store, "logoUrl");
    info.coverImageUrl = presentText(store, "coverImageUrl");
    try {
        info.weeklyHours = booking::StoreHours::readWeekly(hoursText);
    } catch (const models::JsonDecodeError&) {
        if (!lenientHours)
            throw;
        // weeklyHours keeps its initial value here. As saveChanges sends hours only when they
        // differ from "before", an edit of other fields leaves the unreadable text in place.
        out.hoursUnreadable = true;
    }
    // Outside the try: leniency covers the weekly hours alone.
    info.holidays = booking::StoreHoliday::parseList(textFormOf(store, "holidaysJson"));
    info.storeId = presentText(identity, "storeId");
    info.storeCode = presentText(identity, "storeCode");
    co_return out;
}

QCoro::Task<> StoreInfoRepository::patch(Json changes) {
    // Looked up at each call, and a missing store fails before anything is sent.
    StoreSettingsStore* store = store_ ? store_() : nullptr;
    if (!store)
        throw std::logic_error("the store settings store is not there");
    co_await store->patch(std::move(changes));
}

// Row first, logo second: a failed patch leaves the logo unwritten, while a failed PUT leaves the
// row already changed. No logo is written as the empty text.
QCoro::Task<> StoreInfoRepository::save(StoreInfo info) {
    Json changes = profilePatch(info);
    co_await patch(std::move(changes));
    co_await put("store_logo_path", info.storeLogoPath.value_or(std::string()));
}

Json StoreInfoRepository::changedFields(const StoreInfo& before, const StoreInfo& after) {
    Json out = Json::object();
    if (after.storeName != before.storeName)
        out["storeName"] = after.storeName;
    if (after.storeAddress != before.storeAddress)
        out["storeAddress"] = after.storeAddress;
    if (after.storePhone != before.storePhone)
        out["storePhone"] = after.storePhone;
    if (after.storeEmail != before.storeEmail)
        out["storeEmail"] = after.storeEmail;
    // Hours and holidays are compared in their encoded form, the same text that would be sent.
    if (sortedHours(before.weeklyHours) != sortedHours(after.weeklyHours))
        out["storeHoursJson"] = encodeHours(after.weeklyHours);
    const std::string holidaysAfter = booking::StoreHoliday::encodeList(after.holidays);
    if (holidaysAfter != booking::StoreHoliday::encodeList(before.holidays))
        out["holidaysJson"] = holidaysAfter;
    // No timezone in "after" means leave it alone, not clear it; an empty text does clear a stored
    // one.
    if (after.timezone && *after.timezone != before.timezone.value_or(std::string()))
        out["timezone"] = *after.timezone;
    return out;
}

// Sends nothing when nothing differs. If only the name changed, there is one patch with storeName
// and no logo PUT; a logo of none and an empty one count as equal.
QCoro::Task<> StoreInfoRepository::saveChanges(StoreInfo before, StoreInfo after) {
    Json changes = changedFields(before, after);
    if (!changes.empty())
        co_await patch(std::move(changes));
    if (after.storeLogoPath.value_or(std::string()) != before.storeLogoPath.value_or(std::string()))
        co_await put("store_logo_path", after.storeLogoPath.value_or(std::string()));
}

QCoro::Task<> StoreInfoRepository::setCloudIdentity(std::string storeCode, std::string storeId) {
    // Copied into the coroutine so the callback stays alive across both awaits. It runs only after
    // the PUT has succeeded.
    const StoreIdChanged told = storeIdChanged_;
    const std::shared_ptr<network::ApiClient> client = client_;
    Json body = Json::object();
    body["storeId"] = storeId;
    body["storeCode"] = storeCode;
    co_await client->send(network::ApiClient::make("PUT", "/api/cloud/identity", body));
    if (told)
        co_await told(storeId);
}

QCoro::Task<std::string> StoreInfoRepository::ensureOnboardNonce() {
    const std::optional<std::string> stored = co_await getOnboardNonce();
    if (stored)
        co_return *stored;
    const std::string nonce = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Stored before it is handed out, so a failed write gives the caller an error rather than a
    // nonce that was never kept.
    co_await setOnboardNonce(nonce);
    co_return nonce;
}

QCoro::Task<std::optional<std::string>> StoreInfoRepository::readKey(std::string key) {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get("/api/settings");
    const models::JsonDocument app = objectOf(reply, "settings");
    co_return presentText(app.root(), key.c_str());
}

QCoro::Task<> StoreInfoRepository::put(std::string key, std::string value) {
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiRequest request = appSettingPut(key, value);
    co_await client->send(std::move(request));
}

// ---- StoreInfoProvider ----

StoreInfoProvider::StoreInfoProvider(StoreSettingsStore& store,
                                     std::function<std::shared_ptr<StoreInfoRepository>()> repository, QObject* parent)
    : QObject(parent), store_(store), repository_(std::move(repository)) {
    // Takes the revision already at hand as the baseline, so the next change is measured against
    // it.
    if (store_.snapshot())
        revision_ = store_.snapshot()->revision;
    connect(&store_, &StoreSettingsStore::changed, this, &StoreInfoProvider::onStoreChanged);
}

// Coroutines still suspended hold their own copy of this flag and check it before touching the
// provider again.
StoreInfoProvider::~StoreInfoProvider() { *alive_ = false; }

// A move from "5" to "6" drops the profile; a change signal that leaves "5" in place keeps it.
void StoreInfoProvider::onStoreChanged() {
    const std::optional<std::string> now = store_.snapshot() ? store_.snapshot()->revision : std::nullopt;
    const std::optional<std::string> before = revision_;
    revision_ = now;
    // Only a move from one revision to another: the first one is the profile already read.
    if (before && now && *before != *now)
        invalidate();
}

// The new generation makes a read in flight discard its result, and clearing reading_ lets the
// next caller start a fresh one. The signal comes last so that a slot calling read() already finds
// the old state gone.
void StoreInfoProvider::invalidate() {
    ++generation_;
    cached_.reset();
    reading_.reset();
    emit invalidated();
}

// Static, with the alive flag passed in, because the provider may be destroyed during the await.
// Before it, self is used directly; after it, only once *alive has been checked.
QCoro::Task<> StoreInfoProvider::runRead(StoreInfoProvider* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                         SharedOutcome outcome) {
    std::exception_ptr failure;
    try {
        const std::shared_ptr<StoreInfoRepository> repo = self->repository_ ? self->repository_() : nullptr;
        if (!repo || !repo->client())
            throw network::ApiError(network::ApiErrorKind::connectionError, network::ApiRequest{}, std::nullopt,
                                    "no primary");
        StoreInfo info = co_await repo->get();
        if (*alive && self->generation_ == generation)
            self->cached_ = std::move(info);
    } catch (...) {
        failure = std::current_exception();
    }
    // An invalidation may have let a newer read take this place, so only its own entry is cleared.
    // This happens on failure too, letting the next caller try again.
    if (*alive && self->reading_ == outcome)
        self->reading_.reset();
    // Last, so that woken waiters find cached_ filled and reading_ settled; it runs even when the
    // provider is gone.
    outcome.finish(failure);
}

QCoro::Task<StoreInfo> StoreInfoProvider::read() {
    const std::shared_ptr<bool> alive = alive_;
    if (cached_) {
        const StoreInfo copy = *cached_;
        co_return copy;
    }
    std::optional<SharedOutcome> current = reading_;
    if (!current) {
        const SharedOutcome started;
        current = started;
        // Set before the read starts: with no primary, runRead can finish without suspending and
        // clears reading_ itself. Assigning afterwards would leave a finished outcome there for
        // later callers to join.
        reading_ = started;
        utils::detach(runRead(this, alive_, generation_, started), {});
    }
    auto wait = current->wait();
    co_await wait;
    // The flag is tested first, as cached_ may no longer exist. An empty cache means an
    // invalidation dropped the result; if a newer read has filled it meanwhile, the waiter gets
    // that profile.
    if (!*alive || !cached_)
        throw std::runtime_error("the store profile was dropped while it was read");
    const StoreInfo copy = *cached_;
    co_return copy;
}

// ---- checks ----

std::vector<int> invertedBusinessHourDays(const std::map<int, booking::DayHours>& hours) {
    std::vector<int> out;
    for (const auto& [weekday, day] : hours)
        if (day.close < day.open)
            out.push_back(weekday);
    std::sort(out.begin(), out.end());
    return out;
}

bool isLikelyEmail(const std::string& text) {
    const QString t = trimmed(text);
    if (t.isEmpty())
        return true;
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(t).hasMatch();
}

bool isLikelyPhoneNumber(const std::string& text) {
    const QString t = trimmed(text);
    if (t.isEmpty())
        return true;
    static const QRegularExpression pattern(QStringLiteral("^[0-9+()\\-.\\s]+$"));
    if (!pattern.match(t).hasMatch())
        return false;
    // Counts digits without the punctuation: "+1 (555) 010-0199" has 11 and passes, "555-010" has
    // 6 and fails.
    const auto digits = std::count_if(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits >= 7 && digits <= 15;
}

} // namespace glimmerpad::settings

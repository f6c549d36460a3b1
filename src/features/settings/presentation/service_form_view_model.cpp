/*
 * Holds the state behind the add/edit service form and carries its save through to the
 * repositories. Text fields are kept as typed, apart from character filtering, and values() turns
 * them into a ServiceFormValues or refuses with a toast. An edited service gets its availability,
 * resources and add-ons from separate reads that may arrive after the form opens;
 * sideDataChanged() folds them in. submit() runs the save through ServiceSaveFlow, which writes
 * the service first because the later writes need its id. showServiceFormPage() ties form, flow
 * and page together, and its flow outlives a failed save so that a retry can continue from it.
 */
#include "features/settings/presentation/service_form_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "features/resources/data/resource_queries.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/service_add_ons.h"
#include "features/settings/presentation/add_on_picker_view_model.h"
#include "features/settings/presentation/category_writes.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"

#include <QUrl>

#include <cmath>

namespace glimmerpad::settings {

namespace {

// Works in whole cents so no rounding creeps in, and puts the sign in front by hand because -50 /
// 100 is 0 and would lose it: 1205 gives "12.05", -50 gives "-0.50".
QString serviceMoneyText(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

// 0.4 reads 40, 0.125 reads 12.50, 0.07 reads 7.
QString percentText(double rate) {
    // Two fixed decimals also hide binary noise such as 7.000000000000001, so the ".00" test below
    // can recognise a whole percentage.
    QString text = QString::number(rate * 100.0, 'f', 2);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    return text;
}

// Whole amounts drop their cents to match what staff would type: 500 cents reads "5", 550 reads
// "5.50".
QString flatText(Money m) {
    return m.cents() % 100 == 0 ? QString::number(m.cents() / 100) : serviceMoneyText(m);
}

// QChar::isDigit also accepts digits of other scripts, hence the ASCII bound; readInteger could
// not parse those later.
QString digitsOnly(const QString& v) {
    QString out;
    for (const QChar c : v)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
    return out;
}

// Lets more than one point through, so "1.2.3" stays in the field; readDecimal then rejects it
// when the form is saved.
QString digitsAndPoints(const QString& v) {
    QString out;
    for (const QChar c : v)
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.'))
            out += c;
    return out;
}

// Returns nullopt for blank text and for text that is no number, which lets values() tell an empty
// field from a typed 0.
std::optional<double> readDecimal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A digit string too long for 64 bits fails the conversion and gives nullopt, the same as a blank
// field.
std::optional<std::int64_t> readInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

// Minutes since midnight as a padded clock time: 545 gives "09:05", and the end of the day, 1440,
// gives "24:00".
QString hhmm(int minute) {
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

const char* kindName(models::ExtraTimeKind k) {
    return models::extraTimeKindName(k);
}

// A name that is not recognised falls back to processing, which is also the kind addExtra() starts
// with.
models::ExtraTimeKind kindOf(const QString& name) {
    if (name == u"blocked")
        return models::ExtraTimeKind::blocked;
    if (name == u"extraServicing")
        return models::ExtraTimeKind::extraServicing;
    return models::ExtraTimeKind::processing;
}

QString requiredText() {
    return tr3("Please fill in all required fields", "請填寫所有必填欄位", "请填写所有必填栏位");
}

// What a failed save left for its message.
struct ServiceSaveMarks {
    // Set when the save threw AddOnsNeedPrimaryUpdate; submit() checks it before the refusal code.
    bool needsUpdate = false;
    std::optional<std::string> refusal;
};

// Notes which add-on failure was thrown, then rethrows so that runFormSave still sees a failed
// save. The arguments are taken by value because a coroutine must own what it uses after a
// suspension, and marks is shared because submit() reads it once the save is over.
QCoro::Task<> runMarkedSave(ServiceFormViewModel::Save save, ServiceFormValues values,
                            std::shared_ptr<ServiceSaveMarks> marks) {
    try {
        co_await save(std::move(values));
    } catch (const AddOnsNeedPrimaryUpdate&) {
        marks->needsUpdate = true;
        throw;
    } catch (const ServiceAddOnRefused& refused) {
        marks->refusal = refused.code();
        throw;
    }
}

QVariantMap pickerProperties(AddOnPickerViewModel* picker) {
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(picker));
    return properties;
}

} // namespace

// Turns an add-on refusal code into staff text. The texts can say that the service was saved
// because ServiceSaveFlow::run writes the add-ons last. An unknown code gives nullopt, and
// submit() then goes on to its other messages.
std::optional<QString> addOnRefusalText(const std::string& code) {
    if (code == "add_on_open_price")
        return tr3("Service saved, but its add-ons were not: one of them is now Open Price and can't be an add-on. Remove it and save again.",
                   "服務已儲存，但加購項目未儲存：其中一項已改為開放定價，不能當加購項目。請移除後再儲存。",
                   "服务已保存，但加购项目未保存：其中一项已改为开放定价，不能当加购项目。请移除后再保存。");
    if (code == "add_on_not_found")
        return tr3("Service saved, but its add-ons were not: one of them no longer exists. Remove it and save again.",
                   "服務已儲存，但加購項目未儲存：其中一項已不存在。請移除後再儲存。",
                   "服务已保存，但加购项目未保存：其中一项已不存在。请移除后再保存。");
    if (code == "add_on_too_many")
        return tr3("Service saved, but its add-ons were not: a service can have at most 10 add-ons.",
                   "服務已儲存，但加購項目未儲存：最多只能有 10 個加購項目。",
                   "服务已保存，但加购项目未保存：最多只能有 10 个加购项目。");
    if (code == "add_on_duplicate")
        return tr3("Service saved, but its add-ons were not: the same add-on appears twice.",
                   "服務已儲存，但加購項目未儲存：同一個加購項目重複了。", "服务已保存，但加购项目未保存：同一个加购项目重复了。");
    if (code == "add_on_self")
        return tr3("Service saved, but its add-ons were not: a service can't be its own add-on.",
                   "服務已儲存，但加購項目未儲存：服務不能加購自己。", "服务已保存，但加购项目未保存：服务不能加购自己。");
    return std::nullopt;
}

// The locale is read from deps_, since deps has already been moved from. The categoryId argument
// matters for a new service; an edited one replaces it with its own category below.
ServiceFormViewModel::ServiceFormViewModel(std::optional<models::ServiceDto> service, std::int64_t categoryId, Deps deps,
                                           Save save, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), save_(std::move(save)), service_(std::move(service)),
      primaryLocale_(deps_.primaryLocale.empty() ? QStringLiteral("en") : QString::fromStdString(deps_.primaryLocale)),
      categoryId_(categoryId) {
    if (deps_.altLocale && !deps_.altLocale->empty())
        altLocale_ = QString::fromStdString(*deps_.altLocale);
    if (service_) {
        const models::ServiceDto& s = *service_;
        deposit_ = new booking::ServiceDepositDraft(s.bookingDepositMode, s.bookingDepositRequired, s.bookingDepositValue, this);
        name_ = s.name;
        nameAlt_ = s.nameAlt.value_or(QString());
        priceType_ = s.priceType.isEmpty() ? QStringLiteral("fixed") : s.priceType;
        // An open price has no amount to show, so the field starts blank; values() supplies 0 for
        // it.
        price_ = priceType_ == u"open" ? QString() : serviceMoneyText(s.price);
        // Takes the first usable duration: an estimate of 0 with a duration of 60 gives "60", and
        // when both are below 1 the field starts at 45, as it does for a new service.
        const std::int64_t m = s.estimatedMinutes >= 1 ? s.estimatedMinutes : s.durationMinutes >= 1 ? s.durationMinutes : 45;
        minutes_ = QString::number(m);
        percent_ = percentText(s.defaultCommissionRate);
        flat_ = s.commissionFlat ? flatText(*s.commissionFlat) : QString();
        for (const auto& seg : s.extraTimes)
            extras_.push_back(Extra{seg.kind, QString::number(seg.durationMinutes)});
        categoryId_ = s.categoryId;
        commissionType_ = s.commissionType.isEmpty() ? QStringLiteral("percent") : s.commissionType;
        autoPrompt_ = s.addOnAutoPrompt;
    } else {
        deposit_ = new booking::ServiceDepositDraft(std::nullopt, false, std::nullopt, this);
        minutes_ = QStringLiteral("45");
        percent_ = QStringLiteral("40");
    }
    connect(deposit_, &booking::ServiceDepositDraft::changed, this, &ServiceFormViewModel::changed);
    // Signals are connected before watch() is called, so a change announced while the watch starts
    // still reaches the form. Category and service list changes need just a redraw, because those
    // lists are read afresh by the getters and not copied into the form.
    if (deps_.queries) {
        auto& categories = deps_.queries->categoriesByType(QStringLiteral("service"));
        connect(&categories, &CatalogueReadBase::changed, this, &ServiceFormViewModel::changed);
        watches_.push_back(categories.watch());
        auto& all = deps_.queries->allServices();
        connect(&all, &CatalogueReadBase::changed, this, &ServiceFormViewModel::changed);
        watches_.push_back(all.watch());
        if (service_) {
            auto& availability = deps_.queries->serviceAvailability(service_->id);
            connect(&availability, &CatalogueReadBase::changed, this, &ServiceFormViewModel::sideDataChanged);
            watches_.push_back(availability.watch());
            // Never from links cached before the form opened.
            auto& links = deps_.queries->serviceAddOnLinks();
            connect(&links, &CatalogueReadBase::changed, this, &ServiceFormViewModel::sideDataChanged);
            // Invalidated before the watch begins; sideDataChanged() also refuses a value that is
            // stale or loading, so the add-on list starts from a fresh read.
            links.invalidate();
            watches_.push_back(links.watch());
        }
    }
    if (deps_.resources) {
        // These callbacks are plain functions, not Qt connections, so Qt does not drop them when
        // the form is destroyed. The QPointer turns null at that point and makes a late call do
        // nothing.
        const QPointer<ServiceFormViewModel> self = this;
        resourceWatch_ = std::shared_ptr<void>(
            deps_.resources->resources().watch(resources::ResourceQueries::wholeStore(), [self] {
                if (self)
                    emit self->changed();
            }));
        if (service_)
            serviceResourceWatch_ = std::shared_ptr<void>(deps_.resources->serviceResources().watch(
                resources::serviceResourcesKey(service_->id), [self] {
                    if (self)
                        self->sideDataChanged();
                }));
    }
    // Must come before sideDataChanged(), which asks leave_ whether the draft has changed and may
    // mark a new starting point.
    leave_.trackDraft<QVariantList>([this] { return draft(); });
    // Called once by hand because reads that already hold a value may have no further change to
    // signal.
    sideDataChanged();
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

// A flat picture of what staff can edit, used by leave_ to tell whether there is unsaved work. A
// new editable field has to be added here, or a change to it would go unnoticed. Extras, days,
// resources and add-ons stay nested lists so that a value moving from one to another cannot
// produce the same picture.
QVariantList ServiceFormViewModel::draft() const {
    QVariantList extras, days, resources, addOns;
    for (const Extra& e : extras_)
        extras << static_cast<int>(e.kind) << e.minutes;
    for (const Day& d : days_)
        days << d.enabled << d.start << d.end;
    for (const std::int64_t id : resourceIds_)
        resources << QVariant::fromValue<qint64>(id);
    for (const std::int64_t id : addOnIds_)
        addOns << QVariant::fromValue<qint64>(id);
    return {name_,      nameAlt_, price_, minutes_,  percent_, flat_, commissionType_,
            priceType_, QVariant::fromValue<qint64>(categoryId_), extras, days, resources, addOns,
            autoPrompt_, deposit_->required(), deposit_->overrideOn(), deposit_->modeText(), deposit_->valueText()};
}

// submit() holds its own reference to this flag and checks it after its await, before touching a
// member again.
ServiceFormViewModel::~ServiceFormViewModel() {
    *alive_ = false;
}

// Each source of an edited service's data is taken once, when its value first arrives; later
// reads never overwrite what staff changed.
void ServiceFormViewModel::sideDataChanged() {
    // A new service has no stored rows to wait for, and the reads below need service_->id.
    if (!service_) {
        emit changed();
        return;
    }
    // What a read fills in while staff changed nothing counts as the form's start.
    const bool untouched = !leave_.unsaved();
    if (deps_.queries && !availabilityLoaded_) {
        auto& read = deps_.queries->serviceAvailability(service_->id);
        // A value that is still being reloaded is passed over; the flag stays false and the next
        // change signal tries again.
        if (read.value() && !read.loading()) {
            availabilityLoaded_ = true;
            for (const auto& row : *read.value()) {
                // Weekdays run from 1 to 7, and another number would index outside days_.
                if (row.weekday < 1 || row.weekday > 7)
                    continue;
                // Weekday 1 is Monday and lands in slot 0. If two rows name the same weekday, the
                // later one wins.
                Day& d = days_[static_cast<std::size_t>(row.weekday - 1)];
                d.enabled = true;
                d.start = row.startMinute;
                d.end = row.endMinute;
            }
        }
    }
    if (deps_.resources && !resourcesLoaded_) {
        const auto value = deps_.resources->serviceResources().value(resources::serviceResourcesKey(service_->id));
        if (value) {
            resourcesLoaded_ = true;
            resourceIds_.clear();
            for (const auto& r : *value)
                resourceIds_.push_back(r.id);
        }
    }
    if (deps_.queries && !addOnsLoaded_) {
        auto& links = deps_.queries->serviceAddOnLinks();
        // Needs a settled, fresh value, because this list is taken once and is later sent back
        // whole when the form is saved.
        if (links.value() && !links.loading() && !links.stale()) {
            addOnsLoaded_ = true;
            // A server without the add-on endpoint counts as loaded with no add-ons; addOnState()
            // reports that case separately as "needsUpdate".
            addOnIds_ = links.value()->noAddOnEndpoint ? std::vector<std::int64_t>() : links.value()->of(service_->id);
        }
    }
    // untouched was worked out before the fills above, as they alter draft() themselves. If staff
    // had already typed something, the old starting point stays and their edit still counts as
    // unsaved.
    if (untouched)
        leave_.markStored();
    emit changed();
}

QString ServiceFormViewModel::title() const {
    return service_ ? tr3("Edit Service", "編輯服務項目", "编辑服务项目") : tr3("Add Service", "新增服務項目", "新增服务项目");
}

void ServiceFormViewModel::setName(const QString& v) {
    name_ = v;
    emit changed();
}
void ServiceFormViewModel::setNameAlt(const QString& v) {
    nameAlt_ = v;
    emit changed();
}
void ServiceFormViewModel::setPrice(const QString& v) {
    price_ = utils::MoneyInputFilter{}.filter(v);
    emit changed();
}
void ServiceFormViewModel::setMinutes(const QString& v) {
    minutes_ = digitsOnly(v);
    emit changed();
}
void ServiceFormViewModel::setCommissionPercent(const QString& v) {
    percent_ = digitsAndPoints(v);
    emit changed();
}
void ServiceFormViewModel::setCommissionFlat(const QString& v) {
    flat_ = digitsAndPoints(v);
    emit changed();
}
// Anything other than "flat" or "tens" becomes "percent", so values() has just three cases to
// handle.
void ServiceFormViewModel::setCommissionType(const QString& v) {
    commissionType_ = v == u"flat" || v == u"tens" ? v : QStringLiteral("percent");
    emit changed();
}
// Switching to open price wipes the amount and turns off the required deposit. Switching back to
// fixed restores neither, so the price has to be typed again.
void ServiceFormViewModel::setPriceType(const QString& v) {
    priceType_ = v == u"open" ? QStringLiteral("open") : QStringLiteral("fixed");
    if (priceType_ == u"open") {
        price_.clear();
        deposit_->setRequired(false);
    }
    emit changed();
}
// QML numbers are doubles, which hold whole ids exactly up to 2^53; categoryEntries() hands the
// ids out as doubles for the same reason.
void ServiceFormViewModel::setCategoryIdValue(double id) {
    categoryId_ = static_cast<std::int64_t>(id);
    emit changed();
}

QString ServiceFormViewModel::nameLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + primaryLocale_ + QStringLiteral(") *");
}

QString ServiceFormViewModel::nameAltLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + altLocale_.value_or(QString()) + tr3(") — optional", ") — 選填", ") — 选填");
}

// Hidden when no mode callback was given. values() uses this too: a hidden commission field is not
// required.
bool ServiceFormViewModel::commissionVisible() const {
    return deps_.commissionMode && deps_.commissionMode() == "service_rate";
}

// The default is the reverse of commissionVisible(): with no callback the availability section is
// shown.
bool ServiceFormViewModel::availabilityShown() const {
    return !deps_.appointmentsEnabled || deps_.appointmentsEnabled();
}

QVariantList ServiceFormViewModel::categoryEntries() const {
    QVariantList out;
    if (!deps_.queries)
        return out;
    const auto& v = deps_.queries->categoriesByType(QStringLiteral("service")).value();
    if (v)
        for (const CategoryDto& c : *v)
            out.append(QVariantMap{{"value", static_cast<double>(c.id)}, {"label", c.name}});
    return out;
}

// A failed read reports "error" even if it still holds an older value; "ready" needs both a value
// and no failure.
QString ServiceFormViewModel::categoryState() const {
    if (!deps_.queries)
        return QStringLiteral("loading");
    auto& read = deps_.queries->categoriesByType(QStringLiteral("service"));
    if (read.value() && !read.failed())
        return QStringLiteral("ready");
    return read.failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString ServiceFormViewModel::categoryError() const {
    if (!deps_.queries || !deps_.queries->categoriesByType(QStringLiteral("service")).failed())
        return QString();
    return errorTextForStaff(deps_.queries->categoriesByType(QStringLiteral("service")).failure());
}

QVariantList ServiceFormViewModel::extras() const {
    QVariantList out;
    for (const Extra& e : extras_)
        out.append(QVariantMap{{"kind", QString::fromLatin1(kindName(e.kind))}, {"minutes", e.minutes}});
    return out;
}

QVariantList ServiceFormViewModel::days() const {
    static const char* names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    QVariantList out;
    for (int i = 0; i < 7; ++i) {
        const Day& d = days_[static_cast<std::size_t>(i)];
        out.append(QVariantMap{{"weekday", i + 1},
                               {"label", QString::fromLatin1(names[i])},
                               {"enabled", d.enabled},
                               {"start", hhmm(d.start)},
                               {"end", hhmm(d.end)}});
    }
    return out;
}

// Compares just which days are on, not their hours. Bit 0 is Monday, so 0x1f is Monday to Friday
// and 0x60 is Saturday and Sunday. Monday and Tuesday alone give 3, which matches no preset and
// returns an empty string.
QString ServiceFormViewModel::preset() const {
    int mask = 0;
    for (int i = 0; i < 7; ++i)
        if (days_[static_cast<std::size_t>(i)].enabled)
            mask |= 1 << i;
    if (mask == 0x7f)
        return QStringLiteral("all");
    if (mask == 0x1f)
        return QStringLiteral("weekdays");
    if (mask == 0x60)
        return QStringLiteral("weekend");
    return QString();
}

// Lists what the store read holds. A selected id that is absent from that list gets no row here
// but stays in resourceIds_ and is still saved.
QVariantList ServiceFormViewModel::resources() const {
    QVariantList out;
    if (!deps_.resources)
        return out;
    const auto list = deps_.resources->resources().value(resources::ResourceQueries::wholeStore());
    if (!list)
        return out;
    for (const auto& r : *list) {
        const bool selected = std::find(resourceIds_.begin(), resourceIds_.end(), r.id) != resourceIds_.end();
        out.append(QVariantMap{{"id", static_cast<double>(r.id)}, {"name", r.name}, {"selected", selected}});
    }
    return out;
}

// The order decides: a server without the endpoint wins over the rest, and a failed read shows
// only while an edited service's list has not been taken. Once it has, a later failure does not
// hide the rows.
QString ServiceFormViewModel::addOnState() const {
    if (deps_.queries) {
        auto& links = deps_.queries->serviceAddOnLinks();
        if (links.value() && links.value()->noAddOnEndpoint)
            return QStringLiteral("needsUpdate");
        if (service_ && !addOnsLoaded_ && links.failed())
            return QStringLiteral("failed");
    }
    return addOnIds_.empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

// Joins the chosen ids with the service list to get names and prices, keeping the saved order. An
// id with no match still gets a row, so staff can remove it.
QVariantList ServiceFormViewModel::addOnRows() const {
    QVariantList out;
    const std::vector<models::ServiceDto>* all = nullptr;
    bool loaded = false;
    if (deps_.queries) {
        auto& read = deps_.queries->allServices();
        if (read.value())
            all = &*read.value();
        // Until the list has settled, an id without a match is merely unknown and shows "…";
        // calling it unavailable would flash a warning during loading.
        loaded = read.value() && !read.loading();
    }
    const int n = static_cast<int>(addOnIds_.size());
    for (int i = 0; i < n; ++i) {
        const std::int64_t id = addOnIds_[static_cast<std::size_t>(i)];
        const models::ServiceDto* found = nullptr;
        if (all)
            for (const auto& s : *all)
                if (s.id == id)
                    found = &s;
        const bool missing = loaded && !found;
        // Inactive and open-price services are flagged as well, the latter being what the
        // "add_on_open_price" refusal is about.
        const bool unavailable = missing || (found && (!found->isActive || found->priceType == u"open"));
        out.append(QVariantMap{{"id", static_cast<double>(id)},
                               {"name", found ? found->name : QStringLiteral("…")},
                               {"price", found ? utils::formatMoney(found->price.dollars()) : QString()},
                               {"unavailable", unavailable},
                               {"unknown", !found},
                               {"canUp", i > 0},
                               {"canDown", i < n - 1}});
    }
    return out;
}

// A new service can pick at once. An edited one waits for its stored list, since sideDataChanged()
// would overwrite picks made before it arrived.
bool ServiceFormViewModel::canAddAddOns() const {
    if (addOnState() == u"needsUpdate")
        return false;
    return !service_ || addOnsLoaded_;
}

void ServiceFormViewModel::setAddOnAutoPrompt(bool on) {
    autoPrompt_ = on;
    emit changed();
}

QString ServiceFormViewModel::servicesScope() const {
    return deps_.servicesScope ? QString::fromStdString(deps_.servicesScope()) : QStringLiteral("all");
}

void ServiceFormViewModel::addExtra() {
    extras_.push_back(Extra{models::ExtraTimeKind::processing, QStringLiteral("15")});
    emit changed();
}

void ServiceFormViewModel::removeExtra(int index) {
    if (index < 0 || index >= static_cast<int>(extras_.size()))
        return;
    extras_.erase(extras_.begin() + index);
    emit changed();
}

void ServiceFormViewModel::setExtraKind(int index, const QString& kind) {
    if (index < 0 || index >= static_cast<int>(extras_.size()))
        return;
    extras_[static_cast<std::size_t>(index)].kind = kindOf(kind);
    emit changed();
}

// Blank text is allowed while typing; values() drops a segment whose minutes are blank or 0.
void ServiceFormViewModel::setExtraMinutes(int index, const QString& text) {
    if (index < 0 || index >= static_cast<int>(extras_.size()))
        return;
    extras_[static_cast<std::size_t>(index)].minutes = digitsOnly(text);
    emit changed();
}

// Only the switch changes, so a day turned off and on again keeps its hours.
void ServiceFormViewModel::setDayEnabled(int weekday, bool on) {
    if (weekday < 1 || weekday > 7)
        return;
    days_[static_cast<std::size_t>(weekday - 1)].enabled = on;
    emit changed();
}

// The upper bound is 1440 inclusive, which hhmm() shows as "24:00". Input out of range is ignored
// without a signal.
void ServiceFormViewModel::setDayStart(int weekday, int minute) {
    if (weekday < 1 || weekday > 7 || minute < 0 || minute > 24 * 60)
        return;
    days_[static_cast<std::size_t>(weekday - 1)].start = minute;
    emit changed();
}

void ServiceFormViewModel::setDayEnd(int weekday, int minute) {
    if (weekday < 1 || weekday > 7 || minute < 0 || minute > 24 * 60)
        return;
    days_[static_cast<std::size_t>(weekday - 1)].end = minute;
    emit changed();
}

// Sets each of the seven switches, so days outside the preset go off and an unknown name clears
// the week. Hours are left as they were. Slots 0 to 4 are Monday to Friday.
void ServiceFormViewModel::applyPreset(const QString& preset) {
    for (int i = 0; i < 7; ++i) {
        bool on = false;
        if (preset == u"all")
            on = true;
        else if (preset == u"weekdays")
            on = i < 5;
        else if (preset == u"weekend")
            on = i >= 5;
        days_[static_cast<std::size_t>(i)].enabled = on;
    }
    emit changed();
}

// A re-added id goes to the end: toggling 1 twice in {1, 2} leaves {2, 1}, and draft() lists the
// ids in that order.
void ServiceFormViewModel::toggleResource(qint64 id) {
    const auto it = std::find(resourceIds_.begin(), resourceIds_.end(), id);
    if (it == resourceIds_.end())
        resourceIds_.push_back(id);
    else
        resourceIds_.erase(it);
    emit changed();
}

// Moves an entry so that it ends at index + offset, and ignores a move past either end. Because
// the entry is erased first, the target is a position in the shortened list: moving index 0 of [A,
// B, C] by 2 leaves [B, C], and inserting at 2 gives [B, C, A].
void ServiceFormViewModel::moveAddOn(int index, int offset) {
    const int n = static_cast<int>(addOnIds_.size());
    const int to = index + offset;
    if (index < 0 || index >= n || to < 0 || to >= n)
        return;
    const std::int64_t id = addOnIds_[static_cast<std::size_t>(index)];
    addOnIds_.erase(addOnIds_.begin() + index);
    addOnIds_.insert(addOnIds_.begin() + to, id);
    emit changed();
}

void ServiceFormViewModel::removeAddOn(int index) {
    if (index < 0 || index >= static_cast<int>(addOnIds_.size()))
        return;
    addOnIds_.erase(addOnIds_.begin() + index);
    emit changed();
}

void ServiceFormViewModel::retryAddOns() {
    if (deps_.queries)
        deps_.queries->retryFailedAddOnLinks();
}

void ServiceFormViewModel::setAddOnIds(std::vector<std::int64_t> ids) {
    addOnIds_ = std::move(ids);
    emit changed();
}

// A QCoro task starts at once and keeps running when its handle is dropped, so the result can be
// ignored here.
void ServiceFormViewModel::pickAddOns() {
    runPickAddOns();
}

QCoro::Task<> ServiceFormViewModel::runPickAddOns() {
    KitDialogs* dialogs = deps_.services.dialogs;
    if (!dialogs || !canAddAddOns())
        co_return;
    // The form may be destroyed while the dialog is open, so both it and the picker are watched
    // through QPointers and tested after the await.
    const QPointer<ServiceFormViewModel> self = this;
    std::optional<std::int64_t> own;
    if (service_)
        own = service_->id;
    auto* picker = new AddOnPickerViewModel(deps_.queries, own, addOnIds_, this);
    const QPointer<AddOnPickerViewModel> held = picker;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/AddOnPickerDialog.qml"));
    const QVariantMap properties = pickerProperties(picker);
    const QVariant answer = co_await dialogs->showSettings(url, properties);
    // Without a valid, non-null answer the current add-ons stay as they are.
    if (self && held && answer.isValid() && !answer.isNull())
        self->setAddOnIds(held->picked());
    // Runs whatever the answer was; otherwise each opening would leave a picker behind until the
    // form itself goes.
    if (held)
        held->deleteLater();
}

void ServiceFormViewModel::toastError(const QString& text) const {
    if (deps_.services.toast)
        deps_.services.toast->error(text);
}

// Checks the fields and gathers them for saving. The first problem found shows one toast and
// returns nullopt. The checks run in order: too short a duration, required fields with the
// commission, then the deposit, so nothing is sent unless they all pass.
std::optional<ServiceFormValues> ServiceFormViewModel::values() {
    const QString name = name_.trimmed();
    // An open price counts as 0, which lets the blank price field pass the completeness check.
    std::optional<double> price = priceType_ == u"open" ? std::optional<double>(0.0) : readDecimal(price_);
    const std::optional<std::int64_t> minutes = readInteger(minutes_);
    // Handled before the general check so that "4" gets its own message; a blank duration falls
    // through to the required-fields text.
    if (minutes && *minutes < 5) {
        toastError(tr3("Duration must be at least 5 minutes", "服務時長至少要 5 分鐘", "服务时长至少要 5 分钟"));
        return std::nullopt;
    }
    const bool complete = !name.isEmpty() && price && *price >= 0 && minutes && categoryId_ > 0;
    ServiceFormValues v;
    // With the commission section visible, the amount for the chosen type is required: "flat"
    // needs flat_, "percent" needs percent_, and "tens" needs neither. The first and last store a
    // rate of 0.
    if (commissionVisible()) {
        if (commissionType_ == u"flat") {
            const auto flat = readDecimal(flat_);
            if (!complete || !flat) {
                toastError(requiredText());
                return std::nullopt;
            }
            v.defaultCommissionRate = 0;
            v.commissionFlat = Money::fromDollars(*flat).value_or(Money());
        } else if (commissionType_ == u"tens") {
            if (!complete) {
                toastError(requiredText());
                return std::nullopt;
            }
            v.defaultCommissionRate = 0;
        } else {
            const auto percent = readDecimal(percent_);
            if (!complete || !percent) {
                toastError(requiredText());
                return std::nullopt;
            }
            // The field holds a percentage and the service stores a fraction: "12.50" becomes
            // 0.125.
            v.defaultCommissionRate = *percent / 100.0;
        }
    } else {
        // Staff cannot see the commission section here, so a blank field must not block the save;
        // it counts as 0. Values loaded from an edited service pass through, "40" going back to
        // 0.4.
        v.defaultCommissionRate = readDecimal(percent_).value_or(0.0) / 100.0;
        if (commissionType_ == u"flat")
            if (const auto flat = readDecimal(flat_))
                v.commissionFlat = Money::fromDollars(*flat).value_or(Money());
        if (!complete) {
            toastError(requiredText());
            return std::nullopt;
        }
    }
    if (!deposit_->validate()) {
        toastError(tr3("Check the deposit settings.", "請檢查定金設定。", "请检查定金设置。"));
        return std::nullopt;
    }
    v.name = name;
    if (const QString alt = nameAlt_.trimmed(); !alt.isEmpty())
        v.nameAlt = alt;
    // Lets the update tell a second name that was blanked on screen from one whose field was not
    // shown.
    v.nameAltShown = showNameAlt();
    v.price = Money::fromDollars(*price).value_or(Money());
    v.categoryId = categoryId_;
    v.estimatedMinutes = *minutes;
    v.commissionType = commissionType_;
    for (const Extra& e : extras_) {
        // Blank, unreadable and 0 minutes all come out as 0 and are left out.
        const std::int64_t m = readInteger(e.minutes).value_or(0);
        if (m > 0)
            v.extraTimes.push_back(models::ExtraTimeSegment{e.kind, m});
    }
    // Days that are off send no row; slot 0 goes out as weekday 1.
    for (int i = 0; i < 7; ++i) {
        const Day& d = days_[static_cast<std::size_t>(i)];
        if (d.enabled)
            v.availabilityRows.push_back(booking::ServiceAvailabilityRow{i + 1, d.start, d.end});
    }
    v.selectedResourceIds = resourceIds_;
    // If the stored add-ons of an edited service have not arrived, the ids stay unset and
    // ServiceSaveFlow::run skips the add-on write. Sending the empty list instead would erase
    // them.
    if (!service_ || addOnsLoaded_) {
        v.addOnServiceIds = addOnIds_;
        // The prompt is stored as off when there are no add-ons to offer, though the switch in the
        // form keeps its position.
        v.addOnAutoPrompt = autoPrompt_ && !addOnIds_.empty();
    }
    v.priceType = priceType_;
    v.bookingDepositRequired = deposit_->required();
    const auto [mode, value] = deposit_->overrideValue();
    v.bookingDepositMode = mode;
    v.bookingDepositValue = value;
    return v;
}

void ServiceFormViewModel::save() {
    submit();
}

// Hands submit() over as the way to save on leaving, so that path goes through the same checks and
// messages as the save button.
void ServiceFormViewModel::leave() {
    leave_.leave(deps_.services.dialogs, [this] { return submit(); });
}

// Resolves to true only when the save succeeded. A second call during a save returns false at
// once, as does input that values() refuses.
QCoro::Task<bool> ServiceFormViewModel::submit() {
    if (saving_ || !save_)
        co_return false;
    std::optional<ServiceFormValues> v = values();
    if (!v)
        co_return false;
    // Copied before the await, because afterwards this may be gone and even reading alive_ would
    // be invalid.
    const auto alive = alive_;
    saving_ = true;
    emit changed();
    auto marks = std::make_shared<ServiceSaveMarks>();
    // Local copies go into the action, so the running save does not depend on the form. The lambda
    // is no coroutine itself: it passes copies to runMarkedSave, whose frame then owns them.
    const Save save = save_;
    const ServiceFormValues values = *v;
    std::function<QCoro::Task<>()> action = [save, values, marks] { return runMarkedSave(save, values, marks); };
    const booking::FormSaveResult result =
        co_await booking::runFormSave(deps_.services.report, "service", std::move(action));
    // The form was destroyed meanwhile, so the result is returned without touching members or
    // emitting signals.
    if (!*alive)
        co_return result.ok;
    saving_ = false;
    emit changed();
    if (result.ok) {
        emit finished();
        co_return true;
    }
    QString message;
    // Add-on failures come first because they have the most exact texts. Next, a result without
    // deposit details gets the general failure text; otherwise the deposit draft takes the
    // server's error and the message names it.
    if (marks->needsUpdate)
        message = tr3("Update the main device first, then try again.", "請先更新主機版本，再試一次。", "请先更新主机版本，再试一次。");
    else if (marks->refusal && addOnRefusalText(*marks->refusal))
        message = *addOnRefusalText(*marks->refusal);
    else if (!result.deposit)
        message = menuWriteFailedText();
    else {
        deposit_->applyServerError(*result.deposit);
        message = booking::depositFormErrorText(*result.deposit, deposit_->mode() == QStringLiteral("percent"));
    }
    if (deps_.services.toast)
        showSaveFailedToast(deps_.services.toast, message);
    co_return false;
}

// Writes the service, then its availability, resources and add-ons, one after another. There is no
// rollback: an exception stops the sequence and leaves the earlier writes stored. A retry runs it
// from the top with the same flow, whose shared_ptr is held by value so it lives as long as the
// coroutine.
QCoro::Task<> ServiceSaveFlow::run(std::shared_ptr<ServiceSaveFlow> flow, ServiceFormValues v) {
    const ScreenServices s = flow->services_;
    ServiceRepository services(s.client);
    if (!flow->serviceId_) {
        ServiceCreate in;
        in.name = v.name;
        in.price = v.price;
        in.categoryId = v.categoryId;
        in.nameAlt = v.nameAlt;
        in.estimatedMinutes = v.estimatedMinutes;
        in.defaultCommissionRate = v.defaultCommissionRate;
        in.commissionType = v.commissionType;
        in.commissionFlat = v.commissionFlat;
        in.extraTimes = v.extraTimes;
        in.priceType = v.priceType;
        in.bookingDepositRequired = v.bookingDepositRequired;
        in.bookingDepositMode = v.bookingDepositMode;
        in.bookingDepositValue = v.bookingDepositValue;
        in.addOnAutoPrompt = v.addOnAutoPrompt.value_or(false);
        const models::ServiceDto created = co_await services.create(std::move(in));
        // Remembered as soon as the service exists. If a later step fails, the next attempt takes
        // the update branch instead of creating the service a second time.
        flow->serviceId_ = created.id;
        flow->created_ = true;
    } else {
        ServiceUpdate in;
        in.id = *flow->serviceId_;
        in.name = v.name;
        // Three cases: a typed name is stored, a blank one clears the stored name if its field was
        // shown, and a blank one whose field was hidden is left out of the update so the stored
        // name survives.
        in.nameAlt = v.nameAlt        ? FieldUpdate<QString>::to(*v.nameAlt)
                     : v.nameAltShown ? FieldUpdate<QString>::null()
                                      : FieldUpdate<QString>::leftOut();
        in.price = v.price;
        in.categoryId = v.categoryId;
        in.estimatedMinutes = v.estimatedMinutes;
        in.defaultCommissionRate = v.defaultCommissionRate;
        in.commissionType = v.commissionType;
        // An unset flat amount is sent as null, so changing from "flat" to "percent" clears the
        // old amount. The deposit overrides below work the same way.
        in.commissionFlat = v.commissionFlat ? FieldUpdate<Money>::to(*v.commissionFlat) : FieldUpdate<Money>::null();
        in.extraTimes = v.extraTimes;
        in.priceType = v.priceType;
        in.bookingDepositRequired = v.bookingDepositRequired;
        in.bookingDepositMode =
            v.bookingDepositMode ? FieldUpdate<QString>::to(*v.bookingDepositMode) : FieldUpdate<QString>::null();
        in.bookingDepositValue = v.bookingDepositValue ? FieldUpdate<std::int64_t>::to(*v.bookingDepositValue)
                                                       : FieldUpdate<std::int64_t>::null();
        in.addOnAutoPrompt = v.addOnAutoPrompt;
        co_await services.update(std::move(in));
    }
    const std::int64_t id = *flow->serviceId_;
    ServiceAvailabilityRepository availability(s.client);
    co_await availability.replace(id, v.availabilityRows);
    resources::ResourceRepository resourceRepository(s.client);
    co_await resourceRepository.setServiceResources(id, v.selectedResourceIds);
    // Unset means the stored add-ons were not known to the form, so they are left alone; an empty
    // list is a real choice and goes on.
    if (!v.addOnServiceIds)
        co_return;
    std::vector<std::int64_t> stored;
    if (flow->queries_) {
        const auto& links = flow->queries_->serviceAddOnLinks().value();
        if (links)
            stored = links->of(id);
    }
    // Order counts in this comparison, so [1, 2] against [2, 1] is written. With no links read,
    // stored stays empty, and a service without add-ons makes no add-on request.
    if (stored == *v.addOnServiceIds)
        co_return;
    ServiceAddOnRepository addOns(s.client);
    co_await addOns.replace(id, *v.addOnServiceIds);
    // Reached only after replace() succeeded; the cached links still hold the old list at this
    // point.
    if (flow->queries_)
        flow->queries_->serviceAddOnLinks().invalidate();
}

QCoro::Task<bool> showServiceFormPage(ServiceFormViewModel::Deps deps, std::optional<models::ServiceDto> service,
                                      std::int64_t categoryId, QPointer<QObject> owner) {
    // Taken before deps is moved into the form below; the id and the toast are copied out early
    // for the same reason.
    KitDialogs* dialogs = deps.services.dialogs;
    if (!dialogs || !owner)
        co_return false;
    std::optional<std::int64_t> id;
    if (service)
        id = service->id;
    // One flow serves all saves of this page, which is how the id of a newly created service
    // carries over from a failed attempt to the next.
    auto flow = std::make_shared<ServiceSaveFlow>(deps.services, deps.queries, id);
    ServiceFormViewModel::Save save = [flow](ServiceFormValues values) { return ServiceSaveFlow::run(flow, std::move(values)); };
    const QPointer<AppToast> toast = deps.services.toast;
    auto* form = new ServiceFormViewModel(std::move(service), categoryId, std::move(deps), std::move(save), owner.data());
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/ServiceFormPage.qml"));
    const QPointer<QObject> page = form;
    const bool saved = co_await showFormPage(dialogs, url, page);
    // The toast is skipped if the owner went away while the page was open, but the caller still
    // learns that the save succeeded.
    if (saved && owner)
        showCloudSaveFeedback(toast, CloudSaveScope::menu, true, tr3("Service saved", "服務已儲存", "服务已保存"));
    co_return saved;
}

} // namespace glimmerpad::settings

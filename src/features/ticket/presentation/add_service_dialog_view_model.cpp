/*
 * Drives the service picker of a ticket: it loads the catalogue, filters it into rows for QML, and
 * writes one line for each accepted tap. The work runs in coroutines that may outlast the dialog,
 * so they hold a shared alive flag, which the destructor clears, and test it before touching
 * members after a wait. A second flag, cleared by closing, stops the follow-ups that need a
 * visible dialog. Loading must succeed before a tap can add something, and each change of state is
 * announced through one signal that refreshes all properties.
 */
#include "features/ticket/presentation/add_service_dialog_view_model.h"

#include "core/network/http/api_error.h"
#include "core/utils/refusal_words.h"
#include "features/ticket/presentation/ticket_line_sections.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/open_price_gate.h"

#include <QDebug>

namespace glimmerpad::ticket {

namespace {

// Rethrows the error to sort it by type: an API error gives its kind name, others a fixed word.
// The pointer must hold an exception, since rethrowing a null one is undefined.
QString typeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        return QString::fromStdString(network::apiErrorKindName(e.kind));
    } catch (const std::exception&) {
        return QStringLiteral("exception");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

obs::ObsEventDraft ticketAddServiceFailed(const std::exception_ptr& error, std::int64_t ticketId,
                                          nlohmann::ordered_json extra) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "ticket add service failed (" + typeName(error).toStdString() + ")";
    nlohmann::ordered_json context{{"reason", "ticket_add_service_failed"}, {"screen", "ticket_detail"}, {"ticketId", ticketId}};
    // Entries from the caller are copied last, so one with the same key, such as "screen",
    // replaces the value set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        context[it.key()] = it.value();
    draft.context = std::move(context);
    draft.error = error;
    return draft;
}

// Only a 400 reply with the matching code gets its own text; every other error, including an API
// error without a reply, falls through the empty handler to the general sentence.
QString addServiceFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 400 && e.errorCode() == "invalid_line_customer")
            return *refusalWords(activeLanguage(), "invalid_line_customer");
    } catch (...) {
    }
    return tr3("Couldn't add the service. Please try again.", "無法新增服務項目，請再試一次。", "无法新增服务项目，请再试一次。");
}

AddServiceDialogViewModel::AddServiceDialogViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

void AddServiceDialogViewModel::reload() {
    load();
}

// Clears the failure and signals first, so a retry shows "loading" at once if no list is held. An
// earlier list is replaced only on success, so a failed reload leaves the old rows usable.
QCoro::Task<> AddServiceDialogViewModel::load() {
    // The copy keeps the flag itself alive in the coroutine after the view model is destroyed,
    // when reading the member would no longer be valid.
    const auto alive = alive_;
    failed_ = false;
    emit changed();
    try {
        // A missing loader is thrown as an error so that it takes the same logging, reporting and
        // failed state as a loader that fails.
        if (!deps_.loadServices)
            throw std::runtime_error("no catalogue");
        auto services = co_await deps_.loadServices();
        if (!*alive)
            co_return;
        services_ = std::move(services);
    } catch (...) {
        if (!*alive)
            co_return;
        const auto error = std::current_exception();
        const std::string text = obs::failureText(error);
        qDebug().noquote() << "[AddServiceDialog] services load failed:" << QString::fromStdString(text);
        if (deps_.report) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "AddServiceDialog services load failed: " + text;
            draft.context = {{"kind", typeName(error).toStdString()}, {"ticketId", deps_.ticketId}};
            draft.error = error;
            deps_.report(std::move(draft));
        }
        failed_ = true;
    }
    emit changed();
}

// A held list wins over the failure flag, so "failed" appears only when there is nothing to show.
QString AddServiceDialogViewModel::state() const {
    if (services_)
        return QStringLiteral("ready");
    return failed_ ? QStringLiteral("failed") : QStringLiteral("loading");
}

QVariantMap AddServiceDialogViewModel::texts() const {
    return {{"title", tr3("Add service", "新增服務", "新增服务")},
            {"search", tr3("Search…", "搜尋…", "搜寻…")},
            {"ownerCaption", tr3("Who is this service for?", "這項服務是給誰的？", "这项服务是给谁的？")},
            {"failed", tr3("Couldn't load services. Please try again.", "無法載入服務項目，請再試一次。",
                           "无法载入服务项目，请再试一次。")},
            {"empty", QStringLiteral("—")}};
}

// The "all" entry comes first and is present even before the list loads. Groups follow in the
// order they first occur: Hair, Nails, Hair gives All, Hair, Nails. Services without a group are
// reachable only through "all" or its search.
QVariantList AddServiceDialogViewModel::categories() const {
    QVariantList out{QVariantMap{{"key", QStringLiteral("all")},
                                 {"label", tr3("All", "全部", "全部")},
                                 {"selected", category_ == QLatin1String("all")}}};
    if (!services_)
        return out;
    QStringList seen;
    for (const auto& s : *services_) {
        if (s.group.isEmpty() || seen.contains(s.group))
            continue;
        seen << s.group;
        out << QVariantMap{{"key", s.group}, {"label", s.group}, {"selected", category_ == s.group}};
    }
    return out;
}

QVariantList AddServiceDialogViewModel::owners() const {
    QVariantList out;
    for (std::size_t i = 0; i < deps_.owners.size(); ++i)
        out << QVariantMap{{"index", int(i)}, {"label", deps_.owners[i].label}, {"selected", int(i) == owner_}};
    return out;
}

// Category and search must both match. The button text comes from the lines added in this dialog:
// 0 shows "+", 1 shows "✓" and 3 shows "×3". A duration of zero or less is left blank.
QVariantList AddServiceDialogViewModel::rows() const {
    QVariantList out;
    if (!services_)
        return out;
    for (const auto& s : *services_) {
        if (category_ != QLatin1String("all") && s.group != category_)
            continue;
        if (!query_.isEmpty() && !s.name.toLower().contains(query_))
            continue;
        const int count = addedCount(s.id);
        const bool busy = busy_.count(s.id) > 0;
        out << QVariantMap{
            {"id", QVariant::fromValue<qlonglong>(s.id)},
            {"name", s.name},
            {"minutes", s.minutes > 0 ? QString::number(s.minutes) + QStringLiteral(" min") : QString()},
            {"priceText", isOpenPriceType(s.priceType) ? tr3("Open Price", "開放定價", "开放定价") : shortMoneyText(s.price)},
            {"busy", busy},
            {"count", count},
            {"buttonText", count == 0 ? QStringLiteral("+") : count == 1 ? QStringLiteral("✓") : QStringLiteral("×") + QString::number(count)}};
    }
    return out;
}

void AddServiceDialogViewModel::selectCategory(const QString& key) {
    category_ = key;
    emit changed();
}

// Trimmed and lowercased once here, because the row filter lowercases only the service name before
// comparing.
void AddServiceDialogViewModel::setQuery(const QString& text) {
    query_ = text.trimmed().toLower();
    emit changed();
}

// Rejecting indexes outside the list keeps the stored one usable for the owner lookup; with no
// owners every index is refused.
void AddServiceDialogViewModel::selectOwner(int index) {
    if (index < 0 || index >= int(deps_.owners.size()))
        return;
    owner_ = index;
    emit changed();
}

std::optional<std::int64_t> AddServiceDialogViewModel::lineCustomerId() const {
    if (deps_.owners.empty() || owner_ >= int(deps_.owners.size()))
        return std::nullopt;
    return deps_.owners[owner_].customerId;
}

int AddServiceDialogViewModel::addedCount(std::int64_t serviceId) const {
    const auto found = added_.find(serviceId);
    return found == added_.end() ? 0 : found->second;
}

// The request to close is signalled once, however often this is called. Writes under way see the
// cleared flag after their next wait.
void AddServiceDialogViewModel::close() {
    if (!shown_)
        return;
    shown_ = false;
    emit closeRequested();
}

void AddServiceDialogViewModel::add(qlonglong serviceId) {
    runAdd(serviceId);
}

QCoro::Task<> AddServiceDialogViewModel::runAdd(std::int64_t serviceId) {
    // The busy check is per service: a second tap during a write is dropped, while a different
    // service can be added at the same time.
    if (!services_ || busy_.count(serviceId) || !shown_)
        co_return;
    const auto found = std::find_if(services_->begin(), services_->end(), [serviceId](const auto& s) { return s.id == serviceId; });
    if (found == services_->end())
        co_return;
    // Copied because a reload during one of the waits below can replace the list and leave the
    // iterator dangling.
    const PickerChoice service = *found;
    const auto alive = alive_;
    std::optional<Money> customPrice;
    if (isOpenPriceType(service.priceType)) {
        if (!deps_.promptOpenPrice)
            co_return;
        customPrice = co_await deps_.promptOpenPrice(service.name);
        // A cancelled price ends the tap here, before a held token is taken, so that token remains
        // for the next tap.
        if (!*alive || !customPrice || !shown_)
            co_return;
    }
    // No early return follows this mark, so the erase at the end is reached whether the write
    // succeeds or fails.
    busy_.insert(serviceId);
    emit changed();
    // A grant covers every tap; without one the pending token serves this tap (and its add-ons) only.
    std::optional<std::string> token = deps_.grantToken;
    if (!token && deps_.takeHeldToken)
        token = deps_.takeHeldToken();
    // The owner is fixed now, so choosing another one during the write does not affect this line
    // or its add-ons. The other copies let the write report its outcome after the view model is
    // gone.
    const auto customerId = lineCustomerId();
    const auto repo = deps_.repository;
    const std::int64_t ticketId = deps_.ticketId;
    const auto changedCallback = deps_.changed;
    const auto report = deps_.report;
    try {
        AddServiceOptions options;
        options.customPrice = customPrice;
        options.actionToken = token;
        const auto lineId = co_await repo->addService(ticketId, customerId, service.price, service.id, service.name, options);
        // Called even when the dialog has gone, since the line is on the ticket and the panel must
        // read it.
        if (changedCallback)
            changedCallback();
        if (*alive && shown_)
            ++added_[serviceId];
        // Awaited inside the same try, so a failed add-on is reported and shown like a failed
        // service, although the service itself is already written and counted.
        if (*alive && service.addOnAutoPrompt)
            co_await offerAddOns(service, lineId, customerId, token);
    } catch (...) {
        const auto error = std::current_exception();
        qDebug().noquote() << "[TicketAddService] addService failed:" << QString::fromStdString(obs::failureText(error));
        if (report)
            report(ticketAddServiceFailed(error, ticketId));
        if (*alive && shown_ && deps_.errorToast)
            deps_.errorToast(addServiceFailureText(error));
    }
    // The members exist only while the flag is true; a destroyed view model has no busy mark to
    // clear.
    if (*alive) {
        busy_.erase(serviceId);
        emit changed();
    }
}

// Takes its arguments by value so they live in the coroutine across the waits. After the offer is
// answered it uses only locals, which lets the add-ons be written with the dialog closed.
QCoro::Task<> AddServiceDialogViewModel::offerAddOns(PickerChoice service, std::optional<std::int64_t> lineId,
                                                     std::optional<std::int64_t> customerId,
                                                     std::optional<std::string> token) {
    if (!shown_ || !deps_.offerAddOns)
        co_return;
    // The dialog may close while the offer is open: what the writes need is copied first.
    const auto repo = deps_.repository;
    const auto changedCallback = deps_.changed;
    const std::int64_t ticketId = deps_.ticketId;
    const auto chosen = co_await deps_.offerAddOns(service.id, service.name);
    // Nothing was written, and the caller has already announced the service line.
    if (chosen.empty())
        co_return;
    try {
        // Written one after another, each linked to the new service line. If the second of three
        // fails, the first stays and the third is not tried.
        for (const auto& a : chosen) {
            AddServiceOptions options;
            options.addOnOfLineId = lineId;
            options.actionToken = token;
            co_await repo->addService(ticketId, customerId, a.price, a.id, a.name, options);
        }
    } catch (...) {
        // The lines already written stay: the panel reads them before the failure is shown.
        if (changedCallback)
            changedCallback();
        // Passed on to the handler in the calling coroutine, which does the reporting and the
        // toast.
        throw;
    }
    if (changedCallback)
        changedCallback();
}

} // namespace glimmerpad::ticket

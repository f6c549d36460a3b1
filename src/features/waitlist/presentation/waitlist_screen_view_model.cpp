/*
 * Feeds the waitlist page: a query loads all entries, and the page reads them as display rows that
 * are rebuilt on each read. Offering and removing run as detached tasks whose failures go to one
 * shared handler. Removal waits for a dialog, during which the page may be destroyed, so a shared
 * flag tells the resumed coroutine whether the view model still exists.
 */
#include "features/waitlist/presentation/waitlist_screen_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <iostream>

namespace glimmerpad::waitlist {

namespace {

// What the page does not catch: printed and filed as a "crash" event, as every uncaught failure is.
utils::DetachedFailure uncaughtWaitlistFailure(std::shared_ptr<const ScreenServices> services) {
    // Captures the services by value because a detached task can fail after the page is gone.
    return [services](std::exception_ptr error) {
        const std::string text = obs::failureText(error);
        std::cerr << "Uncaught zone error: " << text << std::endl;
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = text;
        draft.error = error;
        services->file(std::move(draft));
    };
}

} // namespace

WaitlistScreenViewModel::WaitlistScreenViewModel(std::shared_ptr<const ScreenServices> services,
                                                 std::shared_ptr<WaitlistRepository> repository, QObject* parent)
    : QObject(parent), services_(std::move(services)), repository_(std::move(repository)),
      query_(new QueryOf<WaitlistEntries>(QStringLiteral("waitlist"), this)) {
    // The fetch closure holds the repository itself and not this object. It has to be set before
    // the reload at the end of the constructor.
    const auto repository_copy = repository_;
    query_->setFetch([repository_copy] { return repository_copy->fetchAll(); });
    query_->watch(*services_, data::DataDomainSet{models::DataDomain::waitlist});
    connect(query_, &Query::changed, this, &WaitlistScreenViewModel::changed);
    // Row texts are translated when read, so a language change needs only a new read, not a new
    // fetch.
    services_->onLanguageChange(this, [this] { emit changed(); });
    query_->reload();
}

// Coroutines still waiting hold their own share of the flag and see it turn false.
WaitlistScreenViewModel::~WaitlistScreenViewModel() {
    *alive_ = false;
}

QVariantList WaitlistScreenViewModel::entries() const {
    QVariantList out;
    // No value loaded yet reads as an empty list.
    if (!query_->value())
        return out;
    for (const auto& e : *query_->value()) {
        const bool offered = e.status == u"offered";
        // The fetch asks for every status, so cancelled and unknown ones are dropped here.
        if (!offered && e.status != u"waiting")
            continue;
        // Converted to local time before the day is taken: 23:30 UTC on 5 March reads as 3/6 at
        // UTC+8.
        const QDate added = e.createdAt.toLocalTime().date();
        QVariantMap row;
        row.insert(QStringLiteral("id"), QVariant::fromValue(static_cast<qint64>(e.id)));
        row.insert(QStringLiteral("title"), tr3("Customer #", "顧客 #", "顾客 #") + QString::number(e.customerId));
        row.insert(QStringLiteral("subtitle"), tr3("Added ", "加入於 ", "加入于 ") + QString::number(added.month()) +
                                                   QStringLiteral("/") + QString::number(added.day()));
        row.insert(QStringLiteral("offered"), offered);
        out.push_back(row);
    }
    return out;
}

void WaitlistScreenViewModel::offer(int id) {
    utils::detach(repository_->offer(id), uncaughtWaitlistFailure(services_));
}

void WaitlistScreenViewModel::remove(int id) {
    utils::detach(runRemove(id), uncaughtWaitlistFailure(services_));
}

QCoro::Task<> WaitlistScreenViewModel::runRemove(std::int64_t id) {
    // Copied before the first suspension, since no member may be touched once the dialog has been
    // awaited.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<const ScreenServices> services = services_;
    const std::shared_ptr<WaitlistRepository> repository = repository_;
    if (!services->dialogs)
        co_return;
    const QString message = tr3("Remove this client from the waitlist?", "要將這位顧客移出候位名單嗎？",
                                "要将这位顾客移出候位名单吗？");
    // The two buttons read the same in every language.
    const bool confirmed = co_await services->dialogs->confirmSettings(QString(), message, QStringLiteral("Remove"),
                                                                       QStringLiteral("Cancel"));
    // If the page was closed while the dialog was open, even a confirmed answer cancels nothing.
    if (!*alive || !confirmed)
        co_return;
    co_await repository->cancel(id);
}

} // namespace glimmerpad::waitlist

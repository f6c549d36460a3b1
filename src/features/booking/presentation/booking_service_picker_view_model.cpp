/*
 * Keeps the service list, the chosen category, the search text and a set of ticked ids, and works
 * out tabs, rows, totals and limit texts from them whenever they are read. setServices() or
 * setFailed() ends the loading state; after that, taps arrive through selectCategory(), setQuery()
 * and toggle(). An accepted change ends in changed(), which has the view read everything again,
 * while a tap beyond the limit sends refused() instead. Ticks are held by id apart from the
 * filter, so changing tab or search leaves them in place.
 */
#include "features/booking/presentation/booking_service_picker_view_model.h"

#include "features/booking/data/booking_form_rules.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::booking {

namespace {

QString priceText(const models::ServiceDto& s) {
    // An open price has no fixed amount to show, so the cents are not read for it.
    if (s.priceType == u"open")
        return tr3("Open Price", "開放定價", "开放定价");
    const std::int64_t c = s.price.cents();
    // The remainder is padded to two digits: 4505 cents splits into 45 and 5 and reads $45.05, not
    // $45.5.
    return QStringLiteral("$%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

BookingServicePickerViewModel::BookingServicePickerViewModel(std::optional<ServicePickLimit> limit, QObject* parent)
    : QObject(parent), limit_(std::move(limit)) {
    // Qt sends LanguageChange to the application object, so the filter is installed there; with no
    // application object there is nothing to watch.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void BookingServicePickerViewModel::setServices(std::vector<models::ServiceDto> services) {
    services_ = std::move(services);
    status_ = Ready;
    emit changed();
}

void BookingServicePickerViewModel::setFailed() {
    status_ = Failed;
    emit changed();
}

QVariantList BookingServicePickerViewModel::tabs() const {
    QVariantList out;
    // The -1 goes back through selectCategory(), which turns anything below 0 into "no category".
    out.push_back(QVariantMap{{"categoryId", -1}, {"label", tr3("All", "全部", "全部")}, {"selected", !categoryId_}});
    std::set<std::int64_t> seen;
    for (const auto& s : services_) {
        // The first service of a category makes its tab, so tabs follow first appearance:
        // categories 3, 1, 3 give the tabs 3, 1.
        if (!seen.insert(s.categoryId).second)
            continue;
        out.push_back(QVariantMap{{"categoryId", QVariant::fromValue(s.categoryId)},
                                  {"label", s.categoryName ? *s.categoryName : QStringLiteral("#%1").arg(s.categoryId)},
                                  {"selected", categoryId_ == s.categoryId}});
    }
    return out;
}

QVariantList BookingServicePickerViewModel::rows() const {
    QVariantList out;
    const bool isFull = full();
    const QString minutes = tr3("%1 Min", "%1 分鐘", "%1 分钟");
    // The filter answers positions in services_, not ids, so they hold only for this same list.
    for (int i : filterServicesForPicker(services_, categoryId_, query_)) {
        const auto& s = services_[std::size_t(i)];
        const bool ticked = selected_.count(s.id) > 0;
        // A ticked row is not dimmed at the limit, because it can still be unticked to make room.
        out.push_back(QVariantMap{{"id", QVariant::fromValue(s.id)},
                                  {"name", s.name},
                                  {"minutes", minutes.arg(s.estimatedMinutes)},
                                  {"price", priceText(s)},
                                  {"selected", ticked},
                                  {"dimmed", isFull && !ticked}});
    }
    return out;
}

void BookingServicePickerViewModel::setQuery(const QString& query) {
    // Setting the same text again sends no signal, so a two-way bound search field does not set
    // off another round.
    if (query_ == query)
        return;
    query_ = query;
    emit changed();
}

// Without a limit this is false. With 3 left and 3 ticked the difference is 0 and the picker is
// full; a limit of 0 is full from the start.
bool BookingServicePickerViewModel::full() const { return limit_ && limit_->left - int(selected_.size()) <= 0; }

QString BookingServicePickerViewModel::remainingText() const {
    if (!limit_)
        return {};
    if (full())
        return limit_->message;
    const int n = limit_->left - int(selected_.size());
    if (n == 1)
        return tr3("1 more service can be added for this guest", "此客人還可再加 1 項服務", "此客人还可再加 1 项服务");
    return tr3("%1 more services can be added for this guest", "此客人還可再加 %1 項服務", "此客人还可再加 %1 项服务").arg(n);
}

QString BookingServicePickerViewModel::summaryText() const {
    std::int64_t minutes = 0;
    // Sums over the whole list rather than the filtered rows, so ticked services hidden by a tab
    // or search still count.
    for (const auto& s : services_)
        if (selected_.count(s.id))
            minutes += serviceBlockMinutes(s);
    return tr3("%1 Services • %2", "%1 項服務 • %2", "%1 项服务 • %2").arg(selected_.size()).arg(formatBookingDuration(minutes, activeLanguage()));
}

void BookingServicePickerViewModel::selectCategory(int categoryId) {
    categoryId_ = categoryId < 0 ? std::nullopt : std::optional<std::int64_t>(categoryId);
    emit changed();
}

void BookingServicePickerViewModel::toggle(int serviceId) {
    // Unticking comes before the limit check; otherwise a full picker could not give up one
    // service for another.
    if (selected_.erase(serviceId)) {
        emit changed();
        return;
    }
    // full() is true only when a limit is set, which is why limit_ can be read here without its
    // own check.
    if (full()) {
        emit refused(limit_->message);
        return;
    }
    selected_.insert(serviceId);
    emit changed();
}

std::vector<models::ServiceDto> BookingServicePickerViewModel::chosen() const {
    std::vector<models::ServiceDto> out;
    // Walks the list and not the id set, since the set is sorted by id and would lose the
    // catalogue's order.
    for (const auto& s : services_)
        if (selected_.count(s.id))
            out.push_back(s);
    return out;
}

QVariantList BookingServicePickerViewModel::chosenIds() const {
    QVariantList out;
    for (const auto& s : chosen())
        out.push_back(QVariant::fromValue(s.id));
    return out;
}

bool BookingServicePickerViewModel::eventFilter(QObject* watched, QEvent* event) {
    // An application-wide filter sees events for other objects too, so the watched check limits
    // this to the application's own event. The event is then passed on, not consumed.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

} // namespace glimmerpad::booking

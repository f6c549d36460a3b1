/*
 * Keeps one booking request, looked up in the shared by-id cache, in a form that a QML detail view
 * can bind to. The request itself is not stored here: request(), loading() and message() ask the
 * cache again on each call, and body_ holds the last rendered map. A cache update, a change in the
 * decisions object or a language switch leads to rebuild(), which refills body_ and emits the one
 * signal that the four properties share. Accept and reject go the other way, through decisions_.
 */
#include "features/appointment/presentation/booking_request_detail_view_model.h"

#include "core/utils/phone.h"
#include "features/appointment/presentation/booking_request_texts.h"
#include "features/appointment/presentation/booking_requests_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

// The id becomes a string because the cache is keyed by string. decisions_ has to exist before the
// first rebuild(), which dereferences it to build the row.
BookingRequestDetailViewModel::BookingRequestDetailViewModel(std::shared_ptr<const ScreenServices> services,
                                                             BookingRequestQueries& queries, BookingDecisionPorts ports,
                                                             BookingRequestDecisions::ToCalendar toCalendar,
                                                             std::int64_t id, QObject* parent)
    : QObject(parent), services_(std::move(services)), queries_(queries), toCalendar_(std::move(toCalendar)),
      key_(QString::number(id)) {
    // A weak pointer lets the callback outlive alive_. decisions_ is a QObject child, so it is
    // deleted in the base destructor, after alive_ has gone, and by then the check already answers
    // false.
    const std::weak_ptr<bool> alive = alive_;
    decisions_ = new BookingRequestDecisions(
        services_, std::move(ports), [alive](const QString&) { return !alive.expired(); }, this);
    connect(decisions_, &BookingRequestDecisions::changed, this, &BookingRequestDetailViewModel::rebuild);
    watch_ = queries_.byId().watch(key_, [this] { rebuild(); });
    services_->onLanguageChange(this, [this] { rebuild(); });
    rebuild();
}

BookingRequestDetailViewModel::~BookingRequestDetailViewModel() { *alive_ = false; }

// The cache answer has two layers: the outer one says whether a read has finished, the inner one
// whether the request exists. Both kinds of absence become nullopt here; message() keeps them
// apart.
std::optional<BookingRequestDto> BookingRequestDetailViewModel::request() const {
    const auto value = queries_.byId().value(key_);
    return value ? *value : std::nullopt;
}

bool BookingRequestDetailViewModel::loading() const {
    return !queries_.byId().value(key_) && !queries_.byId().failure(key_);
}

// A cached value wins over a failure, so a load error shows just when there is nothing to display
// instead.
QString BookingRequestDetailViewModel::message() const {
    const auto value = queries_.byId().value(key_);
    if (!value) {
        if (const auto failure = queries_.byId().failure(key_))
            return bookingRequestLoadErrorMessage(failure, activeLanguage(),
                                                  tr3("Couldn't load this request", "無法載入此請求", "无法载入此请求"));
        return {};
    }
    if (!*value)
        return tr3("This request no longer exists", "此請求已不存在", "此请求已不存在");
    return {};
}

QVariantMap BookingRequestDetailViewModel::texts() const {
    QVariantMap t;
    t[QStringLiteral("title")] = tr3("Request Details", "請求詳情", "请求详情");
    t[QStringLiteral("rescheduleRequest")] = tr3("Reschedule request", "改期申請", "改期申请");
    return t;
}

void BookingRequestDetailViewModel::rebuild() {
    const auto r = request();
    QVariantMap m;
    if (r) {
        const AppLanguage l = activeLanguage();
        // The shared row comes first, so the keys set below overwrite entries of the same name.
        m = pendingRequestRow(*r, *decisions_);
        const RequestStatusInfo status = requestStatusInfo(*r, l);
        m[QStringLiteral("statusLabel")] = status.label;
        m[QStringLiteral("statusTone")] = status.tone;
        m[QStringLiteral("phone")] = r->customerPhone && !r->customerPhone->isEmpty() ? utils::formatPhone(*r->customerPhone) : QString();
        const bool pending = r->status == QStringLiteral("pending");
        m[QStringLiteral("controls")] = pending;
        m[QStringLiteral("conflictText")] =
            !r->hasConflict ? QString()
            : pending       ? tr3("Conflict", "衝突", "冲突")
                            : tr3("Conflict at the time", "當時有衝突", "当时有冲突");
        // The detail lists one row per line, under each guest's heading in a party.
        QVariantList groups;
        // A party gets one group per guest who has lines: guest indexes 0, 1, 0 give two rows
        // under guest 0 and one under guest 1.
        if (r->partySize() >= 2) {
            for (const auto& [guest, lines] : linesByGuest(r->services)) {
                QStringList rows;
                for (const auto& line : lines)
                    rows << serviceRowText(line);
                QVariantMap g;
                g[QStringLiteral("heading")] = requestGuestName(*r, guest, l);
                g[QStringLiteral("rows")] = rows;
                groups << g;
            }
        } else {
            QStringList rows;
            for (const auto& line : r->services)
                rows << serviceRowText(line);
            // A single guest uses the same group shape with an empty heading, so the view reads
            // one structure in both cases.
            QVariantMap g;
            g[QStringLiteral("heading")] = QString();
            g[QStringLiteral("rows")] = rows;
            groups << g;
        }
        m[QStringLiteral("groups")] = groups;
    }
    // The new map is in place before the signal, because bindings read body() as it fires. A
    // missing request leaves the map empty.
    body_ = m;
    emit changed();
}

// The status is read again at the moment of the call, so a request that was decided meanwhile is
// left alone.
void BookingRequestDetailViewModel::accept() {
    if (const auto r = request(); r && r->status == QStringLiteral("pending"))
        decisions_->accept(*r, toCalendar_);
}

void BookingRequestDetailViewModel::reject() {
    if (const auto r = request(); r && r->status == QStringLiteral("pending"))
        decisions_->reject(*r);
}

void BookingRequestDetailViewModel::close() { emit closeRequested(); }

} // namespace glimmerpad::appointment

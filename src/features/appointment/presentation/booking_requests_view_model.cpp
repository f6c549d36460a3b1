/*
 * Keeps the two row lists of the inbox in step with the cached reads and the decisions in
 * progress. The watched reads, the decisions object and a language change all lead to rebuild(),
 * which turns the cached lists into plain maps, replaces the rows of both models and then emits
 * changed(). Some getters return what rebuild() stored, while others ask the caches directly. A
 * click comes back as an id, which is looked up in the cached pending list before the decisions
 * object acts on it.
 */
#include "features/appointment/presentation/booking_requests_view_model.h"

#include "features/appointment/presentation/booking_request_texts.h"
#include "core/utils/english_date_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

namespace {

QString loadFailedText() { return tr3("Couldn't load booking requests", "無法載入預約請求", "无法载入预约请求"); }

QVariantMap errorRow(const QString& key, const QString& text) {
    QVariantMap m;
    m[QStringLiteral("key")] = key;
    m[QStringLiteral("kind")] = QStringLiteral("error");
    m[QStringLiteral("text")] = text;
    return m;
}

QVariantMap rescheduleRow(const CustomerRescheduleDto& r, const BookingRequestDecisions& decisions) {
    const AppLanguage l = activeLanguage();
    QVariantMap m;
    m[QStringLiteral("key")] = BookingRequestDecisions::rescheduleKey(r.requestId);
    m[QStringLiteral("kind")] = QStringLiteral("reschedule");
    m[QStringLiteral("requestId")] = r.requestId;
    m[QStringLiteral("name")] = requestCustomerName(r.customerName, l);
    m[QStringLiteral("conflict")] = r.hasConflict;
    m[QStringLiteral("timeLine")] = customerRescheduleTimeLine(r, l);
    m[QStringLiteral("deadline")] = customerRescheduleDeadline(r, l);
    m[QStringLiteral("servicesLine")] = r.services.empty() ? QString() : rescheduleServicesLine(r.services);
    // A snapshot taken while the row is built, so a decision that starts or ends shows only after
    // decisions_ emits changed() and rebuild() runs.
    m[QStringLiteral("inFlight")] = decisions.rescheduleInFlight(r.requestId);
    return m;
}

QVariantMap closedRow(const BookingRequestDto& r) {
    const AppLanguage l = activeLanguage();
    const RequestStatusInfo status = requestStatusInfo(r, l);
    QVariantMap m;
    m[QStringLiteral("key")] = BookingRequestDecisions::requestKey(r.id);
    m[QStringLiteral("kind")] = QStringLiteral("closed");
    m[QStringLiteral("name")] = requestCustomerName(r.customerName, l);
    m[QStringLiteral("statusLabel")] = status.label;
    m[QStringLiteral("statusTone")] = status.tone;
    m[QStringLiteral("range")] = utils::formatEnglishRange(r.requestedStart.toLocalTime(), r.requestedEnd.toLocalTime());
    m[QStringLiteral("reschedule")] = readsAsReschedule(r);
    m[QStringLiteral("diff")] = rescheduleDiffText(r, l);
    m[QStringLiteral("warnings")] = rescheduleWarnings(r, l);
    m[QStringLiteral("servicesLine")] = closedServicesLine(r.services);
    return m;
}

} // namespace

// Fills the same keys whatever the request holds, with an empty string or list where a part does
// not apply, so a reader of the row need not test whether a key exists.
QVariantMap pendingRequestRow(const BookingRequestDto& r, const BookingRequestDecisions& decisions) {
    const AppLanguage l = activeLanguage();
    QVariantMap m;
    m[QStringLiteral("key")] = BookingRequestDecisions::requestKey(r.id);
    m[QStringLiteral("kind")] = QStringLiteral("request");
    // std::int64_t may be long, which does not convert to QVariant unambiguously; qint64 is long
    // long and also the type accept() and reject() take back.
    m[QStringLiteral("id")] = qint64(r.id);
    m[QStringLiteral("name")] = requestCustomerName(r.customerName, l);
    m[QStringLiteral("conflict")] = r.hasConflict;
    m[QStringLiteral("time")] = requestTimeText(r);
    // The dereference relies on depositBadgeShows() answering false for a request without a
    // deposit status.
    m[QStringLiteral("deposit")] =
        depositBadgeShows(r.depositStatus) ? depositBadgeText(*r.depositStatus, r.depositAmountCents, l) : QString();
    m[QStringLiteral("reschedule")] = readsAsReschedule(r);
    m[QStringLiteral("diff")] = rescheduleDiffText(r, l);
    m[QStringLiteral("warnings")] = rescheduleWarnings(r, l);
    const std::int64_t size = r.partySize();
    QVariantList groups;
    // A party of two or more gets a heading and a services line per guest, and the single services
    // line is left empty so the services are not listed twice. With size 1 it is the reverse: no
    // groups, no party text and one line for everything.
    if (size >= 2) {
        m[QStringLiteral("party")] = partyPillText(size, l);
        for (const auto& [guest, lines] : linesByGuest(r.services)) {
            QVariantMap g;
            g[QStringLiteral("heading")] = requestGuestName(r, guest, l);
            g[QStringLiteral("line")] = requestServicesLine(lines);
            groups << g;
        }
        m[QStringLiteral("servicesLine")] = QString();
    } else {
        m[QStringLiteral("party")] = QString();
        m[QStringLiteral("servicesLine")] = requestServicesLine(r.services);
    }
    m[QStringLiteral("groups")] = groups;
    const bool reschedule = readsAsReschedule(r);
    m[QStringLiteral("acceptLabel")] =
        reschedule ? tr3("Accept new time", "接受新時間", "接受新时间") : tr3("Accept", "接受", "接受");
    m[QStringLiteral("rejectLabel")] =
        reschedule ? tr3("Keep original", "保留原時間", "保留原时间") : tr3("Reject", "拒絕", "拒绝");
    m[QStringLiteral("rejectNeutral")] = reschedule;
    m[QStringLiteral("acceptBusy")] = decisions.acceptBusy(r.id);
    m[QStringLiteral("rejectBusy")] = decisions.rejectBusy(r.id);
    return m;
}

BookingRequestsViewModel::BookingRequestsViewModel(std::shared_ptr<const ScreenServices> services,
                                                   BookingRequestQueries& queries, BookingDecisionPorts ports,
                                                   QObject* parent)
    : QObject(parent), services_(std::move(services)), queries_(queries),
      pendingRows_(new RequestRowsModel(this)), closedRows_(new RequestRowsModel(this)) {
    // QObject's destructor deletes the child objects after this class's members are gone, so
    // decisions_ can outlive alive_. A call of the callback at that point finds the weak pointer
    // expired and returns false before it reaches pendingRows_, which may already be deleted.
    const std::weak_ptr<bool> alive = alive_;
    decisions_ = new BookingRequestDecisions(
        services_, std::move(ports),
        [this, alive](const QString& key) { return !alive.expired() && !pendingRows_->row(key).isEmpty(); }, this);
    connect(decisions_, &BookingRequestDecisions::changed, this, &BookingRequestsViewModel::rebuild);
    const auto settled = [this] { rebuild(); };
    pending_ = queries_.lists().watch(BookingRequestQueries::pendingKey(), settled);
    reschedules_ = queries_.reschedules().watch(BookingRequestQueries::pendingKey(), settled);
    // Rows hold finished text, so a new language needs a rebuild and not just a changed() signal.
    services_->onLanguageChange(this, [this] { rebuild(); });
    // Shows lists the caches already hold without waiting for a watch to fire. It must come after
    // decisions_ is made, since rebuild() dereferences it.
    rebuild();
}

BookingRequestsViewModel::~BookingRequestsViewModel() { *alive_ = false; }

// Counts the cached entries and not the rows, so error rows do not add to it: two requests and one
// reschedule give 3 even when a failure row stands among them. A list that has not been answered
// counts as 0.
int BookingRequestsViewModel::pendingCount() const {
    const auto requests = queries_.lists().value(BookingRequestQueries::pendingKey());
    const auto reschedules = queries_.reschedules().value(BookingRequestQueries::pendingKey());
    return int((requests ? requests->size() : 0) + (reschedules ? reschedules->size() : 0));
}

QString BookingRequestsViewModel::countText() const {
    const QString n = QString::number(pendingCount());
    return n + tr3(" pending", " 筆待處理", " 笔待处理");
}

// An error row counts as a row, so an empty requests list beside a failed reschedules read does
// not show as an empty inbox.
bool BookingRequestsViewModel::pendingEmpty() const {
    return !pendingLoading_ && pendingMessage_.isEmpty() && pendingRows_->count() == 0;
}

bool BookingRequestsViewModel::closedLoading() const {
    const QString key = BookingRequestQueries::closedKey();
    return showClosed_ && !queries_.lists().value(key) && !queries_.lists().failure(key);
}

QString BookingRequestsViewModel::closedMessage() const {
    const QString key = BookingRequestQueries::closedKey();
    if (!showClosed_ || closedLoading())
        return {};
    // A cached list wins over a failure, so the error text appears only when there is no list to
    // show. Past the loading check, a missing list means a failure is recorded.
    const auto list = queries_.lists().value(key);
    if (!list)
        return bookingRequestLoadErrorMessage(queries_.lists().failure(key), activeLanguage(), loadFailedText());
    if (list->empty())
        return tr3("No closed requests in the last 7 days", "近 7 天沒有已關閉的申請", "近 7 天没有已关闭的申请");
    return {};
}

QVariantMap BookingRequestsViewModel::texts() const {
    QVariantMap t;
    t[QStringLiteral("title")] = tr3("Booking Requests", "預約請求", "预约请求");
    t[QStringLiteral("pendingTab")] = tr3("Pending", "待處理", "待处理");
    t[QStringLiteral("closedTab")] = tr3("Closed (last 7 days)", "已關閉（近 7 天）", "已关闭（近 7 天）");
    t[QStringLiteral("empty")] = tr3("No pending requests", "沒有待處理的請求", "没有待处理的请求");
    t[QStringLiteral("conflict")] = tr3("Conflict", "衝突", "冲突");
    t[QStringLiteral("customerReschedule")] = tr3("Customer reschedule", "客人改期", "客人改期");
    t[QStringLiteral("rescheduleRequest")] = tr3("Reschedule request", "改期申請", "改期申请");
    t[QStringLiteral("keepOriginal")] = tr3("Keep original", "保留原時間", "保留原时间");
    t[QStringLiteral("acceptNewTime")] = tr3("Accept new time", "接受新時間", "接受新时间");
    return t;
}

void BookingRequestsViewModel::setShowClosed(bool closed) {
    if (closed == showClosed_)
        return;
    showClosed_ = closed;
    // The closed list is watched from the first time it is shown, and the watch is then kept, so
    // going back and forth does not start another.
    if (closed && !closed_)
        closed_ = queries_.lists().watch(BookingRequestQueries::closedKey(), [this] { rebuild(); });
    rebuild();
}

void BookingRequestsViewModel::rebuild() {
    const QString key = BookingRequestQueries::pendingKey();
    const AppLanguage l = activeLanguage();
    const auto requests = queries_.lists().value(key);
    // A cached list outranks a failure of the requests read. The reschedules failure below is
    // taken as it is, so its error row can stand above reschedules that are still cached.
    const std::exception_ptr requestsFailure = requests ? nullptr : queries_.lists().failure(key);
    const auto reschedules = queries_.reschedules().value(key);
    const std::exception_ptr reschedulesFailure = queries_.reschedules().failure(key);
    const bool anyReschedules = reschedules && !reschedules->empty();
    std::vector<QVariantMap> rows;
    pendingMessage_.clear();
    if (!requests && !requestsFailure) {
        pendingLoading_ = true;
    } else if (requestsFailure && !anyReschedules) {
        // The message replaces the list only while no reschedule is there to show. Once one
        // arrives, the next rebuild takes the branch below, and this same failure becomes a row
        // after the reschedules.
        pendingLoading_ = false;
        pendingMessage_ = bookingRequestLoadErrorMessage(requestsFailure, l, loadFailedText());
    } else {
        if (reschedulesFailure)
            rows.push_back(errorRow(QStringLiteral("error:reschedules"),
                                    bookingRequestLoadErrorMessage(reschedulesFailure, l, loadFailedText())));
        if (reschedules)
            for (const auto& r : *reschedules)
                rows.push_back(rescheduleRow(r, *decisions_));
        if (requestsFailure)
            rows.push_back(errorRow(QStringLiteral("error:requests"),
                                    bookingRequestLoadErrorMessage(requestsFailure, l, loadFailedText())));
        if (requests)
            for (const auto& r : *requests)
                rows.push_back(pendingRequestRow(r, *decisions_));
        // An empty list waits for the reschedules' first answer.
        pendingLoading_ = rows.empty() && !reschedules && !reschedulesFailure;
    }
    pendingRows_->setRows(std::move(rows));

    std::vector<QVariantMap> closed;
    if (showClosed_)
        if (const auto list = queries_.lists().value(BookingRequestQueries::closedKey()))
            for (const auto& r : *list)
                closed.push_back(closedRow(r));
    closedRows_->setRows(std::move(closed));
    // Comes last, so pendingEmpty() and the other getters see the new rows, loading flag and
    // message together.
    emit changed();
}

// Returns a copy, so the caller's request stays valid if the cached list is replaced during the
// decision. Gives nullopt both when the list is not loaded and when the id has left it.
std::optional<BookingRequestDto> BookingRequestsViewModel::pendingRequest(std::int64_t id) const {
    if (const auto list = queries_.lists().value(BookingRequestQueries::pendingKey()))
        for (const auto& r : *list)
            if (r.id == id)
                return r;
    return std::nullopt;
}

std::optional<CustomerRescheduleDto> BookingRequestsViewModel::pendingReschedule(const QString& id) const {
    if (const auto list = queries_.reschedules().value(BookingRequestQueries::pendingKey()))
        for (const auto& r : *list)
            if (r.requestId == id)
                return r;
    return std::nullopt;
}

// A click on a card whose request has meanwhile left the pending list finds nothing and is
// dropped.
void BookingRequestsViewModel::accept(qint64 id) {
    if (const auto request = pendingRequest(id))
        decisions_->accept(*request);
}

void BookingRequestsViewModel::reject(qint64 id) {
    if (const auto request = pendingRequest(id))
        decisions_->reject(*request);
}

void BookingRequestsViewModel::acceptNewTime(const QString& requestId) {
    if (const auto r = pendingReschedule(requestId))
        decisions_->decideReschedule(*r, true);
}

void BookingRequestsViewModel::keepOriginal(const QString& requestId) {
    if (const auto r = pendingReschedule(requestId))
        decisions_->decideReschedule(*r, false);
}

void BookingRequestsViewModel::close() { emit closeRequested(); }

} // namespace glimmerpad::appointment

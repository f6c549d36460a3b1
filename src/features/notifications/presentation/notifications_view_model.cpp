/*
 * Presents the centre and the history to the interface as a badge, toasts and drawer rows, and
 * carries out taps. Each state change of the centre feeds showFresh, which queues toasts; a tap on
 * a toast or a row ends in open, which marks the notice read and goes to its target. Texts are
 * composed from the notices when asked for, so a language change needs no reload. Work on the
 * primary runs in detached coroutines, and those that touch the view-model after an await first
 * check the shared alive_ flag.
 */
#include "features/notifications/presentation/notifications_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/english_date_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad::notifications {

// Both parameters are by value: the call is detached, so the caller's notice and even the
// view-model may be gone while a dialog is open. A port that is not set makes its case do nothing.
QCoro::Task<> openNotificationTarget(NotificationTargetPorts ports, NotificationDto notice) {
    const NotificationTarget target = notificationTarget(notice);
    switch (target.kind) {
    case NotificationTargetKind::none:
        break;
    case NotificationTargetKind::bookingRequestDetail:
        if (ports.bookingRequestDetail)
            co_await ports.bookingRequestDetail(target.id);
        break;
    case NotificationTargetKind::bookingRequestsInbox:
        if (ports.bookingRequests)
            co_await ports.bookingRequests();
        break;
    case NotificationTargetKind::appointment:
        if (ports.appointment) {
            std::optional<QString> type;
            std::optional<QString> title;
            // Without withNotice both stay nullopt, so the dialog gets the appointment id alone.
            if (target.withNotice) {
                type = notice.type;
                title = notificationTitle(notice, activeLanguage());
            }
            co_await ports.appointment(target.id, type, title);
        }
        break;
    case NotificationTargetKind::ticket:
        // The cast fixes the type held in the variant: std::int64_t is `long` on some platforms,
        // while qint64 is `long long`.
        if (ports.go)
            ports.go(QStringLiteral("/tickets"), QVariant::fromValue(static_cast<qint64>(target.id)));
        break;
    case NotificationTargetKind::unbookedCardCharges:
        // The changing request number makes a repeated tap a new navigation.
        if (ports.go)
            ports.go(QStringLiteral("/card-transactions?section=notBooked&req=") +
                         QString::number(QDateTime::currentMSecsSinceEpoch() * 1000),
                     QVariant());
        break;
    }
}

NotificationsViewModel::NotificationsViewModel(NotificationCenter& centre, NotificationHistory& history,
                                               NotificationTargetPorts ports, KitDialogs* dialogs, QObject* parent)
    : QObject(parent), centre_(centre), history_(history), ports_(std::move(ports)), dialogs_(dialogs),
      language_(activeLanguage()) {
    // showFresh does not compare with the toasts already up, so it relies on the centre not
    // announcing the same fresh list in two state changes.
    connect(&centre_, &NotificationCenter::stateChanged, this, [this] {
        emit centreChanged();
        showFresh();
    });
    connect(&history_, &NotificationHistory::stateChanged, this, &NotificationsViewModel::historyChanged);
}

// Coroutines still suspended hold their own copy of this pointer and read false when they resume.
NotificationsViewModel::~NotificationsViewModel() {
    *alive_ = false;
}

// Zero or less gives an empty text, 99 gives "99" and 100 gives "99+".
QString NotificationsViewModel::badgeText() const {
    const int count = unreadCount();
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

// Builds the rows anew on each call. A notice without a body gets an empty string, so the key is
// there in each row.
QVariantList NotificationsViewModel::history() const {
    const AppLanguage language = language_;
    QVariantList out;
    for (const auto& n : history_.state().items) {
        const auto body = notificationBody(n, language);
        QVariantMap row;
        row.insert(QStringLiteral("id"), QVariant::fromValue(static_cast<qint64>(n.id)));
        row.insert(QStringLiteral("title"), notificationTitle(n, language));
        row.insert(QStringLiteral("body"), body.value_or(QString()));
        row.insert(QStringLiteral("time"), utils::formatEnglishDateTime(n.createdAt.toLocalTime()));
        row.insert(QStringLiteral("read"), n.isRead);
        out.push_back(row);
    }
    return out;
}

// Slots count from 0 at the earliest toast and shift when one leaves, whereas the key stays the
// same. Refer to a toast by key, not by slot.
QVariantList NotificationsViewModel::toasts() const {
    const AppLanguage language = language_;
    QVariantList out;
    int slot = 0;
    for (const auto& t : toasts_) {
        const auto body = notificationBody(t.notice, language);
        QVariantMap toast;
        toast.insert(QStringLiteral("key"), t.key);
        toast.insert(QStringLiteral("id"), QVariant::fromValue(static_cast<qint64>(t.notice.id)));
        toast.insert(QStringLiteral("title"), notificationTitle(t.notice, language));
        toast.insert(QStringLiteral("body"), body.value_or(QString()));
        toast.insert(QStringLiteral("slot"), slot++);
        out.push_back(toast);
    }
    return out;
}

// The number has to be a value of AppLanguage. toastsChanged is not emitted here; toastText
// supplies the words of a standing toast in a given language.
void NotificationsViewModel::setLanguage(int language) {
    const auto next = static_cast<AppLanguage>(language);
    if (next == language_)
        return;
    language_ = next;
    emit languageChanged();
    emit historyChanged();
}

// An unknown key, such as that of a toast just evicted, gives an empty map.
QVariantMap NotificationsViewModel::toastText(int key, int language) const {
    const auto lang = static_cast<AppLanguage>(language);
    for (const auto& t : toasts_) {
        if (t.key != key)
            continue;
        QVariantMap out;
        out.insert(QStringLiteral("title"), notificationTitle(t.notice, lang));
        out.insert(QStringLiteral("body"), notificationBody(t.notice, lang).value_or(QString()));
        return out;
    }
    return {};
}

// Starts the centre with the signals set so far, so setNudges has to come first.
void NotificationsViewModel::shown() {
    centre_.start(nudges_);
}

// Each fresh notice in the order served (newest first); a fourth evicts the earliest shown at once.
void NotificationsViewModel::showFresh() {
    const auto& fresh = centre_.state().fresh;
    if (fresh.empty())
        return;
    for (const auto& n : fresh) {
        // Checked for each notice, before it is added. With a limit of 3, toasts A, B, C and fresh
        // E, D: A goes and E is added, then B goes and D is added, leaving C, E, D.
        if (static_cast<int>(toasts_.size()) >= kToastLimit)
            toasts_.erase(toasts_.begin());
        toasts_.push_back({nextToastKey_++, n});
    }
    emit toastsChanged();
}

// A key that is no longer listed is ignored, since the toast may have been evicted before the
// dismissal arrived.
void NotificationsViewModel::dismissToast(int key) {
    const auto it = std::find_if(toasts_.begin(), toasts_.end(), [key](const Toast& t) { return t.key == key; });
    if (it == toasts_.end())
        return;
    toasts_.erase(it);
    emit toastsChanged();
}

void NotificationsViewModel::tapToast(int key) {
    const auto it = std::find_if(toasts_.begin(), toasts_.end(), [key](const Toast& t) { return t.key == key; });
    if (it == toasts_.end())
        return;
    // Copied before the erase, which destroys the toast that `it` points to.
    const NotificationDto notice = it->notice;
    toasts_.erase(it);
    emit toastsChanged();
    open(notice);
}

// Marks read on the primary (not awaited) and in the loaded history, then opens the target.
void NotificationsViewModel::open(const NotificationDto& notice) {
    // Not waiting here means that a slow or unreachable primary does not delay the target.
    utils::detach(centre_.markRead(notice.id), {});
    history_.markReadLocally(notice.id);
    utils::detach(openNotificationTarget(ports_, notice), {});
}

// Each opening reloads the history, and a second call while the drawer is open does nothing.
void NotificationsViewModel::openDrawer() {
    if (drawerOpen_)
        return;
    drawerOpen_ = true;
    emit drawerChanged();
    utils::detach(history_.refresh(), {});
}

// Closing also affects a clear in progress: runClearAll gives up at its next check when it finds
// the drawer closed.
void NotificationsViewModel::closeDrawer() {
    if (!drawerOpen_)
        return;
    drawerOpen_ = false;
    emit drawerChanged();
}

void NotificationsViewModel::refreshHistory() {
    utils::detach(history_.refresh(), {});
}

void NotificationsViewModel::loadMore() {
    utils::detach(history_.loadMore(), {});
}

// The pointer leads into the history's own list, so it must not be kept across anything that can
// change that list.
const NotificationDto* NotificationsViewModel::historyItem(std::int64_t id) const {
    for (const auto& n : history_.state().items)
        if (n.id == id)
            return &n;
    return nullptr;
}

void NotificationsViewModel::tapRow(int id) {
    const NotificationDto* found = historyItem(id);
    if (!found)
        return;
    // Copied because open marks the notice read in the same list that `found` points into.
    const NotificationDto notice = *found;
    closeDrawer();
    open(notice);
}

void NotificationsViewModel::markAllRead() {
    utils::detach(runMarkAllRead(), {});
}

QCoro::Task<> NotificationsViewModel::runMarkAllRead() {
    // The frame's own copy of the flag can be read after the view-model is destroyed; alive_
    // itself could not.
    const std::shared_ptr<bool> alive = alive_;
    co_await centre_.markAllRead();
    if (!*alive)
        co_return;
    // The rows turn read whatever the primary answered; the next load shows what it keeps.
    history_.markAllReadLocally();
}

void NotificationsViewModel::clearAll() {
    utils::detach(runClearAll(), {});
}

// Asks first, then clears on the primary and reloads the drawer's list. Without a dialog service
// there is no way to ask, so nothing is cleared.
QCoro::Task<> NotificationsViewModel::runClearAll() {
    const std::shared_ptr<bool> alive = alive_;
    if (!dialogs_)
        co_return;
    const QString title = tr3("Clear all notifications?", "清除所有通知？", "清除所有通知？");
    const QString message = tr3("This removes the notices only. The bookings and appointments they point at are not "
                                "affected.",
                                "這只會移除通知，通知所指的預約不受影響。", "这只会移除通知，通知所指的预约不受影响。");
    const QString confirm = tr3("Clear all", "全部清除", "全部清除");
    const QString cancel = tr3("Cancel", "取消", "取消");
    const bool confirmed = co_await dialogs_->confirmSettings(title, message, confirm, cancel);
    // `*alive` has to be tested first: the short circuit keeps drawerOpen_ from being read on a
    // destroyed object. A refusal, or a drawer closed while the question was up, leaves the
    // notices alone.
    if (!*alive || !confirmed || !drawerOpen_)
        co_return;
    co_await centre_.clearAll();
    // If the drawer was closed during the clear, the reload is skipped, because openDrawer fetches
    // the list again anyway.
    if (!*alive || !drawerOpen_)
        co_return;
    co_await history_.refresh();
}

} // namespace glimmerpad::notifications

#pragma once

// The faces of the bell notices in the main scaffold: the bell with its unread count, the drawer with
// the paged history of read and unread notices, and the toasts of newly arrived ones (at most three,
// the earliest shown on top). A tap on a notice, on a toast or in the drawer, marks it read and opens
// what it points at; the read marks are not awaited.

#include "features/notifications/data/notification_center.h"
#include "features/notifications/data/notification_history.h"
#include "features/notifications/data/notification_texts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::notifications {

// How a notice's target opens: each finishes when the dialog it opened closed, or at once for a
// navigation. Empty members open nothing.
struct NotificationTargetPorts {
    std::function<QCoro::Task<>(std::int64_t requestId)> bookingRequestDetail;
    std::function<QCoro::Task<>()> bookingRequests;
    std::function<QCoro::Task<>(std::int64_t appointmentId, std::optional<QString> type, std::optional<QString> title)>
        appointment;
    std::function<void(const QString& location, const QVariant& value)> go;
};

// Opens the notice's target in the active language's words.
QCoro::Task<> openNotificationTarget(NotificationTargetPorts ports, NotificationDto notice);

class NotificationsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("NotificationsViewModel belongs to the notifications feature")
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY centreChanged)
    // "" at 0, the count up to 99, "99+" from 100.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY centreChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY drawerChanged)
    // [{id, title, body, time, read}], newest first.
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyChanged)
    Q_PROPERTY(bool historyLoadingMore READ historyLoadingMore NOTIFY historyChanged)
    Q_PROPERTY(bool historyHasMore READ historyHasMore NOTIFY historyChanged)
    Q_PROPERTY(bool historyFailed READ historyFailed NOTIFY historyChanged)
    // [{key, id, title, body, slot}], the earliest shown first (slot 0 on top).
    Q_PROPERTY(QVariantList toasts READ toasts NOTIFY toastsChanged)
    // The language the texts are worded in (an AppLanguage as QML reads it: Loc.language).
    Q_PROPERTY(int language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    static constexpr int kToastLimit = 3;

    NotificationsViewModel(NotificationCenter& centre, NotificationHistory& history, NotificationTargetPorts ports,
                           KitDialogs* dialogs, QObject* parent = nullptr);
    ~NotificationsViewModel() override;

    int unreadCount() const { return centre_.state().unreadCount; }
    QString badgeText() const;
    bool drawerOpen() const { return drawerOpen_; }
    QVariantList history() const;
    bool historyLoading() const { return history_.state().loading; }
    bool historyLoadingMore() const { return history_.state().loadingMore; }
    bool historyHasMore() const { return history_.state().hasMore; }
    bool historyFailed() const { return history_.state().failed; }
    QVariantList toasts() const;
    int language() const { return static_cast<int>(language_); }
    void setLanguage(int language);

    // The centre starts reading when the bell or the toast host first shows.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void closeDrawer();
    Q_INVOKABLE void refreshHistory();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void tapRow(int id);
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void tapToast(int key);
    Q_INVOKABLE void dismissToast(int key);

    // {title, body} of a toast in the language given (Loc.language): a binding that names the language
    // words the card anew when it changes, without making the card anew.
    Q_INVOKABLE QVariantMap toastText(int key, int language) const;

    // Where the centre's start waits for; the module gives the refresh signals.
    void setNudges(std::vector<NotificationRefreshSignal*> nudges) { nudges_ = std::move(nudges); }

signals:
    void centreChanged();
    void drawerChanged();
    void historyChanged();
    void toastsChanged();
    void languageChanged();

private:
    struct Toast {
        int key = 0;
        NotificationDto notice;
    };
    void showFresh();
    void open(const NotificationDto& notice);
    QCoro::Task<> runMarkAllRead();
    QCoro::Task<> runClearAll();
    const NotificationDto* historyItem(std::int64_t id) const;

    NotificationCenter& centre_;
    NotificationHistory& history_;
    NotificationTargetPorts ports_;
    KitDialogs* dialogs_ = nullptr;
    std::vector<NotificationRefreshSignal*> nudges_;
    std::vector<Toast> toasts_;
    int nextToastKey_ = 1;
    bool drawerOpen_ = false;
    AppLanguage language_ = AppLanguage::English;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::notifications

#pragma once

#include "features/session/data/session_records.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace glimmerpad::session {

// The rows of the close-out history in the order given: the business date as MM/dd/yyyy (as stored
// when it is no date), the opening and closing times, who closed it, the sales (net, else gross,
// else nothing) and whether it is still open.
QVariantList sessionHistoryRows(const std::vector<SessionDto>& sessions);

// The store's latest cash sessions (the primary sends at most 60, newest first), read again when a
// write changes the sessions; a row opens that session's close-out to read. Not tied to the
// reports' range.
class SessionHistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The reports screen's view-model makes the close-out history")
    // "loading", "ready" or "failed": a failure shows even while an earlier list is held.
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    // `open` lays a location over the reports ("/session" with the session and the view mode).
    SessionHistoryModel(ScreenServices screen, std::function<void(const QString&, const QVariant&)> open,
                        QObject* parent = nullptr);

    QString state() const;
    QVariantList rows() const;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void openSession(int index);

signals:
    void changed();

private:
    ScreenServices screen_;
    std::function<void(const QString&, const QVariant&)> open_;
    QueryOf<std::vector<SessionDto>>* query_;
    QVariantList rows_;
};

} // namespace glimmerpad::session

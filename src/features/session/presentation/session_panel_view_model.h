#pragma once

#include "features/session/data/session_records.h"
#include "features/session/data/session_repository.h"
#include "features/session/presentation/session_screen_services.h"
#include "shared/ui/query.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::session {

// The cash session part of the top bar's session popover: the closed view with "Open", or the open
// session's header, summary and actions. It shows the device's current-session store, so an
// unchanged session rebuilds nothing.
class SessionPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session module makes the session panel")
    Q_PROPERTY(bool sessionOpen READ sessionOpen NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QString openedText READ openedText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool openRowShown READ openRowShown NOTIFY changed)
    Q_PROPERTY(bool setFloatShown READ setFloatShown NOTIFY changed)
    // The panel's own view: the popover that holds the panel (the staff badge's) loads it.
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    explicit SessionPanelViewModel(SessionScreenServices services, QObject* parent = nullptr);

    bool sessionOpen() const;
    QString headerText() const;
    QString openedText() const;
    QString summaryText() const;
    bool openRowShown() const { return !sessionOpen() && reconciliation_; }
    bool setFloatShown() const;
    QUrl view() const { return QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/SessionActionsPanel.qml")); }

    // The popover opens: the store setting and the summary are read again.
    Q_INVOKABLE void refresh();
    // Each action is called once the popover has closed.
    Q_INVOKABLE void openSession() { openSessionFlow(); }
    Q_INVOKABLE void cashInOut() { cashInOutFlow(); }
    Q_INVOKABLE void setFloat() { setFloatFlow(); }
    Q_INVOKABLE void closeoutReport() { closeoutReportFlow(); }

    QCoro::Task<> openSessionFlow();
    QCoro::Task<> cashInOutFlow();
    QCoro::Task<> setFloatFlow();
    QCoro::Task<> closeoutReportFlow();

signals:
    void changed();

private:
    SessionRepository repository() const;
    void readSummary();

    SessionScreenServices services_;
    bool reconciliation_ = false;
    std::optional<SessionSummaryDto> summary_;
    std::optional<std::int64_t> summaryFor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~SessionPanelViewModel() override { *alive_ = false; }
};

} // namespace glimmerpad::session

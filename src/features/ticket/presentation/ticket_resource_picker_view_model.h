#pragma once

#include "core/observability/obs_event.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/data/ticket_resource_source.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::ticket {

// Sets or clears the resource of one service line. Every tap sends its own request; a pick that
// went through closes the picker, a failed one leaves it open and the line keeps its resource.
class TicketResourcePickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket panel opens its resource picker")
    Q_PROPERTY(QString state READ state NOTIFY changed) // loading, ready, failed
    // {id, label, selected, inUse, none} per tile, the "No Resource" tile first.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    struct Deps {
        std::int64_t ticketId = 0;
        std::int64_t lineId = 0;
        std::int64_t serviceId = 0;
        QString serviceName;
        std::optional<std::int64_t> resourceId;
        std::shared_ptr<TicketResourceSource> source;
        std::shared_ptr<TicketRepository> repository;
        std::function<void(obs::ObsEventDraft)> report;
        std::function<void(QString)> errorToast;
        // After a pick went through: the ticket and the active assignments are read again.
        std::function<void()> picked;
    };
    explicit TicketResourcePickerViewModel(Deps deps, QObject* parent = nullptr);
    ~TicketResourcePickerViewModel() override { *alive_ = false; }

    QString state() const { return state_; }
    QVariantList tiles() const;
    QVariantMap texts() const;

    void load();
    Q_INVOKABLE void pick(qlonglong resourceId); // 0: no resource
    Q_INVOKABLE void close() { shown_ = false; emit closeRequested(); }

    QCoro::Task<> runLoad();
    QCoro::Task<> runPick(std::optional<std::int64_t> resourceId);

signals:
    void changed();
    void closeRequested();

private:
    Deps deps_;
    QString state_ = QStringLiteral("loading");
    std::vector<TicketResource> resources_;
    std::set<std::int64_t> inUse_;
    bool shown_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket

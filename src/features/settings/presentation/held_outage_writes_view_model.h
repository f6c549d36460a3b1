#pragma once

// The writes this device held back from the outage: taken while the main POS was down and held
// when its replay found the store's data restored since. Each is shown with its request, its time
// and its body, and a manager applies it to the store's server or discards it, each under the
// privilege to switch the device's role. The list is read on every visit and after each answer.

#include "core/sync/sync_buffer_service.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// What a held write's card shows.
struct HeldWriteCard {
    std::int64_t id = 0;
    QString title;   // "POST /api/tickets"
    QString when;    // the day and the time it was taken
    QString body;    // the body as indented JSON, cut after 600 characters; empty without a body
};

// The body as JSON indented by two spaces; past 600 characters its first 600 and "…".
QString heldWriteBodyText(const nlohmann::json& body);
HeldWriteCard heldWriteCard(const sync::HeldOutageWrite& write, AppLanguage language);

class HeldOutageWritesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for its page")
    Q_PROPERTY(glimmerpad::Query* heldQuery READ heldQuery CONSTANT)
    Q_PROPERTY(QVariantList writes READ writes NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::function<QCoro::Task<std::vector<sync::HeldOutageWrite>>()> held;            // required
        std::function<QCoro::Task<std::optional<std::string>>(std::int64_t id)> apply;   // required
        std::function<QCoro::Task<>(std::int64_t id)> discard;                           // required
        // Runs the action at once while the session holds the right to switch the device's role,
        // else after a PIN that holds it; not at all when it is refused.
        std::function<QCoro::Task<>(std::function<QCoro::Task<>()> action)> withSwitchDeviceRole;   // required
    };

    explicit HeldOutageWritesViewModel(Deps deps, QObject* parent = nullptr);
    ~HeldOutageWritesViewModel() override;

    Query* heldQuery() const { return query_; }
    // The cards as QML reads them: id, title, when, body.
    QVariantList writes() const;
    std::vector<HeldWriteCard> cards() const;

    Q_INVOKABLE void apply(qint64 id);
    Q_INVOKABLE void discard(qint64 id);
    Q_INVOKABLE void reload();

    // The flows, awaited by the tests.
    QCoro::Task<> runApply(std::int64_t id);
    QCoro::Task<> runDiscard(std::int64_t id);

signals:
    void changed();

private:
    Deps deps_;
    QueryOf<std::vector<sync::HeldOutageWrite>>* query_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings

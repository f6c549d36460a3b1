#pragma once

// The catalogue picker over an open ticket: each tap on a service's add button writes one service
// line at once; there is no basket. A service that asks for it is followed by the offer of its
// add-ons, written as lines linked to the new line.

#include "core/models/ticket_queries.h"
#include "core/observability/obs_event.h"
#include "core/utils/money.h"
#include "features/ticket/data/ticket_picker_source.h"
#include "features/ticket/data/ticket_repository.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace glimmerpad::ticket {

// The failure report of a service line that could not be added.
obs::ObsEventDraft ticketAddServiceFailed(const std::exception_ptr& error, std::int64_t ticketId,
                                          nlohmann::ordered_json extra = nlohmann::ordered_json::object());
// The toast text of that failure: the guest-specific one for "invalid_line_customer" (400).
QString addServiceFailureText(const std::exception_ptr& error);

class AddServiceDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket panel opens its add service dialog")
    Q_PROPERTY(QString state READ state NOTIFY changed)            // loading, failed, ready
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QVariantList owners READ owners NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    struct Deps {
        std::int64_t ticketId = 0;
        std::vector<models::LineOwner> owners;
        std::shared_ptr<TicketRepository> repository;
        std::function<QCoro::Task<std::vector<PickerChoice>>()> loadServices;
        // The price of an open-priced service; none when cancelled.
        std::function<QCoro::Task<std::optional<Money>>(QString serviceName)> promptOpenPrice;
        // The add-ons chosen for a new line (empty when there are none or the offer was dismissed).
        std::function<QCoro::Task<std::vector<PickerChoice>>(std::int64_t serviceId, QString serviceName)> offerAddOns;
        // After every successful write: the panel reads its ticket again.
        std::function<void()> changed;
        // The token of the grant the dialog was opened under; none when no elevation was needed.
        std::optional<std::string> grantToken;
        // Without a grant: the one-shot pending token, taken (and cleared) by one tap.
        std::function<std::optional<std::string>()> takeHeldToken;
        std::function<void(obs::ObsEventDraft)> report;
        std::function<void(QString)> errorToast;
    };

    explicit AddServiceDialogViewModel(Deps deps, QObject* parent = nullptr);
    ~AddServiceDialogViewModel() override { *alive_ = false; }

    QString state() const;
    QVariantList categories() const;
    QVariantList owners() const;
    QVariantList rows() const;
    QVariantMap texts() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void selectCategory(const QString& key);
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void selectOwner(int index);
    Q_INVOKABLE void add(qlonglong serviceId);
    // The dialog closed: writes under way finish, their follow-ups that need the dialog do not run.
    Q_INVOKABLE void close();

    QCoro::Task<> load();
    QCoro::Task<> runAdd(std::int64_t serviceId);
    std::optional<std::int64_t> lineCustomerId() const;
    int addedCount(std::int64_t serviceId) const;
    bool shown() const { return shown_; }

signals:
    void changed();
    void closeRequested();

private:
    QCoro::Task<> offerAddOns(PickerChoice service, std::optional<std::int64_t> lineId,
                              std::optional<std::int64_t> customerId, std::optional<std::string> token);

    Deps deps_;
    std::optional<std::vector<PickerChoice>> services_;
    bool failed_ = false;
    QString category_ = QStringLiteral("all");
    QString query_;
    int owner_ = 0;
    std::set<std::int64_t> busy_;
    std::map<std::int64_t, int> added_;
    bool shown_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::ticket

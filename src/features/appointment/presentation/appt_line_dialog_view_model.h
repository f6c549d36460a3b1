#pragma once

// The detail sheet's two dialogs that choose services and technicians for a booked appointment:
// the line dialog (one service other than the line's own and its technician) and the add-guest
// dialog (a customer or none, and up to three lines). Each row is a service drop-down and a
// technician field that opens the staff picker for the service's category at the line's start.
// A technician who can no longer take the line (on leave then, no longer active, no longer
// providing services) is cleared with a toast when a service is chosen and again at Save; Save
// then leaves the dialog open.

#include "core/models/customer_dto.h"
#include "core/models/service_dto.h"
#include "features/appointment/presentation/appt_detail_ports.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::appointment {

// A technician the staff picker gave back.
struct ApptPickedStaff {
    std::int64_t id = 0;
    QString name;
};

struct ApptLineDialogPorts {
    // The services a line may take, in the catalogue's order.
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> services;
    // The staff picker over the service's category at the line's start; none when backed out.
    std::function<QCoro::Task<std::optional<ApptPickedStaff>>(QString title, std::optional<std::int64_t> categoryId,
                                                              QDateTime at, std::optional<std::int64_t> current)>
        pickStaff;
    // Whether the technician can still take a service of the category at `at` (true when not known).
    std::function<QCoro::Task<bool>(std::int64_t staffId, std::optional<std::int64_t> categoryId, QDateTime at)>
        staffStillPickable;
    // The active staff member's name; none when not among them.
    std::function<QCoro::Task<std::optional<QString>>(std::int64_t staffId)> staffName;
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
    std::function<void(QString)> toastError;
};

// The length a new line of the service holds, its extra time included (45 minutes without one).
std::int64_t apptNewLineMinutes(const models::ServiceDto* service);

class ApptLineDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment detail sheet")
    Q_PROPERTY(bool guestMode READ guestMode CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList serviceEntries READ serviceEntries NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool canAddRow READ canAddRow NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)
    Q_PROPERTY(QVariantMap customer READ customer NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    static constexpr int kMaxGuestLines = 3;

    // The line dialog: `currentService` is not offered; the technician starts as `initialStaff`.
    static ApptLineDialogViewModel* forLine(ApptLineDialogPorts ports, QString title, QDateTime at,
                                            std::optional<std::int64_t> currentService,
                                            std::optional<std::int64_t> initialStaff, QObject* parent = nullptr);
    // The add-guest dialog of guest number `guestNumber`.
    static ApptLineDialogViewModel* forGuest(ApptLineDialogPorts ports, std::int64_t guestNumber, QDateTime at,
                                             QObject* parent = nullptr);

    // Reads the services (and the initial technician's name).
    QCoro::Task<> load() { return loadFlow(Self(this)); }

    bool guestMode() const { return guest_; }
    QString title() const;
    bool loading() const { return loading_; }
    QVariantList serviceEntries() const;
    int rowCount() const { return static_cast<int>(picks_.size()); }
    QVariantList rows() const;
    bool canSave() const;
    bool canAddRow() const { return guest_ && picks_.size() < kMaxGuestLines; }
    QString limitText() const;
    QVariantMap customer() const;
    QVariantMap texts() const;

    Q_INVOKABLE void chooseService(int row, const QVariant& serviceId);
    Q_INVOKABLE void pickStaff(int row);
    Q_INVOKABLE void addRow();
    Q_INVOKABLE void removeRow(int row);
    Q_INVOKABLE void pickCustomer();
    Q_INVOKABLE void clearCustomer();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    // The answer once the dialog finished with Save; none before or after Cancel.
    const std::optional<ApptLineChoice>& lineResult() const { return lineResult_; }
    const std::optional<ApptNewGuest>& guestResult() const { return guestResult_; }
    bool isOpen() const { return !done_; }

    // The steps behind the taps, to be awaited.
    QCoro::Task<> chooseServiceRun(int row, std::int64_t serviceId) { return chooseServiceFlow(Self(this), keyAt(row), serviceId); }
    QCoro::Task<> pickStaffRun(int row) { return pickStaffFlow(Self(this), keyAt(row)); }
    QCoro::Task<> pickCustomerRun() { return pickCustomerFlow(Self(this)); }
    QCoro::Task<> saveRun() { return saveFlow(Self(this)); }

signals:
    void changed();
    void rowCountChanged();
    // true after Save, undefined after Cancel.
    void finished(const QVariant& answer);

private:
    struct Pick {
        int key = 0;
        std::optional<std::int64_t> serviceId;
        std::optional<std::int64_t> staffId;
        QString staffName;
    };
    ApptLineDialogViewModel(ApptLineDialogPorts ports, bool guest, QDateTime at, QObject* parent);

    using Self = QPointer<ApptLineDialogViewModel>;
    const models::ServiceDto* serviceOf(const Pick& pick) const;
    Pick* pickByKey(int key);
    int keyAt(int row) const;
    ApptLineChoice choiceOf(const Pick& pick) const;
    void finish(bool saved);

    static QCoro::Task<> loadFlow(Self self);
    // Whether the pick's technician can still take its service at the dialog's moment.
    static QCoro::Task<bool> staffStillValid(Self self, int key);
    // Clears the pick's technician and says why.
    static QCoro::Task<> clearStaff(Self self, int key);
    static QCoro::Task<> chooseServiceFlow(Self self, int key, std::int64_t serviceId);
    static QCoro::Task<> pickStaffFlow(Self self, int key);
    static QCoro::Task<> pickCustomerFlow(Self self);
    static QCoro::Task<> saveFlow(Self self);

    ApptLineDialogPorts ports_;
    bool guest_;
    QDateTime at_;
    QString lineTitle_;
    std::int64_t guestNumber_ = 1;
    std::optional<std::int64_t> currentService_;
    std::vector<models::ServiceDto> services_;
    std::vector<Pick> picks_;
    int nextKey_ = 0;
    std::optional<models::CustomerDto> customer_;
    bool loading_ = true;
    bool saving_ = false;
    bool done_ = false;
    std::optional<ApptLineChoice> lineResult_;
    std::optional<ApptNewGuest> guestResult_;
};

} // namespace glimmerpad::appointment

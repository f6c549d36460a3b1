#pragma once

// Selling a gift certificate at the front desk: one definition, the serial printed on the
// certificate, who presents it, the recipient and the seller. The serial may be neither in the cart
// nor known to the main device; then one certificate line goes into the cart, which writes it to a
// ticket with the sale.

#include "features/cart/data/cart_model.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/vouchers/data/voucher_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::checkin {
class CartNotifier;
}

namespace glimmerpad::vouchers {

class AddCertificateDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the front desk's certificate chip")
    Q_PROPERTY(QVariantList definitions READ definitions NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString selectedPrice READ selectedPrice NOTIFY changed)
    Q_PROPERTY(QString sellerName READ sellerName NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool unreachable READ unreachable NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)

public:
    struct Deps {
        std::function<QCoro::Task<std::vector<checkin::CertificateDefinition>>()> definitions;
        // The staff picker for the seller, the current one preselected: none when it was closed
        // without a pick or the pick names no known member, else the pick (none: "No seller").
        std::function<QCoro::Task<std::optional<std::optional<staff::StaffDto>>>(std::optional<std::int64_t> current)>
            pickSeller;
        std::function<bool()> primaryUnreachable;
        checkin::CartNotifier* cart = nullptr;
        std::shared_ptr<VoucherRepository> repository;
    };
    explicit AddCertificateDialogViewModel(Deps deps, QObject* parent = nullptr);
    ~AddCertificateDialogViewModel() override;

    QVariantList definitions() const;
    bool hasSelection() const { return selected().has_value(); }
    QString selectedPrice() const;
    QString sellerName() const { return seller_ ? seller_->name : QString(); }
    QString errorText() const { return error_; }
    bool busy() const { return busy_; }
    bool unreachable() const { return deps_.primaryUnreachable && deps_.primaryUnreachable(); }
    bool canAdd() const;

    Q_INVOKABLE void chooseDefinition(qlonglong id);
    Q_INVOKABLE void setSerial(const QString& text);
    // Each keeps what the field may hold and answers it: at most 80 characters for the names, at
    // most ten digits shown as (555) 123-4567 for the phone.
    Q_INVOKABLE QString setPresentedBy(const QString& text);
    Q_INVOKABLE QString setRecipientName(const QString& text);
    Q_INVOKABLE QString setRecipientPhone(const QString& text);
    Q_INVOKABLE void pickSeller();
    QCoro::Task<> runPickSeller();
    Q_INVOKABLE void add();
    Q_INVOKABLE void cancel();

    QCoro::Task<> runAdd();

signals:
    void changed();
    void finished();

private:
    std::optional<checkin::CertificateDefinition> selected() const;
    QCoro::Task<> load();

    Deps deps_;
    std::vector<checkin::CertificateDefinition> definitions_;
    std::optional<std::int64_t> chosen_;
    std::optional<staff::StaffDto> seller_;
    QString serial_;
    QString presentedBy_;
    QString recipientName_;
    QString recipientPhone_;
    QString error_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::vouchers

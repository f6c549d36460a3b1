#pragma once

// One sold gift certificate: its header, fields and history, and the two sale actions, Refund (the
// refund flow, which also finishes a refund this device's terminal paid and nobody booked) and Void
// the sale (the ticket's own void), each offered, enabled or explained from the certificate, this
// device's pending records, the sale ticket and its card reversal block.

#include "core/models/ticket_with_details.h"
#include "features/card_transactions/presentation/card_reversal_hold.h"
#include "features/vouchers/data/voucher_dto.h"
#include "features/vouchers/data/voucher_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::card_transactions {
class PendingCardRefundStore;
}

namespace glimmerpad::vouchers {


class SoldCertificateDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gift certificate feature's module")
    Q_PROPERTY(Query* detailQuery READ detailQuery CONSTANT)
    Q_PROPERTY(QString pageState READ pageState NOTIFY changed)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY changed)
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(QVariantList history READ history NOTIFY changed)
    Q_PROPERTY(QVariantMap actions READ actions NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The sale is being checked before its void dialog opens.
    Q_PROPERTY(bool checkingSale READ checkingSale NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::shared_ptr<VoucherRepository> repository;
        std::int64_t certificateId = 0;
        std::shared_ptr<card_transactions::PendingCardRefundStore> records;
        // Subscribes to every save and clear of this device's pending card reversal records.
        std::function<void(QObject* context, std::function<void()>)> onPendingChanged;
        std::function<bool()> primaryUnreachable;
        std::function<QCoro::Task<models::TicketWithDetails>(std::int64_t ticketId)> fetchTicket;
        // The sale's card reversal block (the primary's hold and this device's records); fails when
        // the hold cannot be told.
        std::function<QCoro::Task<CardReversalBlockState>(std::int64_t ticketId)> blockState;
        std::function<QCoro::Task<>(QString code, std::int64_t ticketId, std::int64_t voucherId)> refund;
        std::function<QCoro::Task<>(std::int64_t ticketId)> voidSale;
    };
    explicit SoldCertificateDetailViewModel(Deps deps, QObject* parent = nullptr);
    ~SoldCertificateDetailViewModel() override;

    Query* detailQuery() const { return detail_; }
    QString pageState() const;
    QString loadErrorText() const { return loadError_; }
    QVariantMap header() const;
    QVariantList fields() const;
    QVariantList history() const;
    QVariantMap actions() const;
    bool busy() const { return busy_; }
    bool checkingSale() const { return checkingSale_; }
    void setCheckingSale(bool checking);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refund();
    Q_INVOKABLE void voidSale();

signals:
    void changed();

private:
    void loadSale(std::int64_t ticketId);
    QCoro::Task<> readSale(std::int64_t ticketId);
    QCoro::Task<> runAction(std::function<QCoro::Task<>()> action);

    Deps deps_;
    QueryOf<VoucherDetailDto>* detail_;
    QString loadError_;
    std::optional<models::TicketWithDetails> sale_;
    CardReversalBlockValue block_;
    bool blockRead_ = false;
    std::optional<std::int64_t> saleRequested_;
    bool busy_ = false;
    bool checkingSale_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::vouchers

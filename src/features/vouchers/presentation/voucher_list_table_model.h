#pragma once

// The wide table of sold certificates as QML draws it: the 13 header titles and, per certificate,
// its cells with the status chip's facts and the ticket links.

#include "features/vouchers/data/voucher_dto.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::vouchers {

class VoucherListTableModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that shows certificates")
    Q_PROPERTY(QStringList headers READ headers NOTIFY changed)
    Q_PROPERTY(QVariantList weights READ weights CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit VoucherListTableModel(QObject* parent = nullptr) : QObject(parent) {}

    void setVouchers(std::vector<VoucherDto> vouchers);
    QStringList headers() const;
    QVariantList weights() const;
    // Each {id, status, refunded, cells: [{text, link: ticket id or -1, linkLabel}]}.
    QVariantList rows() const;

signals:
    void changed();

private:
    std::vector<VoucherDto> vouchers_;
};

} // namespace glimmerpad::vouchers

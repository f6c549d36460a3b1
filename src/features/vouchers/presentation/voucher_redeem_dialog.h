#pragma once

// Opens the redeem dialog of one service line on the kit's dialog host.

#include "features/vouchers/presentation/voucher_redeem_dialog_view_model.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace glimmerpad::boot {
class ShellDialogs;
}

namespace glimmerpad::vouchers {

// True when the certificate was staged on the line; false when cancelled or closed without an answer.
QCoro::Task<bool> showVoucherRedeemDialog(boot::ShellDialogs* dialogs, VoucherRedeemPorts ports,
                                          std::optional<std::string> actionToken, QString serviceName,
                                          std::int64_t ticketId, std::int64_t lineId);

} // namespace glimmerpad::vouchers

#include "features/vouchers/presentation/add_certificate_dialog_view_model.h"

namespace glimmerpad::vouchers {

// The certificate sale dialog over the cart; completes when it closed.
QCoro::Task<> showAddCertificateDialog(boot::ShellDialogs* dialogs, AddCertificateDialogViewModel::Deps deps);

} // namespace glimmerpad::vouchers

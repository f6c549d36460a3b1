#pragma once

// How the checkout dialog changes the sale it is paying: it never writes lines itself. Its opener
// (the cart, or a ticket's panel) hands it callbacks that write the change where the sale lives
// and answer the sale's whole new lines. A callback left empty removes the control that calls it.

#include "core/models/checkout_models.h"
#include "core/models/customer_dto.h"
#include "core/models/customer_package.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkout {

// A callback failure the opener has already worded for the cashier. `mayHaveSaved`: the write got
// no clear answer and may stand on the primary; `lines`: the sale as it is now, when known.
struct CheckoutCallbackException : std::exception {
    QString message;
    bool mayHaveSaved = false;
    std::optional<models::CheckoutLines> lines;

    explicit CheckoutCallbackException(QString text, bool saved = false,
                                       std::optional<models::CheckoutLines> refreshed = std::nullopt)
        : message(std::move(text)), mayHaveSaved(saved), lines(std::move(refreshed)),
          what_("Exception: " + message.toStdString()) {}
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string what_;
};

// The customer an attach put on the sale, with what the dialog shows and prices for them.
struct CheckoutCustomerBundle {
    std::int64_t id = 0;
    QString name;
    QString initials;
    std::optional<models::MembershipTierDto> tier;
    std::vector<models::CustomerPackageDto> packages;
};

// The opener's callbacks. Line keys are the keys of the lines the opener handed over.
struct CheckoutLineEdits {
    using Lines = QCoro::Task<models::CheckoutLines>;
    std::function<Lines(QString key)> onRemoveLine;
    std::function<Lines(std::vector<QString> keys)> onRemoveLines;
    std::function<Lines(QString key)> onDuplicateLine;
    std::function<Lines(QString key, int quantity)> onSetLineQuantity;
    // A package id puts that package on the service line; none takes its redemption off.
    std::function<Lines(QString key, std::optional<std::int64_t> customerPackageId)> onToggleRedemption;
    std::function<Lines(QString serial)> onRedeemVoucher;
    std::function<Lines(QString key)> onRemoveVoucher;
    // None: the attach did not happen (the opener said why, or the dialog says it failed).
    std::function<QCoro::Task<std::optional<CheckoutCustomerBundle>>(models::CustomerDto customer)> onAttachCustomer;
    std::function<QCoro::Task<bool>()> onDetachCustomer;
    std::function<QCoro::Task<bool>(QString notes)> onEditNotes;
    // The sale's lines as the opener holds them now; none when it can no longer tell.
    std::function<QCoro::Task<std::optional<models::CheckoutLines>>()> rebuildLines;
};

// The text of a failure without a leading "Exception: ".
QString checkoutErrorReason(const std::exception_ptr& failure);

} // namespace glimmerpad::checkout

#pragma once

// What the card transactions list and its panel show of a journal row, as plain texts: the list
// model reads them for the rows on screen only.

#include "features/card_transactions/data/card_transaction_dto.h"

#include <QString>

#include <optional>

namespace glimmerpad::card_transactions {

// "—" for none, else the amount as money.
QString moneyOrDash(const std::optional<Money>& amount);
// The brand ("—" without one), then " · " and the last four digits when there are some.
QString cardLabel(const CardTransactionDto& row);

struct CardTxRowTexts {
    QString date;           // M/d HH:mm
    QString typeLabel;      // SALE or REFUND
    bool typeIsSale = true; // green, else red
    QString reversalLabel;  // Voided / Refunded $x, or empty
    QString orderNumber;    // #n for a sale with one, else —
    QString card;
    QString auth;           // Auth xxx, or empty
    QString terminal;       // the terminal's address, or empty
    QString amount;         // without the tip, — when the tip is not known
    QString tip;
    bool tipMuted = true;   // no tip or a zero one
    QString total;
    bool settled = false;
};
CardTxRowTexts cardTxRowTexts(const CardTransactionDto& row);

// "Settled" or "Unsettled".
QString cardStatusText(bool settled);

} // namespace glimmerpad::card_transactions

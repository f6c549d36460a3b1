#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace glimmerpad::customers {

// The customer screens write dates and times in English whatever the language: "Mar 5, 2025",
// "2:30 PM".
QString customerEnglishDate(const QDateTime& at);
QString customerEnglishTime(const QDateTime& at);
// The staff of a visit: the names that are not blank, joined with ", "; "—" when none is left.
QString visitStaffLabel(const QStringList& names);
// Who paid for a guest visit: "Paid by " + the payer ("Guest" when unknown), in the active language.
QString visitPaidByLabel(const std::optional<QString>& payer);
// How an own visit was paid: "—" without a method, the method's label for one, "Multi Payments" for more.
QString visitPayByLabel(const QStringList& methods);

} // namespace glimmerpad::customers

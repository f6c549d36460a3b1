#pragma once

// The two sheets laid over the checkout dialog: member benefits (package sessions, loyalty points,
// the member discount and the stored value that can pay) and the ticket's note. They keep no state
// of their own beyond which one is open and the texts being typed; every change goes through the
// dialog.

#include "features/checkout/data/checkout_benefits.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace glimmerpad::checkout {

class CheckoutDialogViewModel;

class CheckoutSheetsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the checkout dialog")
    // The member-benefits row shows with a customer; the note control when the opener saves notes.
    Q_PROPERTY(bool benefitsOffered READ benefitsOffered NOTIFY changed)
    Q_PROPERTY(bool noteOffered READ noteOffered NOTIFY changed)
    Q_PROPERTY(bool benefitsOpen READ benefitsOpen NOTIFY changed)
    Q_PROPERTY(bool noteOpen READ noteOpen NOTIFY changed)
    // Benefits: one row per line of the package block ({key, name, pending, chipLabel, chipActive}).
    Q_PROPERTY(QVariantList packageRows READ packageRows NOTIFY changed)
    Q_PROPERTY(bool packageBlockShown READ packageBlockShown NOTIFY changed)
    Q_PROPERTY(bool loyaltyShown READ loyaltyShown NOTIFY changed)
    Q_PROPERTY(bool loyaltyEnabled READ loyaltyEnabled NOTIFY changed)
    Q_PROPERTY(QString loyaltyBalanceText READ loyaltyBalanceText NOTIFY changed)
    Q_PROPERTY(int loyaltyBalance READ loyaltyBalance NOTIFY changed)
    Q_PROPERTY(QString redeemText READ redeemText NOTIFY changed)
    Q_PROPERTY(bool memberDiscountShown READ memberDiscountShown NOTIFY changed)
    Q_PROPERTY(QString tierName READ tierName NOTIFY changed)
    Q_PROPERTY(QString tierDiscountText READ tierDiscountText NOTIFY changed)
    Q_PROPERTY(bool tierApplies READ tierApplies NOTIFY changed)
    Q_PROPERTY(QString storedValueNames READ storedValueNames NOTIFY changed)
    Q_PROPERTY(QString storedValueTotal READ storedValueTotal NOTIFY changed)
    // Note.
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    // The note under the right column's function keys: trimmed, empty when there is none.
    Q_PROPERTY(QString notePreview READ notePreview NOTIFY changed)
    Q_PROPERTY(bool savingNote READ savingNote NOTIFY changed)
    Q_PROPERTY(QString noteError READ noteError NOTIFY changed)

public:
    using ServiceCategories = std::function<QCoro::Task<std::map<std::int64_t, std::int64_t>>()>;

    CheckoutSheetsViewModel(CheckoutDialogViewModel* dialog, ServiceCategories categories, QObject* parent = nullptr);

    bool benefitsOffered() const;
    bool noteOffered() const;
    bool benefitsOpen() const { return benefitsOpen_; }
    bool noteOpen() const { return noteOpen_; }
    std::vector<BenefitPackageLine> packageLines() const;
    QVariantList packageRows() const;
    bool packageBlockShown() const;
    bool loyaltyShown() const;
    bool loyaltyEnabled() const;
    QString loyaltyBalanceText() const;
    int loyaltyBalance() const;
    QString redeemText() const { return redeemText_; }
    bool memberDiscountShown() const;
    QString tierName() const;
    QString tierDiscountText() const;
    bool tierApplies() const;
    QString storedValueNames() const;
    QString storedValueTotal() const;
    QString noteText() const { return noteText_; }
    QString notePreview() const { return noteText_.trimmed(); }
    bool savingNote() const;
    QString noteError() const;

    Q_INVOKABLE void openBenefits();
    Q_INVOKABLE void closeBenefits();
    Q_INVOKABLE void openNote();
    Q_INVOKABLE void closeNote();
    // The chip of a line in the package block: redeems the package it offers, or takes one off.
    Q_INVOKABLE void tapPackageChip(const QString& key);
    // The points field: what was typed (digits only), the use-max and the clear buttons.
    Q_INVOKABLE void enterRedeemPoints(const QString& text);
    Q_INVOKABLE void useMaxPoints();
    Q_INVOKABLE void clearRedeemPoints();
    Q_INVOKABLE void setNoteText(const QString& text);
    Q_INVOKABLE void saveNote();
    QCoro::Task<> runSaveNote();

signals:
    void changed();

private:
    QCoro::Task<> loadCategories();
    std::int64_t maxRedeemablePoints() const;

    QPointer<CheckoutDialogViewModel> dialog_;
    ServiceCategories categories_;
    std::optional<std::map<std::int64_t, std::int64_t>> categoryMap_;
    bool benefitsOpen_ = false;
    bool noteOpen_ = false;
    QString redeemText_;
    QString noteText_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkout

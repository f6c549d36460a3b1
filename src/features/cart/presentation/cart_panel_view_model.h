#pragma once

// The cart panel: its rows as a list model that changes row by row, the totals of the shown
// quote, and the hold and checkout actions that write the sale to a ticket.

#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_redeem_approval.h"
#include "features/cart/data/cart_row_editor.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/presentation/add_on_select_view_model.h"
#include "features/cart/presentation/cart_customer_search_view_model.h"
#include "features/cart/presentation/cart_package_chip.h"
#include "shared/ui/changed_property_notifier.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace glimmerpad::checkin {

class CartRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the cart panel's rows")

public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, LabelRole, DetailRole, StaffRole, CountRole, PriceRole,
                RedeemedRole, FromTicketRole, IssueRole, LockedRole, AddOnRole, AddOnOwnerRole,
                OwnerLabelsRole, OwnerIndexRole, OwnerEditableRole, PackageLabelRole, PackageSelectedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Moves to the new rows with row inserts, removals and changes, never a reset.
    // `addOnOwners`: by row key, the line whose add-ons the row offers. `lineOwners`: whom the
    // service rows of a sale added to an open ticket may be for; `ownerEditable`: the keys of the
    // rows none of whose lines is on a ticket yet.
    void update(std::vector<CartDisplayGroup> rows, std::map<std::int64_t, QString> issues,
                std::map<std::int64_t, std::int64_t> addOnOwners = {},
                std::vector<models::LineOwner> lineOwners = {}, std::set<std::int64_t> ownerEditable = {},
                std::map<std::int64_t, CartPackageChip> packageChips = {});
    const CartDisplayGroup* at(int row) const;
    const std::vector<models::LineOwner>& lineOwners() const { return lineOwners_; }
    // The row's entry of the owners list; -1 when it offers none or its owner is not among them.
    int ownerIndexOf(const CartDisplayGroup& group) const;

private:
    std::vector<CartDisplayGroup> rows_;
    std::map<std::int64_t, QString> issues_;
    std::map<std::int64_t, std::int64_t> addOnOwners_;
    std::vector<models::LineOwner> lineOwners_;
    std::set<std::int64_t> ownerEditable_;
    std::map<std::int64_t, CartPackageChip> packageChips_;
};

// The text of a certificate redemption problem, in the active language.
QString cartRedemptionIssueMessage(const CartRedemptionIssue& issue);
// The text of a failed hold or write.
QString holdFailureMessage(const std::exception_ptr& error);
// The confirmation's line of each service that a redemption pays: the service, " — " and the card.
QStringList zeroDueLinesOf(const CartState& state);
// The text of a failed completion of a sale with nothing to pay.
QString zeroDueFailureMessage(const std::exception_ptr& error);
// Why a line whose certificate write got no answer stays as it is; `edit` for a change, else a removal.
QString keptLineMessage(const QString& serial, bool edit);

class CartPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root with the cart")
    Q_PROPERTY(glimmerpad::checkin::CartRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool repricing READ repricing NOTIFY repricingChanged)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY hasCustomerChanged)
    Q_PROPERTY(QString customerName READ customerName NOTIFY customerNameChanged)
    Q_PROPERTY(QString customerInitials READ customerInitials NOTIFY customerInitialsChanged)
    Q_PROPERTY(QString tierName READ tierName NOTIFY tierNameChanged)
    Q_PROPERTY(bool customerHasAllergy READ customerHasAllergy NOTIFY customerHasAllergyChanged)
    // The member row: the customer's number, the VIP mark and the tier's avatar colours.
    Q_PROPERTY(QString customerIdText READ customerIdText NOTIFY customerIdTextChanged)
    Q_PROPERTY(bool customerVip READ customerVip NOTIFY customerVipChanged)
    Q_PROPERTY(QString tierColorHex READ tierColorHex NOTIFY tierColorHexChanged)
    Q_PROPERTY(QColor avatarFill READ avatarFill NOTIFY avatarFillChanged)
    Q_PROPERTY(QColor avatarInk READ avatarInk NOTIFY avatarInkChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY subtotalTextChanged)
    Q_PROPERTY(QString discountText READ discountText NOTIFY discountTextChanged)
    Q_PROPERTY(QString taxText READ taxText NOTIFY taxTextChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY totalTextChanged)
    Q_PROPERTY(bool quoteStale READ quoteStale NOTIFY quoteStaleChanged)
    Q_PROPERTY(bool canPay READ canPay NOTIFY canPayChanged)
    Q_PROPERTY(bool appending READ appending NOTIFY appendingChanged)
    Q_PROPERTY(bool standInOpen READ standInOpen NOTIFY standInOpenChanged)
    Q_PROPERTY(QString standInTotal READ standInTotal NOTIFY standInTotalChanged)
    Q_PROPERTY(bool editsWrittenRows READ editsWrittenRows CONSTANT)
    Q_PROPERTY(glimmerpad::checkin::AddOnSelectViewModel* addOnSelect READ addOnSelect NOTIFY addOnSelectChanged)
    Q_PROPERTY(bool addOnsOpening READ addOnsOpening NOTIFY addOnsOpeningChanged)
    Q_PROPERTY(glimmerpad::checkin::CartCustomerSearchViewModel* customerSearch READ customerSearch CONSTANT)
    // The customer may be taken off: nothing of the sale is on a ticket yet.
    Q_PROPERTY(bool canClearCustomer READ canClearCustomer NOTIFY canClearCustomerChanged)
    Q_PROPERTY(bool zeroDueConfirmOpen READ zeroDueConfirmOpen NOTIFY zeroDueConfirmOpenChanged)
    // Rows offer their staff picker.
    Q_PROPERTY(bool picksStaff READ picksStaff CONSTANT)
    Q_PROPERTY(QStringList zeroDueConfirmLines READ zeroDueConfirmLines NOTIFY zeroDueConfirmLinesChanged)

public:
    struct Deps {
        CartNotifier* cart = nullptr;
        CartTicketWriter* writer = nullptr;
        std::function<std::optional<std::int64_t>()> appendToTicketId;
        std::function<void(std::optional<std::int64_t>)> setAppendToTicketId;
        // After a hold: "waiting" for the dashboard's queue tab, or the ticket screen on a ticket.
        std::function<void(const QString& queueTab)> openQueueTab;
        std::function<void(std::int64_t ticketId)> openTicket;
        // Completes a sale that redemptions pay in full; the key names this completion run.
        std::function<QCoro::Task<>(std::int64_t ticketId, std::string idempotencyKey)> completeZeroDue;
        std::function<void(const QString& text, bool error)> toast;
        std::function<void(const std::string& reason)> reportError;
        std::function<std::string()> newKey;
        // Every open-price line has a price before the sale goes on; false stops the checkout.
        std::function<QCoro::Task<bool>()> openPriceGate;
        // Asks staff to complete a sale with nothing to pay, one line per redeemed service; none:
        // the panel asks itself (zeroDueConfirmOpen).
        std::function<QCoro::Task<bool>(QStringList lines)> confirmZeroDue;
        // Edits of rows that are partly on a ticket; none: such rows stay as they are.
        CartRowEditor* rowEditor = nullptr;
        // The catalogue's add-ons offered on unwritten service lines; none: no add-on button.
        CartAddOns* addOns = nullptr;
        // For a sale added to an open ticket with nothing left to pay: true when that ticket still
        // needs the checkout dialog (a deposit to settle).
        std::function<QCoro::Task<bool>(std::int64_t ticketId)> appendTargetNeedsCheckoutDialog;
        // The customer search of the block; none: the block only shows the customer.
        CartCustomerSearchViewModel* customerSearch = nullptr;
        // Who may redeem certificates, and the approval asked otherwise; both none: writes go
        // without asking.
        RedeemApprovalPorts redeemApproval;
        // The staff picker of a row, titled (in the language active whenever it is read) and with
        // the row's current member: none when closed without a pick; otherwise the member, none for
        // "Any". None: rows show their staff only.
        std::function<QCoro::Task<std::optional<std::optional<staff::StaffDto>>>(
            std::function<QString()> title, std::optional<std::int64_t> categoryId, std::optional<std::int64_t> currentStaffId,
            bool serviceRow)>
            pickStaff;
        // Whom lines added to an open ticket may be for, as read when that ticket was loaded.
        std::function<std::optional<AppendLineOwners>()> appendLineOwners;
        // A customer's packages, which the rows offer to redeem; none: rows offer no package.
        std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> packagesOf;
        // Redeems a line already on a ticket with a package, or takes its redemption off (none),
        // clearing its certificate when `clearsVoucher`.
        std::function<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId,
                                    std::optional<std::int64_t> customerPackageId, bool clearsVoucher)>
            setLineRedemption;
        // The clock the packages' expiry and limits are read at; none: the system clock.
        std::function<QDateTime()> now;
    };
    explicit CartPanelViewModel(Deps deps, QObject* parent = nullptr);
    // The real checkout, once the program has one; until then the stand-in opens.
    void setCheckoutOpener(CartCheckoutOpener opener) { openCheckout_ = std::move(opener); }

    CartRowsModel* rows() { return &rows_; }
    bool empty() const { return deps_.cart->state()->items.empty(); }
    bool busy() const { return busy_; }
    bool repricing() const { return deps_.cart->busy(); }
    bool hasCustomer() const { return deps_.cart->state()->selectedCustomer.has_value(); }
    QString customerName() const;
    QString customerInitials() const;
    QString tierName() const;
    bool customerHasAllergy() const;
    qlonglong customerId() const;
    // The customer's number as the member row shows it; empty without a customer.
    QString customerIdText() const;
    bool customerVip() const;
    QString tierColorHex() const;
    QColor avatarFill() const;
    QColor avatarInk() const;
    int itemCount() const { return static_cast<int>(deps_.cart->state()->items.size()); }
    QString subtotalText() const;
    QString discountText() const;
    QString taxText() const;
    QString totalText() const;
    bool quoteStale() const { return deps_.cart->state()->quoteStale; }
    bool canPay() const;
    bool appending() const { return deps_.appendToTicketId && deps_.appendToTicketId().has_value(); }
    bool standInOpen() const { return standIn_ != nullptr; }
    QString standInTotal() const { return standInTotal_; }
    bool editsWrittenRows() const { return deps_.rowEditor != nullptr; }
    AddOnSelectViewModel* addOnSelect() const { return addOnSelect_; }
    bool addOnsOpening() const { return addOnsOpening_; }
    CartCustomerSearchViewModel* customerSearch() const { return deps_.customerSearch; }
    bool canClearCustomer() const;
    bool zeroDueConfirmOpen() const { return zeroDueConfirm_ != nullptr; }
    bool picksStaff() const { return static_cast<bool>(deps_.pickStaff); }
    QStringList zeroDueConfirmLines() const { return zeroDueSnapshot_ ? zeroDueLinesOf(*zeroDueSnapshot_) : QStringList(); }

    Q_INVOKABLE void increment(int row);
    Q_INVOKABLE void decrement(int row);
    Q_INVOKABLE void removeRow(int row);
    Q_INVOKABLE void retryQuote();
    Q_INVOKABLE void clearCart();
    Q_INVOKABLE void hold();
    Q_INVOKABLE void checkout();
    // The stand-in of the checkout dialog, until the dialog itself comes.
    Q_INVOKABLE void completeStandIn();
    Q_INVOKABLE void cancelStandIn();
    // Offers the add-ons of the row's owner line and adds those ticked.
    Q_INVOKABLE void openAddOns(int row);
    // Takes a staged certificate off a line that is not on a ticket yet.
    Q_INVOKABLE void removeCertificate(int row);
    // The answer to "Complete Ticket".
    Q_INVOKABLE void answerZeroDueConfirm(bool confirmed);
    // The row's staff picker; the chosen member serves every line of the row, on the ticket too.
    Q_INVOKABLE void pickStaff(int row);
    // Moves the row's unwritten lines to the entry of the owners list.
    Q_INVOKABLE void setOwner(int row, int ownerIndex);
    // The row's package chip: pays the row's lines with the customer's packages, or takes that back.
    Q_INVOKABLE void togglePackage(int row);
    // The ticket the cart adds to, or whom its lines may be for, changed.
    void appendContextChanged() { refresh(); }
    QCoro::Task<> runPickStaff(int row);
    QCoro::Task<> runTogglePackage(CartDisplayGroup group);

    QCoro::Task<> runRowEdit(int row, bool wholeRow);
    QCoro::Task<> runRowIncrement(CartDisplayGroup group);
    QCoro::Task<> runAddOns(std::int64_t ownerId);
    QCoro::Task<> loadLinks();
    QCoro::Task<> runHold();
    QCoro::Task<> runCheckout();
    // Before a write that may redeem certificates: whether it may go on, with the approval's token.
    QCoro::Task<RedeemApproval> approveRedeem(CartStatePtr state);
    // The approval still usable for the cart as it is; never asks.
    std::optional<std::string> heldRedeemToken() const;
    // Certificate edits made in the checkout dialog: the same approval, whether or not a line is
    // staged yet (cart_checkout_line_edits.cpp).
    QCoro::Task<bool> ensureRedeemApprovalForEdits();
    std::optional<std::string> redeemTokenForEdits() const;

protected:
    // Texts made here follow a change of the active language.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // One signal per shown value, emitted only when it changed (shared/ui/changed_property_notifier.h).
    void emptyChanged();
    void busyChanged();
    void repricingChanged();
    void hasCustomerChanged();
    void customerNameChanged();
    void customerInitialsChanged();
    void tierNameChanged();
    void customerHasAllergyChanged();
    void customerIdTextChanged();
    void customerVipChanged();
    void tierColorHexChanged();
    void avatarFillChanged();
    void avatarInkChanged();
    void itemCountChanged();
    void subtotalTextChanged();
    void discountTextChanged();
    void taxTextChanged();
    void totalTextChanged();
    void quoteStaleChanged();
    void canPayChanged();
    void appendingChanged();
    void standInOpenChanged();
    void standInTotalChanged();
    void addOnSelectChanged();
    void addOnsOpeningChanged();
    void canClearCustomerChanged();
    void zeroDueConfirmOpenChanged();
    void zeroDueConfirmLinesChanged();

private:
    void refresh();
    // Tells the panel the values that moved.
    void notify() { shownValues_.update(); }
    QCoro::Task<> guardedChange(QCoro::Task<bool> change);
    QCoro::Task<bool> askZeroDue(CartStatePtr snapshot);
    // Puts the sale on its ticket for a payment, when anything of it is not there yet; answers the ticket.
    static QCoro::Task<std::int64_t> writeForPayment(QPointer<CartPanelViewModel> self);
    // Settles redemption writes whose answer was lost before payment is taken.
    QCoro::Task<bool> finishUnansweredWrite();
    // The sale paid in full by redemptions; true when the primary completed it.
    QCoro::Task<bool> runZeroDue(CartStatePtr snapshot, std::optional<std::int64_t> append);
    void completed(std::optional<std::int64_t> append);

    Deps deps_;
    CartRowsModel rows_;
    bool busy_ = false;
    std::shared_ptr<CartRunSignal> standIn_;
    CartCheckoutOpener openCheckout_;
    QString standInTotal_;
    // One completion key per ticket until the primary answered it.
    std::optional<std::pair<std::int64_t, std::string>> zeroDueKey_;
    std::shared_ptr<CartRunSignal> zeroDueConfirm_;
    // The sale the confirmation is about; its lines are worded in the active language.
    CartStatePtr zeroDueSnapshot_;
    AddOnSelectViewModel* addOnSelect_ = nullptr;
    bool addOnsOpening_ = false;
    bool linksAsked_ = false;
    // Dropped when the cart empties or starts adding to another ticket.
    std::shared_ptr<RedeemApprovalHolder> redeemApproval_ = std::make_shared<RedeemApprovalHolder>();
    std::optional<std::int64_t> approvalAppendTarget_;
    void dropStaleApproval();
    // The customers' packages read for this cart, by customer; dropped when the customer changes or
    // the cart empties, so a new sale reads them again.
    std::map<std::int64_t, std::vector<models::CustomerPackageDto>> packages_;
    std::set<std::int64_t> packagesLoading_;
    std::optional<std::int64_t> packagesCustomer_;
    int packagesGeneration_ = 0;
    void loadPackagesFor(const std::vector<CartDisplayGroup>& groups);
    QCoro::Task<> loadPackages(std::int64_t customerId);
    QDateTime now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ChangedPropertyNotifier shownValues_{this};

public:
    ~CartPanelViewModel() override { *alive_ = false; }
};

} // namespace glimmerpad::checkin

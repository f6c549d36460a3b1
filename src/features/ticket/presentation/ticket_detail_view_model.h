#pragma once

#include "core/models/card_reversal_hold_dto.h"
#include "core/models/customer_package.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/staff/data/staff_dto.h"
#include "features/ticket/data/ticket_egift_client.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/ticket/presentation/paid_void_gate.h"
#include "features/ticket/presentation/ticket_reversal_marks.h"
#include "shared/boot/ports.h"
#include "shared/ui/changed_property_notifier.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

class AddServiceDialogViewModel;
class TicketResourcePickerViewModel;
class TicketResourceSource;
struct PickerChoice;

// What the staff picker is opened with.
struct StaffPickRequest {
    QString title;
    std::optional<std::int64_t> currentStaffId;
    QString anyLabel;
    bool tagOffShift = false;
};

// What the panel hands to the flows that other parts of the program own. Every port is required (the
// ticket module fills them, and the wiring check fails on one left empty) save the optional ones,
// which say why the program may leave them empty. A port left empty is answered with a clear "not
// available", never with a success.
struct TicketDetailPorts {
    static constexpr bool checkedPorts = true;

    // The refund, exchange and void dialogs of a closed ticket.
    std::function<QCoro::Task<bool>(std::int64_t ticketId, QString flow)> openReversal;
    // The checkout of an open ticket: true when it completed.
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> openCheckout;
    // "Add Items": the cart takes the ticket to add to it, asking for the right first where the
    // staff member lacks it; true when it took it. Empty: the cart cannot add to tickets here.
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> addItems;
    // Prints the ticket's receipt; fails with the print's error.
    std::function<QCoro::Task<>(std::int64_t ticketId)> printReceipt;
    // The action token of a privilege confirmed for this edit; none when refused or cancelled.
    std::function<QCoro::Task<std::optional<std::string>>(Permission)> privilegeToken;
    // Whether the signed-in staff holds the permission without asking.
    std::function<bool(Permission)> can;
    // The open-price gate: the price confirmed for an open-priced service, none when cancelled.
    std::function<QCoro::Task<std::optional<Money>>(QString serviceName)> openPrice;
    // Advisory lookup before a service starts (e.g. the customer's alerts): a failure only warns.
    boot::OptionalPort<QCoro::Task<>(std::int64_t ticketId, std::int64_t lineId)> beforeStart{
        "nothing is looked up before a service starts on the panel: it starts at once"};
    // The amount still due when packages or certificates cover the ticket; none when unknown or
    // when the checkout dialog must settle it.
    std::function<QCoro::Task<std::optional<Money>>(std::int64_t ticketId)> zeroDueQuote;
    // Confirms and completes a ticket with nothing due: true when completed, false when not confirmed.
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> completeZeroDue;
    // The staff picker: none when dismissed; otherwise the pick, whose staff id is none for "Any".
    std::function<QCoro::Task<std::optional<std::optional<std::int64_t>>>(StaffPickRequest)> pickStaff;
    // The amount pad: the amount entered, none when cancelled.
    std::function<QCoro::Task<std::optional<Money>>(QString title, QString subtitle, Money start)> askAmount;
    // A staff member's name from the staff list already loaded; none when it is not loaded or lacks the id.
    std::function<std::optional<QString>(std::int64_t staffId)> staffName;
    // Shows the add service dialog until it closes.
    std::function<QCoro::Task<>(AddServiceDialogViewModel*)> showAddService;
    // The active staff list: who may take the add-ons of a line the line's staff member holds.
    std::function<QCoro::Task<std::vector<staff::StaffDto>>()> activeStaff;
    // The add-ons chosen for a new service line; empty when it has none or the offer was dismissed.
    std::function<QCoro::Task<std::vector<PickerChoice>>(std::int64_t serviceId, QString serviceName)> offerAddOns;
    // The pending one-shot action token, taken out of its holder; none when there is none.
    std::function<std::optional<std::string>()> takeHeldToken;
    // The amount of this device's card sale of the ticket that was started and not settled; none
    // when there is none.
    std::function<std::optional<Money>(std::int64_t ticketId)> pendingCardSale;
    // Whether a card terminal is set up on this device. Empty: none is.
    std::function<bool()> hasCardTerminal;
    // A danger confirmation (title, message, confirm label): true only for the confirm button.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirmDanger;
    // The signed-in staff member, who acts in the requests that name one; none when nobody is.
    std::function<std::optional<std::int64_t>()> actor;
    // A user-action breadcrumb of a change that went through; dropped when empty.
    std::function<void(QString operation, QString text)> operation;
    // Whether this device keeps an unfinished card refund payout of the ticket.
    std::function<bool(std::int64_t ticketId)> refundPayoutPending;
    // Whether this device keeps a package refund or void of the ticket's sale that the primary has
    // not booked yet; none reads as no.
    std::function<bool(std::int64_t ticketId)> packageReversalPending;
    // Whether this device keeps a gift card purchase refund the terminal paid and the primary has
    // not booked, for one of the ticket's gift cards; fails when that cannot be told.
    std::function<QCoro::Task<bool>(models::TicketWithDetails ticket)> giftCardRefundPending;
    // Whether this device keeps a gift certificate refund of the ticket's sale that the primary has
    // not booked yet; none reads as no.
    std::function<bool(std::int64_t ticketId)> certificateRefundPending;
    // Settles that payout with staff: true when it was booked or dropped.
    std::function<QCoro::Task<bool>(std::int64_t ticketId)> finishPendingRefund;
    // The primary's card reversal hold on a ticket paid by card, none when it holds none; fails when
    // the primary cannot tell. Empty: the hold cannot be told, so Refund and Void stay hidden.
    std::function<QCoro::Task<std::optional<models::CardReversalHoldDto>>(std::int64_t ticketId)> cardReversalHold;
    // A manager's clear of a stale hold: true when it was cleared.
    std::function<QCoro::Task<bool>(models::CardReversalHoldDto)> clearCardReversalHold;
    // The roster's name of the device that holds a reversal.
    DeviceNameLookup deviceName;
    // The customer picker: the chosen customer's id; none when it was cancelled.
    std::function<QCoro::Task<std::optional<std::int64_t>>()> pickCustomer;
    // Points an unnamed guest of the ticket's booking at a customer; fails with the request's error.
    std::function<QCoro::Task<>(std::int64_t appointmentId, std::int64_t guestIndex, std::int64_t customerId)> linkGuest;
    // The certificate redeem dialog, which reads the code and writes the redemption itself: true
    // when it redeemed one. Left empty where certificates cannot be redeemed: the panel says so.
    boot::OptionalPort<QCoro::Task<bool>(std::optional<std::string> token, QString serviceName, std::int64_t ticketId,
                                         std::int64_t lineId)>
        redeemVoucher{"a panel made without the gift certificate feature says certificates can't be redeemed here"};
    // A customer's packages, for the package chip of a service line.
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> customerPackages;
    // Service id to category id, for the packages that cover a line.
    std::function<QCoro::Task<std::map<std::int64_t, std::int64_t>>()> serviceCategories;
    // The resources a line can take; none: the picker says it cannot load them.
    std::shared_ptr<TicketResourceSource> resources;
    // Shows the resource picker until it closes.
    std::function<QCoro::Task<>(TicketResourcePickerViewModel*)> showResourcePicker;
};

// One ticket beside the list: its header, lines, money, notes and the actions its status allows.
// Reads the ticket itself; a later ticket chosen while a read or a flow waits wins, and a flow that
// resumes for a ticket no longer shown writes nothing.
class TicketDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket screen makes its detail panel")
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)           // none, loading, failed, ready
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(qlonglong ticketId READ ticketId NOTIFY ticketIdChanged)
    Q_PROPERTY(QVariantMap header READ header NOTIFY headerChanged)
    Q_PROPERTY(QVariantList services READ services NOTIFY servicesChanged)
    // The ticket's elapsed time ("59m", "1h 0m") and, by line id, each in-service line's
    // "In Progress · Started 5m ago": the only texts a passing minute redraws.
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY minuteTicked)
    Q_PROPERTY(QVariantMap lineProgress READ lineProgress NOTIFY minuteTicked)
    // Products, gift cards, packages and certificates, each {kind, title, count, rows}, only those sold.
    Q_PROPERTY(QVariantList lineSections READ lineSections NOTIFY lineSectionsChanged)
    // The e-gift section: {title, count, rows}; no rows when the ticket has no shown deduction.
    Q_PROPERTY(QVariantMap egift READ egift NOTIFY egiftChanged)
    Q_PROPERTY(bool egiftBusy READ egiftBusy NOTIFY egiftBusyChanged)
    Q_PROPERTY(QVariantList summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY actionsChanged)
    Q_PROPERTY(QString gateNote READ gateNote NOTIFY gateNoteChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(bool showNotes READ showNotes NOTIFY showNotesChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The ticket's checkout dialog is asked for or open: a dialog that holds the panel stands aside
    // beneath it until it closes.
    Q_PROPERTY(bool checkingOut READ checkingOut NOTIFY checkingOutChanged)
    Q_PROPERTY(QVariantList serviceChoices READ serviceChoices NOTIFY serviceChoicesChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    // The history: {id, text, tone} per audit row, oldest first; state loading, ready or failed.
    Q_PROPERTY(QVariantList audit READ audit NOTIFY auditChanged)
    Q_PROPERTY(QString auditState READ auditState NOTIFY auditStateChanged)
    // Refund and exchange badges, the merged banner, the split links and the pending payout note.
    Q_PROPERTY(glimmerpad::ticket::TicketReversalMarksViewModel* marks READ marks CONSTANT)
    // Why Refund and Void are hidden while a card refund of the sale may be running elsewhere, and
    // whether the panel shows it (in place of those controls, when no local pending note explains it).
    Q_PROPERTY(glimmerpad::CardReversalHoldNoteModel* holdNote READ holdNote CONSTANT)
    Q_PROPERTY(bool showHoldNote READ showHoldNote NOTIFY showHoldNoteChanged)
    // The customer row of a completed ticket: {names, change}; empty on other tickets.
    Q_PROPERTY(QVariantMap relink READ relink NOTIFY relinkChanged)
    // The unnamed guests of an open group booking: {index, text, action} each.
    Q_PROPERTY(QVariantList unnamedGuests READ unnamedGuests NOTIFY unnamedGuestsChanged)

public:
    explicit TicketDetailViewModel(ScreenServices services, std::shared_ptr<TicketRepository> repository,
                                   QObject* parent = nullptr);
    ~TicketDetailViewModel() override { *alive_ = false; }

    void setPorts(TicketDetailPorts ports);
    void setOnClose(std::function<void()> close) { onClose_ = std::move(close); }
    void setOnStaffTap(std::function<void(std::int64_t, QString)> tap) { onStaffTap_ = std::move(tap); }
    void setAllowClosedStaffEdit(bool allow) { allowClosedStaffEdit_ = allow; }

    // Shows another ticket (none: nothing).
    void show(std::optional<std::int64_t> ticketId);
    const std::optional<models::TicketWithDetails>& ticket() const { return ticket_; }

    QString state() const;
    QString errorText() const { return errorText_; }
    qlonglong ticketId() const { return shown_.value_or(0); }
    QVariantMap header() const;
    QVariantList services() const;
    QVariantList lineSections() const;
    QVariantMap egift() const;
    QString elapsed() const;
    QVariantMap lineProgress() const;
    // A minute boundary passed: an active ticket's header and its in-service lines redraw, nothing else.
    void tickMinute();
    bool egiftBusy() const { return egiftBusy_; }
    void setEgiftClient(std::shared_ptr<TicketEgiftClient> client) { egiftClient_ = std::move(client); }
    QVariantList summary() const;
    QVariantList actions() const;
    QString gateNote() const;
    bool isOpen() const { return ticket_ && !ticket_->isClosed(); }
    bool showNotes() const { return ticket_ && !ticket_->isVoided(); }
    QString notes() const { return ticket_ ? ticket_->ticket.notes.value_or(QString()) : QString(); }
    bool busy() const { return busy_; }
    bool checkingOut() const { return checkingOut_; }
    QVariantList serviceChoices() const { return serviceChoices_; }
    QVariantMap texts() const;
    QVariantList audit() const;
    QString auditState() const { return auditState_; }
    TicketReversalMarksViewModel* marks() const { return marks_; }
    CardReversalHoldNoteModel* holdNote() const { return holdNote_; }
    bool showHoldNote() const;
    // Loading, failed, or known: what hides Refund and Void of the shown ticket now.
    CardReversalBlockValue blockValue() const;
    QVariantMap relink() const;
    QVariantList unnamedGuests() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void close();
    Q_INVOKABLE void act(const QString& action);
    Q_INVOKABLE void saveNotes(const QString& notes);
    Q_INVOKABLE void startService(qlonglong lineId);
    Q_INVOKABLE void completeService(qlonglong lineId);
    Q_INVOKABLE void removeService(qlonglong lineId);
    // kind: product, giftCard, package or voucher.
    Q_INVOKABLE void removeLine(const QString& kind, qlonglong lineId);
    Q_INVOKABLE void staffTapped(qlonglong staffId, const QString& name);
    // Price edits on an open ticket: kind product or service.
    Q_INVOKABLE void editLinePrice(const QString& kind, qlonglong lineId);
    Q_INVOKABLE void reassignProductSeller(qlonglong lineId);
    // The staff pill of a service line: another staff member picked for it.
    Q_INVOKABLE void reassignServiceStaff(qlonglong lineId);
    // An action of the e-gift section: retry, release or payOut.
    Q_INVOKABLE void egiftAction(const QString& key, qlonglong deductionId, qlonglong returnId);
    Q_INVOKABLE void loadServiceChoices();
    Q_INVOKABLE void addService(qlonglong serviceId, const QString& name, double catalogueDollars, bool openPriced);

    // The customer row's "Change customer": the picker, then the relink.
    Q_INVOKABLE void changeCustomer();
    Q_INVOKABLE void nameGuest(int guestIndex);
    // The package chip of a service line: a package id redeems it, 0 takes the redemption off.
    Q_INVOKABLE void toggleRedeem(qlonglong lineId, qlonglong customerPackageId);
    Q_INVOKABLE void redeemVoucher(qlonglong lineId);
    // The resource badge of a service line.
    Q_INVOKABLE void pickResource(qlonglong lineId);
    // The add-on button of a service line: add-ons chosen for it become lines linked to it.
    Q_INVOKABLE void lineAddOns(qlonglong lineId);

    // For tests: the flows as awaitable tasks.
    QCoro::Task<> runChangeCustomer();
    QCoro::Task<> runRelinkCustomer(std::optional<std::int64_t> customerId);
    QCoro::Task<> runNameGuest(std::int64_t guestIndex);
    QCoro::Task<> runToggleRedeem(std::int64_t lineId, std::optional<std::int64_t> customerPackageId);
    QCoro::Task<> runRedeemVoucher(std::int64_t lineId);
    QCoro::Task<> runAddItems();
    QCoro::Task<> runPickResource(std::int64_t lineId);
    QCoro::Task<> runLineAddOns(std::int64_t lineId);
    QCoro::Task<> runSaveNotes(QString notes);
    QCoro::Task<> runAddService(std::int64_t serviceId, QString name, std::optional<Money> catalogue, bool openPriced);
    QCoro::Task<> runCheckout();
    QCoro::Task<> runReprint();
    QCoro::Task<> runStartService(std::int64_t lineId);
    // kind: service, product, giftCard, package or voucher.
    QCoro::Task<> runRemoveLine(QString kind, std::int64_t lineId);
    QCoro::Task<> runEditLinePrice(QString kind, std::int64_t lineId);
    QCoro::Task<> runReassignProductSeller(std::int64_t lineId);
    // Opens the add service dialog behind the right to edit the order; ends when it closes.
    QCoro::Task<> runOpenAddService();
    QCoro::Task<> runEgiftRetry(std::int64_t deductionId);
    QCoro::Task<> runEgiftRelease(std::int64_t deductionId);
    QCoro::Task<> runEgiftPayOut(std::int64_t deductionId, std::int64_t returnId);
    QCoro::Task<> runReassignProductStaff(std::int64_t lineId, std::optional<std::int64_t> staffId);
    QCoro::Task<> runReassignServiceStaff(std::int64_t lineId);
    QCoro::Task<> runReassignStaff(std::int64_t lineId, std::int64_t staffId);

signals:
    // The panel's close action ran (a host showing it in a dialog closes the dialog).
    void closeRequested();
    // One signal per shown value, emitted only when it changed (shared/ui/changed_property_notifier.h).
    void stateChanged();
    void errorTextChanged();
    void ticketIdChanged();
    void headerChanged();
    void servicesChanged();
    void lineSectionsChanged();
    void egiftChanged();
    void egiftBusyChanged();
    void summaryChanged();
    void actionsChanged();
    void gateNoteChanged();
    void isOpenChanged();
    void showNotesChanged();
    void notesChanged();
    void busyChanged();
    void checkingOutChanged();
    void serviceChoicesChanged();
    void textsChanged();
    void auditChanged();
    void auditStateChanged();
    void showHoldNoteChanged();
    void relinkChanged();
    void unnamedGuestsChanged();
    // Every change, and the minute boundaries of an active ticket.
    void minuteTicked();
    // A short message for the toast ("error" or "info").
    void notice(QString kind, QString text);

private:
    // Tells the elapsed time, the reversal marks and the panel's values that moved.
    void notify();
    QCoro::Task<> load(std::int64_t ticketId, quint64 generation, bool showLoading);
    QCoro::Task<> loadAudit(std::int64_t ticketId, quint64 generation);
    QCoro::Task<> edit(QString reason, std::function<QCoro::Task<>(std::int64_t)> write,
                       std::function<void(std::int64_t)> done = {});
    // Removing the ticket's only line asks first; true when the removal may go on.
    QCoro::Task<bool> confirmIfLastLine(std::int64_t ticketId);
    bool stillShowing(std::int64_t ticketId) const { return shown_ == ticketId && *alive_; }
    bool payoutPending() const;
    // The block state of the ticket just read: this device's pending records, and for a ticket paid
    // by card the primary's hold on it. A re-read keeps the last state until the new one is known.
    void startBlock(std::int64_t ticketId, quint64 generation);
    QCoro::Task<> loadCardReversalHold(std::int64_t ticketId, quint64 generation);
    CardReversalBlockState localPending(std::int64_t ticketId) const;
    void invalidateAll();
    void showError(const std::exception_ptr& error);
    void reportFailure(const QString& reason, const std::exception_ptr& error);
    QCoro::Task<std::optional<std::string>> editToken() { return tokenFor(Permission::editOrderItems); }
    // No value: refused or cancelled. An empty text: the signed-in staff's own token serves.
    QCoro::Task<std::optional<std::string>> tokenFor(Permission permission);
    void logOperation(const QString& operation, const QString& text) const;
    void reportEgift(const char* operation, std::exception_ptr failure);
    // The busy guard of the e-gift actions: the ticket is read again afterwards, also after a failure.
    QCoro::Task<> runEgift(std::function<QCoro::Task<>()> action);

    ScreenServices services_;
    std::shared_ptr<TicketRepository> repository_;
    TicketDetailPorts ports_;
    std::function<void()> onClose_;
    std::function<void(std::int64_t, QString)> onStaffTap_;
    bool allowClosedStaffEdit_ = true;
    std::optional<std::int64_t> shown_;
    std::optional<models::TicketWithDetails> ticket_;
    bool loading_ = false;
    QString errorText_;
    quint64 generation_ = 0;
    bool busy_ = false;
    bool checkingOut_ = false;
    CardReversalBlockValue pending_;
    CardReversalHoldNoteModel* holdNote_ = nullptr;
    QVariantList serviceChoices_;
    std::vector<models::AuditEntryDto> audit_;
    QString auditState_ = QStringLiteral("loading");
    std::shared_ptr<TicketEgiftClient> egiftClient_;
    bool egiftBusy_ = false;
    bool reassignInFlight_ = false;
    TicketReversalMarksViewModel* marks_ = nullptr;
    bool addItemsInFlight_ = false;
    std::set<std::int64_t> addOnBusy_;
    // Read while a line that takes add-ons has staff: until it is, that line's add-ons wait.
    QueryOf<std::vector<staff::StaffDto>>* activeStaff_ = nullptr;
    void watchActiveStaff();
    bool addOnStaffReady() const;
    // The packages of the ticket's customers and the service categories, for the package chips.
    QCoro::Task<> loadPackages(std::int64_t ticketId, quint64 generation);
    QVariantMap redeemChip(const models::TicketServiceDto& line) const;
    std::map<std::int64_t, std::vector<models::CustomerPackageDto>> packages_;
    std::optional<std::map<std::int64_t, std::int64_t>> categories_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ChangedPropertyNotifier shownValues_{this};
};

} // namespace glimmerpad::ticket

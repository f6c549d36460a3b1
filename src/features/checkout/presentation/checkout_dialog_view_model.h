#pragma once

// The checkout dialog of one sale: its whole state and behaviour. The screen, its sheets and its
// prompts are QML over it. The work is split into files by concern: lifecycle and display (this
// class's .cpp), the quote cycle, the tenders and their gates, and the completion.

#include "core/models/permission.h"
#include "core/terminal/payment_terminal.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/app_language.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "features/checkout/data/checkout_repository.h"
#include "features/checkout/data/checkout_store_reads.h"
#include "features/checkout/data/egift_deduction_flow.h"
#include "features/checkout/data/pending_answer.h"
#include "features/checkout/data/split_payment.h"
#include "features/checkout/data/stored_value_ports.h"
#include "features/checkout/data/tender_preview.h"
#include "features/checkout/data/tip_split.h"
#include "shared/ui/changed_property_notifier.h"
#include "features/checkout/presentation/checkout_rows_model.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace glimmerpad::checkout {

// What the opener hands the dialog: the sale and how to reach the opener again.
struct CheckoutDialogInputs {
    // Makes sure the sale exists as a server ticket and answers its id.
    std::function<QCoro::Task<std::int64_t>()> ensureTicket;
    std::optional<std::int64_t> existingTicketId;
    std::optional<std::int64_t> collectedFromTicketId;
    std::optional<std::int64_t> voucherTicketId;
    QString customerName;
    QString initials;
    std::optional<std::int64_t> customerId;
    models::CheckoutLines lines;
    double serviceTaxRate = 0;
    double productTaxRate = 0;
    std::vector<double> tipRates{0.15, 0.18, 0.2, 0.25};
    // Called exactly once after the sale is paid, also when the dialog has closed meanwhile.
    std::function<void()> onCompleted;
    bool hasAppointment = false;
    // How the sale changes while it is being paid; see checkout_dialog_line_edits.cpp.
    CheckoutLineEdits edits;
    std::vector<models::CustomerPackageDto> customerPackages;
    // Money and points already taken on the ticket before this checkout, and its note as stored.
    Money netCollected;
    Money pointsAlreadyApplied;
    QString notes;
    // The opener's redeem approval, when it keeps one its own writes send; else the dialog keeps one.
    std::function<QCoro::Task<bool>()> ensureRedeemApproval;
};

// The services of the program the dialog uses; tests give fakes.
struct CheckoutDialogServices {
    std::shared_ptr<CheckoutQuoteRepository> quotes;
    std::shared_ptr<TenderPreviewRepository> previews;
    std::shared_ptr<CheckoutRepository> checkout;
    std::shared_ptr<GiftCardLookup> giftCards;
    std::shared_ptr<EgiftPort> egift;
    // Card terminal: whether one is configured, and a sale behind the operation dialog. The sale
    // keeps its marker on approval: the checkout removes it once the primary has the sale.
    std::function<bool()> hasTerminal;
    // `egift` flags the sale's marker: the card pays the rest of a bill an e-gift paid in part.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>(Money charge, std::int64_t ticketId, Money tip,
                                                                      std::set<std::string>* reused, bool egift)>
        terminalSale;
    std::shared_ptr<terminal::PendingSaleStore> pendingSales;
    // Whether the primary's card journal holds the ticket's sale of that merchant order number.
    // Empty, or a failed read: not booked, so its record stays on this device.
    std::function<QCoro::Task<bool>(std::int64_t ticketId, std::string merchantOrderNo)> cardSaleRecorded;
    std::function<QString()> terminalTransport;
    // Receipts: print the completed ticket as the printer settings say, open the drawer, print again.
    std::function<void(std::int64_t ticketId, bool hasCard, bool openDrawer)> autoPrint;
    std::function<void()> openDrawer;
    std::function<QCoro::Task<>(std::int64_t ticketId)> printReceipt;
    // Staff: who completes the sale, what they may do, and a manager's approval (its action token).
    std::function<std::optional<std::int64_t>()> staffId;
    std::function<std::optional<std::string>()> sessionActionToken;
    std::function<bool(Permission)> can;
    std::function<QCoro::Task<std::optional<std::string>>(Permission)> askApproval;
    std::function<QCoro::Task<double>()> discountThreshold;
    std::function<QStringList()> customTenders;
    // The store's threshold, loyalty switch and tenders, and the customer's tier and points. When
    // given, these replace the two reads above.
    std::shared_ptr<CheckoutStoreReads> storeReads;
    std::function<QDateTime()> clock;
    std::function<void(const network::MoneyFailure&)> reportFailure;
    std::function<void(const network::ClientEvent&)> reportEvent;
    std::function<void(const QString& text, bool error)> toast;
    // Line edits: the customer picker (none when cancelled) and a fresh read of a customer's packages.
    std::function<QCoro::Task<std::optional<models::CustomerDto>>()> pickCustomer;
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> customerPackages;
    // Service id → category id, for the package sessions the benefits sheet offers.
    std::function<QCoro::Task<std::map<std::int64_t, std::int64_t>>()> serviceCategories;
    // The staff the tip split may add: the active staff and who works or is on time off now.
    std::function<QCoro::Task<std::vector<TipSplitStaffMember>>()> activeStaff;
    std::function<QCoro::Task<TipSplitStaffNow>()> staffNow;
};

class CheckoutSheetsViewModel;
class CheckoutEgiftBannerViewModel;

enum class CheckoutMoneyState { ready, pending, failed };

class SplitPaymentViewModel;
class TipSplitPanelViewModel;

class CheckoutDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the cart or a ticket with the sale and its services")
    Q_MOC_INCLUDE("features/checkout/presentation/checkout_sheets_view_model.h")
    Q_MOC_INCLUDE("features/checkout/presentation/checkout_egift_banner_view_model.h")
    Q_MOC_INCLUDE("features/checkout/presentation/split_payment_view_model.h")
    Q_MOC_INCLUDE("features/checkout/presentation/tip_split_panel_view_model.h")
    Q_PROPERTY(bool open READ isOpen NOTIFY closedChanged)
    Q_PROPERTY(QString customerName READ customerName NOTIFY customerNameChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY initialsChanged)
    Q_PROPERTY(int moneyState READ moneyStateValue NOTIFY moneyStateChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingTextChanged)
    Q_PROPERTY(QVariantList totalRows READ totalRows NOTIFY totalRowsChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY totalTextChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY dueTextChanged)
    Q_PROPERTY(bool zeroDue READ zeroDue NOTIFY zeroDueChanged)
    Q_PROPERTY(QVariantList tipOptions READ tipOptions NOTIFY tipOptionsChanged)
    Q_PROPERTY(bool tipAllowed READ tipAllowed NOTIFY tipAllowedChanged)
    Q_PROPERTY(QString tipText READ tipText NOTIFY tipTextChanged)
    Q_PROPERTY(bool tipSplitActive READ tipSplitActive NOTIFY tipSplitActiveChanged)
    // Rates tip the services' part: without a tip base they are off and a note says so.
    Q_PROPERTY(bool tipBaseKnown READ tipBaseKnown NOTIFY tipBaseKnownChanged)
    // The tip is shared only when the sale names more than one staff member.
    Q_PROPERTY(bool tipSplitOffered READ tipSplitOffered NOTIFY tipSplitOfferedChanged)
    Q_PROPERTY(bool tenderBlocked READ tenderBlocked NOTIFY tenderBlockedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QStringList customTenders READ customTenders NOTIFY customTendersChanged)
    Q_PROPERTY(bool storeCreditOffered READ storeCreditOffered NOTIFY storeCreditOfferedChanged)
    Q_PROPERTY(bool discountApplied READ discountApplied NOTIFY discountAppliedChanged)
    Q_PROPERTY(bool taxExempt READ taxExemptSent NOTIFY taxExemptChanged)
    Q_PROPERTY(bool quoteStale READ quoteStale NOTIFY quoteStaleChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY promptChanged)
    Q_PROPERTY(QVariantMap promptData READ promptData NOTIFY promptChanged)
    // The prompt as a model of one row, or none, that the Repeater of its kind keeps: {key: its
    // kind, info: its data, split / tipSplit: the view-model it shows}. Another kind of prompt
    // replaces the row, so a prompt on its way out keeps reading its own data; new data for the same
    // prompt (a change due, a refusal, another language) updates its row in place. promptModelKind
    // names the kind of the row: it changes only while the model is empty, so a Repeater that takes
    // the model for its kind never sees another kind's row.
    Q_PROPERTY(glimmerpad::checkout::CheckoutRowsModel* promptModel READ promptModel CONSTANT)
    Q_PROPERTY(QString promptModelKind READ promptModelKind NOTIFY promptModelMoved)
    // Line edits: which controls exist, and what is under way.
    Q_PROPERTY(QVariantMap lineEditControls READ lineEditControls NOTIFY lineEditControlsChanged)
    Q_PROPERTY(bool storedValueOffered READ storedValueOffered NOTIFY storedValueOfferedChanged)
    // The right column's payment summary, its pay-area heading and the zero-due button's label.
    // Its rows as a model the screen's Repeater keeps: a new figure updates its row in place.
    Q_PROPERTY(glimmerpad::checkout::CheckoutRowsModel* summaryModel READ summaryModel CONSTANT)
    Q_PROPERTY(QString payHeading READ payHeading NOTIFY payHeadingChanged)
    Q_PROPERTY(QVariantList banners READ banners NOTIFY bannersChanged)
    Q_PROPERTY(bool quoteLoading READ quoteLoading NOTIFY quoteLoadingChanged)
    Q_PROPERTY(QString completeZeroDueText READ completeZeroDueText NOTIFY completeZeroDueTextChanged)
    Q_PROPERTY(bool sellsPrepaidValue READ sellsPrepaidValue NOTIFY sellsPrepaidValueChanged)
    // The right column's function keys (split, discount, note, tax exemption): enabled and toggled.
    Q_PROPERTY(QVariantMap functionKeys READ functionKeys NOTIFY functionKeysChanged)
    // The waiting text of the pay area; empty when tendering need not wait.
    Q_PROPERTY(QString tenderPendingText READ tenderPendingText NOTIFY tenderPendingTextChanged)
    // The service, product, gift card, package and certificate sections of the items card.
    // They change only with the lines and their edit controls: a new price leaves the rows alone.
    Q_PROPERTY(QVariantList itemSections READ itemSections NOTIFY itemsChanged)
    // Its heading, the count of items and the note under a redeemed line.
    Q_PROPERTY(QVariantMap itemsHeader READ itemsHeader NOTIFY itemsChanged)
    // The split payment dialog while the "splitPayment" prompt is shown.
    Q_PROPERTY(glimmerpad::checkout::SplitPaymentViewModel* splitPayment READ splitPayment NOTIFY promptChanged)
    // The tip split panel's rows and status while the "tipSplit" prompt is shown.
    Q_PROPERTY(glimmerpad::checkout::TipSplitPanelViewModel* tipSplitPanel READ tipSplitPanel NOTIFY promptChanged)
    // The member-benefits and note sheets (checkout_sheets_view_model.h).
    Q_PROPERTY(glimmerpad::checkout::CheckoutSheetsViewModel* sheets READ sheets CONSTANT)
    // The e-gift deduction banner (checkout_egift_banner_view_model.h).
    Q_PROPERTY(glimmerpad::checkout::CheckoutEgiftBannerViewModel* egiftBanner READ egiftBanner CONSTANT)

public:
    CheckoutDialogViewModel(CheckoutDialogInputs inputs, CheckoutDialogServices services, QObject* parent = nullptr);
    ~CheckoutDialogViewModel() override;

    // Start-up: the first quote and the reads that feed it.
    void start();

    bool isOpen() const { return open_; }
    QString customerName() const { return in_.customerName; }
    QString initials() const { return in_.initials; }
    CheckoutMoneyState moneyState() const;
    int moneyStateValue() const { return static_cast<int>(moneyState()); }
    QString pendingText() const;
    QVariantList totalRows() const;
    QString totalText() const;
    QString dueText() const;
    bool zeroDue() const;
    QVariantList tipOptions() const;
    bool tipAllowed() const { return !in_.voucherTicketId && !(lines_.services.empty() && !lines_.vouchers.empty()); }
    QString tipText() const;
    bool tipSplitActive() const { return tipSplit_.has_value(); }
    bool tipBaseKnown() const;
    bool tipSplitOffered() const;
    bool tenderLocked() const;
    bool tenderBlocked() const;
    bool busy() const { return processing_ || tenderInFlight_; }
    QStringList customTenders() const;
    bool storeCreditOffered() const;
    bool sellsPrepaidValue() const;
    bool discountApplied() const { return discountAmount_.isPositive(); }
    bool taxExemptSent() const;
    bool quoteStale() const { return quotes_->staleAfterSave(); }
    QString prompt() const { return prompt_; }
    CheckoutSheetsViewModel* sheets() const;
    CheckoutEgiftBannerViewModel* egiftBanner() const;
    QVariantMap promptData() const { return promptData_; }

    // The amount to collect now (none before a quote is applied).
    std::optional<Money> due() const;
    const CheckoutQuoteController& quoteController() const { return *quotes_; }
    const TenderPreviewController& previewController() const { return *previews_; }
    const models::CheckoutLines& lines() const { return lines_; }
    Money discountAmount() const { return discountAmount_; }
    bool tenderInFlight() const { return tenderInFlight_; }
    bool processing() const { return processing_; }
    std::optional<std::int64_t> existingTicketId() const;
    double discountThreshold() const { return discountThreshold_; }
    const std::optional<models::MembershipTierDto>& membershipTier() const { return membershipTier_; }
    bool tierLoading() const { return tierLoading_; }
    bool loyaltyLoaded() const { return loyaltyLoaded_; }
    std::int64_t loyaltyPoints() const { return loyaltyPoints_; }
    std::optional<Money> loyaltyPointsValue() const { return loyaltyPointsValue_; }

    // Taps of the screen.
    Q_INVOKABLE void chooseTip(int index);          // -1 none, 0..n-1 a rate, n custom (asks the amount)
    Q_INVOKABLE void payByMethod(const QString& method);
    Q_INVOKABLE void payByCustom(const QString& name);
    Q_INVOKABLE void completeZeroDue();
    Q_INVOKABLE void openDiscount();
    Q_INVOKABLE void removeDiscount();
    Q_INVOKABLE void toggleTaxExempt();
    Q_INVOKABLE void openTipSplit();
    Q_INVOKABLE void retryQuote() { requestQuote(); }
    Q_INVOKABLE void closeWithConfirm();
    // The shown prompt's answer; dismissing answers nothing.
    Q_INVOKABLE void answerPrompt(const QVariant& value);
    Q_INVOKABLE void dismissPrompt() { answerPrompt(QVariant()); }
    QVariantList summaryRows() const;
    CheckoutRowsModel* summaryModel() { return &summaryModel_; }
    CheckoutRowsModel* promptModel() { return &promptModel_; }
    QString promptModelKind() const { return promptModelKind_; }
    QString payHeading() const;
    // The blocking banners of the right column: an online deposit not yet charged (or its refund
    // still checked) and a gift certificate problem.
    QVariantList banners() const;
    bool quoteLoading() const { return quotes_->loading(); }
    QString completeZeroDueText() const;
    QString tipLabel() const;
    QVariantMap functionKeys() const;
    QString tenderPendingText() const;
    QVariantList itemSections() const;
    QVariantMap itemsHeader() const;
    // The online deposit read again from the cloud (the deposit banner's Refresh), and the earlier
    // card charges set aside ("Don't use it": the owner settles them under Credit Card).
    Q_INVOKABLE void refreshDeposit();
    Q_INVOKABLE void declineUnbooked();
    QCoro::Task<> runRefreshDeposit();
    QCoro::Task<> runDeclineUnbooked();
    bool depositRefreshing() const { return depositRefreshing_; }
    // A group of service lines shown as one row: all its lines go.
    Q_INVOKABLE void removeLines(const QStringList& keys);
    // The gift card code prompt: a submitted code (typed or swiped), and an edit that clears its error.
    Q_INVOKABLE void submitGiftCardCode(const QString& text);
    Q_INVOKABLE void giftCardCodeEdited();
    // The customer's value cards on the applied quote; the stored-value tender is offered with one.
    std::vector<QuotedValueCard> valueCards() const;
    bool storedValueOffered() const;
    // The cash keypad's entry changed: the change due is priced a moment later.
    Q_INVOKABLE void cashEntryChanged(qlonglong tenderedCents);

    // Line edits, redemptions and the customer (checkout_dialog_line_edits.cpp).
    QVariantMap lineEditControls() const;
    Q_INVOKABLE void removeLine(const QString& key);
    Q_INVOKABLE void setLineQuantity(const QString& key, int quantity);
    Q_INVOKABLE void duplicateLine(const QString& key);
    Q_INVOKABLE void toggleRedemption(const QString& key, qlonglong customerPackageId); // < 0: take it off
    Q_INVOKABLE void redeemCertificate();
    Q_INVOKABLE void removeCertificate(const QString& key);
    Q_INVOKABLE void openAttachCustomer();
    Q_INVOKABLE void confirmDetachCustomer();
    Q_INVOKABLE void saveNote(const QString& text);
    Q_INVOKABLE void applyRedeem(int points);
    QCoro::Task<> runLineEdit(std::function<QCoro::Task<models::CheckoutLines>()> edit);
    QCoro::Task<models::CheckoutLines> gatedRemoveLines(std::vector<QString> keys);
    bool wouldEmptyTicket(const std::vector<QString>& keys) const;
    void applyLineRefresh(const models::CheckoutLines& lines, const std::function<void()>& also = {});
    QCoro::Task<> runToggleRedemption(QString key, std::optional<std::int64_t> customerPackageId);
    QCoro::Task<std::optional<QString>> runCertificateEdit(std::function<QCoro::Task<models::CheckoutLines>()> edit);
    QCoro::Task<> runRedeemCertificate();
    QCoro::Task<> runRemoveCertificate(QString key);
    QCoro::Task<> runAttachCustomer(models::CustomerDto customer);
    QCoro::Task<> runConfirmDetachCustomer();
    QCoro::Task<> runDetachCustomer();
    QCoro::Task<> runSaveNote(QString text);
    QCoro::Task<bool> ensureRedeemApproval();
    bool canRemoveCustomer() const;
    std::optional<std::int64_t> customerId() const { return in_.customerId; }
    const std::vector<models::CustomerPackageDto>& customerPackages() const { return edits_.customerPackages; }
    int lineEditsInFlight() const { return edits_.lineEditsInFlight; }
    int pendingRedemptions(const QString& key) const;
    QString noteError() const { return edits_.noteError; }
    std::int64_t redeemPoints() const { return redeemPoints_; }

    // Awaitable forms of the flows, for the screen's taps and for tests.
    QCoro::Task<> runPayByMethod(models::CheckoutPaymentMethod method);
    QCoro::Task<> runPayByCustom(QString name);
    QCoro::Task<> runCloseWithConfirm();
    QCoro::Task<> runCompleteZeroDue();
    QCoro::Task<CheckoutQuoteOutcome> fireQuote(bool changeSaved = false);
    void requestQuote(bool changeSaved = false);
    QCoro::Task<std::optional<Money>> resolveAndApplyDiscount(CheckoutQuoteDiscount candidate, bool isManual,
                                                              QString label);
    QCoro::Task<bool> ensureDiscountApproval();
    std::optional<std::string> freshDiscountApprovalToken() const;

    // The split payment (checkout_dialog_split.cpp): the dialog from the payment column, the rest
    // of a bill after a first tender (while the caller holds the tender lock; `requiredCardCents`
    // when the card part must be exactly that), and carrying a confirmed split out.
    SplitPaymentViewModel* splitPayment() const;
    SplitPaymentViewModel* splitPaymentDialog() const { return split_.get(); }
    TipSplitPanelViewModel* tipSplitPanel() const;
    TipSplitPanelViewModel* tipSplitPanelModel() const { return tipSplitPanel_; }
    QCoro::Task<> runSplitPayment();
    QCoro::Task<> splitRemainderAfter(models::PaymentEntry first, std::optional<std::int64_t> requiredCardCents = std::nullopt);
    QCoro::Task<> completeSplitResult(SplitPaymentResult result, std::optional<std::int64_t> requiredCardCents = std::nullopt);

    // The completion of settled tenders (every tender flow ends here).
    QCoro::Task<> completeWith(std::vector<models::PaymentEntry> legs, std::optional<TenderPreviewResult> preview,
                               Money change = Money(), std::optional<Money> paidOverride = std::nullopt);
    // After a lost checkout answer: reads the ticket again before anything else may be charged.
    QCoro::Task<bool> rereadIfNeeded();
    bool needsReread() const { return egiftFlow_->rereadPending(); }

    // The e-gift (checkout_dialog_egift.cpp): the ticket's deduction as this dialog knows it, the
    // tender for a card number the store's gift cards do not know, and continuing a deduction taken
    // earlier (the banner's Continue payment).
    EgiftDeductionFlow& egiftFlow() const { return *egiftFlow_; }
    bool egiftOpen() const { return egiftFlow_->open(); }
    QCoro::Task<> runPayByEgift(QString cardNumber);
    QCoro::Task<> runResumeEgift();
    QCoro::Task<> egiftRereadLocked();

    CheckoutQuoteRequest quoteRequest(std::optional<CheckoutQuoteDiscount> discount = std::nullopt) const;
    CheckoutQuoteTip currentTip() const;
    static bool sameCents(Money a, Money b) { return a == b; }

signals:
    // After every rebuild: the state may have moved (the sheets and the e-gift banner read it again).
    void changed();
    // One signal per shown value, emitted only when it changed (changed_property_notifier.h).
    void customerNameChanged();
    void initialsChanged();
    void moneyStateChanged();
    void pendingTextChanged();
    void totalRowsChanged();
    void totalTextChanged();
    void dueTextChanged();
    void zeroDueChanged();
    void tipOptionsChanged();
    void tipAllowedChanged();
    void tipTextChanged();
    void tipSplitActiveChanged();
    void tipBaseKnownChanged();
    void tipSplitOfferedChanged();
    void tenderBlockedChanged();
    void busyChanged();
    void customTendersChanged();
    void storeCreditOfferedChanged();
    void discountAppliedChanged();
    void taxExemptChanged();
    void quoteStaleChanged();
    void lineEditControlsChanged();
    void storedValueOfferedChanged();
    void payHeadingChanged();
    void bannersChanged();
    void quoteLoadingChanged();
    void completeZeroDueTextChanged();
    void sellsPrepaidValueChanged();
    void functionKeysChanged();
    void tenderPendingTextChanged();
    void itemsChanged();
    void promptChanged();
    void promptModelMoved();
    void closedChanged();

protected:
    // The texts the view-model makes follow a change of language.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CheckoutSheetsViewModel;
    friend class CheckoutEgiftBannerViewModel;
    struct CashierChoices {
        std::optional<double> tipRate;
        Money customTip;
        Money discountAmount;
        bool discountIsManual = false;
        std::optional<QString> discountCode;
        std::int64_t redeemPoints = 0;
        std::optional<std::vector<TipSplitEntry>> tipSplit;
        bool taxExempt = false;
        bool operator==(const CashierChoices&) const = default;
    };

    // Lifecycle and display.
    AppLanguage lang() const;
    void toast(const QString& text, bool error) const;
    void reportError(const std::string& reason, const std::exception_ptr& error, const char* severity = "error",
                     nlohmann::ordered_json extra = nlohmann::ordered_json::object()) const;
    void reportMoneyFailure(const std::exception_ptr& error, const std::string& operation) const;
    void userAction(const std::string& action, const std::optional<std::string>& value = std::nullopt) const;
    void closeDialog();
    void rebuild();
    QVariantList computeItemSections() const;
    QVariantMap computeItemsHeader() const;
    // Shows a prompt and answers what the cashier chose. The wording gives the prompt's texts: it is
    // asked again when the language changes while the prompt is shown.
    QCoro::Task<QVariant> ask(QString kind, QVariantMap data, std::function<QVariantMap()> wording = {});
    void wordPrompt();
    // Brings promptModel's row to the prompt shown (promptModel above).
    void syncPromptModel();
    QCoro::Task<bool> confirmDiscard();
    // The sub-line and the question, when given, are worded in the active language each time they are shown.
    QCoro::Task<bool> confirmPayment(Money amount, const QString& method, std::function<QString()> subLine = {},
                                     std::function<QString()> prompt = {});

    // Start-up reads of the store and the customer.
    QCoro::Task<> loadStoreSettings();
    QCoro::Task<> loadCustomTenders();
    QCoro::Task<> loadLoyalty();
    QCoro::Task<> loadMembershipTier();

    // Quote cycle.
    CashierChoices cashierChoices() const;
    void restoreCashierChoices(const CashierChoices& c);
    void onQuoteControllerChanged();
    void onQuoteApplied();
    bool adoptQuotedLinePrices();
    bool rescaleSplitToQuote();
    bool clampDiscountToBase();
    bool quoteFailedCold() const;
    bool quoteUnusable() const;
    std::shared_ptr<const CheckoutQuoteResult> quote() const;
    bool sellsCertificate() const;
    bool mixesCertificate() const;
    std::vector<QuotedUnbookedCharge> appliedUnbooked() const;
    std::vector<std::int64_t> unbookedChargeIds() const;
    bool applyStaleQuoteRefusal(const std::string& code);

    // E-gift steps.
    void buildEgiftFlow();
    QCoro::Task<std::optional<std::vector<models::PaymentEntry>>> egiftDeduct(std::int64_t ticketId,
                                                                              std::vector<models::PaymentEntry> legs,
                                                                              QString source);
    QCoro::Task<std::optional<std::vector<models::PaymentEntry>>> egiftDeductBeforeCard(
        std::vector<models::PaymentEntry> legs);
    QCoro::Task<> releaseEgiftIfNoCard(bool announce);
    std::optional<terminal::PendingSale> egiftCardMarkerHere(const EgiftDeductionDto& deduction) const;
    bool egiftCardRecoverableHere(const EgiftDeductionDto& deduction) const;
    bool noTerminal() const { return !svc_.hasTerminal || !svc_.hasTerminal(); }
    CheckoutBodyInput checkoutBodyFor(const std::vector<models::PaymentEntry>& legs, const QString& source) const;
    QCoro::Task<bool> clearToCollectOutside(bool paysThroughDeduction = false);

    // Tenders and the checks before money moves.
    void takeTenderLock();
    void releaseTenderLock();
    QCoro::Task<bool> passTenderGates(std::function<bool()> gate);
    QCoro::Task<> payCash(Money due);
    QCoro::Task<> payCard(Money due);
    QCoro::Task<> payCardManually(Money due);
    struct CardCharge {
        Money charge;
        std::optional<TenderPreviewResult> preview;
    };
    QCoro::Task<std::optional<CardCharge>> priceCardCharge(Money due);
    QCoro::Task<> payGiftCard();
    QCoro::Task<> payPackageCard();
    QVariantMap giftCardPromptWording() const;
    QCoro::Task<std::optional<QuotedValueCard>> pickValueCard(std::vector<QuotedValueCard> cards);
    QCoro::Task<> payStoreCredit();
    struct StoredValuePreview {
        std::optional<Money> balanceAfter;
        TenderPreviewResult preview;
        Money recorded;
        Money remaining;
    };
    // The texts of one stored-value tender, worded when shown.
    struct StoredValueTexts {
        std::function<QString()> nothing;                                     // records nothing
        std::function<QString(const QString& recorded, const QString& remaining)> part;   // leaves money due
        std::function<QString(const QString& balanceAfter)> subLine;          // under the confirmed amount
    };
    QCoro::Task<std::optional<StoredValuePreview>> previewStoredValue(TenderPreviewLeg leg, std::string operation);
    QCoro::Task<> payStoredValueLeg(TenderPreviewLeg leg, models::PaymentEntry entry, std::string operation,
                                    StoredValueTexts texts);
    QCoro::Task<std::optional<std::int64_t>> ensureTicketBeforeCard();
    QCoro::Task<bool> quoteStillHoldsBeforeCharge();
    bool needsTenderPreview() const;
    bool previewPricedAnotherBill(const TenderPreviewResult& preview, Money amount);
    QCoro::Task<> recordCardDiscountApproval(std::int64_t ticketId);
    std::int64_t cardTipCents(const std::vector<models::PaymentEntry>& legs) const;
    QCoro::Task<std::optional<terminal::PaymentResult>> chargeCard(Money charge, std::int64_t ticketId, Money tip,
                                                                   bool egift = false);
    models::PaymentEntry cardLeg(Money amount, Money charge, const terminal::PaymentResult& result) const;
    void keepCardMarker(std::int64_t ticketId, Money charge, const terminal::PaymentResult& result, bool egift = false);
    QCoro::Task<bool> ensureTaxExemptApproval();
    std::optional<std::string> taxExemptTokenForCheckout() const;
    bool taxExemptTokenIsApproval() const;
    bool discountNeedsApproval(const CheckoutQuoteResult& q, bool mayOverride) const;
    QCoro::Task<> runOpenDiscount();
    QCoro::Task<> runChooseCustomTip();
    QCoro::Task<> runToggleTaxExempt();
    QCoro::Task<> runOpenTipSplit();
    void priceCashEntry(Money tendered);

    QString redemptionLabel() const;
    // Why the sale cannot be paid yet because of a certificate being sold or redeemed; none when it can.
    std::optional<QString> voucherIssueText() const;
    bool egiftStale() const;
    // The tender preview of the bill now shown: none when it priced another.
    std::optional<TenderPreviewResult> previewOfThisBill() const;
    // Split payment.
    std::vector<models::PaymentEntry> splitLockedDepositLegs() const;
    QStringList customMethodsForSplit() const;
    Money storeCreditForSplit() const;
    QCoro::Task<std::optional<SplitPaymentResult>> showSplitPaymentDialog(std::vector<models::PaymentEntry> lockedLegs);
    void refuseOtherCardAmount(std::int64_t cents);
    struct SplitStoreTenders {
        bool ok = false;
        std::vector<models::PaymentEntry> payments;
    };
    QCoro::Task<SplitStoreTenders> collectSplitStoreTenders(SplitPaymentResult result);
    QCoro::Task<bool> askSplitCardRetry(Money charge);
    QCoro::Task<std::optional<models::PaymentEntry>> driveSplitCardLeg(bool egift, std::optional<Money> previewDue,
                                                                       Money tip, Money legAmount, Money charge);

    // Completion.
    QCoro::Task<std::int64_t> ensureTicket();
    std::vector<models::PaymentEntry> withDepositLegs(std::vector<models::PaymentEntry> legs) const;
    QString effectiveDiscountSource() const;
    QCoro::Task<> afterCheckoutFailure(std::exception_ptr failure, std::optional<std::int64_t> ticketId,
                                       std::vector<models::PaymentEntry> legs,
                                       std::optional<models::PaymentEntry> cardLeg);
    QCoro::Task<> finishAsPaid(std::int64_t ticketId, QString message);
    void notifyCompleted();
    QVariantList summaryRows(const std::vector<models::PaymentEntry>& legs,
                             const std::optional<TenderPreviewResult>& preview) const;
    std::optional<Money> displayedPaid(const std::vector<models::PaymentEntry>& legs,
                                       const std::optional<TenderPreviewResult>& preview,
                                       std::optional<Money> paidOverride) const;

    // The dialog's side of the opener's line-edit callbacks.
    struct LineEditState {
        int lineEditsInFlight = 0;
        int attachesInFlight = 0;
        std::map<QString, int> pendingRedemptions;
        std::vector<models::CustomerPackageDto> customerPackages;
        std::optional<models::MembershipTierDto> tier;
        bool savingNote = false;
        QString noteError;
        std::optional<std::string> redeemToken;
        std::optional<QDateTime> redeemTokenAt;
        // The opener's customer, restored when a customer attached here is removed again.
        QString openerName;
        QString openerInitials;
        bool openedWithCustomer = false;
    };
    void releaseRedemption(const QString& key);
    QCoro::Task<std::optional<std::vector<models::CustomerPackageDto>>> reloadCustomerPackages();
    void lineEditFailed(const std::exception_ptr& failure);

    CheckoutDialogInputs in_;
    CheckoutDialogServices svc_;
    LineEditState edits_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool open_ = true;
    bool completedReported_ = false;

    std::unique_ptr<CheckoutQuoteController> quotes_;
    std::unique_ptr<TenderPreviewController> previews_;
    std::shared_ptr<const CheckoutQuoteResult> lastAppliedQuote_;
    std::optional<CashierChoices> savedChoices_;

    models::CheckoutLines lines_;
    std::optional<double> tipRate_;
    Money customTip_;
    std::optional<std::vector<TipSplitEntry>> tipSplit_;
    Money discountAmount_;
    std::optional<QString> discountCode_;
    bool discountIsManual_ = false;
    double discountThreshold_ = 0.1;
    std::optional<QStringList> customTenderNames_;
    std::optional<models::MembershipTierDto> membershipTier_;
    bool tierLoading_ = false;
    // A tier arrived and the quote that prices it is not applied yet.
    bool tierRequote_ = false;
    bool loyaltyLoaded_ = false;
    std::int64_t loyaltyPoints_ = 0;
    std::optional<Money> loyaltyPointsValue_;
    std::optional<std::string> discountApprovalToken_;
    std::optional<QDateTime> discountApprovalAt_;
    std::optional<std::string> cardDiscountApprovalToken_;
    std::set<std::string> ordersOfThisCheckout_;
    std::optional<std::string> taxExemptApprovalToken_;
    std::optional<QDateTime> taxExemptApprovalAt_;
    std::int64_t editGeneration_ = 0;
    bool resolvingDiscount_ = false;
    bool taxExempt_ = false;
    std::int64_t redeemPoints_ = 0;
    bool processing_ = false;
    bool tenderInFlight_ = false;
    bool finished_ = false;
    bool closing_ = false;
    bool unbookedDeclined_ = false;
    bool decliningUnbooked_ = false;
    bool depositRefreshing_ = false;
    bool depositRefreshFailed_ = false;
    bool depositStillHeld_ = false;
    std::optional<std::int64_t> ensuredTicketId_;
    bool certificateSaleSeen_ = false;
    bool certificateMixRefused_ = false;
    // The ticket's e-gift deduction and what is unknown of it; see egift_deduction_flow.h.
    std::shared_ptr<EgiftDeductionFlow> egiftFlow_;

    QString prompt_;
    QVariantMap promptData_;
    std::function<QVariantMap()> promptWording_;
    std::shared_ptr<PendingAnswer<QVariant>> promptAnswer_;
    QTimer cashTimer_;
    Money cashEntry_;
    std::int64_t cashGeneration_ = 0;
    std::optional<TenderPreviewRequest> cashRequest_;
    std::unique_ptr<SplitPaymentViewModel> split_;
    TipSplitPanelViewModel* tipSplitPanel_ = nullptr;   // a child, while its prompt is open
    int giftCardCodeError_ = 0;   // why the shown gift card code was refused; 0 for none
    CheckoutSheetsViewModel* sheets_ = nullptr;
    std::optional<QVariantList> itemSections_;
    bool rebuilding_ = false;
    bool reworded_ = false;
    QVariantMap itemsHeader_;
    // What the items card was built from: the lines (counted on each change), the wording and the
    // edit controls. The card is built again only when one of them moved.
    struct ItemsBuiltFrom {
        std::int64_t linesGeneration = 0;
        std::int64_t wordingGeneration = 0;
        AppLanguage language = AppLanguage::English;
        QVariantMap controls;
        bool operator==(const ItemsBuiltFrom&) const = default;
    };
    ItemsBuiltFrom itemsInputs() const;
    std::optional<ItemsBuiltFrom> itemsBuiltFrom_;
    std::int64_t linesGeneration_ = 0;
    std::int64_t wordingGeneration_ = 0;
    ChangedPropertyNotifier shownValues_{this};
    CheckoutRowsModel summaryModel_;
    CheckoutRowsModel promptModel_;
    QString promptModelKind_;
    CheckoutEgiftBannerViewModel* egiftBanner_ = nullptr;
};

// Why a gift card code cannot be looked up (empty, too short); none when it can.
std::optional<QString> giftCardCodeRefusal(const QString& code);

// Money as the checkout shows it ("$1,234.50").
QString checkoutMoney(Money m);

// The summary's tender adjustment rows at a rate: "Surcharge (3.5%)", "Cash Discount (3.5%)".
QString surchargeLabel(double rate);
QString cashDiscountLabel(double rate);

// The leg's charge on the completion summary: the preview's charge of its method, else its own
// amount when no adjustment mode applies; none when unknown.
std::optional<Money> legChargeShown(const models::PaymentEntry& leg, const std::optional<TenderPreviewResult>& preview,
                                    const QString& mode);

} // namespace glimmerpad::checkout

#pragma once
// The booking form: books a walk-in ticket, an appointment for one person or a party of up to ten,
// or a weekly or monthly series. All of its state lives here, in one view-model whose parts are
// kept in files of their own: the people (booker, companions, tabs), the lines and package cards,
// the line timing, the date with the service and store hours, the staff, leave and resources, the
// validation and confirmation, and the creation with its staff auto-assignment. The QML form binds
// to the readings below and forwards every tap to an invokable.
//
// Every asynchronous step checks after each wait that the form is still open (`alive_`) and stops
// without touching anything otherwise. A failure that nothing else catches ends in the detach
// handler: it is filed and the form stays as it was.

#include "features/booking/data/booking_form_rules.h"
#include "features/booking/presentation/booking_form_ports.h"
#include "features/customers/presentation/customer_packages.h"

#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::booking {

enum class FormMode { appointment, walkin };

// The locale of the form's language: its times of day, weekday and month names.
QLocale bookingLocale();
// Files a failure of the form ("booking_modal: <reason> (...)") with the given event logger.
void fileFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& reason, std::exception_ptr error);
// A time of day in the form's language: "3:00 PM", "下午 3:00".
QString bookingTimeText(const QTime& time);

// How the form was opened.
struct BookingFormPresets {
    FormMode mode = FormMode::appointment;
    std::optional<QDate> initialDate;
    std::optional<QTime> initialTime;
    std::optional<std::int64_t> initialStaffId;
    std::optional<models::CustomerDto> initialCustomer;
    std::optional<std::int64_t> initialPackageCardId;
};

// One service of one person.
struct BookingLine {
    models::ServiceDto service;
    std::int64_t guestIndex = 0;
    std::optional<staff::StaffDto> staff;
    std::optional<std::int64_t> resourceId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<Money> customPrice;
    bool staffMissing = false;
    std::optional<LineTiming> timing;

    bool awaitsOpenPrice() const;
    // 0 on a package card, else the typed price, else the catalogue's.
    Money price() const;
};
using LinePtr = std::shared_ptr<BookingLine>;

// One companion of the booker.
struct GuestDraft {
    std::int64_t guestIndex = 0;
    std::optional<models::CustomerDto> customer;
    QString name;
    QString phone;
};

// The same staff member twice at once inside the booking.
struct StaffOverlap {
    std::set<std::int64_t> guests;
    QString staffName;
};

// Thrown inside a creation: nobody can take the named service; the user declined to book anyway.
struct NoEligibleStaff {
    QString serviceName;
};
struct AutoAssignCancelled {};

class BookingFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the booking module")
    Q_PROPERTY(bool isAppointment READ isAppointment CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isParty READ isParty NOTIFY changed)
    Q_PROPERTY(int activeGuest READ activeGuest NOTIFY changed)
    Q_PROPERTY(QVariantList guestTabs READ guestTabs NOTIFY changed)
    Q_PROPERTY(bool canAddGuest READ canAddGuest NOTIFY changed)
    Q_PROPERTY(QVariant booker READ booker NOTIFY changed)
    Q_PROPERTY(QVariant companion READ companion NOTIFY changed)
    Q_PROPERTY(bool customerError READ customerError NOTIFY changed)
    // The active person's redeemable packages, counted against the lines that already use them.
    Q_PROPERTY(glimmerpad::CustomerRedeemablePackagesPanelModel* packagePanel READ packagePanel CONSTANT)
    Q_PROPERTY(QVariant risk READ risk NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString overlapWarning READ overlapWarning NOTIFY changed)
    Q_PROPERTY(bool showTogether READ showTogether NOTIFY changed)
    Q_PROPERTY(bool showInTurn READ showInTurn NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool servicesError READ servicesError NOTIFY changed)
    Q_PROPERTY(QString serviceLimitHint READ serviceLimitHint NOTIFY changed)
    Q_PROPERTY(QVariant conflict READ conflict NOTIFY changed)
    Q_PROPERTY(QVariant resources READ resourcesView NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    Q_PROPERTY(QVariant hoursHint READ hoursHint NOTIFY changed)
    Q_PROPERTY(bool recurring READ recurring NOTIFY changed)
    Q_PROPERTY(int recurrence READ recurrenceIndex NOTIFY changed)
    Q_PROPERTY(int occurrences READ occurrences NOTIFY changed)
    Q_PROPERTY(QString recurrenceSummary READ recurrenceSummary NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)

public:
    BookingFormViewModel(BookingFormPorts ports, BookingFormPresets presets, QObject* parent = nullptr);
    ~BookingFormViewModel() override;

    // ---- readings for the form ----
    bool isAppointment() const { return mode_ == FormMode::appointment; }
    bool isParty() const { return isAppointment() && !guests_.empty(); }
    QString title() const;
    int activeGuest() const { return int(activeGuest_); }
    QVariantList guestTabs() const;
    bool canAddGuest() const { return int(guests_.size()) + 1 < kMaxBookingPeople; }
    QVariantMap booker() const;
    QVariantMap companion() const;
    bool customerError() const { return customerError_; }
    // The selected person's usable session cards, soonest expiry first: {id, label, enabled, armed}.
    CustomerRedeemablePackagesPanelModel* packagePanel() const { return packagePanel_; }
    // The booker's risk once read, when it is not low: {visible, noShows, lateCancels, high}.
    QVariantMap risk() const;
    QVariantList rows() const;
    QString overlapWarning() const;
    bool showTogether() const;
    bool showInTurn() const;
    QString summaryText() const;
    QString totalText() const;
    bool servicesError() const { return servicesError_; }
    QString serviceLimitHint() const;
    QVariantMap conflict() const;
    QVariantMap resourcesView() const;
    QString dateLabel() const;
    QString timeLabel() const;
    QVariantMap hoursHint() const;
    bool recurring() const { return recurring_; }
    int recurrenceIndex() const { return int(recurrence_); }
    int occurrences() const { return occurrences_; }
    QString recurrenceSummary() const;
    bool submitting() const { return submitting_; }
    QString note() const { return note_; }
    void setNote(const QString& note);

    // ---- taps ----
    Q_INVOKABLE void addService();
    Q_INVOKABLE void removeService(int index);
    Q_INVOKABLE void setActiveLine(int index);
    Q_INVOKABLE void pickStaff(int index);
    Q_INVOKABLE void editLineTiming(int index);
    Q_INVOKABLE void applyTogether();
    Q_INVOKABLE void applyInTurn();
    Q_INVOKABLE void addGuest();
    Q_INVOKABLE void removeGuest(int guestIndex);
    Q_INVOKABLE void selectGuest(int guestIndex);
    Q_INVOKABLE void pickCustomer();
    Q_INVOKABLE void addNewCustomer();
    Q_INVOKABLE void clearCustomer();
    Q_INVOKABLE void pickGuestCustomer(int guestIndex);
    Q_INVOKABLE void unlinkGuestCustomer(int guestIndex);
    Q_INVOKABLE void setGuestName(int guestIndex, const QString& name);
    Q_INVOKABLE void setGuestPhone(int guestIndex, const QString& phone);
    Q_INVOKABLE void armPackageCard(int cardId);
    Q_INVOKABLE void pickDate();
    Q_INVOKABLE void pickTime();
    Q_INVOKABLE void setRecurring(bool on);
    Q_INVOKABLE void setRecurrence(int rule);
    Q_INVOKABLE void stepOccurrences(int delta);
    Q_INVOKABLE void assignResource(int resourceId);
    Q_INVOKABLE void loadAllResources();
    Q_INVOKABLE void showServiceResources();
    Q_INVOKABLE void confirm();
    // The form closes: nothing that is still waiting touches it any more.
    Q_INVOKABLE void close();

    // ---- the same steps, awaitable (tests, and the taps above) ----
    QCoro::Task<> addServiceRun();
    QCoro::Task<> confirmRun();
    QCoro::Task<> pickStaffRun(int index);
    QCoro::Task<> editLineTimingRun(int index);
    QCoro::Task<> pickGuestCustomerRun(std::int64_t guestIndex);
    QCoro::Task<> pickCustomerRun();
    QCoro::Task<> addNewCustomerRun();
    QCoro::Task<> pickDateRun();
    QCoro::Task<> pickTimeRun();
    QCoro::Task<> refreshResources();
    QCoro::Task<> loadAllResourcesRun();
    QCoro::Task<> refreshHoursHint();
    QCoro::Task<> armInitialPackage(std::int64_t customerId, std::int64_t packageId);

    // ---- state, read by the form's own parts and by tests ----
    const std::vector<LinePtr>& lines() const { return lines_; }
    const std::vector<GuestDraft>& guests() const { return guests_; }
    std::optional<int> activeLine() const { return activeLine_; }
    const std::optional<models::CustomerDto>& customer() const { return customer_; }
    QDate date() const { return date_; }
    QTime time() const { return time_; }
    QDateTime scheduledAt() const;
    bool outsideStoreHours() const;
    std::optional<std::int64_t> armedCardId() const { return armedCardId_; }
    bool explicitTiming() const;
    std::vector<QString> validate();
    std::optional<StaffOverlap> staffOverlap() const;
    std::vector<int> conflictLines() const;
    bool isOpen() const { return *alive_; }
    // Whether a confirmation is under way, from the tap to its end.
    bool confirmRunning() const { return confirmRunning_; }
    // The line's start in minutes after the booking's start: its own when timing is explicit, else 0.
    std::int64_t offsetOf(const BookingLine& line) const;
    std::int64_t autoStartOf(int index) const;
    LineTiming effectiveTiming(int index) const;
    // Lets a test put lines in without the picker (the same placing as a pick).
    int insertLine(LinePtr line);
    void setDateTime(QDate date, QTime time);
    // Applies a timing as the line timing dialog's answer does.
    void applyLineTiming(int index, const LineTiming& timing);

protected:
    // A change of language words the readings again.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();
    // The form is done (booked or closed): the dialog goes away.
    void closed();
    // The screen brings the guest's tab into view, and the left column to its top when asked.
    void revealGuest(int guestIndex, bool columnTop);

private:
    struct PendingCreate {
        std::string key;
        std::string body;
    };

    void redraw() { emit changed(); }
    AppLanguage language() const;
    QDateTime now() const;
    void toast(ToastKind kind, const QString& text) const;
    void fail(const char* reason, std::exception_ptr error) const;
    void reportError(const std::string& reason, std::exception_ptr error) const;
    void record(std::string action, QString sentence, nlohmann::ordered_json ids) const;
    template <class Run>
    void start(Run run);

    // people
    std::vector<std::int64_t> guestIndexes() const;
    const GuestDraft* draftOf(std::int64_t guestIndex) const;
    GuestDraft* draftOf(std::int64_t guestIndex);
    std::optional<models::CustomerDto> customerOf(std::int64_t guestIndex) const;
    std::optional<QString> guestNameOf(std::int64_t guestIndex) const;
    QString guestLabel(std::int64_t guestIndex) const;
    std::set<std::int64_t> guestsWithPhoneOnly() const;
    std::set<std::int64_t> conflictGuests() const;
    void dropCardsOf(std::int64_t guestIndex);
    void selectGuestNow(std::int64_t guestIndex);

    // lines and packages
    std::optional<int> servicesLeftFor(std::int64_t guestIndex) const;
    QString servicesPerGuestLimitText() const;
    std::optional<customers::CustomerPackageDto> armedCard() const;
    std::int64_t capacityFor(const customers::CustomerPackageDto& card) const;
    std::map<std::int64_t, std::int64_t> redeemingCounts() const;
    QCoro::Task<> promptOpenPrices(std::vector<LinePtr> added);
    QCoro::Task<> applyArmedCard(customers::CustomerPackageDto card);
    QCoro::Task<> redeemSingleServiceCard(customers::CustomerPackageDto card, std::int64_t serviceId);
    QCoro::Task<> loadPackages(std::int64_t customerId);
    QCoro::Task<> loadRisk(std::int64_t customerId);
    void removeLineAt(int index);
    std::optional<int> indexOf(const LinePtr& line) const;

    // timing
    std::vector<int> activeGuestLines() const;
    std::optional<int> lastLineOf(std::int64_t guestIndex) const;
    std::int64_t blockOf(const BookingLine& line) const;
    std::int64_t ownBlockOf(const BookingLine& line) const;
    std::vector<std::int64_t> startsOf(const std::vector<int>& indexes) const;
    std::vector<std::int64_t> inTurnStarts(const std::vector<int>& indexes) const;
    std::vector<std::int64_t> togetherStarts(const std::vector<int>& indexes) const;
    bool hasOwnLength(int index) const;
    void normalizeTiming();
    void closeLeadingGap();
    void dropTimingIfAutomatic();
    void pullOrderTimeToFirstLine();
    void placeActiveGuest(bool together);
    std::optional<QString> timingProblem(int index, const LineTiming& candidate) const;
    ServiceTimeline flatTimeline() const;
    std::optional<std::vector<LineTiming>> timingPayload() const;
    std::int64_t orderMinutes() const;
    QString forGuest(std::int64_t guestIndex, const QString& text) const;
    QString lineRange(int index) const;
    QDateTime startOf(const BookingLine& line) const;

    // date and hours
    QString serviceHoursMessage(const BookingLine& line, const std::vector<ServiceAvailabilityRow>& rows,
                                const QDateTime& start) const;
    QCoro::Task<bool> isSlotAllowed();

    // staff, leave and resources
    QCoro::Task<bool> staffLeaveAllowed();
    std::set<std::int64_t> resourcesTakenByOtherLines() const;
    std::optional<QString> overlapStaffName() const;

    // creation
    QCoro::Task<std::vector<std::int64_t>> createAppointment(std::optional<QString> note);
    QCoro::Task<std::int64_t> sendAppointment(std::optional<QString> note, bool force,
                                              std::vector<std::int64_t> staffIds,
                                              std::map<std::int64_t, QString> staffNames,
                                              std::vector<std::int64_t>* resourceConflicts);
    QCoro::Task<> createRecurringSeries(std::optional<QString> note);
    QCoro::Task<> createTicket(std::optional<QString> note);
    std::vector<std::int64_t> staffForAttempt(const std::map<int, std::vector<staff::StaffDto>>& candidates,
                                              const std::map<int, int>& offsets) const;
    std::string keyFor(const std::string& body);
    void settleKey(bool outcomeUnknown);
    QCoro::Task<> handleCreateFailure(std::exception_ptr failure);

    BookingFormPorts ports_;
    FormMode mode_;
    BookingFormPresets presets_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<models::CustomerDto> customer_;
    QString note_;
    std::vector<LinePtr> lines_;
    std::optional<int> activeLine_;
    std::vector<GuestDraft> guests_;
    std::int64_t activeGuest_ = 0;
    bool submitAttempted_ = false;
    std::vector<resources::ResourceDto> resources_;
    std::set<std::int64_t> resourcesInUse_;
    std::set<QString> busyResources_;
    bool resourcesLoading_ = false;
    bool showAllResources_ = false;
    bool submitting_ = false;
    bool confirmRunning_ = false;
    std::optional<std::vector<appointment::ConflictInfo>> conflict_;
    QDate date_;
    QTime time_;
    bool recurring_ = false;
    Recurrence recurrence_ = Recurrence::weekly;
    int occurrences_ = 4;
    bool servicesError_ = false;
    bool customerError_ = false;
    std::optional<std::int64_t> armedCardId_;
    std::vector<std::optional<QString>> attemptStaffNames_;
    bool pickingStaff_ = false;
    struct HoursHint {
        LinePtr line;
        QString message;
    };
    std::vector<HoursHint> hoursHints_;
    std::map<std::int64_t, std::vector<customers::CustomerPackageDto>> packages_;
    CustomerRedeemablePackagesPanelModel* packagePanel_ = nullptr;
    // The panel follows the active person's customer, the lines' sessions and the armed card.
    void syncPackagePanel();
    std::map<std::int64_t, network::CustomerRisk> risks_;
    // The creation whose outcome is unknown: its key goes again with the same body.
    std::optional<PendingCreate> pendingCreate_;
    std::optional<PendingCreate> attempt_;
};

} // namespace glimmerpad::booking

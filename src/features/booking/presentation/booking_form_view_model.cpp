// The frame of the booking form: opening, the note, the readings of the sections, the taps that
// start the form's runs, and where a run's unexpected failure ends.

#include "features/booking/presentation/booking_form_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/phone.h"
#include "features/appointment/data/appt_item.h"
#include "features/customers/presentation/customer_packages.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QPointer>

namespace glimmerpad::booking {

namespace {

// Whole cents as dollars with two decimals.
QString amountText(Money m) {
    const std::int64_t c = m.cents();
    // The sign is taken off first because division and remainder of a negative number would both
    // carry it. For -1205 cents the parts are "-", 12 and 05, and -5 cents still shows its minus
    // as -0.05.
    const std::int64_t a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// Either a typed price or a package ends the wait for an open price, and rows() shows "Open Price"
// until then.
bool BookingLine::awaitsOpenPrice() const {
    return service.priceType == u"open" && !customPrice && !customerPackageId;
}

// A package outranks a custom price and makes the line cost nothing. An open-price line still
// without an amount falls back to the service's listed price.
Money BookingLine::price() const {
    if (customerPackageId)
        return Money();
    return customPrice ? *customPrice : service.price;
}

namespace {

// Wraps a list that is already at hand as a task, the form the loader has to return. The parameter
// is by value so that the coroutine keeps the cards itself; a reference would point at the
// loader's local list after it returned.
QCoro::Task<std::vector<models::CustomerPackageDto>> readyPanelPackages(std::vector<models::CustomerPackageDto> cards) {
    co_return cards;
}

} // namespace

// The body must read presets_, not presets, because the parameter has been moved into the member
// by then.
BookingFormViewModel::BookingFormViewModel(BookingFormPorts ports, BookingFormPresets presets, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), mode_(presets.mode), presets_(std::move(presets)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    packagePanel_ = new CustomerRedeemablePackagesPanelModel(this);
    // The panel reads the packages the form has read for that customer.
    const QPointer<BookingFormViewModel> self(this);
    // The loader answers from packages_ and reads nothing itself. A customer whose packages are
    // not there yet gets an empty list, and so does a call after the form is gone, when the
    // QPointer is null.
    packagePanel_->setLoader([self](std::int64_t customerId) {
        std::vector<models::CustomerPackageDto> cards;
        if (self)
            if (const auto it = self->packages_.find(customerId); it != self->packages_.end())
                for (const auto& card : it->second)
                    cards.push_back(card.forSale());
        return readyPanelPackages(std::move(cards));
    });
    packagePanel_->onSelect = [this](const models::CustomerPackageDto& card) { armPackageCard(int(card.id)); };
    connect(this, &BookingFormViewModel::changed, this, &BookingFormViewModel::syncPackagePanel);
    customer_ = presets_.initialCustomer;
    // Without a preset time, both date and time come from defaultBookingStart, which also receives
    // the preset date. With one, the time is taken as given and a missing date means today.
    if (!presets_.initialTime) {
        const auto [day, at] = defaultBookingStart(presets_.initialDate, now());
        date_ = day;
        time_ = at;
    } else {
        date_ = presets_.initialDate.value_or(now().date());
        time_ = *presets_.initialTime;
    }
    if (customer_) {
        start(loadPackages(customer_->id));
        start(loadRisk(customer_->id));
    }
    if (customer_ && presets_.initialPackageCardId)
        start(armInitialPackage(customer_->id, *presets_.initialPackageCardId));
}

// Runs hold their own copy of this flag and test it after waiting, so clearing it tells them not
// to touch the destroyed form.
BookingFormViewModel::~BookingFormViewModel() { *alive_ = false; }

// Brings the panel in line with the form after every changed signal. Each setter is called only on
// a real difference, so ordinary redraws do not disturb the panel.
void BookingFormViewModel::syncPackagePanel() {
    const auto customer = customerOf(activeGuest_);
    // -1 stands for no customer, or for one whose packages are still unread. Customer 7 is
    // therefore -1 until packages_ has an entry for 7, and passing the real id only then means the
    // loader finds the cards.
    const qint64 id = customer && packages_.count(customer->id) ? qint64(customer->id) : qint64(-1);
    if (packagePanel_->customerId() != id)
        packagePanel_->setCustomerId(id);
    models::StagedSessions staged;
    for (const auto& [card, count] : redeemingCounts())
        staged[card] = int(count);
    if (staged != packagePanel_->staged())
        packagePanel_->setStaged(std::move(staged));
    const qint64 armed = armedCardId_ ? qint64(*armedCardId_) : qint64(-1);
    if (packagePanel_->selectedPackageId() != armed)
        packagePanel_->setSelectedPackageId(armed);
}

// The flag doubles as the "already closed" mark, so closed() is emitted once at most. Clearing it
// also makes runs that are still waiting end without changing the form.
void BookingFormViewModel::close() {
    if (!*alive_)
        return;
    *alive_ = false;
    emit closed();
}

AppLanguage BookingFormViewModel::language() const { return activeLanguage(); }

// Tests and other callers can supply the clock through the port; the system time is the fallback.
QDateTime BookingFormViewModel::now() const { return ports_.clock ? ports_.clock() : QDateTime::currentDateTime(); }

void BookingFormViewModel::toast(ToastKind kind, const QString& text) const {
    if (ports_.toast)
        ports_.toast(kind, text);
}

void fileFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& reason, std::exception_ptr error) {
    if (!report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "booking_modal: " + reason + " (" + obs::failureText(error) + ")";
    draft.context["reason"] = reason;
    draft.context["screen"] = "dashboard";
    draft.error = error;
    report(std::move(draft));
}

void BookingFormViewModel::reportError(const std::string& reason, std::exception_ptr error) const {
    fileFailure(ports_.report, reason, std::move(error));
}

void BookingFormViewModel::fail(const char* reason, std::exception_ptr error) const { reportError(reason, std::move(error)); }

void BookingFormViewModel::record(std::string action, QString sentence, nlohmann::ordered_json ids) const {
    if (!ports_.recordAction)
        return;
    try {
        // The sentence is cut to 200 UTF-16 units, and an exception from the port ends in the
        // catch below.
        ports_.recordAction(std::move(action), std::move(sentence).left(200), std::move(ids));
    } catch (...) {
        // Recording never stands in the way of a booking.
    }
}

// The taps and refreshes go through here without anyone awaiting them, so this handler is the last
// place where their exceptions can be seen. Without a report port the failure is dropped.
template <class Run>
void BookingFormViewModel::start(Run run) {
    // What a run lets through is filed; the form stays as it was. The report port is copied: the
    // run may end after the form went away.
    utils::detach(std::move(run), [report = ports_.report](std::exception_ptr failure) {
        if (!report)
            return;
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "booking_modal: unhandled (" + obs::failureText(failure) + ")";
        draft.context = {{"reason", "unhandled"}, {"screen", "dashboard"}};
        draft.error = failure;
        report(std::move(draft));
    });
}

QString BookingFormViewModel::title() const {
    return isAppointment() ? tr3("New Appointment", "新增預約", "新增预约") : tr3("Walk-In", "現場客", "现场客");
}

void BookingFormViewModel::setNote(const QString& note) {
    if (note_ == note)
        return;
    note_ = note;
    redraw();
}

// Seconds are cut off, so offsets in whole minutes added to this give whole-minute clock times.
QDateTime BookingFormViewModel::scheduledAt() const { return QDateTime(date_, QTime(time_.hour(), time_.minute()), Qt::LocalTime); }

bool BookingFormViewModel::outsideStoreHours() const {
    if (!isAppointment() || !ports_.isOpenAt)
        return false;
    // The port expects minutes since midnight: 14:30 is passed as 870. Without the port, or for a
    // walk-in, no warning is raised.
    return !ports_.isOpenAt(date_, time_.hour() * 60 + time_.minute());
}

// ---- taps ----

void BookingFormViewModel::addService() { start(addServiceRun()); }
void BookingFormViewModel::pickStaff(int index) { start(pickStaffRun(index)); }
void BookingFormViewModel::editLineTiming(int index) { start(editLineTimingRun(index)); }
void BookingFormViewModel::pickCustomer() { start(pickCustomerRun()); }
void BookingFormViewModel::addNewCustomer() { start(addNewCustomerRun()); }
void BookingFormViewModel::pickGuestCustomer(int guestIndex) { start(pickGuestCustomerRun(guestIndex)); }
void BookingFormViewModel::pickDate() { start(pickDateRun()); }
void BookingFormViewModel::pickTime() { start(pickTimeRun()); }
void BookingFormViewModel::loadAllResources() { start(loadAllResourcesRun()); }
void BookingFormViewModel::showServiceResources() { start(refreshResources()); }
void BookingFormViewModel::confirm() { start(confirmRun()); }

// ---- readings ----

QVariantMap BookingFormViewModel::booker() const {
    // The keys other than hasCustomer exist only when a customer is set, so readers have to test
    // that one first.
    QVariantMap m;
    m["hasCustomer"] = bool(customer_);
    if (customer_) {
        m["id"] = QVariant::fromValue(customer_->id);
        m["name"] = customer_->name;
        m["phone"] = utils::formatPhone(customer_->phone.value_or(QString()));
        m["allergy"] = !customer_->allergyNotes.isEmpty();
    }
    return m;
}

QVariantMap BookingFormViewModel::companion() const {
    QVariantMap m;
    // A guest without a draft gives an empty map, without even hasCustomer.
    const GuestDraft* draft = draftOf(activeGuest_);
    if (!draft)
        return m;
    m["guestIndex"] = QVariant::fromValue(draft->guestIndex);
    m["hasCustomer"] = bool(draft->customer);
    m["customerName"] = draft->customer ? draft->customer->name : QString();
    m["customerPhone"] = draft->customer ? utils::formatPhone(draft->customer->phone.value_or(QString())) : QString();
    m["name"] = draft->name;
    m["phone"] = draft->phone;
    // The numbered heading appears only while the name is blank. Indexes start at 0, so guestIndex
    // 1 reads "Guest 2".
    m["heading"] = draft->name.trimmed().isEmpty() ? tr3("Guest %1", "客人 %1", "客人 %1").arg(draft->guestIndex + 1) : QString();
    return m;
}

QVariantList BookingFormViewModel::guestTabs() const {
    QVariantList tabs;
    if (!isAppointment())
        return tabs;
    std::set<std::int64_t> overlapGuests;
    if (const auto overlap = staffOverlap())
        overlapGuests = overlap->guests;
    std::set<std::int64_t> marked = conflictGuests();
    for (const auto& hint : hoursHints_)
        marked.insert(hint.line->guestIndex);
    // A guest with a phone but no name is marked only after a first attempt to confirm, and so is
    // a guest without services below.
    if (submitAttempted_)
        for (std::int64_t g : guestsWithPhoneOnly())
            marked.insert(g);
    const bool group = isParty();
    std::map<std::int64_t, int> counts;
    for (const auto& line : lines_)
        ++counts[line->guestIndex];
    for (std::int64_t i : guestIndexes()) {
        QVariantMap tab;
        tab["guestIndex"] = QVariant::fromValue(i);
        tab["label"] = tr3("Guest %1", "客人 %1", "客人 %1").arg(i + 1);
        tab["name"] = group ? guestNameOf(i).value_or(QString()) : QString();
        // -1 tells the view to show no count outside a party. Within one, counts[i] creates a 0
        // entry for a guest without lines.
        tab["serviceCount"] = group ? counts[i] : -1;
        tab["selected"] = i == activeGuest_;
        // A staff overlap marks the tab even for a single guest; the other reasons count only in a
        // party. customerError_ belongs to guest 0, the booker.
        const bool error = overlapGuests.count(i) || (group && i == 0 && customerError_) || (group && marked.count(i)) ||
                           (group && submitAttempted_ && counts[i] == 0);
        tab["hasError"] = error;
        tabs.push_back(tab);
    }
    return tabs;
}

QVariantList BookingFormViewModel::rows() const {
    QVariantList out;
    for (int i : activeGuestLines()) {
        const BookingLine& line = *lines_[std::size_t(i)];
        QVariantMap row;
        // This is the position in lines_, not the row number, because calls such as removeService
        // and pickStaff expect it. For a second guest the first row may well have index 3.
        row["index"] = i;
        row["name"] = line.service.name;
        // Shows the override or the service's estimated minutes. Extra time that is part of the
        // block is not included, so rangeText can span longer than this figure.
        row["minutes"] = QStringLiteral("%1 min").arg(line.timing && line.timing->durationOverrideMin
                                                          ? *line.timing->durationOverrideMin
                                                          : line.service.estimatedMinutes);
        row["isPackage"] = bool(line.customerPackageId);
        row["rangeText"] = isAppointment() ? lineRange(i) : QString();
        row["staffName"] = line.staff ? line.staff->name : tr3("Unassigned", "未指派", "未指派");
        row["staffMissing"] = line.staffMissing;
        row["selected"] = activeLine_ && *activeLine_ == i;
        row["priceText"] = line.customerPackageId ? QString()
                           : line.awaitsOpenPrice() ? tr3("Open Price", "開放定價", "开放定价")
                                                    : QStringLiteral("$") + amountText(line.price());
        out.push_back(row);
    }
    return out;
}

QString BookingFormViewModel::overlapWarning() const {
    const auto overlap = staffOverlap();
    if (!overlap)
        return {};
    return tr3("%1 is booked twice at the same time", "%1 在同一時間被排了兩次", "%1 在同一时间被排了两次").arg(overlap->staffName);
}

QString BookingFormViewModel::summaryText() const {
    if (lines_.empty())
        return {};
    const std::int64_t minutes = orderMinutes();
    if (isParty()) {
        // The end is the booking start plus the length of the whole order: 14:00 and 90 minutes
        // give 15:30.
        const QString ends = bookingTimeText(scheduledAt().addSecs(minutes * 60).time());
        return tr3("%1 guests · ends %2", "%1 位客人 · %2 結束", "%1 位客人 · %2 结束").arg(guestIndexes().size()).arg(ends);
    }
    return tr3("%1 Customer • %2 Services • %3", "%1 位客戶 • %2 項服務 • %3", "%1 位客户 • %2 项服务 • %3")
        .arg(1)
        .arg(lines_.size())
        .arg(formatBookingDuration(minutes, language()));
}

QString BookingFormViewModel::totalText() const {
    if (lines_.empty())
        return {};
    // Package lines add nothing: 40.00, a custom 25.50 and a package line total $65.50. An open
    // price not yet entered counts at the service's listed price.
    Money total;
    for (const auto& line : lines_)
        total = total + line->price();
    return QStringLiteral("$") + amountText(total);
}

QString BookingFormViewModel::serviceLimitHint() const {
    const auto left = servicesLeftFor(activeGuest_);
    // No value means no limit to report, and is treated like one or more services left.
    return left && *left < 1 ? servicesPerGuestLimitText() : QString();
}

QVariantMap BookingFormViewModel::conflict() const {
    QVariantMap m;
    // An empty list is not the same as no conflict: the notice is still shown, with the general
    // title and no rows.
    m["visible"] = bool(conflict_);
    if (!conflict_)
        return m;
    const auto& list = *conflict_;
    QString title = list.empty() || !list.front().staffName || list.front().staffName->isEmpty()
                        ? tr3("The selected staff member is already booked at this time", "所選員工在此時段已有其他預約",
                              "所选员工在此时段已有其他预约")
                        : tr3("%1 is already booked at this time", "%1 在此時段已有其他預約", "%1 在此时段已有其他预约")
                              .arg(*list.front().staffName);
    if (isParty()) {
        QStringList labels;
        // In a party the staff name alone does not tell whose service clashes, so the lines
        // concerned are added as guest and service.
        for (int j : conflictLines())
            labels << guestLabel(lines_[std::size_t(j)]->guestIndex) + QStringLiteral(" · ") + lines_[std::size_t(j)]->service.name;
        if (!labels.isEmpty())
            title += QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    m["title"] = title;
    QStringList rowsText;
    for (const auto& c : list)
        rowsText << QStringLiteral("%1 · %2–%3").arg(c.customerName, c.scheduledAt.toString(QStringLiteral("HH:mm")),
                                                    c.endAt.toString(QStringLiteral("HH:mm")));
    m["rows"] = rowsText;
    return m;
}

QVariantMap BookingFormViewModel::resourcesView() const {
    QVariantMap m;
    // The selected position is checked against the current line count before it is used to read
    // lines_ for the chips.
    const bool hasLine = activeLine_ && *activeLine_ < int(lines_.size());
    // Recurring appointments have no resource choice. setRecurring clears the lines' resources to
    // match.
    m["visible"] = !(isAppointment() && recurring_);
    m["loading"] = resourcesLoading_;
    m["showChips"] = hasLine || showAllResources_;
    m["serviceOnlyLink"] = showAllResources_ && hasLine;
    const std::set<std::int64_t> taken = resourcesTakenByOtherLines();
    QVariantList chips;
    for (const auto& r : resources_) {
        QVariantMap chip;
        // Three sources make a resource occupied: resources in use by id, those taken by the
        // form's other lines, and busy ones, which are matched by name instead of id.
        const bool inUse = resourcesInUse_.count(r.id) || taken.count(r.id) || busyResources_.count(r.name);
        chip["id"] = QVariant::fromValue(r.id);
        chip["name"] = r.name;
        chip["inUse"] = inUse;
        chip["selected"] = hasLine && lines_[std::size_t(*activeLine_)]->resourceId == r.id;
        chip["statusText"] = !inUse ? QString()
                             : (isAppointment() && busyResources_.count(r.name)) ? tr3("Booked", "已被預約", "已被预约")
                                                                                 : tr3("In Use", "使用中", "使用中");
        // A walk-in cannot take an occupied resource, whereas an appointment shows the status and
        // still allows the choice.
        chip["locked"] = inUse && !isAppointment();
        chips.push_back(chip);
    }
    m["chips"] = chips;
    return m;
}

QString BookingFormViewModel::dateLabel() const {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Qt counts weekdays from 1 for Monday and months from 1, hence the minus one. Both need a
    // valid date_, since Qt returns 0 for an invalid one.
    return QStringLiteral("%1, %2 %3, %4")
        .arg(QLatin1String(days[date_.dayOfWeek() - 1]), QLatin1String(months[date_.month() - 1]))
        .arg(date_.day())
        .arg(date_.year());
}

QString BookingFormViewModel::timeLabel() const {
    // Hours 0 and 12 both show as 12: 00:05 is 12:05 AM, 12:05 is 12:05 PM and 13:05 is 1:05 PM.
    const int h = time_.hour() % 12 == 0 ? 12 : time_.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(time_.minute(), 2, 10, QLatin1Char('0'))
        .arg(time_.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QVariantMap BookingFormViewModel::hoursHint() const {
    QVariantMap m;
    m["visible"] = !hoursHints_.empty();
    if (hoursHints_.empty())
        return m;
    // Only the first hint is shown, and the action leads to that hint's guest. The others still
    // mark their tabs in guestTabs.
    const HoursHint& hint = hoursHints_.front();
    m["message"] = forGuest(hint.line->guestIndex, hint.message);
    m["guestIndex"] = QVariant::fromValue(hint.line->guestIndex);
    m["action"] = tr3("Go to Guest %1", "前往客人 %1", "前往客人 %1").arg(hint.line->guestIndex + 1);
    return m;
}

QString BookingFormViewModel::recurrenceSummary() const {
    QString rule;
    switch (recurrence_) {
    case Recurrence::weekly:
        rule = tr3("Every week", "每週一次", "每周一次");
        break;
    case Recurrence::biweekly:
        rule = tr3("Every 2 weeks", "每 2 週一次", "每 2 周一次");
        break;
    case Recurrence::triweekly:
        rule = tr3("Every 3 weeks", "每 3 週一次", "每 3 周一次");
        break;
    case Recurrence::monthly:
        rule = tr3("Every month", "每月一次", "每月一次");
        break;
    }
    return tr3("%1, %2 times (including this appointment)", "%1，共 %2 次（含本次預約）", "%1，共 %2 次（含本次预约）")
        .arg(rule)
        .arg(occurrences_);
}

// ---- recurrence ----

void BookingFormViewModel::setRecurring(bool on) {
    // A party cannot be made recurring, and a repeated value changes nothing.
    if (!isAppointment() || isParty() || recurring_ == on)
        return;
    recurring_ = on;
    // Turning recurrence off again does not bring the cleared resources back.
    if (on)
        for (auto& line : lines_)
            line->resourceId.reset();
    redraw();
}

void BookingFormViewModel::setRecurrence(int rule) {
    // The check comes before the cast and relies on monthly being the last enumerator, so a rule
    // added after it would be refused here.
    if (rule < 0 || rule > int(Recurrence::monthly))
        return;
    recurrence_ = Recurrence(rule);
    redraw();
}

void BookingFormViewModel::stepOccurrences(int delta) {
    const int next = occurrences_ + delta;
    // A step that leaves 2 to 52 is ignored, not cut to the limit: 51 plus 2 stays at 51.
    if (next < 2 || next > 52)
        return;
    occurrences_ = next;
    redraw();
}

bool BookingFormViewModel::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object also sees events meant for other objects, so watched is
    // compared to react once per language change. Emitting changed makes the views read their
    // translated texts again, and the base class result lets the event travel on.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

} // namespace glimmerpad::booking

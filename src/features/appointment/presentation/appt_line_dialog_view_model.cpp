/*
 * Runs the dialog that picks services and technicians, either for a single line or for a new guest
 * with several rows and an optional customer. Taps that need a port run as detached coroutines,
 * and since the dialog may go or its rows may change during a wait, a flow checks `self` again
 * afterwards and finds its row by key. Saving checks the technicians once more, stores the result
 * in the view-model and only then emits `finished`, which carries no more than whether there is a
 * result.
 */
#include "features/appointment/presentation/appt_line_dialog_view_model.h"

#include "core/models/extra_times.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::appointment {

namespace {

QString staffClearedText(const QString& staff, const QString& service) {
    return tr3(QStringLiteral("%1 can't do %2, so the technician was cleared. Pick someone else.").arg(staff, service),
               QStringLiteral("%1 無法做「%2」，已清除技師，請重新選擇。").arg(staff, service),
               QStringLiteral("%1 无法做「%2」，已清除技师，请重新选择。").arg(staff, service));
}

// Stands in for a technician whose name is not known yet or could not be read, both in a row and
// in the cleared toast.
QString thatTechnician() { return tr3("That technician", "該技師", "该技师"); }

} // namespace

// No service gives a flat 45 minutes. A service without a positive estimate also starts from 45,
// but its extra times still go into the block.
std::int64_t apptNewLineMinutes(const models::ServiceDto* service) {
    if (!service)
        return 45;
    const std::int64_t base = service->estimatedMinutes > 0 ? service->estimatedMinutes : 45;
    return models::apptBlockFromSegments(base, service->extraTimes).totalBlockMin();
}

ApptLineDialogViewModel::ApptLineDialogViewModel(ApptLineDialogPorts ports, bool guest, QDateTime at, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), guest_(guest), at_(std::move(at)) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    // Relayed as the general change signal, because rows and texts are built in the current
    // language at each read.
    connect(catalogue, &AppLocalizations::languageChanged, this, &ApptLineDialogViewModel::changed);
}

// Opens with one row that may already hold a technician's id but has no service; loadFlow reads
// the name for that id later. `currentService` is kept so that loadFlow can leave it out of the
// offer.
ApptLineDialogViewModel* ApptLineDialogViewModel::forLine(ApptLineDialogPorts ports, QString title, QDateTime at,
                                                          std::optional<std::int64_t> currentService,
                                                          std::optional<std::int64_t> initialStaff, QObject* parent) {
    auto* vm = new ApptLineDialogViewModel(std::move(ports), false, std::move(at), parent);
    vm->lineTitle_ = std::move(title);
    vm->currentService_ = currentService;
    Pick pick;
    // Keys come from a counter that only goes up, so a key held across a wait can't come to mean
    // another row.
    pick.key = vm->nextKey_++;
    pick.staffId = initialStaff;
    vm->picks_.push_back(pick);
    return vm;
}

// Opens with one empty row. removeRow refuses to take the last one, so a guest has at least one
// service row throughout.
ApptLineDialogViewModel* ApptLineDialogViewModel::forGuest(ApptLineDialogPorts ports, std::int64_t guestNumber, QDateTime at,
                                                           QObject* parent) {
    auto* vm = new ApptLineDialogViewModel(std::move(ports), true, std::move(at), parent);
    vm->guestNumber_ = guestNumber;
    Pick pick;
    pick.key = vm->nextKey_++;
    vm->picks_.push_back(pick);
    return vm;
}

// Loads the services first and the opening technician's name second. canSave() refuses while
// `loading_` is set; after a failed read the list is empty, so no row resolves to a service and
// saving stays off.
QCoro::Task<> ApptLineDialogViewModel::loadFlow(Self self) {
    if (!self)
        co_return;
    // A copy, so the callables outlive the view-model if it goes during a wait.
    const ApptLineDialogPorts ports = self->ports_;
    std::vector<models::ServiceDto> services;
    if (ports.services) {
        try {
            services = co_await ports.services();
        } catch (...) {
            // No services to offer: the dialog can only be left.
            qDebug() << "[ApptLineDialog] the services could not be read";
        }
    }
    if (!self)
        co_return;
    const std::optional<std::int64_t> current = self->currentService_;
    // Drops inactive services and the line's present one: with 7 as the present service, active 5
    // and 7 and inactive 9 leave only 5.
    services.erase(std::remove_if(services.begin(), services.end(),
                                  [current](const models::ServiceDto& s) { return !s.isActive || (current && s.id == *current); }),
                   services.end());
    self->services_ = std::move(services);
    // Announced before the name is read, so the services can be chosen without waiting for it.
    self->loading_ = false;
    emit self->changed();
    const std::optional<std::int64_t> initial = self->picks_.empty() ? std::nullopt : self->picks_.front().staffId;
    if (!initial || !ports.staffName)
        co_return;
    std::optional<QString> name;
    try {
        name = co_await ports.staffName(*initial);
    } catch (...) {
        name.reset();
    }
    // Another technician may have been picked during the read; the name is written only while the
    // first row still holds the id it was read for.
    if (!self || !name || self->picks_.empty() || self->picks_.front().staffId != initial)
        co_return;
    self->picks_.front().staffName = *name;
    emit self->changed();
}

QString ApptLineDialogViewModel::title() const {
    return guest_ ? tr3("Add guest", "加一位客人", "加一位客人") : lineTitle_;
}

QVariantList ApptLineDialogViewModel::serviceEntries() const {
    QVariantList out;
    for (const auto& s : services_) {
        QVariantMap e;
        // Numbers in QML are doubles, which hold whole ids exactly up to 2^53.
        e.insert(QStringLiteral("value"), static_cast<double>(s.id));
        e.insert(QStringLiteral("label"), s.name);
        out.push_back(e);
    }
    return out;
}

// Null both when nothing is chosen and when the id is not among the loaded services; callers treat
// the two alike. The pointer aims into `services_`, so look it up again after a wait instead of
// keeping it.
const models::ServiceDto* ApptLineDialogViewModel::serviceOf(const Pick& pick) const {
    if (!pick.serviceId)
        return nullptr;
    for (const auto& s : services_)
        if (s.id == *pick.serviceId)
            return &s;
    return nullptr;
}

// The pointer aims into `picks_` and is good only until a row is added or removed; after a wait,
// ask again by key.
ApptLineDialogViewModel::Pick* ApptLineDialogViewModel::pickByKey(int key) {
    for (auto& p : picks_)
        if (p.key == key)
            return &p;
    return nullptr;
}

// An index shifts when a row above it is removed, while the key stays with its row. Outside the
// rows the answer is -1.
int ApptLineDialogViewModel::keyAt(int row) const {
    return row >= 0 && row < rowCount() ? picks_[std::size_t(row)].key : -1;
}

QVariantList ApptLineDialogViewModel::rows() const {
    QVariantList out;
    // Matches the guard in removeRow: only a guest's rows can go, and not the last one.
    const bool removable = guest_ && picks_.size() >= 2;
    for (const auto& p : picks_) {
        const models::ServiceDto* service = serviceOf(p);
        QVariantMap r;
        r.insert(QStringLiteral("key"), p.key);
        r.insert(QStringLiteral("serviceId"), service ? QVariant(static_cast<double>(service->id)) : QVariant());
        // A technician without a name still shows a text, so the field does not look empty while
        // an id is set.
        r.insert(QStringLiteral("staffName"), p.staffId ? (p.staffName.isEmpty() ? thatTechnician() : p.staffName) : QString());
        r.insert(QStringLiteral("staffHint"), service ? tr3("Select Staff", "選擇員工", "选择员工")
                                                      : tr3("Pick a service first", "請先選服務", "请先选服务"));
        r.insert(QStringLiteral("staffEnabled"), service != nullptr);
        r.insert(QStringLiteral("removable"), removable);
        out.push_back(r);
    }
    return out;
}

// One incomplete row blocks the whole save. A service counts only if it resolves in the loaded
// list, so an id that is not offered is the same as none.
bool ApptLineDialogViewModel::canSave() const {
    if (done_ || loading_ || picks_.empty())
        return false;
    for (const auto& p : picks_)
        if (!serviceOf(p) || !p.staffId)
            return false;
    return true;
}

QString ApptLineDialogViewModel::limitText() const {
    return guest_ && picks_.size() >= kMaxGuestLines ? servicesPerGuestLimitText(activeLanguage(), true) : QString();
}

QVariantMap ApptLineDialogViewModel::customer() const {
    QVariantMap c;
    c.insert(QStringLiteral("chosen"), customer_.has_value());
    c.insert(QStringLiteral("name"), customer_ ? customer_->name : QString());
    c.insert(QStringLiteral("phone"), customer_ ? customer_->phone.value_or(QString()) : QString());
    const QString n = QString::number(guestNumber_);
    c.insert(QStringLiteral("heading"), tr3(QStringLiteral("Guest %1").arg(n), QStringLiteral("客人 %1").arg(n), QStringLiteral("客人 %1").arg(n)));
    return c;
}

QVariantMap ApptLineDialogViewModel::texts() const {
    QVariantMap t;
    t.insert(QStringLiteral("serviceHint"), tr3("Choose a service", "選一項服務", "选一项服务"));
    t.insert(QStringLiteral("chooseCustomer"), tr3("Choose customer", "選擇客人", "选择客人"));
    t.insert(QStringLiteral("removeCustomer"), tr3("Remove", "移除", "移除"));
    t.insert(QStringLiteral("removeLine"), tr3("Remove guest", "移除這位", "移除这位"));
    t.insert(QStringLiteral("addService"), tr3("Add service", "新增服務", "新增服务"));
    t.insert(QStringLiteral("cancel"), tr3("Cancel", "取消", "取消"));
    t.insert(QStringLiteral("save"), tr3("Save", "儲存", "保存"));
    return t;
}

// ---- the taps ----

void ApptLineDialogViewModel::chooseService(int row, const QVariant& serviceId) {
    bool ok = false;
    // A value that does not convert to an integer is dropped and the row keeps its service.
    const std::int64_t id = serviceId.toLongLong(&ok);
    if (ok)
        utils::detach(chooseServiceRun(row, id), {});
}

void ApptLineDialogViewModel::pickStaff(int row) { utils::detach(pickStaffRun(row), {}); }

void ApptLineDialogViewModel::addRow() {
    if (!canAddRow() || done_)
        return;
    Pick pick;
    pick.key = nextKey_++;
    picks_.push_back(pick);
    emit rowCountChanged();
    emit changed();
}

void ApptLineDialogViewModel::removeRow(int row) {
    if (!guest_ || picks_.size() < 2 || row < 0 || row >= rowCount() || done_)
        return;
    picks_.erase(picks_.begin() + row);
    emit rowCountChanged();
    emit changed();
}

void ApptLineDialogViewModel::pickCustomer() { utils::detach(pickCustomerRun(), {}); }

void ApptLineDialogViewModel::clearCustomer() {
    if (!customer_)
        return;
    customer_.reset();
    emit changed();
}

void ApptLineDialogViewModel::save() { utils::detach(saveRun(), {}); }

void ApptLineDialogViewModel::cancel() { finish(false); }

// The one way out for both saving and leaving. `done_` is set before the signals, so a handler
// that calls back in finds the dialog already ended and `finished` is emitted once.
void ApptLineDialogViewModel::finish(bool saved) {
    if (done_)
        return;
    done_ = true;
    emit changed();
    emit finished(saved ? QVariant(true) : QVariant());
}

// ---- the steps ----

QCoro::Task<bool> ApptLineDialogViewModel::staffStillValid(Self self, int key) {
    if (!self)
        co_return true;
    const Pick* pick = self->pickByKey(key);
    const models::ServiceDto* service = pick ? self->serviceOf(*pick) : nullptr;
    if (!pick || !pick->staffId || !service || !self->ports_.staffStillPickable)
        co_return true;
    const std::int64_t staffId = *pick->staffId;
    // A category id of zero or less is passed on as no category.
    const std::optional<std::int64_t> category = service->categoryId > 0 ? std::optional<std::int64_t>(service->categoryId) : std::nullopt;
    const auto check = self->ports_.staffStillPickable;
    const QDateTime at = self->at_;
    bool pickable = true;
    try {
        pickable = co_await check(staffId, category, at);
    } catch (...) {
        pickable = true;
    }
    co_return pickable;
}

// Reads the name for the toast first and empties the row afterwards, so the row has to be checked
// again in between.
QCoro::Task<> ApptLineDialogViewModel::clearStaff(Self self, int key) {
    if (!self)
        co_return;
    const Pick* pick = self->pickByKey(key);
    if (!pick || !pick->staffId)
        co_return;
    const std::int64_t staffId = *pick->staffId;
    std::optional<QString> name;
    if (self->ports_.staffName) {
        const auto read = self->ports_.staffName;
        try {
            name = co_await read(staffId);
        } catch (...) {
            name.reset();
        }
    }
    if (!self)
        co_return;
    Pick* now = self->pickByKey(key);
    // If the user picks technician 8 while the name of 5 is being read, 8 stays and no toast
    // shows.
    if (!now || now->staffId != staffId)
        co_return;
    // Looked up after the wait, so the toast names the service the row holds now.
    const models::ServiceDto* service = self->serviceOf(*now);
    now->staffId.reset();
    now->staffName.clear();
    emit self->changed();
    if (self->ports_.toastError)
        self->ports_.toastError(staffClearedText(name.value_or(thatTechnician()), service ? service->name : QString()));
}

// Shows the new service at once and keeps the technician already picked, who is then checked
// against it and cleared only if the check says no.
QCoro::Task<> ApptLineDialogViewModel::chooseServiceFlow(Self self, int key, std::int64_t serviceId) {
    if (!self || self->done_)
        co_return;
    Pick* pick = self->pickByKey(key);
    if (!pick)
        co_return;
    pick->serviceId = serviceId;
    emit self->changed();
    if (!pick->staffId)
        co_return;
    const bool valid = co_await staffStillValid(self, key);
    if (!valid && self && !self->done_)
        co_await clearStaff(self, key);
}

QCoro::Task<> ApptLineDialogViewModel::pickStaffFlow(Self self, int key) {
    if (!self || self->done_ || !self->ports_.pickStaff)
        co_return;
    const Pick* pick = self->pickByKey(key);
    const models::ServiceDto* service = pick ? self->serviceOf(*pick) : nullptr;
    if (!service)
        co_return; // the technician field waits for a service
    const QString title = tr3(QStringLiteral("Staff for %1").arg(service->name), QStringLiteral("%1 的員工").arg(service->name),
                              QStringLiteral("%1 的员工").arg(service->name));
    const std::optional<std::int64_t> category = service->categoryId > 0 ? std::optional<std::int64_t>(service->categoryId) : std::nullopt;
    // Read before the wait, as `pick` may no longer point at a row once the picker answers.
    const std::optional<std::int64_t> current = pick->staffId;
    const auto ask = self->ports_.pickStaff;
    const QDateTime at = self->at_;
    const std::optional<ApptPickedStaff> picked = co_await ask(title, category, at, current);
    // A picker left without an answer keeps the technician the row had.
    if (!self || self->done_ || !picked)
        co_return;
    // The key finds the same row or none. With rows A, B and C, removing A would make index 1 mean
    // C instead of B.
    Pick* now = self->pickByKey(key);
    if (!now)
        co_return;
    now->staffId = picked->id;
    now->staffName = picked->name;
    emit self->changed();
}

// Does nothing in a line's dialog. Leaving the picker without an answer keeps the customer chosen
// before.
QCoro::Task<> ApptLineDialogViewModel::pickCustomerFlow(Self self) {
    if (!self || self->done_ || !self->guest_ || !self->ports_.pickCustomer)
        co_return;
    const auto ask = self->ports_.pickCustomer;
    const std::optional<models::CustomerDto> chosen = co_await ask();
    if (!self || self->done_ || !chosen)
        co_return;
    self->customer_ = chosen;
    emit self->changed();
}

// Checks the technicians again before answering, since what was pickable at the time of choosing
// may not be any more. `saving_` keeps a second tap from starting another run during the checks.
QCoro::Task<> ApptLineDialogViewModel::saveFlow(Self self) {
    if (!self || !self->canSave() || self->saving_)
        co_return;
    self->saving_ = true;
    // Keys are collected up front because rows can come and go during the waits, which would break
    // a loop over `picks_`. A row removed meanwhile passes as valid and is skipped.
    std::vector<int> keys;
    for (const auto& p : self->picks_)
        keys.push_back(p.key);
    bool cleared = false;
    for (const int key : keys) {
        const bool valid = co_await staffStillValid(self, key);
        if (!self)
            co_return;
        if (valid)
            continue;
        if (self->done_)
            break;
        co_await clearStaff(self, key);
        if (!self)
            co_return;
        // The loop goes on after a clearing, so one tap on save brings up every technician who has
        // to be replaced.
        cleared = true;
    }
    // Released before the last test, so a save that stops here can be tapped again. canSave() is
    // asked once more because the rows may have changed during the checks.
    self->saving_ = false;
    if (cleared || self->done_ || !self->canSave())
        co_return;
    if (self->guest_) {
        ApptNewGuest choice;
        if (self->customer_)
            choice.customerId = self->customer_->id;
        for (const auto& p : self->picks_)
            choice.lines.push_back(self->choiceOf(p));
        self->guestResult_ = std::move(choice);
    } else {
        // Stored before finish(), whose listener learns only that a result is there.
        self->lineResult_ = self->choiceOf(self->picks_.front());
    }
    self->finish(true);
}

// saveFlow calls this once canSave() holds, so the service resolves and the zero fallbacks for the
// ids do not reach a saved choice.
ApptLineChoice ApptLineDialogViewModel::choiceOf(const Pick& pick) const {
    const models::ServiceDto* service = serviceOf(pick);
    ApptLineChoice c;
    c.serviceId = pick.serviceId.value_or(0);
    c.serviceName = service ? service->name : QString();
    c.staffId = pick.staffId.value_or(0);
    c.staffName = pick.staffName;
    c.blockMinutes = apptNewLineMinutes(service);
    // `categoryId` is set only from a positive id, the same rule the technician checks use.
    if (service && service->categoryId > 0)
        c.categoryId = service->categoryId;
    return c;
}

} // namespace glimmerpad::appointment

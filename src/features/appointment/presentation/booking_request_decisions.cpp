/*
 * Carries out the staff's decisions on online booking requests and customer reschedules. Each
 * public decision claims its control and starts a detached coroutine, which passes the permission
 * step and then runs the flow for that decision. An accept flow may loop: a refusal the user can
 * answer becomes a question, and the answer shapes the next attempt. The flows hold the owner
 * through a QPointer and work on copies of its ports and services, because the owner can go away
 * at any co_await. Refusals are reported and shown as a toast, while failures that are not an
 * ApiError travel up to the handler given to detach.
 */
#include "features/appointment/presentation/booking_request_decisions.h"

#include "core/models/json_read.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/booking_request_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDebug>

namespace glimmerpad::appointment {

namespace {

using models::Json;

// What one accept attempt sends besides the request itself. The first attempt uses these defaults,
// and later ones carry the user's answers.
struct AcceptOptions {
    bool createNewCustomer = false;
    std::optional<std::int64_t> customerId;
    bool force = false;
};

// Sorts failures into two kinds: an ApiError is a refusal with a code the flows can act on, and
// null means anything else, which they rethrow. The exception_ptr has to be rethrown here because
// its type can only be inspected by catching it.
const network::ApiError* httpFailureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

QString actionFailedText() { return tr3("Action failed", "操作失敗", "操作失败"); }

void toastError(const ScreenServices& services, const QString& text) {
    if (services.toast)
        services.toast->error(text);
}

// Codes after which the row on screen no longer matches the stored request, so accept and reject
// read the lists again. The reschedule flow does not ask this, as it reads again after each
// refusal it shows.
bool rereadsAfter(const std::string& code) {
    return code == "not_pending" || code == "request_changed" || code == "appointment_not_scheduled";
}

// The refusal of a decided request in words: its own sentence for "not_pending", else the
// appointment refusal texts with "Action failed" for a code they do not know.
QString decisionRefusalText(const BookingDecisionPorts& ports, const std::exception_ptr& failure, const std::string& code) {
    if (code == "not_pending")
        return tr3("This booking request has already been handled", "此預約請求已被處理", "此预约请求已被处理");
    // Without the port the message is built as if the 24-hour setting were off, the same value the
    // port gives while the setting is unknown.
    const bool use24h = ports.use24h ? ports.use24h() : false;
    return appointmentErrorMessage(failure, activeLanguage(), use24h, actionFailedText());
}

// The customers the primary could not tell apart; a list of another shape throws.
std::vector<SamePhoneCustomer> candidatesOf(const network::ApiError& refusal) {
    std::vector<SamePhoneCustomer> out;
    // A refusal without a reply, with a body that does not parse or with no "candidates" member
    // gives an empty list, not an error, so the customer question is still asked. Only a list that
    // is present but malformed throws.
    const auto body = models::JsonDocument::tryParse(refusal.reply ? std::string_view(refusal.reply->body) : std::string_view());
    const auto list = body && body->root().isObject() ? models::json::member(body->root(), "candidates") : std::nullopt;
    if (!list)
        return out;
    if (!list->isList())
        throw models::JsonDecodeError("candidates", "not a list");
    const auto textOf = [](models::JsonView c, const char* key) -> std::optional<QString> {
        const auto v = c.find(key);
        return v && v->isText() ? std::optional(models::json::qtext(*v)) : std::nullopt;
    };
    for (const models::JsonView c : list->elements()) {
        const auto id = c.find("id");
        // One bad entry fails the whole list, because without a usable id that customer could not
        // be sent back as the answer, and skipping the entry would hide a possible match from the
        // user.
        if (!c.isObject() || !id || !id->isInteger() || id->isUnsigned())
            throw models::JsonDecodeError("candidates", "not a customer");
        SamePhoneCustomer customer;
        customer.customerId = id->asInt64();
        // Only the id is required. A missing or non-text name becomes an empty string, and a
        // missing phone or email leaves that field at its default.
        customer.name = textOf(c, "name").value_or(QString());
        if (auto phone = textOf(c, "phone"))
            customer.phone = std::move(*phone);
        if (auto email = textOf(c, "email"))
            customer.email = std::move(*email);
        out.push_back(std::move(customer));
    }
    return out;
}


void breadcrumb(const BookingDecisionPorts& ports, const std::string& action, const QString& text) {
    if (!ports.userAction)
        return;
    // The decision has already gone through when this runs, so a failing breadcrumb is swallowed
    // and cannot make an accepted or rejected request look failed.
    try {
        ports.userAction(action, text);
    } catch (...) {
    }
}

// False once the owner is destroyed or the row has left the screen. The flows ask again after
// waiting, before they put a question or a toast in front of the user.
bool stillShown(const QPointer<BookingRequestDecisions>& self, const QString& rowKey) {
    return self && self->shown(rowKey);
}

// The attempts of one accept press, run inside its grant: each refusal the user can answer is a
// question, and its answer a new attempt.
QCoro::Task<> runAcceptAttempts(QPointer<BookingRequestDecisions> self, BookingRequestDto request,
                                BookingRequestDecisions::ToCalendar toCalendar) {
    // The permission step comes before this flow and may wait for a PIN, so the owner can already
    // be gone when it starts.
    if (!self)
        co_return;
    const QString row = BookingRequestDecisions::requestKey(request.id);
    const QString control = QStringLiteral("accept:") + QString::number(request.id);
    // Copies, because the owner may be destroyed while a request is under way. The breadcrumb and
    // the error report still work after that.
    const BookingDecisionPorts ports = self->ports();
    const std::shared_ptr<const ScreenServices> services = std::make_shared<ScreenServices>(self->services());
    AcceptOptions options;
    // One pass is one attempt. Only an answered question continues the loop; success, a dismissed
    // question and any other refusal end it.
    while (true) {
        if (!stillShown(self, row))
            co_return;
        self->setBusy(control, true);
        // The failure is kept and handled after the catch block because C++ does not allow
        // co_await inside a handler, and the questions below need to wait for the user.
        std::exception_ptr failure;
        std::optional<std::int64_t> appointmentId;
        try {
            if (request.isReschedule) {
                appointmentId = co_await ports.requests->acceptReschedule(request, options.force, options.customerId,
                                                                          options.createNewCustomer);
            } else {
                appointmentId = co_await ports.requests->accept(request.id, options.force, request.requestedStart,
                                                                options.customerId, options.createNewCustomer);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            QString text = QStringLiteral("Accepted online booking request #") + QString::number(request.id);
            if (options.force)
                text += QStringLiteral(" and assigned it anyway despite a conflict");
            // Written before the owner is checked, so an accept that succeeded is recorded even
            // when the screen closed meanwhile.
            breadcrumb(ports, "booking_request_accepted", text);
            if (self)
                self->setBusy(control, false);
            if (!stillShown(self, row))
                co_return;
            if (toCalendar) {
                // The appointment named by the reply wins over the one the request already
                // carried. With a reply of 812 and a request holding 640 the calendar gets 812;
                // with no id in the reply it gets 640, and with neither it gets none and has the
                // start time and booking id to go by.
                const std::optional<std::int64_t> focused = appointmentId ? appointmentId : request.appointmentId;
                toCalendar(focused, request.requestedStart, request.cloudBookingId);
            }
            co_return;
        }
        const network::ApiError* http = httpFailureOf(failure);
        // Not a refusal, so there is no code to act on. The control is freed first, then the
        // failure goes through runPress to the filer, without a toast.
        if (!http) {
            if (self)
                self->setBusy(control, false);
            std::rethrow_exception(failure);
        }
        const std::string code = http->errorCode();
        if (code == "customer_ambiguous") {
            if (!stillShown(self, row))
                co_return;
            // The control stops looking busy while the question is open; the claim taken at the
            // tap still blocks a second press. Clearing it before the candidates are read also
            // matters because candidatesOf can throw out of this flow.
            self->setBusy(control, false);
            std::vector<SamePhoneCustomer> candidates = candidatesOf(*http);
            if (!ports.chooseCustomer)
                co_return;
            const std::optional<SamePhoneChoice> choice = co_await ports.chooseCustomer(std::move(candidates));
            if (!choice || !stillShown(self, row))
                co_return;
            AcceptOptions next;
            // An override the user already agreed to is kept. If force was set and the user now
            // picks customer 57, the next attempt sends both force and customerId 57, so the
            // conflict is not asked about a second time.
            next.force = options.force;
            if (const auto* existing = std::get_if<UseExistingCustomer>(&*choice))
                next.customerId = existing->customerId;
            else
                next.createNewCustomer = true;
            options = next;
            continue;
        }
        // Asked only while force is unset. If a forced attempt is refused with one of these codes
        // again, it falls through to the report and the toast, so the same question cannot repeat
        // without end.
        if ((code == "no_staff" || code == "resource_conflict") && !options.force) {
            if (!stillShown(self, row))
                co_return;
            self->setBusy(control, false);
            if (!ports.confirmOverride)
                co_return;
            // Named first: a capturing temporary inside the awaited expression is not safe with GCC.
            std::function<RequestQuestionTexts()> words = [code] { return requestOverrideTexts(code); };
            const bool yes = co_await ports.confirmOverride(std::move(words));
            if (!yes || !stillShown(self, row))
                co_return;
            options = AcceptOptions();
            options.force = true;
            continue;
        }
        // Reported through the copied services before the row is checked, so the refusal is filed
        // even if nobody is left to see the toast.
        reportRequestError(*services, "booking_request_accept", failure, request.cloudBookingId);
        if (self)
            self->setBusy(control, false);
        if (!stillShown(self, row))
            co_return;
        if (rereadsAfter(code) && ports.reread)
            ports.reread();
        toastError(*services, decisionRefusalText(ports, failure, code));
        self->setBusy(control, false);
        co_return;
    }
}

// Rejecting has no question to ask, so there is a single attempt and no loop. The row is checked
// only before a refusal is shown.
QCoro::Task<> runReject(QPointer<BookingRequestDecisions> self, BookingRequestDto request) {
    if (!self)
        co_return;
    const QString row = BookingRequestDecisions::requestKey(request.id);
    const QString control = QStringLiteral("reject:") + QString::number(request.id);
    const BookingDecisionPorts ports = self->ports();
    const std::shared_ptr<const ScreenServices> services = std::make_shared<ScreenServices>(self->services());
    self->setBusy(control, true);
    std::exception_ptr failure;
    try {
        co_await ports.requests->reject(request.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        breadcrumb(ports, "booking_request_rejected",
                   QStringLiteral("Rejected online booking request #") + QString::number(request.id));
        if (self)
            self->setBusy(control, false);
        co_return;
    }
    // Cleared before the failure is sorted, so both the rethrow and the refusal path leave the
    // control free.
    if (self)
        self->setBusy(control, false);
    const network::ApiError* http = httpFailureOf(failure);
    if (!http)
        std::rethrow_exception(failure);
    const std::string code = http->errorCode();
    reportRequestError(*services, "booking_request_reject", failure, request.cloudBookingId);
    if (!stillShown(self, row))
        co_return;
    if (rereadsAfter(code) && ports.reread)
        ports.reread();
    toastError(*services, decisionRefusalText(ports, failure, code));
    self->setBusy(control, false);
}

// One flow for both answers to a reschedule. Only "accept" can come round the loop again, with
// force set; "keep" calls reject once and ends with its result.
QCoro::Task<> runRescheduleDecision(QPointer<BookingRequestDecisions> self, CustomerRescheduleDto reschedule, bool accept) {
    if (!self)
        co_return;
    const QString row = BookingRequestDecisions::rescheduleKey(reschedule.requestId);
    const BookingDecisionPorts ports = self->ports();
    const std::shared_ptr<const ScreenServices> services = std::make_shared<ScreenServices>(self->services());
    bool force = false;
    while (true) {
        if (!stillShown(self, row))
            co_return;
        self->setInFlight(reschedule.requestId, accept ? QStringLiteral("accept") : QStringLiteral("keep"));
        std::exception_ptr failure;
        try {
            if (accept)
                co_await ports.reschedules->accept(reschedule.requestId, force);
            else
                co_await ports.reschedules->reject(reschedule.requestId);
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared after each attempt, whatever its outcome, so the row is idle while the conflict
        // question is open and is marked again if a forced attempt follows.
        if (self)
            self->setInFlight(reschedule.requestId, QString());
        if (!failure)
            co_return;
        const network::ApiError* http = httpFailureOf(failure);
        if (!http)
            std::rethrow_exception(failure);
        const std::string code = http->errorCode();
        // The conflict is put to the user once. With force already set, the same code is treated
        // as a plain refusal below.
        if (accept && !force && code == "reschedule_conflict") {
            if (!stillShown(self, row))
                co_return;
            self->setInFlight(reschedule.requestId, QString());
            bool yes = false;
            std::function<RequestQuestionTexts()> words = rescheduleConflictTexts;
            if (ports.confirmOverride)
                yes = co_await ports.confirmOverride(std::move(words));
            // Dismissing the question and having no port to ask it both count as no. Nothing is
            // forced, and the lists are read again if the row is still shown.
            if (!yes) {
                if (stillShown(self, row) && ports.reread)
                    ports.reread();
                co_return;
            }
            // The next pass checks the row again before it sends, as the question may have stayed
            // open for a while.
            force = true;
            continue;
        }
        reportRequestError(*services, accept ? "customer_reschedule_accept" : "customer_reschedule_reject", failure,
                           reschedule.requestId);
        if (!stillShown(self, row))
            co_return;
        // This code gets its own sentence because it tells the user the two ways forward; other
        // codes use the general appointment texts.
        if (code == "no_staff") {
            toastError(*services, tr3("The technician is no longer active. Reassign the appointment or keep the "
                                      "original time.",
                                      "技師已停用，請先改派技師或保留原時間。", "技师已停用，请先改派技师或保留原时间。"));
        } else {
            const bool use24h = ports.use24h ? ports.use24h() : false;
            toastError(*services, appointmentErrorMessage(failure, activeLanguage(), use24h, actionFailedText()));
        }
        if (ports.reread)
            ports.reread();
        co_return;
    }
}

// The press of one control: the permission step, then its flow inside the grant; the control is
// claimed from the tap to the end, so a second tap starts nothing.
QCoro::Task<> runPress(QPointer<BookingRequestDecisions> self, QString control,
                       std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()>)> withPrivilege,
                       std::function<QCoro::Task<>()> flow) {
    std::exception_ptr failure;
    try {
        // The flow is handed to the permission step and not started here, so it runs only once
        // permission is there. When that step answers false the flow never ran, and the press
        // simply ends. Without the port the flow runs directly.
        if (withPrivilege)
            co_await withPrivilege(flow);
        else
            co_await flow();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached on success, refusal and exception alike, which is why the failure is caught first
    // and rethrown afterwards. A claim left behind would make this control ignore later taps.
    if (self)
        self->release(control);
    if (failure)
        std::rethrow_exception(failure);
}

// Where a failure that no step answers ends: filed, and nothing reaches Qt.
utils::DetachedFailure unhandledFiler(std::shared_ptr<const ScreenServices> services, std::string action) {
    // Holds its own share of the services, since the detached coroutine may fail after the object
    // that started it is gone.
    return [services, action](std::exception_ptr failure) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "booking request: " + action + " failed unexpectedly (" + obs::errorTypeName(failure) + ")";
        draft.context["reason"] = action;
        draft.context["screen"] = "appointment";
        draft.error = failure;
        services->file(std::move(draft));
    };
}

QString overrideTitle(const std::string& code) {
    // Every code other than "no_staff" gets the resource wording, here and in overrideMessage. The
    // accept flow passes only the two codes it asks about.
    if (code == "no_staff")
        return tr3("No technician available", "當日無可用技師", "当日无可用技师");
    return tr3("Resource already booked", "資源已被佔用", "资源已被占用");
}

QString overrideMessage(const std::string& code) {
    if (code == "no_staff")
        return tr3("The requested technician isn't on shift, can't perform this service, or is fully booked at this "
                   "time. Assign them anyway?",
                   "原指定的技師當日未排班、無法執行此服務，或該時段已排滿。仍要指派該技師嗎？",
                   "原指定的技师当日未排班、无法执行此服务，或该时段已排满。仍要指派该技师吗？");
    return tr3("Something this booking needs — a room, chair or station — is already taken for that time. Accept it "
               "anyway?",
               "這筆預約需要的房間、椅子或工位在該時段已被佔用。仍然接受嗎？",
               "这笔预约需要的房间、椅子或工位在该时段已被占用。仍然接受吗？");
}

QString assignAnywayText() { return tr3("Assign anyway", "仍要指派", "仍要指派"); }

} // namespace

RequestQuestionTexts whoIsBookingTexts() {
    return {tr3("Who is booking?", "這是誰預約的？", "这是谁预约的？"),
            tr3("Several customers use this phone number. Choose who made this booking.",
                "有多位客戶使用這支電話，請選擇是哪一位預約的。", "有多位客户使用这支电话，请选择是哪一位预约的。"),
            tr3("None of them — new customer", "都不是，建立新客戶", "都不是，创建新客户")};
}

RequestQuestionTexts rescheduleConflictTexts() {
    return {tr3("New time has a conflict", "新時段有衝突", "新时段有冲突"),
            tr3("The new time conflicts with the schedule. Accept it anyway?", "新時段與目前排程衝突，仍要接受嗎？",
                "新时段与目前排班冲突，仍要接受吗？"),
            tr3("Accept anyway", "仍要接受", "仍要接受")};
}

// Builds the words in the language active at the call. The accept flow therefore hands over a
// function that calls this, not finished texts.
RequestQuestionTexts requestOverrideTexts(const std::string& code) {
    return {overrideTitle(code), overrideMessage(code), assignAnywayText()};
}

void reportRequestError(const ScreenServices& services, const std::string& action, const std::exception_ptr& failure,
                        const QString& id) {
    qDebug().noquote() << "[BookingRequestsSheet] " + QString::fromStdString(action) + " failed: " +
                              QString::fromStdString(obs::failureText(failure));
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "booking request: " + action + " failed (" + obs::errorTypeName(failure) + ")";
    draft.context["reason"] = action;
    draft.context["screen"] = "appointment";
    // The id is whatever the caller decides on: the cloud booking id for a request, but the
    // reschedule's request id for a reschedule, under the same key.
    draft.context["bookingId"] = id.toStdString();
    draft.error = failure;
    services.file(std::move(draft));
}

// The services must not be null, because services() dereferences them without a check. An empty
// shown function makes each row count as shown.
BookingRequestDecisions::BookingRequestDecisions(std::shared_ptr<const ScreenServices> services,
                                                 BookingDecisionPorts ports, Shown shown, QObject* parent)
    : QObject(parent), services_(std::move(services)), ports_(std::move(ports)), shown_(std::move(shown)) {}

QString BookingRequestDecisions::rescheduleInFlight(const QString& id) const {
    const auto it = inFlight_.find(id);
    return it == inFlight_.end() ? QString() : it->second;
}

void BookingRequestDecisions::setBusy(const QString& control, bool on) {
    // The map holds only controls that are busy, and changed goes out only on a real change, so
    // the flows can clear the same control twice without an extra refresh.
    if (on == (busy_.count(control) > 0))
        return;
    if (on)
        busy_[control] = true;
    else
        busy_.erase(control);
    emit changed();
}

void BookingRequestDecisions::setInFlight(const QString& rescheduleId, const QString& what) {
    // Each reschedule has one entry, "accept" or "keep", and an empty text removes it, so idle and
    // absent are the same state.
    if (rescheduleInFlight(rescheduleId) == what)
        return;
    if (what.isEmpty())
        inFlight_.erase(rescheduleId);
    else
        inFlight_[rescheduleId] = what;
    emit changed();
}

// A claim runs from the tap to the end of the press, including the PIN prompt and open questions,
// when the busy state may be off. It is not shown on screen, so no signal is sent.
bool BookingRequestDecisions::claim(const QString& control) {
    if (claimed_.count(control))
        return false;
    claimed_[control] = true;
    return true;
}

void BookingRequestDecisions::release(const QString& control) { claimed_.erase(control); }

void BookingRequestDecisions::accept(const BookingRequestDto& request, ToCalendar toCalendar) {
    // Must be the same key that acceptBusy() and runAcceptAttempts build, for example "accept:41",
    // or the busy check here would miss a running accept.
    const QString control = QStringLiteral("accept:") + QString::number(request.id);
    if (acceptBusy(request.id) || !claim(control))
        return;
    QPointer<BookingRequestDecisions> self(this);
    // The lambda captures copies and passes them by value, so the coroutine keeps its own request
    // and does not depend on the caller's reference after this method returns.
    std::function<QCoro::Task<>()> flow = [self, request, toCalendar] { return runAcceptAttempts(self, request, toCalendar); };
    utils::detach(runPress(self, control, ports_.withPrivilege, std::move(flow)),
                  unhandledFiler(services_, "booking_request_accept"));
}

void BookingRequestDecisions::reject(const BookingRequestDto& request) {
    // A different key from the accept control's, so the two controls of one request are claimed
    // and shown as busy separately.
    const QString control = QStringLiteral("reject:") + QString::number(request.id);
    if (rejectBusy(request.id) || !claim(control))
        return;
    QPointer<BookingRequestDecisions> self(this);
    std::function<QCoro::Task<>()> flow = [self, request] { return runReject(self, request); };
    utils::detach(runPress(self, control, ports_.withPrivilege, std::move(flow)),
                  unhandledFiler(services_, "booking_request_reject"));
}

void BookingRequestDecisions::decideReschedule(const CustomerRescheduleDto& reschedule, bool accept) {
    // The row key serves as the control, so "Accept new time" and "Keep original" share one claim.
    // While one of them is being decided for a reschedule, a tap on the other starts nothing.
    const QString control = rescheduleKey(reschedule.requestId);
    if (!claim(control))
        return;
    QPointer<BookingRequestDecisions> self(this);
    std::function<QCoro::Task<>()> flow = [self, reschedule, accept] {
        return runRescheduleDecision(self, reschedule, accept);
    };
    utils::detach(runPress(self, control, ports_.withPrivilege, std::move(flow)),
                  unhandledFiler(services_, accept ? "customer_reschedule_accept" : "customer_reschedule_reject"));
}

} // namespace glimmerpad::appointment

#pragma once

#include "core/models/json_read.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// Whether a note is one of the customer's alerts: every allergy and blacklist note, and any pinned note.
bool noteRaisesAlert(const QString& type, bool isPinned);

// One note of a customer as the primary serves it.
struct CustomerNoteDto {
    std::int64_t id = 0;
    QString content;
    QString type;
    bool isPinned = false;
    std::optional<QString> staffName;

    // Also requires an integer "customerId" and date-time texts "createdAt" and "updatedAt".
    static CustomerNoteDto fromJson(models::JsonView object);
    bool isAlert() const { return noteRaisesAlert(type, isPinned); }
};

// A customer's alerts as the desk shows them, the same figures the primary gives for the same notes.
struct CustomerAlertSummary {
    std::optional<QString> alertNotes; // pinned notes that are neither allergies nor blacklist entries
    QStringList allergyNotes;
    int count = 0;
    bool isBlacklisted = false;
};
// Over the notes in list order (the primary's: pinned first, then newest first).
CustomerAlertSummary customerAlertsOf(const std::vector<CustomerNoteDto>& notes);

// One event of a customer's activity log, newest first as the primary serves them.
struct CustomerActivityDto {
    QDateTime at;
    QString kind;
    std::optional<QString> status;
    std::optional<Money> amount;
    std::optional<QString> detail;
    std::optional<QString> staffName;
    std::optional<Money> balanceAfter;

    // Also requires an integer "refId" and an integer or null "noteId".
    static CustomerActivityDto fromJson(models::JsonView object);
};

struct CustomerActivityPageDto {
    std::vector<CustomerActivityDto> items;
    bool hasMore = false;
    // Fails when "items" is missing or not a list, or one event breaks its rules.
    static CustomerActivityPageDto fromJson(models::JsonView object);
};

// A customer's notes on the primary. Failures are the client's errors or a JsonDecodeError.
class CustomerNotesRepository {
public:
    explicit CustomerNotesRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    // Pinned first, then newest first.
    QCoro::Task<std::vector<CustomerNoteDto>> list(std::int64_t customerId);
    // The same, failing with the client's time-out error when the primary takes longer than `limit`
    // to take the request or to answer it.
    QCoro::Task<std::vector<CustomerNoteDto>> list(std::int64_t customerId, std::chrono::milliseconds limit);
    // The new note's id. Sent under `idempotencyKey` and never kept by the emergency write buffer: a
    // retry after a lost answer reuses the key and the note is written once.
    QCoro::Task<std::int64_t> create(std::int64_t customerId, QString content, QString type, bool isPinned,
                                     std::string idempotencyKey);
    // Sends only the members given.
    QCoro::Task<> update(std::int64_t customerId, std::int64_t noteId, std::optional<QString> content,
                         std::optional<QString> type, std::optional<bool> isPinned);
    QCoro::Task<> remove(std::int64_t customerId, std::int64_t noteId);
    // One page (30 events) of the activity log from `offset`, of one area ("all", "appointments",
    // "payments", "notes", "account").
    QCoro::Task<CustomerActivityPageDto> activity(std::int64_t customerId, QString kind, int offset);
    static constexpr int kActivityPageSize = 30;
    static models::Json updateBody(const std::optional<QString>& content, const std::optional<QString>& type,
                                   std::optional<bool> isPinned);

private:
    QCoro::Task<std::vector<CustomerNoteDto>> listWith(std::int64_t customerId,
                                                       std::optional<std::chrono::milliseconds> limit);
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::customers

#pragma once

// Importing a menu from photos, the device's side: one photo of a price list goes to the primary
// (POST /api/menu-scan), which has the store's cloud recognise it and passes the menu back; the
// reply is read into a small tree of scanned categories and items that the review list edits in
// place and the import runner turns into services. The items are shared objects: a merge of several
// pages holds the very items of each page, so a choice made on one page survives the next.

#include "core/models/json_read.h"
#include "features/settings/data/catalogue_repositories.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::settings {

struct ScannedVariant {
    QString name;
    double price = 0;

    static ScannedVariant fromJson(models::JsonView json);
};

struct ScannedItem {
    QString name;
    std::optional<double> price;
    std::vector<ScannedVariant> variants;
    bool lowConfidence = false;
    // Starts true for an item with a price or at least one variant.
    bool selected = false;

    static std::shared_ptr<ScannedItem> fromJson(models::JsonView json);
};

struct ScannedCategory {
    QString name; // as recognised, untrimmed
    std::vector<std::shared_ptr<ScannedItem>> items;

    static ScannedCategory fromJson(models::JsonView json);
};

struct MenuScanResult {
    std::vector<ScannedCategory> categories;

    // Throws models::JsonDecodeError for a reply of another shape.
    static MenuScanResult fromJson(models::JsonView json);
    // The pages joined in order: categories of one name (trimmed, case ignored) become one, named as
    // first written, holding the items of each page in order (the same item objects). Items are
    // neither matched nor dropped; empty categories stay.
    static MenuScanResult merge(const std::vector<MenuScanResult>& results);
    int itemCount() const;
    int selectedCount() const;
};

struct MenuScanStatus {
    int used = 0;
    int remaining = 0;
    int limit = 0;

    static MenuScanStatus fromJson(models::JsonView json);
};

enum class MenuScanFailure { notOnboarded, deviceUnauthorized, forbidden, quotaExceeded, recognitionFailed, network, unknown };

// "notOnboarded", ...: the kind's name.
const char* menuScanFailureName(MenuScanFailure kind);

// A scan the primary or the way to it refused. `what()` is for logs: "MenuScanException(
// MenuScanFailure.<kind>): <message>".
class MenuScanException : public std::runtime_error {
public:
    MenuScanException(MenuScanFailure kind, std::string message);
    MenuScanFailure failureKind;
    std::string message;
};

class MenuScanRepository {
public:
    explicit MenuScanRepository(CatalogueClient client) : client_(std::move(client)) {}

    // `mediaType` is "image/png", "image/webp" or "image/jpeg". Waits up to 130 s for the answer
    // (the primary gives up on the cloud before); a failed scan is never kept for later.
    QCoro::Task<MenuScanResult> analyze(QByteArray bytes, QString mediaType);
    QCoro::Task<MenuScanStatus> status();

private:
    CatalogueClient client_;
};

// The media type a photo is sent as, from its first bytes: PNG, WebP, else JPEG.
QString detectMediaType(const QByteArray& bytes);

} // namespace glimmerpad::settings

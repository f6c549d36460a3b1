/*
 * Loads, checks, creates and stores the PINs of the default staff. Loading reads the file and
 * passes its text to the parser, which stops at the first fault; creation and writing produce the
 * same JSON shape that the parser accepts. Problems with the file or its contents end in a
 * FirstRunConfigError, so a caller never receives a partial or substituted list.
 */
#include "core/database/ops/first_run_config.h"

#include "core/storage/app_paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace glimmerpad::db {

namespace {

// The text passed in continues the sentence after the file name and brings its own full stop.
// Callers rely on this never returning: the lines after a failed check use the value that was
// checked.
[[noreturn]] void refuse(const QString& source, const std::string& what) {
    throw FirstRunConfigError(
        "The first-run setting defaultStaffPins in " + source.toStdString() + " " + what +
        " It must be a list of six different PINs, each a text of four digits (\"0000\" to \"9999\"), "
        "one per default staff member in their order.");
}

bool fourDigits(const std::string& pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QString firstRunConfigPath() {
    return QDir(storage::appDataDirectory()).filePath(QString::fromLatin1(kFirstRunConfigFileName));
}

std::array<std::string, kDefaultStaffCount> loadDefaultStaffPins(const QString& configPath) {
    QFile file(configPath);
    // Tested before opening so that an absent file and an unreadable one get different messages.
    if (!file.exists())
        refuse(configPath, "is missing: the file does not exist.");
    if (!file.open(QIODevice::ReadOnly))
        refuse(configPath, "cannot be read: " + file.errorString().toStdString() + ".");
    return parseDefaultStaffPins(file.readAll().toStdString(), configPath);
}

std::array<std::string, kDefaultStaffCount> parseDefaultStaffPins(const std::string& json, const QString& source) {
    const auto config = nlohmann::json::parse(json, nullptr, false);
    if (config.is_discarded() || !config.is_object())
        refuse(source, "cannot be read: the file is not a JSON object.");
    const auto it = config.find("defaultStaffPins");
    // An explicit null is reported like an absent key.
    if (it == config.end() || it->is_null())
        refuse(source, "is missing.");
    if (!it->is_array())
        refuse(source, "is not a list.");
    // The refusal text spells this count as a word, so the constant and that wording have to
    // change together.
    if (it->size() != kDefaultStaffCount)
        refuse(source, "lists " + std::to_string(it->size()) + " PINs.");

    std::array<std::string, kDefaultStaffCount> pins;
    for (std::size_t i = 0; i < kDefaultStaffCount; ++i) {
        const auto& item = (*it)[i];
        // A number would lose its leading zeros; only text is taken.
        if (!item.is_string() || !fourDigits(item.get<std::string>()))
            refuse(source, "has PIN " + std::to_string(i + 1) + " that is not a text of exactly four digits.");
        pins[i] = item.get<std::string>();
    }
    // Compares each pair once and reports positions counted from 1, not the PIN itself: equal
    // entries at i = 1 and j = 4 are named as PINs 2 and 5.
    for (std::size_t i = 0; i < kDefaultStaffCount; ++i)
        for (std::size_t j = i + 1; j < kDefaultStaffCount; ++j)
            if (pins[i] == pins[j])
                refuse(source, "repeats a PIN: PINs " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                                   " are the same.");
    return pins;
}

std::array<std::string, kDefaultStaffCount> makeDefaultStaffPins() {
    std::array<std::string, kDefaultStaffCount> pins;
    std::set<std::string> used;
    // Draws 0 to 9999 from the system's random source and pads to four digits, so 42 becomes
    // "0042". A failed insert into the set means the PIN is already taken, and it is drawn again;
    // this gives the distinct PINs that the parser demands.
    for (auto& pin : pins) {
        do
            pin = QString::number(QRandomGenerator::system()->bounded(10000)).rightJustified(4, u'0').toStdString();
        while (!used.insert(pin).second);
    }
    return pins;
}

void writeDefaultStaffPins(const QString& configPath, const std::array<std::string, kDefaultStaffCount>& pins) {
    const std::string text = nlohmann::json{{"defaultStaffPins", pins}}.dump() + "\n";
    // The target path changes only at commit, so a failure in an earlier step leaves an existing
    // configuration as it was.
    QSaveFile file(configPath);
    // The temporary file takes the owner-only mode before a PIN is written into it, and the rename
    // keeps that mode, so no other user can read the PINs at any moment.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        throw FirstRunConfigError("The first-run configuration " + configPath.toStdString() +
                                  " cannot be written: " + file.errorString().toStdString() + ".");
}

} // namespace glimmerpad::db

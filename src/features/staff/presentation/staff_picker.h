#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad {

namespace staff {
struct StaffPickerList;
}

// Columns of a panel of `count` tiles: one to three.
int staffPickerColumns(int count);
// (main columns, other columns) for the tiles of the main and the other panel in a 968-unit dialog.
std::pair<int, int> staffPickerPanelColumns(int availableCount, int otherCount);

enum class StaffPickerReason { none, offShift, notSetUp, onLeave, busy };

// One staff member as the picker list gives it.
struct StaffPickerEntry {
    std::int64_t staffId = 0;
    QString name;
    QString roleName;
    QString initials;
    bool active = true;
    StaffPickerReason reason = StaffPickerReason::none;
    QString busyLabel;
    // In the shift set of the list's basis; one outside it is marked "Off shift" where asked.
    bool inShiftSet = true;
};

// The staff picker list: the current entry, the available and the unavailable entries.
struct StaffPickerList {
    std::optional<StaffPickerEntry> current;
    std::vector<StaffPickerEntry> available;
    std::vector<StaffPickerEntry> unavailable;
    bool noActiveStaffForCategory = false;
};

// The list the schedules built, as the picker shows it: each member's initials and reason.
StaffPickerList staffPickerListOf(const staff::StaffPickerList& list);

// The staff picker dialog: the main panel of the current and available staff, the other panel
// of staff who are not available, with their reasons. Closes with {staffId} or nothing.
class StaffPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Their own signal: wording them again (a change of language) leaves the tiles as they are.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
    Q_PROPERTY(QString anyLabel READ anyLabel WRITE setAnyLabel NOTIFY textsChanged)
    Q_PROPERTY(int status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList mainTiles READ mainTiles NOTIFY changed)
    Q_PROPERTY(QVariantList otherTiles READ otherTiles NOTIFY changed)
    // The panels repeat their tiles by count, so new words or marks keep the tiles and re-word them
    // in place; only a change of who is listed builds them again.
    Q_PROPERTY(int mainCount READ mainCount NOTIFY changed)
    Q_PROPERTY(int otherCount READ otherCount NOTIFY changed)
    Q_PROPERTY(int mainColumns READ mainColumns NOTIFY changed)
    Q_PROPERTY(int otherColumns READ otherColumns NOTIFY changed)
    Q_PROPERTY(double mainWidth READ mainWidth NOTIFY changed)
    Q_PROPERTY(double otherWidth READ otherWidth NOTIFY changed)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY changed)
    Q_PROPERTY(bool othersOpen READ othersOpen NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool noStaff READ noStaff NOTIFY changed)
    Q_PROPERTY(QString showMoreText READ showMoreText NOTIFY changed)
    Q_PROPERTY(bool anySelected READ anySelected NOTIFY changed)

public:
    enum Status { Loading, Ready, Failed };
    Q_ENUM(Status)
    // Made by the flow that shows it, or in QML: it hears of a language switch itself.
    explicit StaffPickerViewModel(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& t) {
        if (title_ == t)
            return;
        title_ = t;
        emit textsChanged();
    }
    QString anyLabel() const { return anyLabel_.value_or(QString()); }
    void setAnyLabel(const QString& t) {
        const auto next = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
        if (anyLabel_ == next)
            return;
        const bool offered = anyLabel_.has_value() != next.has_value();
        anyLabel_ = next;
        emit textsChanged();
        if (offered)
            emit changed();
    }
    void setCategory(std::optional<std::int64_t> categoryId) {
        category_ = categoryId;
        emit changed();
    }
    void setCurrentStaffId(std::optional<std::int64_t> id) {
        currentId_ = id;
        emit changed();
    }
    void setTagOffShift(bool on) {
        tagOffShift_ = on;
        emit changed();
    }
    void setShowBusy(bool on) {
        showBusy_ = on;
        emit changed();
    }
    void setBusyNow(QSet<std::int64_t> ids) {
        busyNow_ = std::move(ids);
        emit changed();
    }
    // New data of the staff source; earlier data stays shown while a reload fails.
    void setList(StaffPickerList list);
    // A failed load: reported once per distinct failure text.
    void setLoadFailed(const QString& failureText);
    std::function<void(const QString& message, const QString& kind)> reportLoadFailure;

    int status() const;
    QVariantList mainTiles() const;
    QVariantList otherTiles() const;
    int mainCount() const;
    int otherCount() const;
    int mainColumns() const;
    int otherColumns() const;
    double mainWidth() const;
    double otherWidth() const;
    double contentWidth() const;
    bool othersOpen() const;
    QString hint() const;
    bool noStaff() const;
    QString showMoreText() const;
    bool anySelected() const { return anyLabel_ && !currentId_; }

    Q_INVOKABLE void toggleOthers();
    Q_INVOKABLE void pick(const QVariant& staffId); // an id, or nothing for the any-staff tile
    Q_INVOKABLE void pickAny();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void textsChanged();
    // {staffId: id or null}, or an invalid value when cancelled.
    void finished(const QVariant& result);

private:
    std::vector<const StaffPickerEntry*> mainEntries() const;
    QVariantMap tile(const StaffPickerEntry& e, bool isCurrent) const;
    bool tappable(const StaffPickerEntry& e, bool isCurrent) const;

    QString title_;
    std::optional<QString> anyLabel_;
    std::optional<std::int64_t> category_;
    std::optional<std::int64_t> currentId_;
    QSet<std::int64_t> busyNow_;
    bool tagOffShift_ = false;
    bool showBusy_ = false;
    std::optional<StaffPickerList> list_;
    bool failed_ = false;
    QString lastLoadError_;
    std::optional<bool> showOthers_;
    bool closed_ = false;
};

// What the staff field shows: the given name, else the assigned member's name, else the any-staff
// label while nothing is assigned; none when there is no name (the placeholder shows).
std::optional<QString> staffPickerFieldName(const std::optional<QString>& shownName,
                                            std::optional<std::int64_t> currentStaffId,
                                            const std::optional<QString>& anyLabel,
                                            const std::function<std::optional<QString>(std::int64_t)>& nameOf);
// Whether a pick changes the field: picking the assigned member again (none equals none) does not.
bool staffPickerPickChanges(std::optional<std::int64_t> picked, std::optional<std::int64_t> current);

} // namespace glimmerpad

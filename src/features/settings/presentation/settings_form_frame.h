#pragma once

// The frame the settings pages stand on. A page keeps a `SettingsForm` for what it shows while it
// reads and writes: the load with its failure in the staff's words, its draft against what it
// stored, one save at a time with its confirmation, the question before a page with changes is
// left, a scan of the store network whose find staff pick from. Its writes to the primary
// go through `settingsWrite` (one filing and one message on failure), a list whose rows staff drag
// into place saves through `ListOrderSave`, and a catalogue read it offers choices from tells its
// state through `choiceReadState`. A page the frame does not cover keeps its own state beside it.

#include "shared/ui/guarded_mutation.h"
#include "shared/ui/screen_services.h"

#include "core/utils/detach.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}
namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::settings {

class CatalogueReadBase;

// A failure nothing on the page answers: filed as the program files an uncaught one.
utils::DetachedFailure fileAsCrash(const ScreenServices& services);

// What a form shows against what it stored: the draft as the page shows it, compared with the one
// taken when the form was read or saved.
class FormDraft {
public:
    // `shown` gives the draft as the page shows it (any value with ==); what it gives now counts
    // as stored.
    template <class D>
    void track(std::function<D()> shown);
    // The draft on the page differs from the stored one (never while nothing is tracked).
    bool unsaved() const { return differs_ && differs_(); }
    // What the page shows now is what is stored: after a read or a save.
    void markStored() const {
        if (store_)
            store_();
    }

private:
    std::function<bool()> differs_;
    std::function<void()> store_;
};

// How staff answer the question before a form with changes is left.
enum class LeaveAnswer { save, discard, stay };
// "Unsaved changes" with Save, Discard and Stay on the kit's dialogs; a tap outside or Escape stays.
QCoro::Task<LeaveAnswer> askAboutUnsavedChanges(KitDialogs* dialogs);

class SettingsForm {
public:
    // `changed` tells the page that something it shows moved.
    SettingsForm(ScreenServices services, std::function<void()> changed);
    ~SettingsForm();
    SettingsForm(const SettingsForm&) = delete;
    SettingsForm& operator=(const SettingsForm&) = delete;

    bool loaded() const { return loaded_; }
    QString loadError() const;
    bool saving() const { return saving_; }
    bool scanning() const { return scanning_; }

    // Starts a step of the page; what it throws is filed as a crash.
    void start(QCoro::Task<> step) const;

    // The page's draft (see FormDraft): stored as it is now, once loaded and after each save.
    template <class D>
    void trackDraft(std::function<D()> shown) {
        draft_.track(std::move(shown));
    }
    bool unsaved() const { return draft_.unsaved(); }
    // What the page shows is stored (a save the page runs itself).
    void markStored() const { draft_.markStored(); }
    // For as long as the form lives, a step back or another location asks first while the page
    // has changes: Save runs `save` and leaves once nothing is left unsaved, Discard leaves, Stay
    // keeps the page and its draft.
    void askBeforeLeaving(boot::ShellNavigation* navigation, std::function<QCoro::Task<>()> save);
    // That question: true when the page may go. What the save throws is filed as a crash and keeps
    // the page.
    QCoro::Task<bool> mayLeave(std::function<QCoro::Task<>()> save);

    // Reads what the page shows: the failure shows until the next load; once read, `apply` takes
    // the value and the page counts as loaded.
    template <class T>
    QCoro::Task<> load(std::function<QCoro::Task<T>()> read, std::function<void(T)> apply);
    // One save: the page shows it saving until the write ends, then `done` is toasted and the
    // draft counts as stored. A failed write passes on; what it wrote before it failed stays
    // written.
    QCoro::Task<> save(std::function<QCoro::Task<>()> write, std::function<QString()> done);
    // Scans the store network for addresses: none found toasts `none`; the one found (with
    // `takeLone`) or the one staff pick under `title` goes to `take`.
    QCoro::Task<> scanAndPick(std::function<QCoro::Task<QStringList>()> scan, std::function<QString()> none,
                              std::function<QString()> title, bool takeLone, std::function<void(QString)> take);

private:
    ScreenServices services_;
    std::function<void()> changed_;
    bool loaded_ = false;
    std::exception_ptr loadFailure_;
    bool saving_ = false;
    bool scanning_ = false;
    FormDraft draft_;
    std::shared_ptr<void> leaveHold_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// How a settings write tells staff that it failed.
enum class SettingsWriteNotice { saveFailed, error };

// A write from a settings page through runGuardedMutation: on failure it files a warning under
// `reason` with `context`, and, while `mounted`, shows the refusal's words or `failureMessage`.
// The caller sets the mutation and the refusal texts.
GuardedMutation settingsWrite(const ScreenServices& services, std::string reason, QString failureMessage,
                              nlohmann::ordered_json context, std::function<bool()> mounted,
                              SettingsWriteNotice notice = SettingsWriteNotice::saveFailed);

// The order of a list whose rows staff drag into place, and its save: one save at a time; a drop
// during one sends the order shown once it has ended. A save that went through changes the list,
// whose read the primary's reply makes read again; after one that failed the stored order is shown
// again.
class ListOrderSave {
public:
    // `send` writes the order (true: it was saved); `reread` reads the stored list again after the
    // last save of a run failed, unless the list went first.
    ListOrderSave(std::function<QCoro::Task<bool>(std::vector<qint64> order)> send, std::function<void()> reread);
    ~ListOrderSave();
    ListOrderSave(const ListOrderSave&) = delete;
    ListOrderSave& operator=(const ListOrderSave&) = delete;

    std::vector<qint64>& order() { return order_; }
    const std::vector<qint64>& order() const { return order_; }
    bool saving() const { return saving_; }
    // Moves one row; false (and nothing moves) when a place is out of range or they are the same.
    bool move(int from, int to);
    void save();
    // The list as read again (`settled`: not while it is being read): the stored order after a
    // failed save; otherwise the order on screen stays, rows gone drop out and new ones join at
    // the end.
    void follow(const std::vector<qint64>& active, bool settled);

private:
    QCoro::Task<> run();

    std::function<QCoro::Task<bool>(std::vector<qint64>)> send_;
    std::function<void()> reread_;
    std::vector<qint64> order_;
    bool saving_ = false;
    bool pending_ = false;
    bool showStored_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A form page closed by its back tap or Escape: with changes, it asks first.
class FormPageLeave {
public:
    // `left` closes the page without an answer.
    explicit FormPageLeave(std::function<void()> left);
    ~FormPageLeave();
    FormPageLeave(const FormPageLeave&) = delete;
    FormPageLeave& operator=(const FormPageLeave&) = delete;

    // The form's draft (see FormDraft), stored as the page opens.
    template <class D>
    void trackDraft(std::function<D()> shown) {
        draft_.track(std::move(shown));
    }
    bool unsaved() const { return draft_.unsaved(); }
    // What the page shows now counts as stored (a read that filled it).
    void markStored() const { draft_.markStored(); }
    // The back tap or Escape: `left` at once without changes; with changes as staff answer the
    // question: Discard tells `left`, Save runs `save` (which closes the page once it went
    // through), Stay keeps the page.
    void leave(KitDialogs* dialogs, std::function<QCoro::Task<bool>()> save);

private:
    QCoro::Task<> leaveNow(KitDialogs* dialogs, std::function<QCoro::Task<bool>()> save);

    std::function<void()> left_;
    bool asking_ = false;
    FormDraft draft_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The save of a form page that closes once the primary took it: one at a time, shown as saving
// until its write ends; `saved` is told (the page closes) when it went through. Left with
// changes, the page asks first.
class FormPageSave : public FormPageLeave {
public:
    FormPageSave(std::function<void()> changed, std::function<void()> saved, std::function<void()> left);
    ~FormPageSave();
    FormPageSave(const FormPageSave&) = delete;
    FormPageSave& operator=(const FormPageSave&) = delete;

    bool saving() const { return saving_; }
    // Sends `values` through `send` (true: the primary took them); false while a save runs.
    template <class V>
    QCoro::Task<bool> run(std::function<QCoro::Task<bool>(V)> send, V values);

private:
    std::function<void()> changed_;
    std::function<void()> saved_;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the page of the form `form` (its view-model, as "vm") and deletes the form once the page
// closed; true when it closed saved.
QCoro::Task<bool> showFormPage(KitDialogs* dialogs, QUrl page, QPointer<QObject> form);

// A catalogue read a form offers its choices from: "loading" (also without the read), "error" or
// "ready"; and the failure in the staff's words while it failed.
QString choiceReadState(const CatalogueReadBase* read);
QString choiceReadError(const CatalogueReadBase* read);

template <class D>
void FormDraft::track(std::function<D()> shown) {
    auto stored = std::make_shared<D>(shown());
    differs_ = [stored, shown] { return !(shown() == *stored); };
    store_ = [stored, shown] { *stored = shown(); };
}

template <class T>
QCoro::Task<> SettingsForm::load(std::function<QCoro::Task<T>()> read, std::function<void(T)> apply) {
    const std::shared_ptr<bool> alive = alive_;
    loadFailure_ = nullptr;
    changed_();
    std::optional<T> value;
    try {
        value = co_await read();
    } catch (...) {
        if (*alive) {
            loadFailure_ = std::current_exception();
            changed_();
        }
        co_return;
    }
    if (!*alive)
        co_return;
    apply(std::move(*value));
    draft_.markStored();
    loaded_ = true;
    changed_();
}

template <class V>
QCoro::Task<bool> FormPageSave::run(std::function<QCoro::Task<bool>(V)> send, V values) {
    if (saving_)
        co_return false;
    const std::shared_ptr<bool> alive = alive_;
    saving_ = true;
    changed_();
    const bool ok = co_await send(std::move(values));
    if (!*alive)
        co_return ok;
    saving_ = false;
    changed_();
    if (ok)
        saved_();
    co_return ok;
}

} // namespace glimmerpad::settings

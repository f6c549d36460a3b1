#pragma once

#include "core/utils/type_label.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace glimmerpad::boot {

// Everything the composition root built, in the order it was built, each object listed under its
// own class's name (the type the root holds it by). The list owns the objects, or a share of them:
// teardown destroys them in reverse build order, once, so an object always goes before what it was
// built over.
class RootObjects {
public:
    RootObjects() = default;
    RootObjects(const RootObjects&) = delete;
    RootObjects& operator=(const RootObjects&) = delete;
    ~RootObjects() { clear(); }

    template <class T>
    T* keep(std::unique_ptr<T> object) {
        T* raw = object.get();
        entries_.push_back({label<T>(), std::shared_ptr<void>(std::move(object))});
        return raw;
    }
    template <class T>
    std::shared_ptr<T> keep(std::shared_ptr<T> object) {
        entries_.push_back({label<T>(), object});
        return object;
    }
    // Held elsewhere for as long as the root lives (the environment's preferences, a part of an
    // object kept above): listed, not owned.
    template <class T>
    void list(T&) {
        entries_.push_back({label<T>(), nullptr});
    }
    void listPart(const std::string& label) { entries_.push_back({QString::fromStdString(label), nullptr}); }

    QStringList labels() const {
        QStringList out;
        for (const Entry& e : entries_)
            out << e.label;
        return out;
    }

    // Destroys the objects in reverse build order; an object's destructor may still read the ones
    // built before it.
    void clear() {
        while (!entries_.empty()) {
            std::shared_ptr<void> last = std::move(entries_.back().object);
            entries_.pop_back();
            last.reset();
        }
    }

private:
    template <class T>
    static QString label() {
        return QString::fromStdString(utils::typeLabel<T>());
    }
    struct Entry {
        QString label;
        std::shared_ptr<void> object;
    };
    std::vector<Entry> entries_;
};

} // namespace glimmerpad::boot

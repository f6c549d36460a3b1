#pragma once

#include <QString>

#include <memory>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad {

// What the program starts before it shows anything: the store database and, on a primary, the
// local API server. The composition root takes this over as it grows; until then the host owns
// one of these for the life of the program.
class StartupServices {
public:
    StartupServices();
    ~StartupServices();

    // Opens the store (glimmerpad.db in the application data directory). False, with the
    // reason in error(), when the store cannot be opened; the program then runs without it.
    bool start();

    db::AppDatabase* database() const { return database_.get(); }
    const QString& error() const { return error_; }

private:
    std::unique_ptr<db::AppDatabase> database_;
    QString error_;
};

} // namespace glimmerpad

#pragma once

#include <QString>

#include <memory>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::network {
class ApiServerHost;
class LocalServerReviver;
}
class QObject;

namespace glimmerpad {

// What the program starts before it shows anything: the store database and, on a primary, the
// local API server. The composition root takes this over as it grows; until then the host owns
// one of these for the life of the program.
class StartupServices {
public:
    StartupServices();
    ~StartupServices();

    // Opens the store (glimmerpad.db in the application data directory) and, on a primary (a
    // device that never chose a role is one), serves the local API over TLS. False, with the
    // reason in error(), when either cannot start; the program then runs without it.
    // The port and bind address come from GLIMMERPAD_API_PORT and GLIMMERPAD_API_BIND when set
    // (port 8080 on every IPv4 address otherwise).
    bool start();

    db::AppDatabase* database() const { return database_.get(); }
    network::ApiServerHost* apiServer() const { return apiServer_.get(); }
    const QString& error() const { return error_; }

private:
    std::unique_ptr<db::AppDatabase> database_;
    std::unique_ptr<network::ApiServerHost> apiServer_;
    std::unique_ptr<network::LocalServerReviver> reviver_;
    std::unique_ptr<QObject> lifecycle_;  // ties the reviver's connection to this object's life
    QString error_;
};

} // namespace glimmerpad

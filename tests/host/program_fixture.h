#pragma once

// The real program as a process on 127.0.0.1, on a data directory the test prepares as a primary
// with a known identity, a roster of the test's own devices and the demonstration store's PINs; the
// test's devices shake hands with it as paired secondaries do and call its routes over pinned TLS.

#include "core/network/client/api_client.h"
#include "core/network/lan/device_identity.h"
#include "core/storage/secure_credential_store.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

// The demonstration store's staff PINs, Admin (the owner) first.
inline constexpr std::array<const char*, 6> kProgramPins = {"2468", "1357", "8642", "9753", "3141", "2718"};

// One paired device the test speaks as: its id and LAN key.
struct ProgramDevice {
    explicit ProgramDevice(std::string deviceId);
    std::string id;
    storage::InMemorySecureStore secrets;
    network::DeviceKeypair keypair{secrets};
};

// The data directory of a primary: the owner's PIN file, the device's keys and certificate (in its
// secure store file) and its preferences with the roster of `deviceCount` test devices.
class ProgramDataDirectory {
public:
    ProgramDataDirectory(QString path, int deviceCount);
    const QString& path() const { return path_; }
    QString file(const QString& name) const;
    QString storePath() const { return file(QStringLiteral("glimmerpad.db")); }
    const std::string& certFingerprint() const { return fingerprint_; }
    const std::string& primaryPublicKey() const { return primaryKey_; }
    ProgramDevice& device(int index) { return *devices_.at(static_cast<std::size_t>(index)); }
    int deviceCount() const { return static_cast<int>(devices_.size()); }
    // Set once the folder and its files were handed to the unprivileged account; a test that hands
    // them on afterwards keeps what it did.
    bool handedToUnprivilegedAccount = false;

private:
    QString path_;
    std::string fingerprint_;
    std::string primaryKey_;
    std::vector<std::unique_ptr<ProgramDevice>> devices_;
};

// A reply as a device sees it: the status, the JSON body (null when it is not JSON) and the text.
struct ProgramReply {
    int status = 0;
    nlohmann::json body;
    std::string raw;
    network::Headers headers;
};

// The program started on a data directory. Its log is read as it comes.
class ProgramProcess {
public:
    struct Options {
        QProcessEnvironment extraEnvironment;
        // Run as the unprivileged account "nobody" when the test runs as root, so that file modes
        // hold for the program as they do on a desk PC.
        bool unprivileged = false;
    };
    ProgramProcess(ProgramDataDirectory& data, Options options);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts it and waits until it serves its API and shows its first frame; false (with the log
    // in a test failure) when it did not within the time.
    bool start(int timeoutMs = 120000);
    // Starts it without waiting for anything.
    bool launch();
    // Asks it to stop as the system does and waits; true when it ended with status 0.
    bool stop(int timeoutMs = 60000);
    // Ends it at once, as a crash or a power cut would.
    void kill();
    bool running() const;
    qint64 pid() const;
    std::uint16_t port() const { return port_; }
    // Everything the program printed on its standard error so far.
    const QByteArray& log();
    // Waits until the log holds `text` (or the program ended).
    bool waitForLog(const QByteArray& text, int timeoutMs);

private:
    ProgramDataDirectory& data_;
    Options options_;
    std::unique_ptr<QProcess> process_;
    QByteArray log_;
    std::uint16_t port_ = 0;
};

// A test device paired with the running program: its LAN session and its staff sign-in.
class ProgramClient {
public:
    ProgramClient(ProgramDataDirectory& data, int deviceIndex);
    // Points the device at the program (again, after a restart: a new port, new sessions).
    void connectTo(const ProgramProcess& program);
    // Signs a staff member in by PIN and keeps the action token; the reply of the sign-in.
    ProgramReply signIn(const std::string& pin);
    // One call with the LAN session and the staff token; a new handshake when the session is not
    // known (a restarted program). `key` sends an Idempotency-Key.
    ProgramReply call(const std::string& method, const std::string& path,
                      const std::optional<nlohmann::json>& body = std::nullopt, const std::string& key = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
    const std::string& deviceId() const { return device_.id; }
    const std::string& actionToken() const { return actionToken_; }

private:
    ProgramReply send(const std::string& method, const std::string& path, const std::optional<nlohmann::json>& body,
                      const std::string& key, std::chrono::milliseconds timeout);
    bool handshake();

    ProgramDataDirectory& data_;
    ProgramDevice& device_;
    std::shared_ptr<network::QtHttpTransport> transport_;
    std::shared_ptr<network::ApiClient> plain_;
    std::string lanToken_;
    std::string actionToken_;
};

// Waits until `check` holds, asking it at most every `intervalMs`: for a check that is itself a
// request to the program.
bool pollProgram(const std::function<bool()>& check, int timeoutMs, int intervalMs = 250);

// Reads one value of the store file (the program stopped, or beside it: SQLite's own locking).
std::int64_t storeInteger(const QString& storePath, const std::string& sql);
std::string storeText(const QString& storePath, const std::string& sql);

} // namespace glimmerpad::test

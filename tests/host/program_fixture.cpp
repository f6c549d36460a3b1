/*
 * Prepares the data directory of a primary device, runs the real program on it as a child process,
 * and talks to it over HTTPS as one of the secondary devices. The directory is built first,
 * because its keys, certificate fingerprint and roster are what both the program and the clients
 * go by. A started process finds its port in its own log, and a client takes that port over in
 * connectTo(), so after a restart it has to connect again. Helpers at the end poll for a condition
 * and read single values from the store file.
 */
#include "program_fixture.h"

#include "core/device/device_preferences.h"
#include "core/network/crypto/crypto.h"
#include "core/network/lan/lan_session.h"
#include "core/network/lan/roster_store.h"
#include "device_keys.h"
#include "wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmerpad::test {

namespace {

// One id for the key, the certificate, the roster and the preferences. They have to agree for the
// program to find itself in the roster as its primary.
constexpr const char* kPrimaryId = "machine-primary";
// Used both as user id and as group id.
constexpr uid_t kUnprivilegedId = 65534; // "nobody"

void programChown(const QString& path) {
    if (::chown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId) != 0)
        ADD_FAILURE() << "chown " << path.toStdString();
}

} // namespace

// The key is put into the device's secrets before anything asks the keypair for it.
ProgramDevice::ProgramDevice(std::string deviceId) : id(std::move(deviceId)) { useCachedLanKey(secrets, id); }

ProgramDataDirectory::ProgramDataDirectory(QString path, int deviceCount) : path_(std::move(path)) {
    QDir().mkpath(path_);
    QFile pins(file(QStringLiteral("first_run.json")));
    if (pins.open(QIODevice::WriteOnly)) {
        nlohmann::json config{{"defaultStaffPins", std::vector<std::string>(kProgramPins.begin(), kProgramPins.end())}};
        pins.write(QByteArray::fromStdString(config.dump()));
        pins.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The program is to find its keys in this same file, which is why launch() takes the desktop
    // keyring out of its reach.
    storage::OwnerOnlyFileSecureStore secrets(file(QStringLiteral("secure_store.json")));
    // Key and certificate are stored before the services below ask for them, so that those work
    // with the stored ones.
    useCachedLanKey(secrets, kPrimaryId);
    useCachedCertificate(secrets, kPrimaryId);
    network::DeviceCertService certs(secrets);
    // Kept for two uses: the roster names it as the primary's fingerprint, and clients pin it when
    // they connect.
    fingerprint_ = certs.ensureCert().fingerprint;
    network::DeviceKeypair keypair(secrets);
    primaryKey_ = keypair.loadOrCreate().publicKeyBase64;

    network::RosterResult roster;
    roster.rosterVersion = 1;
    roster.primary = network::RosterPrimary{kPrimaryId, fingerprint_};
    // The primary is itself a roster entry, ahead of the secondaries: with a deviceCount of 2 the
    // roster has three entries.
    roster.devices.push_back({kPrimaryId, primaryKey_, "Front desk", "primary", nullptr});
    // Names count from 1 but the list from 0, so machine-device-1 is devices_[0]. The list holds
    // the secondaries only.
    for (int i = 1; i <= deviceCount; ++i) {
        auto device = std::make_unique<ProgramDevice>("machine-device-" + std::to_string(i));
        roster.devices.push_back({device->id, device->keypair.loadOrCreate().publicKeyBase64,
                                  "Station " + std::to_string(i), "secondary", nullptr});
        devices_.push_back(std::move(device));
    }
    device::FileDevicePreferences prefs(file(QStringLiteral("device_prefs.ini")));
    prefs.set("device_id", kPrimaryId);
    prefs.set("device_role", "primary");
    network::RosterStore(prefs).save(roster);
}

QString ProgramDataDirectory::file(const QString& name) const { return QDir(path_).filePath(name); }

ProgramProcess::ProgramProcess(ProgramDataDirectory& data, Options options)
    : data_(data), options_(std::move(options)) {}

// Uses SIGKILL and not stop(), so that a program that hangs cannot outlive the test and no exit
// status is judged here.
ProgramProcess::~ProgramProcess() {
    if (running())
        kill();
}

// Up means two things: the server has named its port and the first screen has been drawn. A caller
// that expects the program to stop short of this uses launch() and waits for the log itself.
bool ProgramProcess::start(int timeoutMs) {
    if (!launch())
        return false;
    static const QRegularExpression serving(QStringLiteral("serving the local API on \\S+ (\\d+)"));
    const bool up = waitUntil(
        [&] {
            const QByteArray& text = log();
            if (port_ == 0)
                if (const auto m = serving.match(QString::fromUtf8(text)); m.hasMatch())
                    port_ = static_cast<std::uint16_t>(m.captured(1).toUInt());
            return (port_ != 0 && text.contains("[startup] first screen frame")) || !running();
        },
        timeoutMs);
    // The wait also ends when the program has exited, so its result alone does not mean success.
    if (!up || !running() || port_ == 0) {
        ADD_FAILURE() << "the program did not come up:\n" << log().toStdString();
        return false;
    }
    return true;
}

bool ProgramProcess::launch() {
    // A new process object for each launch, with log and port reset. Otherwise start() would find
    // the port and the first-frame line of the previous run and return too early.
    process_ = std::make_unique<QProcess>();
    log_.clear();
    port_ = 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The secure store is the owner-only file of the data directory, never a desktop keyring.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GLIMMERPAD_DATA_DIR"), data_.path());
    env.insert(QStringLiteral("GLIMMERPAD_API_BIND"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("GLIMMERPAD_API_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GLIMMERPAD_DEMO_STORE"), QStringLiteral("1"));
    // Comes after the fixed settings so that a test can override them, and before the LD_PRELOAD
    // check so that a preload given by a test is seen there.
    for (const QString& key : options_.extraEnvironment.keys())
        env.insert(key, options_.extraEnvironment.value(key));
    // A library preloaded into a program built with AddressSanitizer comes before its runtime.
    if (env.contains(QStringLiteral("LD_PRELOAD")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    // Only root can change to another account. For other users the option has no effect, and the
    // program runs under the user's own account.
    if (options_.unprivileged && ::geteuid() == 0) {
        env.insert(QStringLiteral("HOME"), data_.path());
        // Done once per directory, not once per process: the flag sits on the data, so a restart
        // skips it. Files that the program makes later already belong to the account.
        if (!data_.handedToUnprivilegedAccount) {
            // The account reaches the data folder through the test's own temporary folder.
            ::chmod(QFile::encodeName(QFileInfo(data_.path()).absolutePath()).constData(), 0755);
            programChown(data_.path());
            for (const QString& name : QDir(data_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
                programChown(data_.file(name));
            data_.handedToUnprivilegedAccount = true;
        }
        // Groups go first and the user id last: once setuid() has given up root, the process may
        // no longer change its groups. If a step fails, the child exits with 126 and does not run
        // the program as root.
        process_->setChildProcessModifier([] {
            // Only async-signal-safe calls here: the child has not run the program yet.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
                ::_exit(126);
        });
    }
    process_->setProcessEnvironment(env);
    process_->start(QStringLiteral(GLIMMERPAD_PROGRAM), {});
    // Shows only that the process exists. The port is still 0 at this point and is read from the
    // log later.
    if (!process_->waitForStarted(5000)) {
        ADD_FAILURE() << "the program did not start";
        return false;
    }
    return true;
}

// Asks the program to end with SIGTERM and returns true only for an orderly exit with code 0. A
// program that was not running gives false.
bool ProgramProcess::stop(int timeoutMs) {
    if (!running())
        return false;
    ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
    const bool ended = waitUntil([&] { return !running(); }, timeoutMs);
    // Collects what the program wrote while ending, so that callers can still search it.
    log();
    // A program that ignores the request is killed, so that none is left running on the data
    // directory. The false result tells the caller.
    if (!ended) {
        kill();
        return false;
    }
    // A program that simply died of the SIGTERM does not count as a normal exit. It has to handle
    // the signal and leave by itself.
    const bool clean = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    if (!clean)
        ADD_FAILURE() << "the program ended with " << (process_->exitStatus() == QProcess::NormalExit ? "status " : "signal ")
                      << process_->exitCode() << ":\n" << log().toStdString();
    return clean;
}

void ProgramProcess::kill() {
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process_->processId()), SIGKILL);
    // Waits until the process is really gone, so that the store can be opened or the program
    // started again afterwards.
    process_->waitForFinished(30000);
    log();
}

bool ProgramProcess::running() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 ProgramProcess::pid() const { return process_ ? process_->processId() : 0; }

// Returns the collected log of this run, not just the new part. The reference is to the member, so
// its text grows with later calls and is emptied by the next launch().
const QByteArray& ProgramProcess::log() {
    if (process_) {
        log_ += process_->readAllStandardError();
        // The console (standard output) is read as well, so that the pipe never fills.
        process_->readAllStandardOutput();
    }
    return log_;
}

// The wait also ends when the program exits, so the text is searched once more to tell the two
// cases apart.
bool ProgramProcess::waitForLog(const QByteArray& text, int timeoutMs) {
    return waitUntil([&] { return log().contains(text) || !running(); }, timeoutMs) && log().contains(text);
}

ProgramClient::ProgramClient(ProgramDataDirectory& data, int deviceIndex)
    : data_(data), device_(data.device(deviceIndex)) {}

// Takes the port and fingerprint as they are now. The LAN token is dropped, so the next call()
// makes a new handshake, while an action token from signIn() is kept.
void ProgramClient::connectTo(const ProgramProcess& program) {
    const std::string pin = data_.certFingerprint();
    transport_ = std::make_shared<network::QtHttpTransport>("https://127.0.0.1:" + std::to_string(program.port()),
                                                            [pin] { return std::optional<std::string>(pin); });
    network::Headers defaults;
    defaults.set("Content-Type", "application/json");
    defaults.set("X-Device-Id", device_.id);
    plain_ = std::make_shared<network::ApiClient>(transport_, defaults);
    lanToken_.clear();
}

// Needs connectTo() first, since it uses the client made there. On failure the old token stays,
// and the test is marked as failed.
bool ProgramClient::handshake() {
    try {
        lanToken_ = waitFor(network::runLanHandshake(*plain_, device_.keypair, device_.id, data_.primaryPublicKey()),
                            30000);
        return true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << device_.id << ": the LAN handshake failed: " << e.what();
        return false;
    }
}

// Sends one request with the tokens at hand and makes no handshake. A failed connection comes back
// as status 0 with the reason in raw, so a test can examine it like any other reply.
ProgramReply ProgramClient::send(const std::string& method, const std::string& path,
                                 const std::optional<nlohmann::json>& body, const std::string& key,
                                 std::chrono::milliseconds timeout) {
    network::ApiRequest request;
    request.method = method;
    request.path = path;
    request.headers.set("Content-Type", "application/json");
    request.headers.set("X-Device-Id", device_.id);
    request.headers.set("Authorization", "Bearer " + lanToken_);
    if (!actionToken_.empty())
        request.headers.set("X-Action-Token", actionToken_);
    if (!key.empty())
        request.headers.set("Idempotency-Key", key);
    if (body)
        request.rawBody = body->dump();
    request.connectTimeout = std::chrono::milliseconds(5000);
    request.receiveTimeout = timeout;
    ProgramReply reply;
    try {
        // Waits five seconds longer than the request's own limit, which leaves room for
        // connecting: a timeout of 10000 ms gives a wait of 15000 ms. The transport's own error
        // thus comes first.
        const network::ApiReply answer = waitFor(transport_->send(request), static_cast<int>(timeout.count()) + 5000);
        reply.status = answer.status;
        reply.raw = answer.body;
        reply.headers = answer.headers;
        reply.body = nlohmann::json::parse(answer.body, nullptr, false);
        // A body that is not JSON becomes null, and its text stays available in raw.
        if (reply.body.is_discarded())
            reply.body = nullptr;
    } catch (const std::exception& e) {
        reply.status = 0; // no answer: the connection failed or the time ran out
        reply.raw = e.what();
    }
    return reply;
}

// The usual way to send: makes the handshake when there is no token yet, and renews it once when
// the program no longer accepts the token. A failed first handshake gives a default reply.
ProgramReply ProgramClient::call(const std::string& method, const std::string& path,
                                 const std::optional<nlohmann::json>& body, const std::string& key,
                                 std::chrono::milliseconds timeout) {
    if (lanToken_.empty() && !handshake())
        return {};
    ProgramReply reply = send(method, path, body, key, timeout);
    // Only this error leads to a new handshake; a 401 for another reason goes back to the caller
    // unchanged. The repeat carries the same idempotency key, and its reply is returned whatever
    // it is, so there is no endless loop.
    if (reply.status == 401 && reply.body.is_object() && reply.body.value("error", "") == "lan_auth_required") {
        if (!handshake())
            return reply;
        reply = send(method, path, body, key, timeout);
    }
    return reply;
}

ProgramReply ProgramClient::signIn(const std::string& pin) {
    // Cleared first, so that the sign-in is sent without the former token and a failed one leaves
    // nobody signed in.
    actionToken_.clear();
    ProgramReply reply = call("POST", "/api/staff/auth", nlohmann::json{{"pin", pin}});
    if (reply.status == 200 && reply.body.is_object())
        actionToken_ = reply.body.value("actionToken", "");
    return reply;
}

// Runs a check that may be costly, such as a request, less often than waitUntil() polls. With an
// interval of 200 ms, polls at 0, 50, 100 and 150 ms run it only at 0. Once it has held it is not
// run again, and that result is returned.
bool pollProgram(const std::function<bool()>& check, int timeoutMs, int intervalMs) {
    QElapsedTimer since;
    bool held = false;
    waitUntil(
        [&] {
            if (held || (since.isValid() && since.elapsed() < intervalMs))
                return held;
            since.restart();
            held = check();
            return held;
        },
        timeoutMs);
    return held;
}

// Read-write: a store left by a killed program has a log that its first reader recovers.
std::int64_t storeInteger(const QString& storePath, const std::string& sql) {
    // Without the create flag a missing file is an error and not a new, empty store. The query has
    // to yield a row, because SQLiteCpp throws when there is no value to read.
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READWRITE);
    return store.execAndGet(sql).getInt64();
}

// As storeInteger(), for a value read as text. The database is closed again on return, so no
// connection stays open between two checks.
std::string storeText(const QString& storePath, const std::string& sql) {
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READWRITE);
    return store.execAndGet(sql).getString();
}

} // namespace glimmerpad::test

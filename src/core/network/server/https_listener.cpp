#include "core/network/server/https_listener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QLoggingCategory>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace glimmerpad::network {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

// The I/O context and its threads. Owned by the listener alone: destroying it destroys every
// handler still queued, and with them the last references to their connections, so no cycle
// between connections and the shared state outlives stop().
struct HttpsListener::Runtime {
    net::io_context ioc;
    net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
    std::vector<std::thread> threads;
};

struct HttpsListener::State {
    net::io_context* ioc = nullptr;
    std::unique_ptr<ssl::context> tls;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::atomic<int> connections{0};
    ServerLimits limits;
    Dispatch dispatch;
    // Connections whose request is with the pipeline, keyed by their address; a reply takes its
    // connection out, stop() drops the rest while the I/O context still exists.
    std::mutex mutex;
    bool running = true;
    std::unordered_map<const void*, std::shared_ptr<void>> awaiting;
};

namespace {

// Every peer is this program over OpenSSL 3: TLS 1.3, or TLS 1.2 with an ephemeral key exchange and
// an authenticated cipher only (no static RSA key exchange, no CBC), in the server's order.
constexpr const char* kTls12Suites =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

void restrictToForwardSecrecy(ssl::context& tls) {
    SSL_CTX* ctx = tls.native_handle();
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_cipher_list(ctx, kTls12Suites) != 1)
        throw std::runtime_error("the server's TLS suites cannot be set");
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE);
}

std::atomic<int> sessionsAlive{0};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<HttpsListener::State> state)
        : stream_(std::move(socket), *state->tls), state_(std::move(state)) {
        ++state_->connections;
        ++sessionsAlive;
    }
    ~Session() {
        --state_->connections;
        --sessionsAlive;
    }

    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->handshake(); });
    }

private:
    void handshake() {
        beast::get_lowest_layer(stream_).expires_after(state_->limits.handshakeTimeout);
        stream_.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return;   // time-out or a client that does not speak TLS: drop it
            self->awaitRequest();
        });
    }

    // Waits for the first byte of the next request under the idle limit, then reads the whole
    // request under the read limit, so a slow client cannot hold a slot for longer than that.
    void awaitRequest() {
        if (buffer_.size() > 0)
            return readRequest();
        beast::get_lowest_layer(stream_).expires_after(state_->limits.idleTimeout);
        stream_.async_read_some(buffer_.prepare(8192), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec)
                return self->close();
            self->buffer_.commit(n);
            self->readRequest();
        });
    }

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(state_->limits.headerLimit));
        // The header first, under the largest limit of any route; then the body under the limit of
        // the route the header names.
        parser_->body_limit(state_->limits.largestBodyLimit());
        beast::get_lowest_layer(stream_).expires_after(state_->limits.readTimeout);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->onRead(ec);
            const size_t limit = self->state_->limits.bodyLimitFor(self->parser_->get().target());
            const auto declared = self->parser_->content_length();
            if (declared && *declared > limit) {
                // What the client still sends is read and dropped after the refusal, so the close
                // does not reset the connection before the client has read its 413.
                const std::uint64_t buffered = self->buffer_.size();
                self->dropping_ = true;
                self->dropLeft_ = *declared > buffered ? *declared - buffered : 0;
                self->buffer_.consume(self->buffer_.size());
                return self->onRead(http::error::body_limit);
            }
            self->parser_->body_limit(limit);
            http::async_read(self->stream_, self->buffer_, *self->parser_,
                             [self](beast::error_code ec, size_t) { self->onRead(ec); });
        });
    }

    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit) {
            if (!dropping_) {   // a body without a declared length (chunked): dropped up to the bound
                dropping_ = true;
                dropLeft_ = kDropBound;
            }
            return refuse(413, "body_too_large");
        }
        if (ec == http::error::header_limit)
            return refuse(413, "headers_too_large");
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::ssl::error::stream_truncated || ec == net::error::operation_aborted)
            return close();
        if (ec)
            return refuse(400, "bad_request");

        auto& msg = parser_->get();
        HttpRequest request;
        request.method = std::string(msg.method_string());
        for (char& c : request.method)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string target(msg.target());
        size_t q = target.find('?');
        request.path = target.substr(0, q);
        if (q != std::string::npos)
            request.query = target.substr(q + 1);
        for (const auto& field : msg)
            request.headers.add(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(msg.body());
        beast::error_code ignored;
        auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ignored);
        if (!ignored)
            request.remoteAddress = endpoint.address().to_string();
        keepAlive_ = msg.keep_alive();
        version_ = msg.version();
        head_ = request.method == "HEAD";

        // No deadline while the pipeline works; it is bounded by its own handlers.
        beast::get_lowest_layer(stream_).expires_never();
        {
            std::lock_guard lock(state_->mutex);
            state_->awaiting[this] = shared_from_this();
        }
        std::weak_ptr<HttpsListener::State> weakState = state_;
        const void* key = this;
        state_->dispatch(std::move(request), [weakState, key](HttpResponse response) {
            auto state = weakState.lock();
            if (!state)
                return;
            std::lock_guard lock(state->mutex);
            auto it = state->awaiting.find(key);
            if (!state->running || it == state->awaiting.end())
                return;   // the listener stopped meanwhile: the connection is gone
            auto self = std::static_pointer_cast<Session>(it->second);
            state->awaiting.erase(it);
            net::post(self->stream_.get_executor(),
                      [self, response = std::move(response)]() mutable { self->write(std::move(response)); });
        });
    }

    void refuse(int status, const char* code) {
        HttpResponse r = HttpResponse::error(status, code);
        keepAlive_ = false;
        head_ = false;
        write(std::move(r));
    }

    void write(HttpResponse response) {
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(version_ == 10 ? 10 : 11);
        res->result(static_cast<unsigned>(response.status));
        std::optional<std::string> headLength;
        for (const auto& [k, v] : response.headers.items()) {
            if (Headers::sameName(k, "Content-Length")) {
                headLength = v;
                continue;
            }
            res->insert(k, v);
        }
        res->body() = std::move(response.body);
        res->keep_alive(keepAlive_);
        res->prepare_payload();
        if (head_ && headLength)
            res->content_length(std::stoull(*headLength));
        beast::get_lowest_layer(stream_).expires_after(state_->limits.writeTimeout);
        auto self = shared_from_this();
        if (head_) {
            auto sr = std::make_shared<http::response_serializer<http::string_body>>(*res);
            sr->split(true);
            http::async_write_header(stream_, *sr, [self, res, sr](beast::error_code ec, size_t) { self->afterWrite(ec); });
        } else {
            http::async_write(stream_, *res, [self, res](beast::error_code ec, size_t) { self->afterWrite(ec); });
        }
    }

    void afterWrite(beast::error_code ec) {
        if (!ec && dropping_)
            return dropBody();
        if (ec || !keepAlive_)
            return close();
        awaitRequest();
    }

    // Reads and drops the rest of a refused body, then closes: closing with unread bytes would reset
    // the connection, and a client still sending its body would lose the 413 already sent to it.
    // Dropping ends at the body's declared end, after kDropBound bytes, at the read limit, or once
    // the client sends nothing for kDropPause.
    void dropBody() {
        if (!dropStarted_) {
            dropStarted_ = true;
            dropLeft_ = std::min(dropLeft_, kDropBound);
            dropDeadline_ = std::chrono::steady_clock::now() + state_->limits.readTimeout;
        }
        const auto now = std::chrono::steady_clock::now();
        if (dropLeft_ == 0 || now >= dropDeadline_)
            return close();
        const auto pause = std::min<std::chrono::steady_clock::duration>(kDropPause, dropDeadline_ - now);
        beast::get_lowest_layer(stream_).expires_after(pause);
        dropBuffer_.resize(64 * 1024);
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(dropLeft_, dropBuffer_.size()));
        stream_.async_read_some(net::buffer(dropBuffer_.data(), want),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    if (ec)
                                        return self->close();
                                    self->dropLeft_ -= std::min<std::uint64_t>(n, self->dropLeft_);
                                    self->dropBody();
                                });
    }

    void close() {
        beast::get_lowest_layer(stream_).expires_after(std::chrono::milliseconds(500));
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->stream_).socket().close(ignored);
        });
    }

    beast::ssl_stream<beast::tcp_stream> stream_;
    std::shared_ptr<HttpsListener::State> state_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = true;
    bool head_ = false;
    unsigned version_ = 11;
    // The refused body being dropped: what is left of its declared length, what was dropped so far.
    static constexpr std::uint64_t kDropBound = 64ull * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDropPause{500};
    bool dropping_ = false;
    bool dropStarted_ = false;
    std::uint64_t dropLeft_ = 0;
    std::chrono::steady_clock::time_point dropDeadline_;
    std::vector<char> dropBuffer_;
};

void acceptLoop(const std::shared_ptr<HttpsListener::State>& state) {
    state->acceptor->async_accept(net::make_strand(*state->ioc), [state](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !state->acceptor->is_open())
            return;
        if (!ec) {
            if (state->connections.load() >= state->limits.maxConnections) {
                beast::error_code ignored;
                socket.close(ignored);   // at capacity: refuse rather than queue
            } else {
                // Header and body leave as separate TLS records: without this, Nagle and delayed
                // ACKs stall a keep-alive reply by tens of milliseconds.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), state)->run();
            }
        }
        acceptLoop(state);
    });
}

} // namespace

size_t ServerLimits::bodyLimitFor(std::string_view target) const {
    const auto path = target.substr(0, target.find('?'));
    const auto it = routeBodyLimits.find(std::string(path));
    return it == routeBodyLimits.end() ? bodyLimit : it->second;
}

size_t ServerLimits::largestBodyLimit() const {
    size_t largest = bodyLimit;
    for (const auto& [path, limit] : routeBodyLimits)
        largest = std::max(largest, limit);
    return largest;
}

HttpsListener::HttpsListener(ServerLimits limits, Dispatch dispatch)
    : limits_(limits), dispatch_(std::move(dispatch)) {}

HttpsListener::~HttpsListener() { stop(); }

void HttpsListener::start(const std::string& certPem, const std::string& keyPem, const std::string& bindAddress,
                          std::uint16_t port) {
    if (state_)
        return;
    auto runtime = std::make_unique<Runtime>();
    auto state = std::make_shared<State>();
    state->ioc = &runtime->ioc;
    state->limits = limits_;
    state->dispatch = dispatch_;
    state->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    state->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                            ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    restrictToForwardSecrecy(*state->tls);
    state->tls->set_verify_mode(ssl::verify_none);
    state->tls->use_certificate_chain(net::buffer(certPem.data(), certPem.size()));
    state->tls->use_private_key(net::buffer(keyPem.data(), keyPem.size()), ssl::context::pem);

    tcp::endpoint endpoint(net::ip::make_address(bindAddress), port);
    state->acceptor = std::make_unique<tcp::acceptor>(runtime->ioc);
    state->acceptor->open(endpoint.protocol());
    state->acceptor->set_option(net::socket_base::reuse_address(true));
    state->acceptor->bind(endpoint);
    state->acceptor->listen(net::socket_base::max_listen_connections);
    port_ = state->acceptor->local_endpoint().port();

    acceptLoop(state);
    net::io_context* ioc = &runtime->ioc;
    for (int i = 0; i < std::max(1, limits_.ioThreads); ++i)
        runtime->threads.emplace_back([ioc] { ioc->run(); });
    state_ = std::move(state);
    runtime_ = std::move(runtime);
}

void HttpsListener::stop() {
    if (!state_)
        return;
    auto state = std::move(state_);
    auto runtime = std::move(runtime_);
    {
        std::lock_guard lock(state->mutex);
        state->running = false;   // replies from now on are dropped, never posted
    }
    runtime->work.reset();
    runtime->ioc.stop();
    for (auto& t : runtime->threads)
        if (t.joinable())
            t.join();
    beast::error_code ignored;
    state->acceptor->close(ignored);
    std::unordered_map<const void*, std::shared_ptr<void>> awaiting;
    {
        std::lock_guard lock(state->mutex);
        awaiting.swap(state->awaiting);
    }
    awaiting.clear();
    state->acceptor.reset();
    runtime.reset();   // destroys the queued handlers and the connections they hold
    port_ = 0;
}

int HttpsListener::liveSessions() { return sessionsAlive.load(); }

int HttpsListener::openConnections() const { return state_ ? state_->connections.load() : 0; }

} // namespace glimmerpad::network

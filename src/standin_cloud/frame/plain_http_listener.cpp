/*
 * Serves plain HTTP on the loopback address from a single background thread, which accepts
 * connections, does their reads and writes and calls the dispatch function. Each connection is a
 * session that cycles through waiting, header, body, dispatch and write while it is kept alive.
 * The dispatch reply can also delay the answer, reset the connection or leave it open unanswered.
 * Sessions live through the shared pointers in their pending handlers, so stopping means ending
 * the loop, joining the thread and then destroying the io_context with what it still holds.
 */
#include "standin_cloud/frame/plain_http_listener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cctype>
#if defined(__linux__)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
#include <future>
#include <limits>
#include <optional>
#include <set>
#include <thread>

namespace glimmerpad::standin {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;

// Everything that belongs to one run of the listener. While the thread runs, the acceptor and the
// silent set are touched only from it, so they need no lock. The io_context comes first so that it
// is destroyed last, after the acceptor that uses it.
struct PlainHttpListener::Runtime {
    net::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;
    std::thread::id threadId;
    // Connections told to stay silent are held here until the peer leaves or the listener stops.
    std::set<std::shared_ptr<void>> silent;
};

namespace {

// One connection. It must be owned by a shared_ptr, as each asynchronous step captures one to stay
// alive. The settings, dispatch and runtime are references to what the listener owns and must
// outlast the session.
class PlainSession : public std::enable_shared_from_this<PlainSession> {
public:
    PlainSession(tcp::socket socket, const ListenerSettings& settings, const ListenerDispatch& dispatch,
                 PlainHttpListener::Runtime& runtime)
        : stream_(std::move(socket)), settings_(settings), dispatch_(dispatch), runtime_(runtime),
          timer_(stream_.get_executor()) {}

    void run() { awaitRequest(); }

private:
    void awaitRequest() {
        // Bytes left over from the previous read may already hold the next pipelined request.
        // Waiting for the socket then could idle out on a request that has arrived.
        if (buffer_.size() > 0)
            return readRequest();
        stream_.expires_after(settings_.idleTimeout);
        stream_.async_read_some(buffer_.prepare(8192), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec)
                return self->close();
            self->buffer_.commit(n);
            self->readRequest();
        });
    }

    void readRequest() {
        // A parser handles a single message, so each request on a kept connection gets a new one.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(settings_.headerLimit));
        // The limit depends on the path, which is unknown until the header is parsed. Lifting it
        // here keeps the parser's default limit from refusing a large declared body too early.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        // One deadline for header and body together: readBody does not renew it between pieces.
        stream_.expires_after(settings_.readTimeout);
        bhttp::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->onRead(ec);
            std::string target(self->parser_->get().target());
            // The limit is looked up by path alone, so "/logs?x=1" is asked for as "/logs".
            const std::size_t limit = self->settings_.bodyLimit(target.substr(0, target.find('?')));
            const auto declared = self->parser_->content_length();
            // A declared length over the limit is refused before any more of the body is read. A
            // chunked body declares none and is caught by the parser's limit set below.
            if (declared && *declared > limit)
                return self->onRead(bhttp::error::body_limit);
            self->parser_->body_limit(limit);
            self->readBody();
        });
    }

    // The body piece by piece, each piece acknowledged as it comes.
    void readBody() {
        if (parser_->is_done())
            return onRead({});
        acknowledgeAtOnce();
        bhttp::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->onRead(ec);
            self->readBody();
        });
    }

    // The system holds back its receipts of what a connection kept open receives; a client that
    // waits for one before it sends the last small piece of a large body (Qt's holds small writes
    // until the earlier ones are acknowledged) would stall for that while on every upload.
    void acknowledgeAtOnce() {
#if defined(__linux__) && defined(TCP_QUICKACK)
        // Linux does not keep this option set for good, so readBody sets it again before each
        // piece.
        int on = 1;
        ::setsockopt(stream_.socket().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
    }

    // Limit errors get an answer, a timeout or a departed peer gets a plain close, and what
    // remains is treated as malformed input. Without an error the parsed message becomes the
    // request.
    void onRead(beast::error_code ec) {
        if (ec == bhttp::error::body_limit)
            return refuse(413, "body_too_large");
        if (ec == bhttp::error::header_limit)
            return refuse(413, "headers_too_large");
        if (ec == beast::error::timeout || ec == bhttp::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::operation_aborted || ec == net::error::connection_reset)
            return close();
        if (ec)
            return refuse(400, "bad_request");

        auto& msg = parser_->get();
        network::HttpRequest request;
        request.method = std::string(msg.method_string());
        for (char& c : request.method)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string target(msg.target());
        const size_t q = target.find('?');
        request.path = target.substr(0, q);
        if (q != std::string::npos)
            request.query = target.substr(q + 1);
        for (const auto& field : msg)
            request.headers.add(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(msg.body());
        request.remoteAddress = "127.0.0.1";
        keepAlive_ = msg.keep_alive();
        version_ = msg.version();
        // Without this the read deadline would stay in force and end a connection that hold() is
        // meant to keep open.
        stream_.expires_never();

        // Runs on the listener's thread, so other connections wait until it returns. A delay is
        // therefore asked for in the reply and served by the timer below.
        ListenerReply reply = dispatch_(request);
        switch (reply.kind) {
        case ListenerReply::Kind::drop:
            return drop();
        case ListenerReply::Kind::silence:
            return hold();
        case ListenerReply::Kind::answer:
            break;
        }
        if (reply.delay.count() <= 0)
            return write(std::move(reply.response));
        timer_.expires_after(reply.delay);
        timer_.async_wait([self = shared_from_this(), response = std::move(reply.response)](beast::error_code ec) mutable {
            if (!ec)
                self->write(std::move(response));
        });
    }

    // A request refused before its body was read: the answer goes out, then what the peer still
    // sends is read and dropped until it is done, so that it reads the answer rather than a reset.
    void refuse(int status, const char* code) {
        // The rest of the body is still unread and would be parsed as the next request if the
        // connection were kept.
        keepAlive_ = false;
        refused_ = true;
        write(network::HttpResponse::error(status, code));
    }

    void drainThenClose() {
        beast::error_code ignored;
        // Closing only the sending side tells the peer that the answer is complete while its
        // remaining bytes can still be read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Five seconds for the whole drain, as drainNext does not renew it. A peer that keeps
        // sending is cut off then.
        stream_.expires_after(std::chrono::seconds(5));
        drainNext();
    }

    void drainNext() {
        buffer_.consume(buffer_.size());
        stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, size_t n) {
            if (ec)
                return self->close();
            self->buffer_.commit(n);
            self->drainNext();
        });
    }

    void write(network::HttpResponse response) {
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
        res->version(version_ == 10 ? 10 : 11);
        res->result(static_cast<unsigned>(response.status));
        // The length is left to prepare_payload, which computes it from the body, so a handler's
        // own value cannot disagree with it.
        for (const auto& [k, v] : response.headers.items())
            if (!network::Headers::sameName(k, "Content-Length"))
                res->insert(k, v);
        res->body() = std::move(response.body);
        res->keep_alive(keepAlive_);
        res->prepare_payload();
        stream_.expires_after(settings_.readTimeout);
        // The write refers to the message until it completes, so the handler holds a share of it.
        bhttp::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            // Tested before keepAlive_, which refuse also clears: in the other order the
            // connection would close without draining.
            if (!ec && self->refused_)
                return self->drainThenClose();
            if (ec || !self->keepAlive_)
                return self->close();
            self->awaitRequest();
        });
    }

    // No answer at all: the connection stays open, read only to notice when the peer leaves.
    void hold() {
        auto self = shared_from_this();
        // Held in the set as well as by the pending handler, until a read fails in holdRead or
        // stop clears the set.
        runtime_.silent.insert(self);
        stream_.socket().async_wait(tcp::socket::wait_read, [self](beast::error_code) { self->holdRead(); });
    }

    void holdRead() {
        auto self = shared_from_this();
        stream_.async_read_some(buffer_.prepare(8192), [self](beast::error_code ec, size_t n) {
            if (ec) {
                self->runtime_.silent.erase(self);
                return self->close();
            }
            self->buffer_.commit(n);
            // Incoming bytes are thrown away so that the buffer does not grow while the connection
            // is held.
            self->buffer_.consume(self->buffer_.size());
            self->holdRead();
        });
    }

    void drop() {
        beast::error_code ignored;
        // Lingering for zero seconds makes the close send a reset instead of an orderly end, so
        // the client sees a broken connection.
        stream_.socket().set_option(net::socket_base::linger(true, 0), ignored);
        stream_.socket().close(ignored);
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    const ListenerSettings& settings_;
    const ListenerDispatch& dispatch_;
    PlainHttpListener::Runtime& runtime_;
    net::steady_timer timer_;
    // Outlives the parser on purpose: bytes read past the end of one request are the start of the
    // next.
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bool keepAlive_ = true;
    bool refused_ = false;
    unsigned version_ = 11;
};

void acceptNext(PlainHttpListener::Runtime& runtime, const ListenerSettings& settings, const ListenerDispatch& dispatch) {
    runtime.acceptor->async_accept([&runtime, &settings, &dispatch](beast::error_code ec, tcp::socket socket) {
        // A closed acceptor ends the loop. After any other accept error the loop goes on, so one
        // failed connection does not stop the listener.
        if (ec == net::error::operation_aborted || !runtime.acceptor->is_open())
            return;
        if (!ec) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<PlainSession>(std::move(socket), settings, dispatch, runtime)->run();
        }
        acceptNext(runtime, settings, dispatch);
    });
}

} // namespace

PlainHttpListener::PlainHttpListener(ListenerSettings settings, ListenerDispatch dispatch)
    : settings_(std::move(settings)), dispatch_(std::move(dispatch)) {
    // readRequest calls this without a test, and an empty std::function would throw there, so a
    // limit of 1 MiB for all paths stands in.
    if (!settings_.bodyLimit)
        settings_.bodyLimit = [](const std::string&) { return std::size_t{1024 * 1024}; };
}

PlainHttpListener::~PlainHttpListener() { stop(); }

// Does nothing when already running. Port 0 lets the system choose a free port, which is read back
// into port_. A failure to open, bind or listen throws before the thread exists and leaves the
// listener stopped.
void PlainHttpListener::start(std::uint16_t port) {
    if (runtime_)
        return;
    auto runtime = std::make_unique<Runtime>();
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
    runtime->acceptor.emplace(runtime->ioc);
    runtime->acceptor->open(endpoint.protocol());
    runtime->acceptor->set_option(net::socket_base::reuse_address(true));
    runtime->acceptor->bind(endpoint);
    runtime->acceptor->listen(net::socket_base::max_listen_connections);
    port_ = runtime->acceptor->local_endpoint().port();
    // Queued before the thread starts, because run() returns at once when the io_context has no
    // work.
    acceptNext(*runtime, settings_, dispatch_);
    Runtime* r = runtime.get();
    std::promise<void> started;
    auto ready = started.get_future();
    r->thread = std::thread([r, &started] {
        r->threadId = std::this_thread::get_id();
        started.set_value();
        r->ioc.run();
    });
    // The thread uses the local promise by reference, so start must not return earlier. The wait
    // also ensures that threadId is set before onThread can read it.
    ready.wait();
    runtime_ = std::move(runtime);
}

// Must be called from another thread than the listener's own, since it joins it. The posted work
// runs after the handler then in progress, and a second call finds no runtime and returns.
void PlainHttpListener::stop() {
    if (!runtime_)
        return;
    Runtime* r = runtime_.get();
    net::post(r->ioc, [r] {
        beast::error_code ignored;
        r->acceptor->close(ignored);
        r->silent.clear();
        r->ioc.stop();
    });
    if (r->thread.joinable())
        r->thread.join();
    runtime_.reset();   // destroys the queued handlers and the connections they hold
    port_ = 0;
}

bool PlainHttpListener::onThread() const { return runtime_ && std::this_thread::get_id() == runtime_->threadId; }

// Runs the work directly when already on the thread, where posting and waiting would block
// forever, or when the listener is stopped. Otherwise the caller blocks until the work is done.
void PlainHttpListener::runOnThread(const std::function<void()>& work) {
    if (!runtime_ || onThread()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing locals by reference works because the caller stays in get() until the promise is
    // set. An exception from the work is carried over and thrown again there, instead of ending
    // the listener's thread.
    net::post(runtime_->ioc, [&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

} // namespace glimmerpad::standin

#include "platform/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <array>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Reachability.h"

namespace plat::net {

namespace {

// Process state. A reset moves the generation on: transfers of an earlier generation abort
// at once (their multi handles are woken) and their completions are dropped; the threads that
// ran them are joined before the reset returns.
struct Worker {
    std::thread thread;
    bool finished = false;  // guarded by State::mutex; set as the thread's last step
};
struct State {
    std::mutex mutex;
    // Told when a transfer ends, a hook answers on the main thread, or the generation moves.
    std::condition_variable changed;
    int inFlight = 0;
    bool registered = false;
    // The threads of asynchronous transfers: owned here and joined, never detached, so that
    // none is still in OpenSSL or libcurl when the process ends.
    std::list<Worker> workers;
    // Every transfer under way, blocking ones included, so that a cancel wakes its wait.
    std::set<CURLM*> waiting;
};
State& state() {
    static State* s = new State;  // never destroyed: the exit handler still uses it
    return *s;
}
std::atomic<uint64_t> g_generation{1};
std::atomic<bool> g_exiting{false};

// Caller holds s.mutex. Moves the generation on and wakes every transfer under way, so that
// each ends at its next look rather than at its time-out.
void cancelLocked(State& s) {
    ++g_generation;
    for (CURLM* multi : s.waiting) curl_multi_wakeup(multi);
    s.changed.notify_all();
}

// Joins the threads taken out of the list, outside the lock: they take it as they end.
void joinAll(std::list<Worker>& workers) {
    for (Worker& w : workers)
        if (w.thread.joinable()) w.thread.join();
    workers.clear();
}

// Cancels every transfer and returns when the threads of the asynchronous ones have ended.
void cancelAndJoin() {
    State& s = state();
    std::list<Worker> taken;
    {
        std::lock_guard lock(s.mutex);
        cancelLocked(s);
        taken.splice(taken.end(), s.workers);
    }
    joinAll(taken);
}

// Lets go of every TLS session kept to resume (below).
void forgetSessions();

void registerResetLocked(State& s) {
    if (s.registered) return;
    s.registered = true;
    ProcessState::registerReset([] {
        {
            std::lock_guard lock(state().mutex);
            state().registered = false;
        }
        cancelAndJoin();
        forgetSessions();
    });
}

// At exit, after main returned without stopping the transfers itself: none of them may still
// be in OpenSSL while the library is torn down, nor end after it with per-thread state that
// nothing frees any more.
void onExit() {
    {
        std::lock_guard lock(state().mutex);
        g_exiting = true;
    }
    cancelAndJoin();
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Registered after OpenSSL's own exit handler, so it runs before it.
        std::atexit(onExit);
    });
}

struct InFlightGuard {
    InFlightGuard(const InFlightGuard&) = delete;
    InFlightGuard& operator=(const InFlightGuard&) = delete;
    InFlightGuard() {
        std::lock_guard lock(state().mutex);
        ++state().inFlight;
    }
    ~InFlightGuard() {
        State& s = state();
        std::lock_guard lock(s.mutex);
        --s.inFlight;
        s.changed.notify_all();
    }
};

// The TLS sessions kept under one trust a request names, for later connections under it to
// resume. Each kind of data libcurl shares has a lock of its own, since it may hold one while it
// takes another.
class SessionShare {
public:
    SessionShare() : share_(curl_share_init()) {
        if (!share_) return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SessionShare::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SessionShare::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~SessionShare() {
        if (share_) curl_share_cleanup(share_);
    }
    SessionShare(const SessionShare&) = delete;
    SessionShare& operator=(const SessionShare&) = delete;
    CURLSH* get() const { return share_; }

private:
    std::mutex& of(curl_lock_data data) {
        const auto index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SessionShare*>(self)->of(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<SessionShare*>(self)->of(data).unlock(); }

    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
    CURLSH* share_;
};

// The shares by trust. A transfer holds its share until its handle is gone, so a reset of the
// process state may let go of them all at once; a few trusts at most are kept (one pinned key
// is all the app uses at a time).
constexpr size_t kSessionTrusts = 4;
struct SessionShares {
    std::mutex mutex;
    std::list<std::pair<std::string, std::shared_ptr<SessionShare>>> byTrust;  // newest first
};
SessionShares& sessionShares() {
    static SessionShares* shares = new SessionShares;  // never destroyed, as State
    return *shares;
}

std::shared_ptr<SessionShare> shareFor(const std::string& trust) {
    if (trust.empty()) return nullptr;
    SessionShares& shares = sessionShares();
    std::lock_guard lock(shares.mutex);
    for (auto it = shares.byTrust.begin(); it != shares.byTrust.end(); ++it)
        if (it->first == trust) {
            shares.byTrust.splice(shares.byTrust.begin(), shares.byTrust, it);
            return it->second;
        }
    auto share = std::make_shared<SessionShare>();
    if (!share->get()) return nullptr;
    shares.byTrust.emplace_front(trust, share);
    if (shares.byTrust.size() > kSessionTrusts) shares.byTrust.pop_back();
    return share;
}

void forgetSessions() {
    std::list<std::pair<std::string, std::shared_ptr<SessionShare>>> dropped;
    SessionShares& shares = sessionShares();
    std::lock_guard lock(shares.mutex);
    dropped.swap(shares.byTrust);
}

struct Transfer {
    const HttpRequest* request = nullptr;
    TrustHook hook;
    bool hookOnMain = false;
    bool hookRefused = false;
    bool hookTimedOut = false;
    // The server sent a TLS record on this connection: from then on it may have carried the
    // request, and a failure is the request's own.
    bool serverSpoke = false;
    uint64_t generation = 0;
    HttpResponse response;
};

bool stale(uint64_t generation) { return g_exiting || generation != g_generation; }

// A hook that throws refuses the certificate.
bool askHook(const TrustHook& hook, const Bytes& der) {
    try {
        return hook(der);
    } catch (...) {
        return false;
    }
}

// Asks the hook on the main thread and waits for the answer, at most for the time-out; a
// cancel ends the wait at once (the main thread may never turn again).
bool askHookOnMain(Transfer& t, const Bytes& der) {
    struct Answer {
        bool done = false;  // both guarded by State::mutex
        bool accepted = false;
    };
    auto answer = std::make_shared<Answer>();
    dispatchMainAsync([answer, hook = t.hook, der] {
        const bool accepted = askHook(hook, der);
        State& s = state();
        std::lock_guard lock(s.mutex);
        answer->accepted = accepted;
        answer->done = true;
        s.changed.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(t.request->timeoutSeconds * 1000));
    State& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.changed.wait_until(lock, deadline, [&] { return answer->done || stale(t.generation); })) {
        t.hookTimedOut = true;
        return false;
    }
    return answer->done && answer->accepted;
}

// Replaces the whole chain verification: the hook alone decides.
int verifyWithHook(X509_STORE_CTX* store, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    bool accepted = false;
    if (leaf) {
        int length = i2d_X509(leaf, nullptr);
        if (length > 0) {
            Bytes der(static_cast<size_t>(length));
            unsigned char* out = der.data();
            i2d_X509(leaf, &out);
            accepted = t->hookOnMain ? askHookOnMain(*t, der) : askHook(t->hook, der);
        }
    }
    if (!accepted) {
        if (!t->hookTimedOut) t->hookRefused = true;
        X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
        return 0;
    }
    return 1;
}

void onTlsMessage(int sent, int, int, const void*, size_t, SSL*, void* arg) {
    if (!sent) static_cast<Transfer*>(arg)->serverSpoke = true;
}

CURLcode onSslContext(CURL*, void* sslContext, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_cert_verify_callback(context, verifyWithHook, t);
    SSL_CTX_set_msg_callback(context, onTlsMessage);
    SSL_CTX_set_msg_callback_arg(context, t);
    return CURLE_OK;
}

size_t onBody(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    t->response.body.insert(t->response.body.end(), data, data + size * count);
    return size * count;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* arg) {
    auto* t = static_cast<Transfer*>(arg);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();  // a new response begins (after 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        size_t start = value.find_first_not_of(" \t");
        value = start == std::string::npos ? std::string() : value.substr(start);
        t->response.headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
}

int onProgress(void* arg, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stale(static_cast<Transfer*>(arg)->generation) ? 1 : 0;
}

HttpError errorFor(CURLcode code, const Transfer& t, const char* detail) {
    std::string text = *detail ? detail : curl_easy_strerror(code);
    if (stale(t.generation)) return {UrlError::kCancelled, "cancelled"};
    if (t.hookRefused) return {UrlError::kUserCancelledAuthentication, "cancelled: server trust refused"};
    if (t.hookTimedOut) return {UrlError::kTimedOut, "The request timed out."};
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return {UrlError::kTimedOut, text};
        case CURLE_COULDNT_CONNECT: return {UrlError::kCannotConnectToHost, text};
        case CURLE_COULDNT_RESOLVE_HOST: return {UrlError::kCannotFindHost, text};
        case CURLE_URL_MALFORMAT: return {UrlError::kBadURL, text};
        case CURLE_UNSUPPORTED_PROTOCOL: return {UrlError::kUnsupportedURL, text};
        case CURLE_PEER_FAILED_VERIFICATION: return {UrlError::kServerCertificateUntrusted, text};
        case CURLE_SSL_CONNECT_ERROR: return {UrlError::kSecureConnectionFailed, text};
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return {UrlError::kNetworkConnectionLost, text};
        case CURLE_ABORTED_BY_CALLBACK: return {UrlError::kCancelled, "cancelled"};
        default: return {UrlError::kUnknown, text};
    }
}

// A connection the server closed or reset before it answered one TLS byte carried nothing of
// the request (its bytes go only once the handshake is done), so opening another costs nothing
// and sends nothing twice: a front under a flood refuses newcomers so. A server that answered
// anything, a refused or unanswered trust, a time-out or a cancel is final.
bool refusedBeforeTls(CURLcode code, const Transfer& t) {
    if (t.serverSpoke || t.hookRefused || t.hookTimedOut || stale(t.generation)) return false;
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: return true;
        default: return false;
    }
}

// How often a connection refused before TLS is opened in all, and the pause before each new
// one (longer each time), waited on the transfer's own thread.
constexpr int kOpenAttempts = 3;
constexpr double kReopenPauseSeconds = 0.25;

// Waits the pause on the transfer's thread; false when the transfer was cancelled meanwhile.
bool pauseBeforeReopening(const Transfer& t, double seconds) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    return !s.changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stale(t.generation); });
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool isHttps(const std::string& url) {
    return url.size() > 8 && equalsIgnoringAsciiCase(url.substr(0, 8), "https://");
}

// Runs the transfer to its end on the calling thread. It waits in a multi handle of its own
// rather than in curl_easy_perform, so that a cancel wakes it at once wherever it waits
// (connecting, in the handshake, for the reply) instead of at the next progress call.
CURLcode runTransfer(CURL* h, const Transfer& t) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK) return CURLE_FAILED_INIT;
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.waiting.insert(multi.get());
    }
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            break;
        }
        if (stale(t.generation)) break;
        // Waits at most as long as libcurl's own next deadline (the time-out among them).
        if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    {
        std::lock_guard lock(s.mutex);
        s.waiting.erase(multi.get());
    }
    curl_multi_remove_handle(multi.get(), h);
    return code;
}

HttpResult perform(const HttpRequest& request, TrustHook hook, bool hookOnMain, uint64_t generation) {
    HttpResult result;
    // A request in clear, or one whose server nobody judges, would carry its fields to
    // whoever answers: refused before any connection.
    if (!isHttps(request.url)) {
        result.error = HttpError{UrlError::kUnsupportedURL, "refused: only https:// addresses are used"};
        return result;
    }
    if (!hook) {
        result.error = HttpError{UrlError::kUserCancelledAuthentication, "refused: no server-trust check"};
        return result;
    }
    if (!Reachability::isReachable()) {
        result.error = HttpError{UrlError::kNotConnectedToInternet,
                                 "The Internet connection appears to be offline."};
        return result;
    }
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
            result.error = HttpError{UrlError::kUnknown, "invalid header field"};
            return result;
        }
    }
    globalInit();

    Transfer t;
    t.request = &request;
    t.hook = std::move(hook);
    t.hookOnMain = hookOnMain;
    t.generation = generation;

    // Outlives the handle, which leaves the share as it is cleaned up.
    const std::shared_ptr<SessionShare> share = shareFor(request.sessionTrust);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.error = HttpError{UrlError::kUnknown, "cannot create a transfer"};
        return result;
    }
    CURL* h = curl.get();
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Every connection is new: judged afresh, or resuming a session under the trust it names.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    if (share) curl_easy_setopt(h, CURLOPT_SHARE, share->get());
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, share ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);

    // The time-out bounds the whole exchange, connections opened again included.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(request.timeoutSeconds);
    auto setTimeout = [&] {
        const auto left = std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now());
        const long timeoutMs = std::max(1L, static_cast<long>(left.count()));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    };
    setTimeout();

    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The hook is the verdict; the name check belongs to standard verification.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    // Nor is the system's certificate store ever consulted, so it is not loaded: reading it
    // cost most of the work of a request.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    static const char kEmpty[] = "";
    if (request.method == "GET" && !request.body) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (request.body) {
            const char* data = request.body->empty() ? kEmpty : reinterpret_cast<const char*>(request.body->data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
        }
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // Only what the caller asks for: no form content type, no "Expect: 100-continue".
    curl_slist* headers = nullptr;
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        if (equalsIgnoringAsciiCase(name, "Content-Type")) hasContentType = true;
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    CURLcode code = runTransfer(h, t);
    // Only a transfer on a thread of its own opens again: a blocking one may run on the main
    // thread, which never waits here.
    for (int attempt = 1; hookOnMain && attempt < kOpenAttempts && refusedBeforeTls(code, t); ++attempt) {
        const double pause = kReopenPauseSeconds * attempt;
        if (std::chrono::steady_clock::now() + std::chrono::duration<double>(pause) >= deadline ||
            !pauseBeforeReopening(t, pause))
            break;
        t.response = HttpResponse();
        errorText[0] = '\0';
        setTimeout();
        code = runTransfer(h, t);
    }
    if (code != CURLE_OK) {
        result.error = errorFor(code, t, errorText);
        return result;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    t.response.statusCode = static_cast<int>(status);
    result.response = std::move(t.response);
    return result;
}

// One asynchronous transfer, held by the call that starts it and by its thread: should the
// thread not start, the call still holds what it needs to answer.
struct AsyncTransfer {
    HttpRequest request;
    TrustHook hook;
    Completion completion;
    uint64_t generation = 0;
    std::optional<InFlightGuard> counted;

    // Posts the answer once. It goes to the main loop even when stale: the completion may hold
    // the last reference to a screen, and screens are only ever destroyed on the main thread.
    void deliver(HttpResult result) {
        dispatchMainAsync([generation = this->generation, completion = std::move(completion), result = std::move(result)] {
            if (!stale(generation) && completion) completion(result);
        });
    }
};

uint64_t currentGeneration() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    registerResetLocked(s);
    return g_generation;
}

}  // namespace

std::string headerValue(const HeaderList& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name)) return value;
    }
    return {};
}

void setHeader(HeaderList& headers, const std::string& name, const std::string& value) {
    for (auto& [key, existing] : headers) {
        if (equalsIgnoringAsciiCase(key, name)) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

void HttpClient::sendAsync(HttpRequest request, TrustHook trustHook, Completion completion) {
    auto job = std::make_shared<AsyncTransfer>();
    job->request = std::move(request);
    job->hook = std::move(trustHook);
    job->completion = std::move(completion);
    job->generation = currentGeneration();
    if (!Reachability::isReachable() || !isHttps(job->request.url) || !job->hook) {
        // Fails before the hook could be asked.
        job->deliver(perform(job->request, std::move(job->hook), false, job->generation));
        return;
    }
    // The list node of its thread is made before anything is counted, so that what can still
    // fail once counted is the start of the thread alone, and that is answered below.
    std::list<Worker> node(1);
    // Counted from here until its answer is queued on the main loop, so a caller that sees no
    // transfer in flight finds every answer already posted.
    job->counted.emplace();
    State& s = state();
    std::list<Worker> finished;
    std::optional<HttpError> notStarted;
    {
        std::lock_guard lock(s.mutex);
        // Threads whose transfers ended are joined here, as the next one starts.
        for (auto it = s.workers.begin(); it != s.workers.end();) {
            auto next = std::next(it);
            if (it->finished) finished.splice(finished.end(), s.workers, it);
            it = next;
        }
        if (g_exiting) {
            // Once the process is ending no thread starts any more.
            notStarted = HttpError{UrlError::kCancelled, "cancelled"};
        } else {
            Worker& worker = node.front();
            try {
                // The thread holds the job with this call: should it fail to start, the job
                // (and with it the count) is still here, and is let go outside the lock.
                worker.thread = std::thread([&worker, job] {
                    job->deliver(perform(job->request, std::move(job->hook), true, job->generation));
                    job->counted.reset();
                    // Wakes the main loop, so that a wait there for no transfer in flight sees
                    // this one end at once rather than at its next look.
                    dispatchMainAsync([] {});
                    std::lock_guard lock(state().mutex);
                    worker.finished = true;
                });
                s.workers.splice(s.workers.end(), node);
            } catch (const std::exception&) {
                // Out of threads or memory: the request never left.
                notStarted = HttpError{UrlError::kUnknown, "cannot start the transfer"};
            }
        }
    }
    if (notStarted) {
        job->deliver(HttpResult{{}, std::move(notStarted)});
        job->counted.reset();
    }
    joinAll(finished);
}

void HttpClient::cancelAll() { cancelAndJoin(); }

HttpResult HttpClient::sendBlocking(const HttpRequest& request, TrustHook trustHook) {
    InFlightGuard inFlight;  // asynchronous transfers are counted by sendAsync
    return perform(request, std::move(trustHook), false, currentGeneration());
}

int HttpClient::transfersInFlight() {
    std::lock_guard lock(state().mutex);
    return state().inFlight;
}

}  // namespace plat::net

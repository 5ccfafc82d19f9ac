/*
 * Performs one blocking POST through libcurl functions looked up at run time. Curl loads and
 * initialises the library once, and HttpPost builds a Handle. SetOptions then points curl's two
 * callbacks at a Transfer that links the limits, the stop flag and the response, and easy_perform
 * drives them: KeepBody fills the body up to maxBody while CheckStop lets a raised stop abort.
 * Afterwards the curl code is sorted into stopped, failed (with ErrorText's words) or answered,
 * and the status and Retry-After are read only for an answer. Handle's destructor wipes the plain
 * copies of the URL and the secret headers.
 */
#include "platform/http/HttpPost.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "platform/base/SharedLibrary.h"

namespace {

// The functions called, resolved from the library loaded at first use;
// <curl/curl.h> gives only their types and the constants.
struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* curl);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* curl);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

constexpr const char* kSystemCaPath = "/etc/ssl/certs";
constexpr const char* kNoLibraryText = "libcurl (libcurl.so.4) を読み込めません";

// Set only by Load, and true only when every symbol resolved and curl_global_init returned
// CURLE_OK; only the testing hook reads it.
std::atomic<bool> g_loaded{false};

// Returns false when libcurl.so.4 cannot be opened, when any symbol is missing or when global init
// fails. The && chain stops at the first missing symbol, so global_init is called only once all
// nine have resolved.
bool Load(CurlApi& api) {
    using shared_library::Resolve;
    void* library = shared_library::Open("libcurl.so.4");
    if (library == nullptr) return false;
    const bool all = Resolve(library, "curl_global_init", api.global_init) &&
                     Resolve(library, "curl_easy_init", api.easy_init) &&
                     Resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                     Resolve(library, "curl_easy_perform", api.easy_perform) &&
                     Resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                     Resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                     Resolve(library, "curl_easy_strerror", api.easy_strerror) &&
                     Resolve(library, "curl_slist_append", api.slist_append) &&
                     Resolve(library, "curl_slist_free_all", api.slist_free_all);
    // curl_global_init must not run beside another thread's first use:
    // LoadOnce keeps it alone.
    g_loaded = all && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return g_loaded;
}

// Null when loading failed; HttpPost turns a null table into kNoLibrary without touching curl.
const CurlApi* Curl() {
    return shared_library::LoadOnce(&Load);
}

// The user pointer both curl callbacks receive; it lives on HttpPost's stack for the whole
// easy_perform.
struct Transfer {
    const HttpLimits* limits;
    const std::atomic<bool>* stop;
    HttpResponse* response;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    HttpResponse& response = *transfer->response;
    // room is what is left of maxBody, and the inner min keeps the subtraction from wrapping once
    // the body is full. Example: maxBody 16384, 16000 kept and 1000 arriving gives room 384, so
    // 384 bytes are appended and bodyCut is set. Returning bytes rather than the kept count keeps
    // curl from treating the short write as a write error.
    const size_t bytes = size * count;
    const size_t room =
        transfer->limits->maxBody - std::min(transfer->limits->maxBody, response.body.size());
    response.body.append(data, std::min(bytes, room));
    if (bytes > room) response.bodyCut = true;
    return bytes;  // the rest is read and dropped, within the whole bound
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK; a null stop pointer means the
// transfer is never stopped here. The four byte counts are ignored.
int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(user);
    return transfer->stop != nullptr && transfer->stop->load() ? 1 : 0;
}

// curl's detailed words when they do not quote the URL (a malformed one
// would show its token), else its general words for the code.
std::string ErrorText(const CurlApi& curl, CURLcode code, const char* detail,
                      const SecretString& url) {
    const std::string_view words(detail);
    const std::string_view secret = url.view();
    const std::size_t host = secret.find("://");
    const std::string_view rest = host == std::string_view::npos ? secret : secret.substr(host + 3);
    const std::size_t path = rest.find_first_of("/?#");
    const bool quotes =
        !words.empty() && (words.find(secret) != std::string_view::npos ||
                           (path != std::string_view::npos &&
                            words.find(rest.substr(path)) != std::string_view::npos));
    // An empty detail means curl wrote nothing into the zero-filled error buffer.
    if (words.empty() || quotes) return curl.easy_strerror(code);
    return std::string(words);
}

// An easy handle with its header list, and the plain copies of the URL and
// the secret headers that curl's options need, wiped when it goes. (The
// copies curl keeps inside the easy handle are beyond reach.)
class Handle {
public:
    // easy_ is null when easy_init fails; HttpPost checks get() before use, and the destructor
    // then skips cleanup.
    explicit Handle(const CurlApi& curl) : curl_(curl), easy_(curl.easy_init()) {}
    // The header lines are zeroed before the list is freed, and the easy handle is cleaned up
    // before the url string it was given is wiped.
    ~Handle() {
        // The list holds curl's own copies of the lines, secret ones too.
        for (curl_slist* item = headers_; item != nullptr; item = item->next)
            explicit_bzero(item->data, std::strlen(item->data));
        if (headers_ != nullptr) curl_.slist_free_all(headers_);
        if (easy_ != nullptr) curl_.easy_cleanup(easy_);
        SecretString::Wipe(url);
        for (std::string& line : secretLines) SecretString::Wipe(line);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CURL* get() const { return easy_; }
    // slist_append adds a node holding its own copy of the line and returns the list head, which
    // replaces headers_.
    void AddHeader(const char* line) { headers_ = curl_.slist_append(headers_, line); }
    curl_slist* headers() const { return headers_; }

    std::string url;
    std::vector<std::string> secretLines;  // reserved whole: never moved once filled

private:
    const CurlApi& curl_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
};

// Every pointer handed to curl here (the url copy, the body, the headers, transfer and
// errorBuffer) must stay valid until easy_perform returns; HttpPost keeps them all alive until
// then.
void SetOptions(const CurlApi& curl, Handle& handle, const HttpRequest& request,
                const HttpLimits& limits, Transfer& transfer, char* errorBuffer) {
    CURL* easy = handle.get();
    // A NUL-terminated plain copy for CURLOPT_URL, wiped by the Handle's destructor.
    handle.url = std::string(request.url.view());
    curl.easy_setopt(easy, CURLOPT_URL, handle.url.c_str());
    // Any other scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which Lasting treats as permanent.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its timeouts, which matters on a worker thread.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A 3xx comes back as the answer itself, with its status.
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // CAINFO replaces the system's bundle: the hashed folder keeps it.
        curl.easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
        curl.easy_setopt(easy, CURLOPT_CAPATH, kSystemCaPath);
    }
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalMs));
    curl.easy_setopt(easy, CURLOPT_USERAGENT, "kelmar");
    curl.easy_setopt(easy, CURLOPT_POST, 1L);
    // curl does not copy POSTFIELDS, so request.body must outlive the transfer; the explicit size
    // also lets the body contain NUL bytes.
    curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    for (const std::string& line : request.headers) handle.AddHeader(line.c_str());
    handle.secretLines.reserve(request.secretHeaders.size());
    for (const SecretString& header : request.secretHeaders) {
        // An empty secret header adds no line at all.
        if (header.empty()) continue;
        handle.secretLines.emplace_back(header.view());
        handle.AddHeader(handle.secretLines.back().c_str());
    }
    // No "Expect: 100-continue" wait on a larger body.
    handle.AddHeader("Expect:");
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, handle.headers());
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Progress must be on (0) for curl to call the xferinfo callback, so without this CheckStop
    // would never run.
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CheckStop);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // curl writes its detailed failure text here, and ErrorText reads it after easy_perform.
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
}

}  // namespace

// kNoLibrary is lasting. Among kFailed outcomes only the listed URL and certificate codes are, so
// timeouts and connect failures stay retryable.
bool HttpResponse::Lasting() const {
    if (outcome == HttpOutcome::kNoLibrary) return true;
    if (outcome != HttpOutcome::kFailed) return false;
    switch (curlCode) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return true;
        default:
            return false;
    }
}

HttpResponse HttpPost(const HttpRequest& request, const HttpLimits& limits,
                      const std::atomic<bool>* stop) {
    HttpResponse response;
    const CurlApi* curl = Curl();
    if (curl == nullptr) {
        response.outcome = HttpOutcome::kNoLibrary;
        response.error = kNoLibraryText;
        return response;
    }
    Handle handle(*curl);
    // A failed easy_init leaves outcome at its default kFailed with curlCode 0.
    if (handle.get() == nullptr) {
        response.error = curl->easy_strerror(CURLE_OUT_OF_MEMORY);
        return response;
    }
    Transfer transfer{&limits, stop, &response};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SetOptions(*curl, handle, request, limits, transfer, errorBuffer);
    const CURLcode code = curl->easy_perform(handle.get());
    response.curlCode = static_cast<int>(code);
    // An abort counts as kStopped only when the flag is actually raised; any other abort falls
    // through to kFailed.
    if (code == CURLE_ABORTED_BY_CALLBACK && stop != nullptr && stop->load()) {
        response.outcome = HttpOutcome::kStopped;
        return response;
    }
    if (code != CURLE_OK) {
        response.outcome = HttpOutcome::kFailed;
        response.error = ErrorText(*curl, code, errorBuffer, request.url);
        return response;
    }
    response.outcome = HttpOutcome::kAnswered;
    // Read for every answer, redirects and errors included.
    curl->easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t retryAfter = -1;
    // A Retry-After of 0, or none, leaves retryAfterSeconds at -1.
    if (curl->easy_getinfo(handle.get(), CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
        retryAfter > 0)
        response.retryAfterSeconds = static_cast<long>(retryAfter);
    return response;
}

bool HttpLibraryLoadedForTesting() {
    return g_loaded.load();
}

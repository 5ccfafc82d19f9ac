// One HTTP POST over libcurl, blocking, for a worker thread: TLS verified
// against the system's store (and a CA file when given), redirects reported
// and never followed, connect and whole-request bounds, proxies from the
// environment as curl takes them (http_proxy, https_proxy, no_proxy).
// libcurl is loaded on the first call; without it the call says so.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/SecretString.h"

struct HttpRequest {
    SecretString url;                  // a webhook's URL is a secret: it carries the token
    std::vector<std::string> headers;  // "Name: value"
    // More header lines that carry a secret ("Authorization: Bearer …", an
    // API key): their plain copies for curl are wiped after the transfer.
    std::vector<SecretString> secretHeaders;
    std::string body;
    std::string caFile;  // trusted besides the system's store; empty: none
};

struct HttpLimits {
    int connectMs = 10 * 1000;
    int totalMs = 20 * 1000;
    // A reply's body is kept up to this; the rest is read and dropped.
    std::size_t maxBody = std::size_t{16} * 1024;
};

enum class HttpOutcome {
    kAnswered,   // an HTTP status came back (any status)
    kFailed,     // no answer: connect, TLS, time-out, …; see curlCode and error
    kStopped,    // the stop flag was raised
    kNoLibrary,  // libcurl could not be loaded
};

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::kFailed;
    long status = 0;
    int curlCode = 0;
    std::string error;            // curl's words for a failure; never the URL
    long retryAfterSeconds = -1;  // a Retry-After header's, when one came
    std::string body;             // at most HttpLimits::maxBody bytes
    bool bodyCut = false;

    bool Delivered() const { return outcome == HttpOutcome::kAnswered && status / 100 == 2; }
    // A failure that cannot mend by itself: the certificate, the CA file, a
    // malformed or unsupported URL.
    bool Lasting() const;
};

// Posts the request and returns what came back. A raised stop ends the
// transfer within a fraction of a second (kStopped).
HttpResponse HttpPost(const HttpRequest& request, const HttpLimits& limits,
                      const std::atomic<bool>* stop = nullptr);

// Whether libcurl is loaded (for the start-up cost tests).
bool HttpLibraryLoadedForTesting();

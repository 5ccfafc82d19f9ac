#include "platform/secret/SecretStore.h"

#include <libsecret/secret.h>

#include <map>
#include <mutex>

namespace {

constexpr const char* kService = "kelmar32-smtp";

// Matched by attributes alone, so items stored by secret-tool (which carry
// no schema name) are found too.
const SecretSchema* Schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.kelmar.Smtp";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"port", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The fallback where no Secret Service answers: this process only.
std::map<SecretKey, std::string>& ProcessStore() {
    static std::map<SecretKey, std::string> store;
    return store;
}
std::mutex g_processStoreMutex;

// GError freed on every path; its text is never shown: it may name the item.
class ErrorHolder {
public:
    ~ErrorHolder() {
        if (error_ != nullptr) g_error_free(error_);
    }
    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

}  // namespace

bool SecretServiceAvailable() {
    ErrorHolder error;
    // Opening a session asks the service itself: a bus alone is not enough.
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (service == nullptr) return false;
    g_object_unref(service);
    return !error.failed();
}

bool StoreSmtpPassword(const SecretKey& key, const std::string& password) {
    if (SecretServiceAvailable()) {
        ErrorHolder error;
        const std::string port = std::to_string(key.port);
        const std::string label = "kelmar SMTP " + key.user + "@" + key.server + ":" + port;
        const gboolean stored = secret_password_store_sync(
            Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
            error.out(), "service", kService, "server", key.server.c_str(), "port", port.c_str(),
            "user", key.user.c_str(), nullptr);
        if (stored && !error.failed()) {
            const std::lock_guard lock(g_processStoreMutex);
            ProcessStore().erase(key);
            return true;
        }
    }
    const std::lock_guard lock(g_processStoreMutex);
    ProcessStore()[key] = password;
    return true;
}

std::optional<std::string> LookupSmtpPassword(const SecretKey& key) {
    {
        const std::lock_guard lock(g_processStoreMutex);
        const auto kept = ProcessStore().find(key);
        if (kept != ProcessStore().end()) return kept->second;
    }
    if (!SecretServiceAvailable()) return std::nullopt;
    ErrorHolder error;
    const std::string port = std::to_string(key.port);
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, error.out(), "service", kService,
                                               "server", key.server.c_str(), "port", port.c_str(),
                                               "user", key.user.c_str(), nullptr);
    if (found == nullptr) return std::nullopt;
    std::string password(found);
    secret_password_free(found);
    return password;
}

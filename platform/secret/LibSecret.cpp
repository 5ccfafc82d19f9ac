#include "platform/secret/LibSecret.h"

#include <libsecret/secret.h>

#include <string>

namespace libsecret {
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

// GError freed on every path; its text is never shown: it may name the item.
class ErrorHolder {
public:
    ErrorHolder() = default;
    ~ErrorHolder() {
        if (error_ != nullptr) g_error_free(error_);
    }
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    bool locked() const { return g_error_matches(error_, SECRET_ERROR, SECRET_ERROR_IS_LOCKED); }

private:
    GError* error_ = nullptr;
};

// A GObject reference released on every path.
template <typename T>
class Ref {
public:
    explicit Ref(T* object) : object_(object) {}
    ~Ref() {
        if (object_ != nullptr) g_object_unref(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return object_; }

private:
    T* object_;
};

// The service with a session open, so that secrets travel encrypted.
Ref<SecretService> Service() {
    ErrorHolder error;
    return Ref<SecretService>(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
}

class Attributes {
public:
    explicit Attributes(const SecretKey& key)
        : port_(std::to_string(key.port)),
          table_(secret_attributes_build(Schema(), "service", kService, "server",
                                         key.server.c_str(), "port", port_.c_str(), "user",
                                         key.user.c_str(), nullptr)) {}
    ~Attributes() {
        if (table_ != nullptr) g_hash_table_unref(table_);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    std::string port_;
    GHashTable* table_;
};

// The secret of an item, copied into wiped memory (libsecret wipes its own
// copy when the value goes); Locked when none was loaded.
SecretLookup SecretOf(SecretItem* item) {
    SecretValue* value = secret_item_get_secret(item);
    if (value == nullptr) return {SecretResult::Locked, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    SecretLookup found{SecretResult::Done, SecretString(std::string_view(bytes, length))};
    secret_value_unref(value);
    return found;
}

}  // namespace

SecretResult Probe() {
    const Ref<SecretService> service = Service();
    return service.get() != nullptr ? SecretResult::Done : SecretResult::NoService;
}

SecretLookup Search(const SecretKey& key, bool unlock) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return {SecretResult::NoService, {}};
    const Attributes attributes(key);
    ErrorHolder error;
    // Without SECRET_SEARCH_UNLOCK locked items are returned as they are and
    // nothing prompts; unlocked ones come first.
    const int flags = SECRET_SEARCH_LOAD_SECRETS | (unlock ? SECRET_SEARCH_UNLOCK : 0);
    GList* items =
        secret_service_search_sync(service.get(), Schema(), attributes.get(),
                                   static_cast<SecretSearchFlags>(flags), nullptr, error.out());
    if (error.failed()) return {error.locked() ? SecretResult::Locked : SecretResult::Failed, {}};
    if (items == nullptr) return {SecretResult::NotStored, {}};
    // A locked item has no secret loaded: its cached lock state may lag an
    // unlock that this search made.
    SecretLookup lookup = SecretOf(static_cast<SecretItem*>(items->data));
    g_list_free_full(items, g_object_unref);
    return lookup;
}

SecretResult DefaultCollectionState() {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    ErrorHolder error;
    const Ref<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    if (error.failed()) return SecretResult::Failed;
    if (collection.get() == nullptr) return SecretResult::Locked;  // to be made, with a dialog
    return secret_collection_get_locked(collection.get()) ? SecretResult::Locked
                                                          : SecretResult::Done;
}

SecretResult Store(const SecretKey& key, const SecretString& password) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    const Attributes attributes(key);
    const std::string label =
        "kelmar SMTP " + key.user + "@" + key.server + ":" + std::to_string(key.port);
    // libsecret copies the bytes into memory it wipes itself.
    SecretValue* value =
        secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    ErrorHolder error;
    const gboolean stored = secret_service_store_sync(service.get(), Schema(), attributes.get(),
                                                      SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                      value, nullptr, error.out());
    secret_value_unref(value);
    if (stored && !error.failed()) return SecretResult::Done;
    return error.locked() ? SecretResult::Locked : SecretResult::Failed;
}

SecretResult Clear(const SecretKey& key) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    const Attributes attributes(key);
    ErrorHolder error;
    const gboolean deleted =
        secret_service_clear_sync(service.get(), Schema(), attributes.get(), nullptr, error.out());
    if (error.failed()) return error.locked() ? SecretResult::Locked : SecretResult::Failed;
    return deleted ? SecretResult::Done : SecretResult::NotStored;
}

}  // namespace libsecret

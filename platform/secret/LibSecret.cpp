/*
 * Looks up libsecret and GLib functions at run time and turns synchronous Secret Service calls
 * into SecretResult answers. Each public call first gets the service through Service(), which is
 * also the only place that checks the function table was loaded. It then builds a GHashTable of
 * attributes from an ItemQuery (SMTP or webhook schema), makes one libsecret call and maps any
 * GError onto Locked or Failed. ErrorHolder, Ref and Attributes release their GLib objects on
 * every return path, so early returns leak nothing.
 */
#include "platform/secret/LibSecret.h"

#include <libsecret/secret.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/SharedLibrary.h"

namespace libsecret {
namespace {

// The calls made, resolved from libsecret (and the GLib it loads) at the
// first use of the keyring; the headers give only their types.
struct SecretApi {
    decltype(&secret_service_get_sync) service_get_sync;
    decltype(&secret_service_search_sync) service_search_sync;
    decltype(&secret_service_store_sync) service_store_sync;
    decltype(&secret_service_clear_sync) service_clear_sync;
    decltype(&secret_collection_for_alias_sync) collection_for_alias_sync;
    decltype(&secret_collection_get_locked) collection_get_locked;
    decltype(&secret_item_get_secret) item_get_secret;
    decltype(&secret_value_new) value_new;
    decltype(&secret_value_get) value_get;
    decltype(&secret_value_unref) value_unref;
    decltype(&secret_error_get_quark) error_get_quark;
    decltype(&g_error_matches) error_matches;
    decltype(&g_error_free) error_free;
    decltype(&g_object_unref) object_unref;
    decltype(&g_list_free_full) list_free_full;
    decltype(&g_hash_table_new_full) hash_table_new_full;
    decltype(&g_hash_table_insert) hash_table_insert;
    decltype(&g_hash_table_unref) hash_table_unref;
    decltype(&g_str_hash) str_hash;
    decltype(&g_str_equal) str_equal;
    decltype(&g_strdup) dup_string;
    decltype(&g_free) free_memory;
};

// Stops at the first symbol that is not found, thanks to the short-circuit &&. A missing library
// or any missing symbol gives false, which Loaded() passes on as a null table and Service()
// reports as no service.
bool Load(SecretApi& api) {
    using shared_library::Resolve;
    void* library = shared_library::Open("libsecret-1.so.0");
    return library != nullptr &&
           Resolve(library, "secret_service_get_sync", api.service_get_sync) &&
           Resolve(library, "secret_service_search_sync", api.service_search_sync) &&
           Resolve(library, "secret_service_store_sync", api.service_store_sync) &&
           Resolve(library, "secret_service_clear_sync", api.service_clear_sync) &&
           Resolve(library, "secret_collection_for_alias_sync", api.collection_for_alias_sync) &&
           Resolve(library, "secret_collection_get_locked", api.collection_get_locked) &&
           Resolve(library, "secret_item_get_secret", api.item_get_secret) &&
           Resolve(library, "secret_value_new", api.value_new) &&
           Resolve(library, "secret_value_get", api.value_get) &&
           Resolve(library, "secret_value_unref", api.value_unref) &&
           Resolve(library, "secret_error_get_quark", api.error_get_quark) &&
           Resolve(library, "g_error_matches", api.error_matches) &&
           Resolve(library, "g_error_free", api.error_free) &&
           Resolve(library, "g_object_unref", api.object_unref) &&
           Resolve(library, "g_list_free_full", api.list_free_full) &&
           Resolve(library, "g_hash_table_new_full", api.hash_table_new_full) &&
           Resolve(library, "g_hash_table_insert", api.hash_table_insert) &&
           Resolve(library, "g_hash_table_unref", api.hash_table_unref) &&
           Resolve(library, "g_str_hash", api.str_hash) &&
           Resolve(library, "g_str_equal", api.str_equal) &&
           Resolve(library, "g_strdup", api.dup_string) &&
           Resolve(library, "g_free", api.free_memory);
}

const SecretApi* Loaded() {
    return shared_library::LoadOnce(&Load);
}

// Only after Loaded() gave the table: every call below starts from Service().
const SecretApi& Lib() {
    return *Loaded();
}

// The values of the "service" attribute that every item carries. Changing either one stops the
// lookup from finding items that are already stored.
constexpr const char* kService = "kelmar32-smtp";
constexpr const char* kHookService = "kelmar32-hook";

// Matched by attributes alone, so items stored by secret-tool (which carry
// no schema name) are found too.
const SecretSchema* Schema() {
    // The s{} zeroes every unused attribute slot, and libsecret reads the attribute list up to the
    // first entry with no name, so the list ends after "user".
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
        // error_ is set only by a libsecret call, and such a call happens only after Service()
        // found the table loaded, so Lib() is valid here.
        if (error_ != nullptr) Lib().error_free(error_);
    }
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    GError** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }
    // g_error_matches returns false for a null error. So when a store fails without a GError,
    // locked() is false and the result is Failed.
    bool locked() const {
        return Lib().error_matches(error_, Lib().error_get_quark(), SECRET_ERROR_IS_LOCKED);
    }

private:
    GError* error_ = nullptr;
};

// A GObject reference released on every path.
template <typename T>
class Ref {
public:
    explicit Ref(T* object) : object_(object) {}
    ~Ref() {
        // Service() returns Ref(nullptr) when libsecret is not loaded. The null check keeps this
        // destructor from calling Lib() in that case.
        if (object_ != nullptr) Lib().object_unref(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return object_; }

private:
    T* object_;
};

// The service with a session open, so that secrets travel encrypted.
// Without libsecret there is no service to reach.
Ref<SecretService> Service() {
    // This check must come before any use of Lib(), because every caller reaches the library
    // through this function first.
    if (Loaded() == nullptr) return Ref<SecretService>(nullptr);
    // The GError is freed and not reported. A failed connection gives a null service, which
    // callers report as NoService.
    ErrorHolder error;
    return Ref<SecretService>(
        Lib().service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
}

// What names one item: its schema, its attributes and the label a new one gets.
struct ItemQuery {
    const SecretSchema* schema;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string label;
};

// Webhook targets' URLs and tokens: service, label, field.
const SecretSchema* HookSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.kelmar.Hook";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"label", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"field", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

ItemQuery QueryOf(const SecretKey& key) {
    return {Schema(),
            {{"service", kService},
             {"server", key.server},
             {"port", std::to_string(key.port)},
             {"user", key.user}},
            "kelmar SMTP " + key.user + "@" + key.server + ":" + std::to_string(key.port)};
}

ItemQuery QueryOf(const HookSecretKey& key) {
    return {HookSchema(),
            {{"service", kHookService}, {"label", key.label}, {"field", key.field}},
            "kelmar webhook " + key.label + " " + key.field};
}

class Attributes {
public:
    // Each name and value is a g_strdup copy owned by the table. g_free is registered as the
    // destroy function for both keys and values, so a single hash_table_unref frees them all.
    explicit Attributes(const ItemQuery& query)
        : table_(Lib().hash_table_new_full(Lib().str_hash, Lib().str_equal, Lib().free_memory,
                                           Lib().free_memory)) {
        for (const auto& [name, value] : query.attributes)
            Lib().hash_table_insert(table_, Lib().dup_string(name.c_str()),
                                    Lib().dup_string(value.c_str()));
    }
    ~Attributes() {
        if (table_ != nullptr) Lib().hash_table_unref(table_);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* get() const { return table_; }

private:
    GHashTable* table_;
};

// The secret of an item, copied into wiped memory (libsecret wipes its own
// copy when the value goes); Locked when none was loaded.
SecretLookup SecretOf(SecretItem* item) {
    // A null value means the secret was never loaded into the item, which is the case for a locked
    // item.
    SecretValue* value = Lib().item_get_secret(item);
    if (value == nullptr) return {SecretResult::Locked, {}};
    gsize length = 0;
    const gchar* bytes = Lib().value_get(value, &length);
    // The bytes belong to value, so they are copied before value_unref.
    SecretLookup found{SecretResult::Done, SecretString(std::string_view(bytes, length))};
    Lib().value_unref(value);
    return found;
}

}  // namespace

// Done only when a connection with an open session was obtained. Service() folds both a missing
// library and a failed connection into a null service.
SecretResult Probe() {
    const Ref<SecretService> service = Service();
    return service.get() != nullptr ? SecretResult::Done : SecretResult::NoService;
}

namespace {

SecretLookup SearchItem(const ItemQuery& query, bool unlock) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return {SecretResult::NoService, {}};
    const Attributes attributes(query);
    ErrorHolder error;
    // Without SECRET_SEARCH_UNLOCK locked items are returned as they are and
    // nothing prompts; unlocked ones come first.
    const int flags = SECRET_SEARCH_LOAD_SECRETS | (unlock ? SECRET_SEARCH_UNLOCK : 0);
    GList* items =
        Lib().service_search_sync(service.get(), query.schema, attributes.get(),
                                  static_cast<SecretSearchFlags>(flags), nullptr, error.out());
    // An error takes precedence over any list that was returned. Only the keyring's IS_LOCKED
    // error becomes Locked; every other error becomes Failed.
    if (error.failed()) return {error.locked() ? SecretResult::Locked : SecretResult::Failed, {}};
    // An empty GList is null, so no match is NotStored.
    if (items == nullptr) return {SecretResult::NotStored, {}};
    // A locked item has no secret loaded: its cached lock state may lag an
    // unlock that this search made.
    SecretLookup lookup = SecretOf(static_cast<SecretItem*>(items->data));
    Lib().list_free_full(items, Lib().object_unref);
    return lookup;
}

SecretResult StoreItem(const ItemQuery& query, const SecretString& password) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    const Attributes attributes(query);
    // libsecret copies the bytes into memory it wipes itself.
    SecretValue* value =
        Lib().value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    ErrorHolder error;
    const gboolean stored = Lib().service_store_sync(service.get(), query.schema, attributes.get(),
                                                     SECRET_COLLECTION_DEFAULT, query.label.c_str(),
                                                     value, nullptr, error.out());
    Lib().value_unref(value);
    // Done only when libsecret reports success and left no error.
    if (stored && !error.failed()) return SecretResult::Done;
    return error.locked() ? SecretResult::Locked : SecretResult::Failed;
}

SecretResult ClearItem(const ItemQuery& query) {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    const Attributes attributes(query);
    ErrorHolder error;
    const gboolean deleted = Lib().service_clear_sync(service.get(), query.schema, attributes.get(),
                                                      nullptr, error.out());
    // A locked collection gives Locked here, as it does in the search and the store.
    if (error.failed()) return error.locked() ? SecretResult::Locked : SecretResult::Failed;
    // If no item matches, clear returns false without an error, and that case is reported as
    // NotStored.
    return deleted ? SecretResult::Done : SecretResult::NotStored;
}

}  // namespace

// The SMTP and webhook overloads differ only in the ItemQuery that QueryOf builds: the schema, the
// attributes and the label.
SecretLookup Search(const SecretKey& key, bool unlock) {
    return SearchItem(QueryOf(key), unlock);
}

SecretLookup Search(const HookSecretKey& key, bool unlock) {
    return SearchItem(QueryOf(key), unlock);
}

SecretResult DefaultCollectionState() {
    const Ref<SecretService> service = Service();
    if (service.get() == nullptr) return SecretResult::NoService;
    ErrorHolder error;
    // SECRET_COLLECTION_NONE means the collection is fetched without loading its items.
    const Ref<SecretCollection> collection(Lib().collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
    // Every error here is Failed, even a locked one. Only the collection's own lock state is
    // reported as Locked.
    if (error.failed()) return SecretResult::Failed;
    if (collection.get() == nullptr) return SecretResult::Locked;  // to be made, with a dialog
    // Done means a store into the default collection should not need an unlock dialog.
    return Lib().collection_get_locked(collection.get()) ? SecretResult::Locked
                                                         : SecretResult::Done;
}

// Delegates to StoreItem. The label in the ItemQuery is used only when the service creates a new
// item.
SecretResult Store(const SecretKey& key, const SecretString& password) {
    return StoreItem(QueryOf(key), password);
}

SecretResult Store(const HookSecretKey& key, const SecretString& secret) {
    return StoreItem(QueryOf(key), secret);
}

// Removes every item that matches all of the key's attributes, through service_clear_sync.
SecretResult Clear(const SecretKey& key) {
    return ClearItem(QueryOf(key));
}

SecretResult Clear(const HookSecretKey& key) {
    return ClearItem(QueryOf(key));
}

}  // namespace libsecret

#include "secret_service_vault.h"

// libsecret (through GLib) uses the word "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace quillory::runner {

std::shared_ptr<CredentialVault> makeSystemCredentialVault() { return std::make_shared<SecretServiceVault>(); }

namespace {

constexpr const char* busName = "org.freedesktop.secrets";
constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* targetAttribute = "target";

// Items are matched by their target alone, whatever schema name stored them.
const SecretSchema* schema()
{
    static const SecretSchema s = {
        "org.quillory.Credential",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {targetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

void take(GError* error, std::string& detail)
{
    std::unique_ptr<GError, GErrorFree> owned(error);
    detail = owned ? owned->message : "unknown failure";
}

// One connection to the session bus and the Secret Service on it, with an
// open session for transferring secrets. Closed again on destruction.
class Session {
public:
    bool open(std::string& detail)
    {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!address) {
            take(error, detail);
            return false;
        }
        bus_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (!bus_) {
            take(error, detail);
            return false;
        }
        // Not the process-wide bus: a fresh proxy on our own connection, so
        // nothing outlives the call. A daemon that the bus starts on demand
        // comes up with its keyring locked, which reads as "vault" below
        // (nothing here ever asks to unlock).
        service_ = static_cast<SecretService*>(g_initable_new(
            SECRET_TYPE_SERVICE, nullptr, &error, "g-flags", G_DBUS_PROXY_FLAGS_NONE, "g-name", busName,
            "g-connection", bus_, "g-object-path", servicePath, "g-interface-name", serviceInterface, nullptr));
        if (!service_) {
            take(error, detail);
            return false;
        }
        if (!secret_service_ensure_session_sync(service_, nullptr, &error)) {
            take(error, detail);
            return false;
        }
        return true;
    }

    ~Session()
    {
        if (service_)
            g_object_unref(service_);
        if (bus_) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
    }

    SecretService* service() const { return service_; }

    // Items with the target, locked ones included (a locked keyring must not
    // read as "no entry").
    GList* find(const std::string& target, bool loadSecrets, std::string& detail, bool& failed)
    {
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>(targetAttribute), const_cast<char*>(target.c_str()));
        GError* error = nullptr;
        const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
        GList* items = secret_service_search_sync(service_, schema(), attributes, static_cast<SecretSearchFlags>(flags),
                                                  nullptr, &error);
        g_hash_table_unref(attributes);
        failed = error != nullptr;
        if (error)
            take(error, detail);
        return items;
    }

    // Whether the default collection is locked (or cannot be told).
    bool defaultLocked(std::string& detail)
    {
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(service_, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) {
            take(error, detail);
            return true;
        }
        if (!collection)
            return false;
        const bool locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
        if (locked)
            detail = "the default keyring is locked";
        return locked;
    }

private:
    GDBusConnection* bus_ = nullptr;
    SecretService* service_ = nullptr;
};

void freeItems(GList* items) { g_list_free_full(items, g_object_unref); }

} // namespace

CredentialVault::Status SecretServiceVault::read(const std::string& target, std::string& value, std::string& detail)
{
    Session session;
    if (!session.open(detail))
        return Status::Failed;
    bool failed = false;
    GList* items = session.find(target, true, detail, failed);
    if (failed)
        return Status::Failed;
    Status status = Status::NotFound;
    bool sawLocked = false;
    for (GList* at = items; at; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        if (secret_item_get_locked(item)) {
            sawLocked = true;
            continue;
        }
        SecretValue* secret = secret_item_get_secret(item);
        if (!secret) {
            detail = "the item's secret could not be loaded";
            status = Status::Failed;
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret, &length);
        value.assign(bytes ? bytes : "", length);
        secret_value_unref(secret);
        status = Status::Ok;
        break;
    }
    freeItems(items);
    if (status == Status::Ok)
        return status;
    if (sawLocked) {
        detail = "the entry is in a locked keyring";
        return Status::Failed;
    }
    if (status == Status::NotFound && session.defaultLocked(detail))
        return Status::Failed;
    return status;
}

CredentialVault::Status SecretServiceVault::write(const std::string& target, const std::string& value,
                                                  std::string& detail)
{
    Session session;
    if (!session.open(detail))
        return Status::Failed;
    // Storing into a locked keyring would ask to unlock it, which nobody may
    // be there to answer.
    if (session.defaultLocked(detail))
        return Status::Failed;
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>(targetAttribute), const_cast<char*>(target.c_str()));
    GError* error = nullptr;
    const gboolean stored = secret_service_store_sync(session.service(), schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      target.c_str(), secret, nullptr, &error);
    g_hash_table_unref(attributes);
    // SecretValue keeps its bytes in memory that is wiped when freed.
    secret_value_unref(secret);
    if (!stored) {
        take(error, detail);
        return Status::Failed;
    }
    return Status::Ok;
}

CredentialVault::Status SecretServiceVault::remove(const std::string& target, std::string& detail)
{
    Session session;
    if (!session.open(detail))
        return Status::Failed;
    bool failed = false;
    GList* items = session.find(target, false, detail, failed);
    if (failed)
        return Status::Failed;
    Status status = Status::NotFound;
    for (GList* at = items; at; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        if (secret_item_get_locked(item)) {
            detail = "the entry is in a locked keyring";
            status = Status::Failed;
            break;
        }
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error)) {
            take(error, detail);
            status = Status::Failed;
            break;
        }
        status = Status::Ok;
    }
    freeItems(items);
    if (status == Status::NotFound && session.defaultLocked(detail))
        return Status::Failed;
    return status;
}

} // namespace quillory::runner

/*
 * Keeps credentials in the Secret Service through libsecret's blocking calls. The public methods
 * wrap readIn, writeIn and removeIn in a lambda and pass it to withSession, which supplies an open
 * session, reusing the kept one where there is one, and repeats the call once if that one fails.
 * The three functions work on items matched by target and turn what they find into a status. They
 * keep one rule throughout: a locked keyring or a service error gives Failed with a text in
 * detail, and NotFound is returned only when the search worked and the default keyring is not
 * locked.
 */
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

constexpr const char* targetAttribute = "target";

// Items are matched by their target alone, whatever schema name stored them.
const SecretSchema* schema()
{
    // Static because libsecret gets a pointer to it on each search and store. The entry with the
    // null name ends the attribute list.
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

// Takes over the error and frees it once its text is copied, so the caller must not touch it
// afterwards. A null error still leaves a text in detail.
void take(GError* error, std::string& detail)
{
    std::unique_ptr<GError, GErrorFree> owned(error);
    detail = owned ? owned->message : "unknown failure";
}

} // namespace

// The Secret Service with an open session for transferring secrets.
class SecretServiceVault::Session {
public:
    bool open(std::string& detail)
    {
        // A service object of our own (not libsecret's shared one), so that
        // nothing of ours outlives release. A daemon that the bus starts
        // on demand comes up with its keyring locked, which reads as a
        // failure below: nothing here ever asks to unlock.
        GError* error = nullptr;
        service_ = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (!service_) {
            take(error, detail);
            return false;
        }
        return true;
    }

    ~Session()
    {
        if (service_)
            g_object_unref(service_);
    }

    SecretService* service() const { return service_; }

    // Items with the target, locked ones included (a locked keyring must not
    // read as "no entry").
    GList* find(const std::string& target, bool loadSecrets, std::string& detail, bool& failed)
    {
        // Created without free functions, the table only borrows both strings. The target must
        // therefore outlive it, which holds because the table is released before this function
        // returns.
        GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char*>(targetAttribute), const_cast<char*>(target.c_str()));
        GError* error = nullptr;
        // Without SECRET_SEARCH_ALL only one match would come back, and a locked item could hide
        // an open one. No unlock flag is set, so the search raises no prompt.
        const int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
        GList* items = secret_service_search_sync(service_, schema(), attributes, static_cast<SecretSearchFlags>(flags),
                                                  nullptr, &error);
        g_hash_table_unref(attributes);
        // A null list also means that nothing matched, so the error alone tells a failed search
        // from an empty one.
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
        // No default collection and no error means there is nothing to be locked: a read then
        // stays NotFound, and a write goes on to the store call.
        if (!collection)
            return false;
        const bool locked = secret_collection_get_locked(collection);
        g_object_unref(collection);
        if (locked)
            detail = "the default keyring is locked";
        return locked;
    }

private:
    SecretService* service_ = nullptr;
};

namespace {

// Drops the reference on each item along with the list; a null list is fine.
void freeItems(GList* items) { g_list_free_full(items, g_object_unref); }

CredentialVault::Status readIn(SecretServiceVault::Session& session, const std::string& target, std::string& value,
                               std::string& detail);
CredentialVault::Status writeIn(SecretServiceVault::Session& session, const std::string& target,
                                const std::string& value, std::string& detail);
CredentialVault::Status removeIn(SecretServiceVault::Session& session, const std::string& target, std::string& detail);

} // namespace

SecretServiceVault::SecretServiceVault() = default;
SecretServiceVault::~SecretServiceVault() = default;

void SecretServiceVault::prepare()
{
    if (kept_)
        return;
    // Moved into kept_ only once open, so a kept session has a service object.
    auto session = std::make_unique<Session>();
    std::string detail;
    // A failure here is met again, and reported, by the call that follows.
    if (session->open(detail))
        kept_ = std::move(session);
}

void SecretServiceVault::release() { kept_.reset(); }

// Runs the call at most twice: on the kept session, then on a fresh one if that returned Failed.
// With nothing kept it runs once. The call must therefore bear repeating, even after a first run
// that did part of its work.
CredentialVault::Status SecretServiceVault::withSession(const std::function<Status(Session&, std::string&)>& call,
                                                        std::string& detail)
{
    if (kept_) {
        const Status status = call(*kept_, detail);
        // NotFound is a real answer from a working session, so it is not tried again.
        if (status != Status::Failed)
            return status;
        // Perhaps only the kept session went stale (the daemon restarted).
        kept_.reset();
        // Otherwise the text of the first attempt could be taken for the outcome of the second.
        detail.clear();
    }
    auto session = std::make_unique<Session>();
    if (!session->open(detail))
        return Status::Failed;
    // Stays kept even if the call below fails; the next call then finds out whether the session
    // was at fault and replaces it if need be.
    kept_ = std::move(session);
    return call(*kept_, detail);
}

CredentialVault::Status SecretServiceVault::read(const std::string& target, std::string& value, std::string& detail)
{
    return withSession([&](Session& session, std::string& detail) { return readIn(session, target, value, detail); },
                       detail);
}

CredentialVault::Status SecretServiceVault::write(const std::string& target, const std::string& value,
                                                  std::string& detail)
{
    return withSession([&](Session& session, std::string& detail) { return writeIn(session, target, value, detail); },
                       detail);
}

CredentialVault::Status SecretServiceVault::remove(const std::string& target, std::string& detail)
{
    return withSession([&](Session& session, std::string& detail) { return removeIn(session, target, detail); },
                       detail);
}

namespace {

// The first unlocked item whose secret loads decides the result. With one locked and one open
// match the read is Ok; with the locked one alone it is Failed.
CredentialVault::Status readIn(SecretServiceVault::Session& session, const std::string& target, std::string& value,
                               std::string& detail)
{
    using Status = CredentialVault::Status;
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
            // Failed is only provisional here, as a later item may still deliver the value.
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret, &length);
        // Copied by length, so zero bytes inside a value survive. It must happen before the unref
        // below, since the bytes belong to the secret.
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
    // With no match at all, a locked default keyring leaves open whether the entry exists, so the
    // answer is a failure.
    if (status == Status::NotFound && session.defaultLocked(detail))
        return Status::Failed;
    return status;
}

CredentialVault::Status writeIn(SecretServiceVault::Session& session, const std::string& target,
                                const std::string& value, std::string& detail)
{
    using Status = CredentialVault::Status;
    // Storing into a locked keyring would ask to unlock it, which nobody may
    // be there to answer.
    if (session.defaultLocked(detail))
        return Status::Failed;
    // Makes its own copy of the bytes, with the length given so that they need no terminator.
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>(targetAttribute), const_cast<char*>(target.c_str()));
    GError* error = nullptr;
    // An item in the collection with the same attributes is updated, not doubled. The target also
    // serves as the label that keyring tools display.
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

// Deletes every match and stops at the first that is locked or fails. Items deleted before that
// stay deleted: with two matches, the second locked, the first is gone and the status is Failed.
CredentialVault::Status removeIn(SecretServiceVault::Session& session, const std::string& target, std::string& detail)
{
    using Status = CredentialVault::Status;
    bool failed = false;
    // Deleting needs no secret, so none is loaded into this process.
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
        // Holds only if the remaining items go as well; a later failure overwrites it.
        status = Status::Ok;
    }
    freeItems(items);
    if (status == Status::NotFound && session.defaultLocked(detail))
        return Status::Failed;
    return status;
}

} // namespace

} // namespace quillory::runner

#include "LibsecretItems.h"

#include <libsecret/secret.h>

#include <memory>

namespace Quillo::LibsecretItems {
namespace {

// Matches on the two attributes alone (DONT_MATCH_NAME), so that items made by other tools with
// the same service and account are ours too.
SecretSchema makeGenericPasswordSchema()
{
    SecretSchema schema {};
    schema.name = "app.quillo.GenericPassword";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

const SecretSchema genericPasswordSchema = makeGenericPasswordSchema();

struct ErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

Status statusFor(const GError *error)
{
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return Status::locked;
    // No session bus, or the bus is gone.
    if (error->domain == G_IO_ERROR)
        return Status::serviceUnavailable;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return Status::serviceUnavailable;
        default:
            break;
        }
    }
    return Status::failed;
}

// libsecret reports a matching item it could not unlock (prompt dismissed, no prompt possible)
// and a locked item it does not delete the same way as no item at all; a search that neither
// unlocks nor loads secrets, and so never prompts, tells the two apart.
Status absentOrLocked(const std::string &service, const std::string &account)
{
    GError *rawError = nullptr;
    GList *items = secret_password_search_sync(&genericPasswordSchema, SECRET_SEARCH_ALL, nullptr,
        &rawError, "service", service.c_str(), "account", account.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    bool anyLocked = false;
    for (GList *entry = items; entry; entry = entry->next) {
        if (SECRET_IS_ITEM(entry->data) && secret_item_get_locked(SECRET_ITEM(entry->data)))
            anyLocked = true;
    }
    g_list_free_full(items, g_object_unref);
    return anyLocked ? Status::locked : Status::itemNotFound;
}

} // namespace

Status read(const std::string &service, const std::string &account, std::string &secret)
{
    // The binary lookup hands back the stored bytes whatever they are; the text lookup would
    // report a value that is not valid UTF-8 as no item.
    GError *rawError = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(&genericPasswordSchema, nullptr,
        &rawError, "service", service.c_str(), "account", account.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    if (!value)
        return absentOrLocked(service, account);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    secret.assign(bytes, length);
    secret_value_unref(value);
    return Status::success;
}

Status store(const std::string &service, const std::string &account, const std::string &secret)
{
    // Stored without a schema: libsecret's password calls add an "xdg:schema" attribute, and the
    // service replaces only an item whose attributes are exactly the new one's, so an item
    // seeded by secret-tool would be duplicated rather than updated.
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(
        attributes, const_cast<char *>("service"), const_cast<char *>(service.c_str()));
    g_hash_table_insert(
        attributes, const_cast<char *>("account"), const_cast<char *>(account.c_str()));
    const bool isText = g_utf8_validate(secret.data(), gssize(secret.size()), nullptr);
    SecretValue *value = secret_value_new(
        secret.data(), gssize(secret.size()), isText ? "text/plain" : "application/octet-stream");
    GError *rawError = nullptr;
    // Labelled by service, as keychain managers show a generic password without a label.
    const gboolean stored = secret_service_store_sync(nullptr, nullptr, attributes,
        SECRET_COLLECTION_DEFAULT, service.c_str(), value, nullptr, &rawError);
    const ErrorPointer error(rawError);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error)
        return statusFor(error.get());
    return stored ? Status::success : Status::failed;
}

Status remove(const std::string &service, const std::string &account)
{
    GError *rawError = nullptr;
    const gboolean deleted = secret_password_clear_sync(&genericPasswordSchema, nullptr, &rawError,
        "service", service.c_str(), "account", account.c_str(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    return deleted ? Status::success : absentOrLocked(service, account);
}

} // namespace Quillo::LibsecretItems

#include "Platform/Linux/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace Quillo {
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

SecretStoreStatus statusFor(const GError *error)
{
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return SecretStoreStatus::locked;
    // No session bus, or the bus is gone.
    if (error->domain == G_IO_ERROR)
        return SecretStoreStatus::serviceUnavailable;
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
            return SecretStoreStatus::serviceUnavailable;
        default:
            break;
        }
    }
    return SecretStoreStatus::failed;
}

// libsecret reports a matching item it could not unlock (prompt dismissed, no prompt possible)
// and a locked item it does not delete the same way as no item at all; a search that neither
// unlocks nor loads secrets, and so never prompts, tells the two apart.
SecretStoreStatus absentOrLocked(const QByteArray &service, const QByteArray &account)
{
    GError *rawError = nullptr;
    GList *items = secret_password_search_sync(&genericPasswordSchema, SECRET_SEARCH_ALL, nullptr,
        &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    bool anyLocked = false;
    for (GList *entry = items; entry; entry = entry->next) {
        if (SECRET_IS_ITEM(entry->data) && secret_item_get_locked(SECRET_ITEM(entry->data)))
            anyLocked = true;
    }
    g_list_free_full(items, g_object_unref);
    return anyLocked ? SecretStoreStatus::locked : SecretStoreStatus::itemNotFound;
}

} // namespace

Result<QByteArray, SecretStoreStatus> SecretServiceStore::read(
    const QString &service, const QString &account)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    // The binary lookup hands back the stored bytes whatever they are; the text lookup would
    // report a value that is not valid UTF-8 as no item.
    GError *rawError = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(&genericPasswordSchema, nullptr,
        &rawError, "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    if (!value)
        return absentOrLocked(serviceUtf8, accountUtf8);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

SecretStoreStatus SecretServiceStore::write(
    const QString &service, const QString &account, const QByteArray &secret)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    // Stored without a schema: libsecret's password calls add an "xdg:schema" attribute, and the
    // service replaces only an item whose attributes are exactly the new one's, so an item
    // seeded by secret-tool would be duplicated rather than updated.
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(
        attributes, const_cast<char *>("service"), const_cast<char *>(serviceUtf8.constData()));
    g_hash_table_insert(
        attributes, const_cast<char *>("account"), const_cast<char *>(accountUtf8.constData()));
    const bool isText = g_utf8_validate(secret.constData(), secret.size(), nullptr);
    SecretValue *value = secret_value_new(
        secret.constData(), secret.size(), isText ? "text/plain" : "application/octet-stream");
    GError *rawError = nullptr;
    // Labelled by service, as keychain managers show a generic password without a label.
    const gboolean stored = secret_service_store_sync(nullptr, nullptr, attributes,
        SECRET_COLLECTION_DEFAULT, serviceUtf8.constData(), value, nullptr, &rawError);
    const ErrorPointer error(rawError);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    if (error)
        return statusFor(error.get());
    return stored ? SecretStoreStatus::success : SecretStoreStatus::failed;
}

SecretStoreStatus SecretServiceStore::remove(const QString &service, const QString &account)
{
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError *rawError = nullptr;
    const gboolean deleted = secret_password_clear_sync(&genericPasswordSchema, nullptr, &rawError,
        "service", serviceUtf8.constData(), "account", accountUtf8.constData(), nullptr);
    const ErrorPointer error(rawError);
    if (error)
        return statusFor(error.get());
    return deleted ? SecretStoreStatus::success : absentOrLocked(serviceUtf8, accountUtf8);
}

} // namespace Quillo

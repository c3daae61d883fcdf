// zarn_secret_helper: the Secret Service calls of ZARN's secure store, in a process of their own.
// ZARN starts it for the store's work and ends it once the store is idle, so the application never
// loads libsecret, GIO, GObject and libgcrypt (with their threads) for the few reads of a session.
// It uses GLib and the C library only: without the C++ runtime it starts a few milliseconds sooner,
// and its start lies on the way to the first page.
//
// One request per line on standard input, one answer per line on standard output, in order:
//   read <service> <key>            -> value <text> | none | error <kind> <message>
//   write <service> <key> <text>    -> done | error <kind> <message>
//   remove <service> <key>          -> done | error <kind> <message>
// Every field is base64 of UTF-8 text; kind is "denied" (a locked keyring that stayed locked) or
// "failed". The end of standard input ends the helper. Nothing it writes to standard error holds a
// value.
//
// Entries are kept exactly as QtKeychain keeps them on the Secret Service (schema "org.qt.keychain",
// attribute user = key, server = service, type = "plaintext", label = service), so the two read
// each other's entries.

// The item-path calls (secret-paths.h) are marked unstable; they have not changed since libsecret 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const SecretSchema* entrySchema()
{
    static const SecretSchema schema = {
        "org.qt.keychain",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Requests and answers carry values: every buffer that held one is wiped before it is freed or
// reused, so that no value outlives its request in this process's memory. Standard input is read
// unbuffered and standard output goes through this buffer, wiped after every answer.
char g_outBuffer[8192];

void wipe(void* bytes, std::size_t length)
{
    if (bytes)
        explicit_bzero(bytes, length);
}

void wipeAndFree(gchar* text)
{
    if (text)
        wipe(text, std::strlen(text));
    g_free(text);
}

// Base64 of the text; wipeAndFree the result.
gchar* encode(const char* text) { return g_base64_encode(reinterpret_cast<const guchar*>(text), std::strlen(text)); }

// The text of a base64 field, or null when the field is not base64 or the text holds a NUL (texts
// reach libsecret as C strings); g_free the result.
gchar* decode(const char* field)
{
    for (const char* c = field; *c; ++c)
        if (!g_ascii_isalnum(*c) && *c != '+' && *c != '/' && *c != '=')
            return nullptr;
    gsize length = 0;
    guchar* bytes = g_base64_decode(field, &length);
    gchar* text = nullptr;
    if (!std::memchr(bytes, 0, length)) {
        text = static_cast<gchar*>(g_malloc(length + 1));
        std::memcpy(text, bytes, length);
        text[length] = '\0';
    }
    wipe(bytes, length);
    g_free(bytes);
    return text;
}

void answer(const char* word, const char* text = nullptr)
{
    std::fputs(word, stdout);
    if (text) {
        gchar* encoded = encode(text);
        std::fputc(' ', stdout);
        std::fputs(encoded, stdout);
        wipeAndFree(encoded);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    wipe(g_outBuffer, sizeof g_outBuffer);
}

// Says what went wrong and frees the error.
void answerError(GError* error)
{
    const bool denied = error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED;
    answer(denied ? "error denied" : "error failed", error->message ? error->message : "");
    g_error_free(error);
}

bool isMissingEntry(const GError* error) { return error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT; }

// The session opened at the start, or null (each request then goes through libsecret's own).
SecretService* g_service = nullptr;
// Where each entry read before was found: "service\x1fkey\x1ftype" -> item path. Only the path is
// kept, never a value: a read asks the store for the item's secret again, in one call instead of a
// search and then that call. An item gone or locked since is looked up afresh; the helper's own
// writes and removals forget the key's paths.
GHashTable* g_itemPaths = nullptr;

gchar* pathKey(const char* service, const char* key, const char* type)
{
    return g_strconcat(service, "\x1f", key, "\x1f", type, nullptr);
}

void forgetPaths(const char* service, const char* key)
{
    for (const char* type : {"plaintext", "base64"}) {
        gchar* name = pathKey(service, key, type);
        g_hash_table_remove(g_itemPaths, name);
        g_free(name);
    }
}

// The text secret of an item, or null (gone, locked, not text, or no session).
gchar* secretOfItem(const char* path)
{
    GError* error = nullptr;
    SecretValue* value = secret_service_get_secret_for_dbus_path_sync(g_service, path, nullptr, &error);
    if (error)
        g_error_free(error);
    if (!value)
        return nullptr;
    const gchar* text = secret_value_get_text(value);
    gchar* copy = text ? g_strdup(text) : nullptr;
    secret_value_unref(value);
    return copy;
}

enum class Lookup { Found, Missing, Undecided };

// The stored text of the entry of this type, through its item path, kept from an earlier read or
// found by one search. Undecided leaves the request to libsecret's own lookup (locked items,
// failures); that lookup also costs its first caller several milliseconds of set-up.
Lookup lookUpByPath(const char* service, const char* key, const char* type, gchar** stored)
{
    if (!g_service)
        return Lookup::Undecided;
    gchar* name = pathKey(service, key, type);
    if (const auto* path = static_cast<const gchar*>(g_hash_table_lookup(g_itemPaths, name))) {
        if ((*stored = secretOfItem(path))) {
            g_free(name);
            return Lookup::Found;
        }
        g_hash_table_remove(g_itemPaths, name);
    }
    GHashTable* attributes = secret_attributes_build(entrySchema(), "user", key, "server", service, "type", type, nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    GError* error = nullptr;
    const gboolean searched = secret_service_search_for_dbus_paths_sync(g_service, entrySchema(), attributes, nullptr,
                                                                       &unlocked, &locked, &error);
    g_hash_table_unref(attributes);
    Lookup result = Lookup::Undecided;
    if (error) {
        g_error_free(error);
    } else if (searched && unlocked && unlocked[0]) {
        if ((*stored = secretOfItem(unlocked[0]))) {
            g_hash_table_replace(g_itemPaths, name, g_strdup(unlocked[0]));
            name = nullptr;
            result = Lookup::Found;
        }
    } else if (searched && (!locked || !locked[0])) {
        result = Lookup::Missing;
    }
    g_strfreev(unlocked);
    g_strfreev(locked);
    g_free(name);
    return result;
}

void readEntry(const char* service, const char* key)
{
    // Text entries first, then entries stored as binary (base64), as QtKeychain looks them up.
    for (const char* type : {"plaintext", "base64"}) {
        gchar* stored = nullptr;
        const Lookup lookup = lookUpByPath(service, key, type, &stored);
        if (lookup == Lookup::Missing)
            continue;
        if (lookup == Lookup::Undecided) {
            GError* error = nullptr;
            gchar* value = secret_password_lookup_sync(entrySchema(), nullptr, &error, "user", key, "server", service,
                                                       "type", type, nullptr);
            if (error && isMissingEntry(error)) {
                g_error_free(error);
                continue;
            }
            if (error) {
                answerError(error);
                return;
            }
            if (!value)
                continue;
            stored = g_strdup(value);
            secret_password_free(value);
        }
        if (std::strcmp(type, "plaintext") == 0) {
            answer("value", stored);
        } else if (gchar* text = decode(stored)) {
            answer("value", text);
            wipeAndFree(text);
        } else {
            answer("error failed", "the stored entry is not valid base64");
        }
        wipeAndFree(stored);
        return;
    }
    answer("none");
}

void writeEntry(const char* service, const char* key, const char* value)
{
    forgetPaths(service, key);
    GError* error = nullptr;
    secret_password_store_sync(entrySchema(), SECRET_COLLECTION_DEFAULT, service, value, nullptr, &error, "user", key,
                               "server", service, "type", "plaintext", nullptr);
    if (error)
        answerError(error);
    else
        answer("done");
}

void removeEntry(const char* service, const char* key)
{
    forgetPaths(service, key);
    GError* error = nullptr;
    secret_password_clear_sync(entrySchema(), nullptr, &error, "user", key, "server", service, nullptr);
    if (error && !isMissingEntry(error)) {
        answerError(error);
        return;
    }
    if (error)
        g_error_free(error);
    answer("done");
}

void handle(char* line)
{
    gchar** fields = g_strsplit(line, " ", 5);
    const guint count = g_strv_length(fields);
    gchar* text[4] = {};
    bool valid = count >= 3 && count <= 4;
    for (guint i = 1; valid && i < count; ++i)
        valid = (text[i] = decode(fields[i])) != nullptr;
    if (valid && count == 3 && std::strcmp(fields[0], "read") == 0)
        readEntry(text[1], text[2]);
    else if (valid && count == 4 && std::strcmp(fields[0], "write") == 0)
        writeEntry(text[1], text[2], text[3]);
    else if (valid && count == 3 && std::strcmp(fields[0], "remove") == 0)
        removeEntry(text[1], text[2]);
    else
        answer("error failed", "malformed request");
    for (gchar* t : text)
        wipeAndFree(t);
    for (guint i = 0; i < count; ++i)
        wipe(fields[i], std::strlen(fields[i]));
    g_strfreev(fields);
}

}  // namespace

int main()
{
    // The session with the Secret Service opens now, while the first request is on its way; a
    // failure here comes back in the answer to each request.
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error)
        g_error_free(error);
    g_service = service;
    g_itemPaths = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);

    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, g_outBuffer, _IOFBF, sizeof g_outBuffer);
    // Large enough that getline never moves a request (leaving a copy behind) to grow the buffer.
    std::size_t capacity = 64 * 1024;
    char* line = static_cast<char*>(std::malloc(capacity));
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
        handle(line);
        wipe(line, capacity);
    }
    wipe(line, capacity);
    std::free(line);
    g_hash_table_unref(g_itemPaths);
    if (service)
        g_object_unref(service);
    return 0;
}

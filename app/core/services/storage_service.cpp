/*
 * Keeps typed preferences in one JSON object in memory and mirrors it to a file. load() fills
 * m_values and sets m_initialized, which find() and the write methods demand through
 * requireInitialized(). The typed getters look a key up with find(), check its JSON type and hand
 * a mismatch to wrongType(), which throws or warns. Writes copy m_values, change the copy, pass it
 * to save() and install it once the file is committed, so memory and disk stay in step when a
 * write fails.
 */
#include "storage_service.h"

#include "../app_paths.h"
#include "../logging/logger_service.h"
#include "core/services/service_locator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zarn {

namespace {

// Words for the type found, used by wrongTypeText(). Floats, objects and null fall through to the
// JSON library's own name, so 1.5 is called "number".
const char* typeName(const Json& value)
{
    if (value.is_string())
        return "text";
    if (value.is_boolean())
        return "truth value";
    if (value.is_number_integer())
        return "integer";
    if (value.is_array())
        return "list";
    return value.type_name();
}

// An empty array passes. One element of another type, as in ["a", 1], makes the whole value a
// mismatch.
bool isStringList(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const Json& element : value)
        if (!element.is_string())
            return false;
    return true;
}

QString wrongTypeText(const QString& key, const Json& value, const char* wanted)
{
    return QStringLiteral("Preference \"%1\" holds a %2, not a %3")
        .arg(key, QString::fromLatin1(typeName(value)), QString::fromLatin1(wanted));
}

}  // namespace

StorageService::StorageService(QString filePath) : m_filePath(std::move(filePath)) {}

QCoro::Task<> StorageService::init()
{
    load();
    co_return;
}

// Builds the new state in a local object and installs it at the end, so a throw on the way leaves
// m_values and m_initialized as they were. A second call reads the file again and replaces the
// loaded copy.
void StorageService::load()
{
    if (m_filePath.isEmpty())
        m_filePath = QDir(AppPaths::dataFolder()).filePath(QString::fromLatin1(kFileName));
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    Json values = Json::object();
    QFile file(m_filePath);
    // A missing file is no error: values stays an empty object, and the first write that changes
    // something creates the file.
    if (file.exists()) {
        // A file written by an older version may be readable by others.
        if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!file.open(QIODevice::ReadOnly))
            throw StorageException(QStringLiteral("The preferences file %1 cannot be read: %2").arg(m_filePath, file.errorString()));
        const QByteArray bytes = file.readAll();
        // Closed before the rename below, which some platforms refuse for an open file.
        file.close();
        // With false as the last argument a syntax error gives a discarded value instead of an
        // exception. is_object() is false for that, for an empty file and for valid JSON such as
        // [1], so all three take the rename branch.
        Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (parsed.is_object()) {
            values = std::move(parsed);
        } else {
            // Written by something else than this store (our own writes are atomic). Keep it for the
            // user rather than overwrite it with the next write.
            const QString aside = m_filePath + QStringLiteral(".unreadable-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
            // Going on after a failed rename would let the next save() replace the file still
            // standing at m_filePath, so loading stops here.
            if (!QFile::rename(m_filePath, aside))
                throw StorageException(QStringLiteral("The preferences file %1 is not valid JSON and could not be moved aside").arg(m_filePath));
            // This path and wrongType() look the logger up in the service locator, so it has to be
            // registered before the store is loaded.
            serviceLocator().get<LoggerService>().warning(QStringLiteral("⚠ Preferences file was unreadable; kept as ") + aside
                                              + QStringLiteral(" and starting with empty preferences"));
        }
    }
    m_values = std::move(values);
    m_initialized = true;
}

void StorageService::requireInitialized() const
{
    if (!m_initialized)
        throw StorageException(QStringLiteral("The preferences store is used before StorageService.init"));
}

// The pointer leads into m_values and holds until the next write or load replaces that object. The
// getters use it at once and return copies.
const Json* StorageService::find(const QString& key) const
{
    requireInitialized();
    const auto it = m_values.find(key.toStdString());
    return it == m_values.end() ? nullptr : &*it;
}

// With useDefault a key is warned about once in the life of this object, however often it is read.
// m_warnedKeys is mutable because the const getters end up here.
void StorageService::wrongType(const QString& key, const Json& value, const char* wanted, OnWrongType onWrongType) const
{
    const QString text = wrongTypeText(key, value, wanted);
    if (onWrongType == OnWrongType::fail)
        throw StorageException(text);
    if (!m_warnedKeys.contains(key)) {
        m_warnedKeys.insert(key);
        serviceLocator().get<LoggerService>().warning(QStringLiteral("⚠ ") + text + QStringLiteral("; using its default until it is changed"));
    }
}

std::optional<QString> StorageService::getString(const QString& key, OnWrongType onWrongType) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string()) {
        wrongType(key, *value, "text", onWrongType);
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> StorageService::getBool(const QString& key, OnWrongType onWrongType) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean()) {
        wrongType(key, *value, "truth value", onWrongType);
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<qint64> StorageService::getInt(const QString& key, OnWrongType onWrongType) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    // The parser stores non-negative numbers as unsigned, so a 5 read from the file comes this
    // way, while a 5 put in by setInt() is signed and goes on below. is_number_integer() is true
    // for both, so this test must come first.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // The largest qint64 is 9223372036854775807. A stored 9223372036854775808 would turn
        // negative in the cast, so it is handled as a wrong type.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            wrongType(key, *value, "integer", onWrongType);
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    }
    // A number written as 3.0 or 1e3 is a float to the parser and is refused, not converted.
    if (!value->is_number_integer()) {
        wrongType(key, *value, "integer", onWrongType);
        return std::nullopt;
    }
    return value->get<qint64>();
}

std::optional<QStringList> StorageService::getStringList(const QString& key, OnWrongType onWrongType) const
{
    const Json* value = find(key);
    if (!value)
        return std::nullopt;
    if (!isStringList(*value)) {
        wrongType(key, *value, "list of texts", onWrongType);
        return std::nullopt;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    // isStringList() has checked each element, so get<std::string>() meets no other type here.
    for (const Json& element : *value)
        list << QString::fromStdString(element.get<std::string>());
    return list;
}

bool StorageService::containsKey(const QString& key) const { return find(key) != nullptr; }

QStringList StorageService::keys() const
{
    requireInitialized();
    QStringList keys;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Takes the document as an argument instead of reading m_values, so that callers can write a
// changed copy first and install it afterwards. On a throw QSaveFile drops its temporary file, as
// nothing was committed.
void StorageService::save(const Json& document) const
{
    QSaveFile file(m_filePath);
    // Never write the target in place: a cut-off write must leave the old file whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw StorageException(QStringLiteral("The preferences file %1 cannot be written: %2").arg(m_filePath, file.errorString()));
    // Settings and cached data are the user's own: nobody else reads them.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string text = document.dump(2);
    // The order of the two tests matters: write() may return -1 or a short count, and then
    // commit() must not run, since it would put a cut-off file in place of the good one.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        throw StorageException(QStringLiteral("The preferences file %1 cannot be written: %2").arg(m_filePath, file.errorString()));
}

void StorageService::writeValue(const QString& key, Json value)
{
    requireInitialized();
    // A value set again as it is leaves the file alone: start-up sets some keys to what they hold at
    // every start, and each write waits for the disk.
    const std::string name = key.toStdString();
    const auto current = m_values.find(name);
    if (current != m_values.end() && *current == value)
        return;
    // Copying the whole object costs time in a large store, but it is what lets a throw from
    // save() leave m_values untouched.
    Json next = m_values;
    next[name] = std::move(value);
    save(next);
    m_values = std::move(next);
}

void StorageService::removeValues(const QStringList& keys)
{
    requireInitialized();
    Json next = m_values;
    bool changed = false;
    // erase() stands left of || so that it runs for each key; with changed first, the keys after
    // the first hit would be skipped. For a, x, b with x absent, changed is true after each step
    // and one save removes both a and b.
    for (const QString& key : keys)
        changed = next.erase(key.toStdString()) > 0 || changed;
    if (!changed)
        return;
    save(next);
    m_values = std::move(next);
}

void StorageService::removeValue(const QString& key)
{
    requireInitialized();
    if (!m_values.contains(key.toStdString()))
        return;
    Json next = m_values;
    next.erase(key.toStdString());
    save(next);
    m_values = std::move(next);
}

// Runs to its end without suspending, like the other setters and remove(). QCoro starts a task
// when it is called, so the file is already written when the call returns, while a
// StorageException waits in the task until it is awaited.
QCoro::Task<bool> StorageService::setString(const QString& key, const QString& value)
{
    writeValue(key, Json(value.toStdString()));
    co_return true;
}

QCoro::Task<bool> StorageService::setBool(const QString& key, bool value)
{
    writeValue(key, Json(value));
    co_return true;
}

QCoro::Task<bool> StorageService::setInt(const QString& key, qint64 value)
{
    writeValue(key, Json(value));
    co_return true;
}

QCoro::Task<bool> StorageService::setStringList(const QString& key, const QStringList& value)
{
    // Made an array explicitly: a default Json is null, and an empty list stored that way would be
    // a wrong type to getStringList().
    Json list = Json::array();
    for (const QString& element : value)
        list.push_back(element.toStdString());
    writeValue(key, std::move(list));
    co_return true;
}

QCoro::Task<bool> StorageService::remove(const QString& key)
{
    removeValue(key);
    co_return true;
}

}  // namespace zarn

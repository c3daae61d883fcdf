/*
 * Splits an add-on's data between two stores and joins it again on reading. setConfig sorts the
 * fields into a plain and a secret JSON object, and getConfig reads both and merges them. State,
 * error text and the installed list take one preferences key each. The class holds no copy of its
 * own, so adding or removing an id reads, edits and rewrites the whole stored list.
 */
#include "addon_local_data_source.h"

#include "core/json.h"
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/storage_service.h"
#include "core/services/service_locator.h"

namespace zarn {

namespace {

const QString kPrefix = QStringLiteral("addons_");

// Configuration values are texts (the form's), numbers or truth values.
Json toJson(const QVariant& value)
{
    // The integer types listed are stored as signed 64-bit numbers; a type not listed, such as a
    // string, goes through toString().
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return toStd(value.toString());
    }
}

// Reverses toJson: 5 comes back as a qint64 and 2.5 as a double. The integer test must come before
// is_number(), which is true for integers as well. Anything else becomes its JSON text, so a null
// reads as the text "null".
QVariant fromJson(const Json& value)
{
    if (value.is_string())
        return fromStd(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return qint64(value.get<std::int64_t>());
    if (value.is_number())
        return value.get<double>();
    return fromStd(value.dump());
}

QVariantMap objectToMap(const Json& object)
{
    QVariantMap map;
    if (!object.is_object())
        return map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(fromStd(it.key()), fromJson(it.value()));
    return map;
}

// An unreadable stored text reads as nothing: the manifest's defaults stay.
QVariantMap parseObject(const QString& text)
{
    // The false argument turns parse exceptions off, so bad text gives a discarded value. A
    // configuration that was not stored arrives as an empty text and takes the same path.
    const Json parsed = Json::parse(toStd(text), nullptr, false);
    return parsed.is_discarded() ? QVariantMap() : objectToMap(parsed);
}

}  // namespace

AddonLocalDataSource::AddonLocalDataSource(StorageService& storage, SecureStorageService& secureStorage)
    : m_storage(storage), m_secureStorage(secureStorage)
{
}

QString AddonLocalDataSource::stateKey(const QString& id) { return kPrefix + QStringLiteral("addon_state_") + id; }
QString AddonLocalDataSource::configKey(const QString& id) { return kPrefix + QStringLiteral("addon_config_") + id; }
QString AddonLocalDataSource::errorKey(const QString& id) { return kPrefix + QStringLiteral("addon_error_") + id; }
// No "addons_" in front here, unlike the three keys above: for the id "x" the state sits under
// "addons_addon_state_x", the secrets under "addon_secrets_x".
QString AddonLocalDataSource::secureKey(const QString& id) { return QLatin1String(kSecureKeyPrefix) + id; }

QCoro::Task<> AddonLocalDataSource::setState(QString id, QString stateName)
{
    const QString key = stateKey(id);
    co_await m_storage.setString(key, stateName);
}

QCoro::Task<> AddonLocalDataSource::setConfig(QString id, QVariantMap configuration, QStringList secureKeys)
{
    Json plain = Json::object();
    Json secrets = Json::object();
    bool holdsSecureFields = false;
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it) {
        if (secureKeys.contains(it.key())) {
            holdsSecureFields = true;
            const QString value = it.value().toString();
            // Empty secure values are left out, so when one of two secure fields is filled, the
            // text written below holds just that one.
            if (!value.isEmpty()) {
                serviceLocator().get<LoggerService>().registerSecret(value);
                secrets[toStd(it.key())] = toStd(value);
            }
        } else {
            plain[toStd(it.key())] = toJson(it.value());
        }
    }
    // The secrets first: a configuration text never points at values that were not kept.
    const QString secretsKey = secureKey(id);
    if (configuration.isEmpty() || (holdsSecureFields && secrets.empty())) {
        co_await m_secureStorage.remove(secretsKey);
    } else if (!secrets.empty()) {
        const QString text = fromStd(secrets.dump());
        co_await m_secureStorage.write(secretsKey, text);
    }
    // This write happens in each case, with the text "{}" when there is no plain field.
    const QString key = configKey(id);
    const QString text = fromStd(plain.dump());
    co_await m_storage.setString(key, text);
}

QCoro::Task<> AddonLocalDataSource::setError(QString id, QString text)
{
    const QString key = errorKey(id);
    co_await m_storage.setString(key, text);
}

QCoro::Task<> AddonLocalDataSource::clearError(QString id)
{
    const QString key = errorKey(id);
    co_await m_storage.remove(key);
}

QStringList AddonLocalDataSource::getInstalledIds() const
{
    return m_storage.getStringList(QLatin1String(kInstalledIdsKey), StorageService::OnWrongType::useDefault).value_or(QStringList());
}

QCoro::Task<> AddonLocalDataSource::setInstalledIds(QStringList ids)
{
    const QString key = QLatin1String(kInstalledIdsKey);
    co_await m_storage.setStringList(key, ids);
}

QCoro::Task<> AddonLocalDataSource::addInstalledId(QString id)
{
    QStringList ids = getInstalledIds();
    // Repeated ids in the stored list are dropped here, and an id already present keeps its place.
    ids.removeDuplicates();
    if (!ids.contains(id))
        ids << id;
    co_await setInstalledIds(ids);
}

QCoro::Task<> AddonLocalDataSource::removeInstalledId(QString id)
{
    QStringList ids = getInstalledIds();
    ids.removeDuplicates();
    ids.removeAll(id);
    co_await setInstalledIds(ids);
}

std::optional<QString> AddonLocalDataSource::getState(const QString& id) const
{
    return m_storage.getString(stateKey(id), StorageService::OnWrongType::useDefault);
}

QCoro::Task<QVariantMap> AddonLocalDataSource::getConfig(QString id)
{
    QVariantMap configuration =
        parseObject(m_storage.getString(configKey(id), StorageService::OnWrongType::useDefault).value_or(QString()));
    const QString secretsKey = secureKey(id);
    const std::optional<QString> secrets = co_await m_secureStorage.read(secretsKey);
    if (secrets) {
        const QVariantMap values = parseObject(*secrets);
        // A secret replaces a plain value under the same key. Each one is registered with the
        // logger before the configuration leaves this method.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            serviceLocator().get<LoggerService>().registerSecret(it.value().toString());
            configuration.insert(it.key(), it.value());
        }
    }
    co_return configuration;
}

}  // namespace zarn

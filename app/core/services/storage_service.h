#pragma once

#include "../errors/exceptions.h"
#include "../json.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarn {

// The preferences store could not be read or written, or a key holds another type than asked for.
class StorageException : public AppException {
public:
    using AppException::AppException;
};

// The preferences store: one JSON file of typed values (text, truth value, integer, list of texts)
// in the application data folder. Reads are answered from the loaded copy; every write replaces the
// whole file atomically (a new file is written beside it and renamed over it), so a write cut off by
// a crash leaves the previous file in place.
//
// Values are kept as the JSON type that matches: string, boolean, integer number, array of strings.
// A value of another JSON type (written by hand) is kept as it is and never lost; a typed read of it
// throws StorageException, as does a read of a key that holds another type than asked for.
class StorageService {
public:
    // The file name inside the data folder.
    static constexpr const char* kFileName = "preferences.json";

    // An empty path means "preferences.json" in AppPaths::dataFolder(), resolved by init().
    explicit StorageService(QString filePath = {});
    static StorageService& instance();

    // Loads the file (a missing file is an empty store). A file that is not a JSON object is renamed
    // aside to "<name>.unreadable-<timestamp>" (so nothing is lost), a warning is logged, and the store
    // starts empty. Throws StorageException when the folder or file cannot be read.
    QCoro::Task<> init();
    void load();
    bool isInitialized() const { return m_initialized; }
    QString filePath() const { return m_filePath; }

    // Reads, from the loaded copy. None when the key is absent; StorageException on another type or
    // before init().
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool containsKey(const QString& key) const;
    // Every stored key, in file order.
    QStringList keys() const;

    // Writes: the loaded copy changes and the whole file is written before the task completes.
    // Each resolves to true; a failure to write throws StorageException and leaves both the file
    // and the loaded copy as they were.
    QCoro::Task<bool> setString(const QString& key, const QString& value);
    QCoro::Task<bool> setBool(const QString& key, bool value);
    QCoro::Task<bool> setInt(const QString& key, qint64 value);
    QCoro::Task<bool> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<bool> remove(const QString& key);

    // The same writes without a task, for code that is not a coroutine.
    void writeValue(const QString& key, Json value);
    void removeValue(const QString& key);

private:
    const Json* find(const QString& key) const;
    void requireInitialized() const;
    void save(const Json& document) const;

    QString m_filePath;
    Json m_values = Json::object();
    bool m_initialized = false;
};

}  // namespace zarn

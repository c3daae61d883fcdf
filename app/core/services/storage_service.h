#pragma once

#include "../errors/exceptions.h"
#include "../json.h"

#include <QCoroTask>
#include <QSet>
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
// The file is readable by its owner only (0600); a folder made for it is owner-only too (0700).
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

    // Loads the file (a missing file is an empty store). A file that is not a JSON object is renamed
    // aside to "<name>.unreadable-<timestamp>" (so nothing is lost), a warning is logged, and the store
    // starts empty. Throws StorageException when the folder or file cannot be read.
    QCoro::Task<> init();
    void load();
    bool isInitialized() const { return m_initialized; }
    QString filePath() const { return m_filePath; }

    // What a typed read does with a value of another type. Settings read with `useDefault`: a value
    // edited by hand or left by an older version must not lock the user out, so it reads as absent
    // (the caller's default applies), a warning names it once, and the file keeps it until the next
    // write of that key replaces it.
    enum class OnWrongType { fail, useDefault };

    // Reads, from the loaded copy. None when the key is absent; StorageException before init() and,
    // unless told otherwise, on another type.
    std::optional<QString> getString(const QString& key, OnWrongType onWrongType = OnWrongType::fail) const;
    std::optional<bool> getBool(const QString& key, OnWrongType onWrongType = OnWrongType::fail) const;
    std::optional<qint64> getInt(const QString& key, OnWrongType onWrongType = OnWrongType::fail) const;
    std::optional<QStringList> getStringList(const QString& key, OnWrongType onWrongType = OnWrongType::fail) const;
    bool containsKey(const QString& key) const;
    // Every stored key, in file order.
    QStringList keys() const;

    // Writes: the loaded copy changes and the whole file is written before the task completes (a
    // value set to what the key already holds writes nothing).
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
    // Several keys in one write of the file.
    void removeValues(const QStringList& keys);

private:
    const Json* find(const QString& key) const;
    // Throws or warns (once per key) as asked; returns when the caller is to read the key as absent.
    void wrongType(const QString& key, const Json& value, const char* wanted, OnWrongType onWrongType) const;
    void requireInitialized() const;
    void save(const Json& document) const;

    QString m_filePath;
    Json m_values = Json::object();
    bool m_initialized = false;
    mutable QSet<QString> m_warnedKeys;
};

}  // namespace zarn

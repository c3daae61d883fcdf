#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarn {

// The projects feature's domain entities, made from the wire records by the repository. Only
// Credential compares by value; the others are plain values that nothing compares.

struct Project {
    QString id;
    QString title;
    std::optional<QString> description;
    QString projectTypeId;
    std::optional<QString> projectTypeName;
    std::optional<QString> currentStageName;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    std::optional<double> budget;
    std::optional<QDateTime> createdAt;
    bool isActive = true;
    bool isArchived = false;
    std::optional<QString> avatarUrl;
    std::optional<QString> externalSource;
    std::optional<QString> externalId;
    // The category the project belongs to; the edit form starts from it.
    std::optional<QString> categoryId;
};

struct ProjectStage {
    QString name;
    std::optional<QString> description;
    qint64 sortOrder = 0;
};

struct ProjectType {
    QString id;
    QString title;
    std::optional<QString> description;
    QList<ProjectStage> stages;  // in the backend's order
};

struct ProjectCategory {
    QString title;
    std::optional<QString> description;
};

struct AttachmentConfig {
    QString attachmentTypeId;
    QString attachmentTypeName;
    bool isRequired = false;
    qint64 minCount = 0;
    QStringList allowedFileTypes;
};

struct Attachment {
    QString id;
    std::optional<QString> fileName;
    std::optional<QString> description;
    std::optional<QString> attachmentTypeId;
    std::optional<QString> attachmentTypeName;
    std::optional<QString> extractedData;
    std::optional<QString> validationStatus;
    std::optional<QString> validationMessage;
};

struct Credential {
    QString id;
    QString projectId;
    QString name;
    QString type;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> url;
    std::optional<QString> notes;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // "id", "projectId", "name", "type", "username", "password", "url", "notes", "createdAt",
    // "updatedAt"; dates as ISO-8601 text, absent values as null.
    Json toJson() const;
    bool operator==(const Credential&) const = default;
};

}  // namespace zarn

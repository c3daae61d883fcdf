/*
 * Describes backend task, attachment and credential objects as plain structs that can be read from
 * JSON. Each struct derives from wire::Record of itself, which lets the shared base reach that
 * struct's kTypeName and fields() at compile time. The fields() tuple pairs a JSON key with a
 * pointer to the member that holds its value, in some entries with an extra rule. A member typed
 * std::optional can be left without a value, while a plain member always holds one. TaskDto also
 * has a second way in, fromBackendJson, which reshapes the object before the normal read.
 */
#pragma once

#include "core/models/wire_record.h"

namespace zarn {

// The backend's tasks and what hangs off a task or a project, one JSON object per record. Members are
// named after their JSON keys, in the backend's key order (the order of fields()).

struct TaskDto : wire::Record<TaskDto> {
    QString id;
    QString title;
    std::optional<QString> description;
    // A task without a project that came through fromBackendJson has an empty string here, so test
    // for emptiness rather than for a missing value.
    QString projectId;
    std::optional<QString> status;
    std::optional<QString> priority;
    std::optional<QString> dueDate;
    // Holds a single assignee: when fromBackendJson meets "assignedUserIds" of ["7", "9"], this
    // becomes "7" and the second entry is not kept in any member.
    std::optional<QString> assigneeId;
    std::optional<QString> reporterId;
    std::optional<qint64> estimatedHours;
    std::optional<qint64> actualHours;
    std::optional<QString> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> parentTaskId;
    // Read strictly, to any depth.
    std::optional<QList<TaskDto>> subTasks;

    // The name fromBackendJson passes to the wire helpers together with the JSON.
    static constexpr const char* kTypeName = "TaskDto";
    // A new member needs an entry here too, since one left out of the tuple has no JSON key tied
    // to it. Put the entry at the key's place in the backend's order, not simply at the end.
    static constexpr auto fields()
    {
        using R = TaskDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("title", &R::title), wire::field("description", &R::description),
            wire::field("projectId", &R::projectId), wire::field("status", &R::status),
            wire::field("priority", &R::priority), wire::field("dueDate", &R::dueDate),
            wire::field("assigneeId", &R::assigneeId), wire::field("reporterId", &R::reporterId),
            wire::field("estimatedHours", &R::estimatedHours), wire::field("actualHours", &R::actualHours),
            wire::field("createdBy", &R::createdBy), wire::field("createdAt", &R::createdAt),
            wire::field("updatedAt", &R::updatedAt), wire::field("parentTaskId", &R::parentTaskId),
            wire::field("subTasks", &R::subTasks),
        };
    }

    // The backend's own shape: id and projectId in their text form ("unknown" and empty when missing),
    // the first of "assignedUserIds" as assigneeId, a blank title "Untitled Task"; then the strict read.
    static TaskDto fromBackendJson(const Json& json);
};

// Tied to its task by taskId. The four leading text members are plain, so they cannot express a
// missing value; the members after them are optional.
struct TaskActivityDto : wire::Record<TaskActivityDto> {
    QString id;
    QString taskId;
    QString type;
    QString description;
    std::optional<Json> metadata;  // a JSON object
    // An integer here, whereas TaskDto keeps createdBy as text; comparing the two needs a
    // conversion.
    std::optional<qint64> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdAt;

    static constexpr const char* kTypeName = "TaskActivityDto";
    static constexpr auto fields()
    {
        using R = TaskActivityDto;
        // The member type of "metadata" is raw Json, which could hold a list or a number just as
        // well, so the Object rule carries the restriction that the C++ type cannot.
        return std::tuple{wire::field("id", &R::id),
                          wire::field("taskId", &R::taskId),
                          wire::field("type", &R::type),
                          wire::field("description", &R::description),
                          wire::field("metadata", &R::metadata, wire::Rule::Object),
                          wire::field("createdById", &R::createdById),
                          wire::field("createdByName", &R::createdByName),
                          wire::field("createdAt", &R::createdAt)};
    }
};

// Shares the author's id and name members with TaskActivityDto and adds the avatar and an update
// time. The id, taskId and content members are plain and the rest optional.
struct TaskCommentDto : wire::Record<TaskCommentDto> {
    QString id;
    QString taskId;
    QString content;
    std::optional<qint64> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> createdByAvatar;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static constexpr const char* kTypeName = "TaskCommentDto";
    static constexpr auto fields()
    {
        using R = TaskCommentDto;
        return std::tuple{wire::field("id", &R::id),
                          wire::field("taskId", &R::taskId),
                          wire::field("content", &R::content),
                          wire::field("createdById", &R::createdById),
                          wire::field("createdByName", &R::createdByName),
                          wire::field("createdByAvatar", &R::createdByAvatar),
                          wire::field("createdAt", &R::createdAt),
                          wire::field("updatedAt", &R::updatedAt)};
    }
};

// Only id and projectId are plain members, so code that uses a file name, type or size must first
// check that the optional has a value. ProjectsRepositoryImpl::toAttachment carries over just part
// of this record.
struct AttachmentDto : wire::Record<AttachmentDto> {
    QString id;
    QString projectId;
    std::optional<QString> fileName;
    std::optional<QString> fileUrl;
    std::optional<QString> fileType;
    std::optional<qint64> fileSize;
    std::optional<QString> description;
    std::optional<QString> attachmentTypeId;
    std::optional<QString> attachmentTypeName;
    std::optional<QString> uploadedByUsername;
    std::optional<QString> extractedData;
    std::optional<QString> validationStatus;
    std::optional<QString> validationMessage;

    static constexpr const char* kTypeName = "AttachmentDto";
    static constexpr auto fields()
    {
        using R = AttachmentDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("projectId", &R::projectId), wire::field("fileName", &R::fileName),
            wire::field("fileUrl", &R::fileUrl), wire::field("fileType", &R::fileType),
            wire::field("fileSize", &R::fileSize), wire::field("description", &R::description),
            wire::field("attachmentTypeId", &R::attachmentTypeId),
            wire::field("attachmentTypeName", &R::attachmentTypeName),
            wire::field("uploadedByUsername", &R::uploadedByUsername), wire::field("extractedData", &R::extractedData),
            wire::field("validationStatus", &R::validationStatus),
            wire::field("validationMessage", &R::validationMessage),
        };
    }
};

// Says which attachment type goes with a project type, and in what number. isRequired and
// isOptional are separate flags, and nothing in this struct forces them to be opposites.
struct AttachmentConfigDto : wire::Record<AttachmentConfigDto> {
    QString id;
    QString projectTypeId;
    QString attachmentTypeId;
    QString attachmentTypeName;
    // The initialisers on the flags and counts give a default-built record defined values; without
    // them a plain local variable of this type would hold indeterminate ones.
    bool isRequired = false;
    bool isOptional = false;
    bool isAutoGenerated = false;
    qint64 minCount = 0;
    qint64 maxCount = 0;
    // No list and an empty list are distinct here, but toAttachmentConfig merges both into an
    // empty list.
    std::optional<QStringList> allowedFileTypes;
    std::optional<qint64> maxFileSizeMb;

    static constexpr const char* kTypeName = "AttachmentConfigDto";
    static constexpr auto fields()
    {
        using R = AttachmentConfigDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("projectTypeId", &R::projectTypeId),
            wire::field("attachmentTypeId", &R::attachmentTypeId),
            wire::field("attachmentTypeName", &R::attachmentTypeName), wire::field("isRequired", &R::isRequired),
            wire::field("isOptional", &R::isOptional), wire::field("isAutoGenerated", &R::isAutoGenerated),
            wire::field("minCount", &R::minCount), wire::field("maxCount", &R::maxCount),
            wire::field("allowedFileTypes", &R::allowedFileTypes), wire::field("maxFileSizeMb", &R::maxFileSizeMb),
        };
    }
};

// Its text form shows the password as "***".
struct ProjectCredentialDto : wire::Record<ProjectCredentialDto> {
    // A number, unlike the text ids of the other records; toCredential turns it into decimal text.
    qint64 id = 0;
    QString projectId;
    QString name;
    QString type;
    std::optional<QString> username;
    // The member holds the real value, and toCredential copies it on unchanged. Masking concerns
    // the record's text form.
    std::optional<QString> password;
    std::optional<QString> url;
    std::optional<QString> notes;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static constexpr const char* kTypeName = "ProjectCredentialDto";
    static constexpr auto fields()
    {
        using R = ProjectCredentialDto;
        // The Masked rule on "password" goes with the masked text form, so another member that
        // must not show up there needs the same rule.
        return std::tuple{wire::field("id", &R::id),
                          wire::field("projectId", &R::projectId),
                          wire::field("name", &R::name),
                          wire::field("type", &R::type),
                          wire::field("username", &R::username),
                          wire::field("password", &R::password, wire::Rule::Masked),
                          wire::field("url", &R::url),
                          wire::field("notes", &R::notes),
                          wire::field("createdAt", &R::createdAt),
                          wire::field("updatedAt", &R::updatedAt)};
    }
};

}  // namespace zarn

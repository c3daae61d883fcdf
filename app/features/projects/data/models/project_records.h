/*
 * Describes the project records as plain data: each struct pairs its JSON keys with its members in
 * fields(), and the wire::Record base supplies the shared reading. A plain member has no state for
 * "missing", while an optional one keeps a missing value apart from an empty, zero or false one.
 * Projects and members also have fromBackendJson(), which repairs the backend's looser shape
 * before the common read. The other records have no such step of their own.
 */
#pragma once

#include "core/models/wire_record.h"

namespace zarn {

// The backend's project side, one JSON object per record. Members are named after their JSON keys
// and listed in the backend's key order, which is also the order of fields().

struct ProjectDto : wire::Record<ProjectDto> {
    // After fromBackendJson() this may be "unknown", which several records can share, so it is not
    // a reliable unique key.
    QString id;
    QString title;
    std::optional<QString> description;
    // Empty when the backend named no type under either key, so check for that before looking up a
    // type.
    QString projectTypeId;
    std::optional<QString> projectTypeName;
    std::optional<QString> currentStageId;
    std::optional<QString> currentStageName;
    // Dates stay as the text received; nothing here parses them or checks that the start comes
    // before the end.
    std::optional<QString> startsAt;
    std::optional<QString> endsAt;
    // A budget of 0 is a real value and differs from no budget.
    std::optional<double> budget;
    // fromBackendJson() writes the text form of orgId here, so a numeric 7 arrives as "7".
    std::optional<QString> organizationId;
    std::optional<QString> createdAt;
    std::optional<QString> createdByUsername;
    // Has three states: a plain truth test on the optional asks whether the flag was sent, not
    // whether it is true.
    std::optional<bool> isActive;
    std::optional<bool> isArchived;
    std::optional<QString> avatarUrl;
    std::optional<QString> externalSource;
    std::optional<QString> externalId;
    // Holds only the id; the parent record itself is not nested here.
    std::optional<QString> parentProjectId;
    std::optional<qint64> level;
    // A count as received, separate from hasSubProjects; nothing here keeps the two in agreement.
    std::optional<qint64> subProjectsCount;
    std::optional<bool> hasSubProjects;
    std::optional<bool> isOrganizational;
    // Kept as raw JSON, as is updatedById, so check the value's type before reading it as a number
    // or text.
    std::optional<Json> createdById;
    std::optional<Json> updatedById;
    std::optional<QString> updatedAt;
    // Read in its own right as well: an input with typeId "7" and no projectTypeId gives "7" in
    // both members.
    std::optional<QString> typeId;
    std::optional<QString> categoryId;

    // fromBackendJson() passes this name to the wire helpers together with the JSON.
    static constexpr const char* kTypeName = "ProjectDto";
    // Ties each key to a pointer to its member. A new member needs an entry here too, since
    // declaring it alone links it to no JSON key.
    static constexpr auto fields()
    {
        using R = ProjectDto;
        // The tuple type is deduced from the entries, whose member types differ, so adding or
        // moving one changes the return type.
        return std::tuple{
            wire::field("id", &R::id), wire::field("title", &R::title), wire::field("description", &R::description),
            wire::field("projectTypeId", &R::projectTypeId), wire::field("projectTypeName", &R::projectTypeName),
            wire::field("currentStageId", &R::currentStageId), wire::field("currentStageName", &R::currentStageName),
            wire::field("startsAt", &R::startsAt), wire::field("endsAt", &R::endsAt), wire::field("budget", &R::budget),
            wire::field("organizationId", &R::organizationId), wire::field("createdAt", &R::createdAt),
            wire::field("createdByUsername", &R::createdByUsername), wire::field("isActive", &R::isActive),
            wire::field("isArchived", &R::isArchived), wire::field("avatarUrl", &R::avatarUrl),
            wire::field("externalSource", &R::externalSource), wire::field("externalId", &R::externalId),
            wire::field("parentProjectId", &R::parentProjectId), wire::field("level", &R::level),
            wire::field("subProjectsCount", &R::subProjectsCount), wire::field("hasSubProjects", &R::hasSubProjects),
            wire::field("isOrganizational", &R::isOrganizational), wire::field("createdById", &R::createdById),
            wire::field("updatedById", &R::updatedById), wire::field("updatedAt", &R::updatedAt),
            wire::field("typeId", &R::typeId), wire::field("categoryId", &R::categoryId),
        };
    }

    // The backend's own shape: a missing id becomes "unknown", a blank title "Untitled", "orgId" fills
    // organizationId, "typeId" fills a missing projectTypeId (else it is empty); then the strict read.
    static ProjectDto fromBackendJson(const Json& json);
};

// One stage of a project type. It is declared ahead of ProjectTypeDto, which holds a list of
// these.
struct ProjectStageDto : wire::Record<ProjectStageDto> {
    QString id;
    QString name;
    std::optional<QString> description;
    // Not optional, unlike the sortOrder of types and categories: a record built in code starts at
    // 0, which cannot be told from a 0 that was set.
    qint64 sortOrder = 0;
    // A record built in code starts inactive, so set this explicitly for a stage that should be
    // active.
    bool isActive = false;
    QString projectTypeId;

    static constexpr const char* kTypeName = "ProjectStageDto";
    static constexpr auto fields()
    {
        using R = ProjectStageDto;
        return std::tuple{wire::field("id", &R::id),
                          wire::field("name", &R::name),
                          wire::field("description", &R::description),
                          wire::field("sortOrder", &R::sortOrder),
                          wire::field("isActive", &R::isActive),
                          wire::field("projectTypeId", &R::projectTypeId)};
    }
};

// A project type with its place in the hierarchy and, when sent, its stages. Here the creator and
// updater are integers, whereas ProjectDto keeps its createdById and updatedById as raw JSON.
struct ProjectTypeDto : wire::Record<ProjectTypeDto> {
    QString id;
    std::optional<qint64> createdBy;
    std::optional<QString> createdAt;
    std::optional<qint64> updatedBy;
    std::optional<QString> updatedAt;
    QString title;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<bool> isArchived;
    // Optional, so a type without a parent needs no special id value to say so.
    std::optional<QString> parentId;
    std::optional<bool> isCategory;
    std::optional<qint64> level;
    std::optional<qint64> sortOrder;
    std::optional<QString> categoryId;
    std::optional<QString> categoryTitle;
    // No value means that no stages were given, while an empty list means a type with none. Test
    // the optional before going through the list.
    std::optional<QList<ProjectStageDto>> stages;
    // Left as raw JSON, so this record sets no shape for it.
    std::optional<Json> links;

    static constexpr const char* kTypeName = "ProjectTypeDto";
    static constexpr auto fields()
    {
        using R = ProjectTypeDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("createdBy", &R::createdBy), wire::field("createdAt", &R::createdAt),
            wire::field("updatedBy", &R::updatedBy), wire::field("updatedAt", &R::updatedAt),
            wire::field("title", &R::title), wire::field("description", &R::description),
            wire::field("isActive", &R::isActive), wire::field("isArchived", &R::isArchived),
            wire::field("parentId", &R::parentId), wire::field("isCategory", &R::isCategory),
            wire::field("level", &R::level), wire::field("sortOrder", &R::sortOrder),
            wire::field("categoryId", &R::categoryId), wire::field("categoryTitle", &R::categoryTitle),
            wire::field("stages", &R::stages), wire::field("links", &R::links),
        };
    }
};

// Close to ProjectTypeDto, but without parent, level or stages.
struct ProjectCategoryDto : wire::Record<ProjectCategoryDto> {
    QString id;
    std::optional<qint64> createdBy;
    std::optional<QString> createdAt;
    std::optional<qint64> updatedBy;
    std::optional<QString> updatedAt;
    // Optional here, though types and roles have a plain title, so code that shows a category must
    // handle a missing one.
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<bool> isArchived;
    std::optional<qint64> sortOrder;
    std::optional<Json> links;

    static constexpr const char* kTypeName = "ProjectCategoryDto";
    static constexpr auto fields()
    {
        using R = ProjectCategoryDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("createdBy", &R::createdBy), wire::field("createdAt", &R::createdAt),
            wire::field("updatedBy", &R::updatedBy), wire::field("updatedAt", &R::updatedAt),
            wire::field("title", &R::title), wire::field("description", &R::description),
            wire::field("isActive", &R::isActive), wire::field("isArchived", &R::isArchived),
            wire::field("sortOrder", &R::sortOrder), wire::field("links", &R::links),
        };
    }
};

// A role that a project member can have. It records a creator but, unlike types and categories, no
// updater.
struct ProjectRoleDto : wire::Record<ProjectRoleDto> {
    QString id;
    std::optional<qint64> createdBy;
    std::optional<QString> createdAt;
    QString title;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<Json> links;

    static constexpr const char* kTypeName = "ProjectRoleDto";
    static constexpr auto fields()
    {
        using R = ProjectRoleDto;
        return std::tuple{wire::field("id", &R::id),
                          wire::field("createdBy", &R::createdBy),
                          wire::field("createdAt", &R::createdAt),
                          wire::field("title", &R::title),
                          wire::field("description", &R::description),
                          wire::field("isActive", &R::isActive),
                          wire::field("links", &R::links)};
    }
};

// Links a user to a project by ids. The three ids are plain text, while the role and the joining
// time may be missing.
struct ProjectMemberDto : wire::Record<ProjectMemberDto> {
    QString id;
    // Empty after fromBackendJson() when the backend left it out, as is userId; check both before
    // using them in a lookup.
    QString projectId;
    QString userId;
    // fromBackendJson() does not convert this one to text as it does the three ids above; it
    // reaches the common read as it came.
    std::optional<QString> roleId;
    std::optional<QString> roleName;
    std::optional<QString> joinedAt;

    static constexpr const char* kTypeName = "ProjectMemberDto";
    // The keys are the members' own names, so renaming a member must leave the quoted key as it
    // is.
    static constexpr auto fields()
    {
        using R = ProjectMemberDto;
        return std::tuple{wire::field("id", &R::id),         wire::field("projectId", &R::projectId),
                          wire::field("userId", &R::userId), wire::field("roleId", &R::roleId),
                          wire::field("roleName", &R::roleName), wire::field("joinedAt", &R::joinedAt)};
    }

    // The backend's own shape: id, projectId and userId in their text form ("unknown", empty, empty
    // when missing); then the strict read.
    static ProjectMemberDto fromBackendJson(const Json& json);
};

}  // namespace zarn

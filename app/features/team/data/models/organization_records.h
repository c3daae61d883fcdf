/*
 * Describes an organization, its values and its pinned documents as plain values that wire::Record
 * handles through each struct's fields() list. The three are separate records: values and
 * documents point back by organizationId, and OrganizationDto contains neither. A member counts as
 * part of the record only when fields() names it, so declaration and list must change together.
 */
#pragma once

#include "core/models/wire_date_time.h"
#include "core/models/wire_record.h"

namespace zarn {

// The backend's organization: its profile, its values and its pinned documents. Unlike the people
// records these parse their date-times; "enabled" of a value or a document is held as isActive.

struct OrganizationDto : wire::Record<OrganizationDto> {
    // Optional here, while the other two records use a plain number: an organization can be held
    // without any id, and that differs from an id of 0.
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> authProviderEmailDomain;
    std::optional<QString> logoUrl;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> locale;
    // A parsed value, so code shared with the people records cannot treat the two kinds of
    // createdAt alike; there it is a QString.
    std::optional<wire::WireDateTime> createdAt;
    std::optional<wire::WireDateTime> updatedAt;
    // Keeps the backend's name, unlike the isActive of the two records below.
    std::optional<bool> enabled;
    std::optional<QString> story;
    std::optional<QString> vision;
    std::optional<QString> mission;
    std::optional<QString> location;

    static constexpr const char* kTypeName = "OrganizationDto";
    static constexpr auto fields()
    {
        using R = OrganizationDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("name", &R::name), wire::field("description", &R::description),
            wire::field("authProviderEmailDomain", &R::authProviderEmailDomain), wire::field("logoUrl", &R::logoUrl),
            wire::field("thumbnailUrl", &R::thumbnailUrl), wire::field("locale", &R::locale),
            wire::field("createdAt", &R::createdAt), wire::field("updatedAt", &R::updatedAt),
            wire::field("enabled", &R::enabled), wire::field("story", &R::story), wire::field("vision", &R::vision),
            wire::field("mission", &R::mission), wire::field("location", &R::location),
        };
    }
};

// id, organizationId and title are plain members, so a default-built value holds 0, 0 and an empty
// title instead of "absent".
struct OrganizationValueDto : wire::Record<OrganizationValueDto> {
    qint64 id = 0;
    qint64 organizationId = 0;
    QString title;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<wire::WireDateTime> createdAt;
    std::optional<wire::WireDateTime> updatedAt;
    // The creator and the last editor are bare ids here, where the people records keep a raw JSON
    // createdBy.
    std::optional<qint64> createdById;
    std::optional<qint64> updatedById;

    static constexpr const char* kTypeName = "OrganizationValueDto";
    // namedField() takes the JSON key first and the member's name second. Swapping them would tie
    // the member to a key "isActive" that the backend does not use.
    static constexpr auto fields()
    {
        using R = OrganizationValueDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("organizationId", &R::organizationId),
            wire::field("title", &R::title), wire::field("description", &R::description),
            wire::namedField("enabled", "isActive", &R::isActive), wire::field("createdAt", &R::createdAt),
            wire::field("updatedAt", &R::updatedAt), wire::field("createdById", &R::createdById),
            wire::field("updatedById", &R::updatedById),
        };
    }
};

struct OrganizationPinnedDocumentDto : wire::Record<OrganizationPinnedDocumentDto> {
    qint64 id = 0;
    qint64 organizationId = 0;
    // Text, and distinct from the numeric id above: id names the pinned entry, fileId the file it
    // refers to.
    QString fileId;
    std::optional<QString> fileName;
    std::optional<QString> fileType;
    // 64 bits wide, so sizes above 2147483647 still fit.
    std::optional<qint64> fileSize;
    std::optional<QString> filePath;
    std::optional<QString> fileUrl;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> category;
    // None and an empty list are different values: the first means no list is held, the second a
    // list without entries. The three id lists below work the same way.
    std::optional<QStringList> tags;
    // Only carried along; the record does no sorting, so whoever shows the documents has to apply
    // it and decide where those without an order go.
    std::optional<qint64> order;
    std::optional<bool> isActive;
    // Independent of isActive: the two flags can hold any combination, and each may also be none.
    std::optional<bool> isPinned;
    std::optional<wire::WireDateTime> pinnedAt;
    std::optional<qint64> pinnedById;
    std::optional<QString> pinnedByName;
    std::optional<QString> accessLevel;
    // These ids are texts, while the people records hold departmentId and teamId as numbers.
    // Matching a user's department 12 against this list means looking for "12".
    std::optional<QStringList> departmentIds;
    std::optional<QStringList> teamIds;
    std::optional<QStringList> roleIds;
    std::optional<wire::WireDateTime> createdAt;
    std::optional<wire::WireDateTime> updatedAt;
    std::optional<qint64> createdById;
    std::optional<qint64> updatedById;

    static constexpr const char* kTypeName = "OrganizationPinnedDocumentDto";
    // Follows the order of the members above, so a member left out is easy to spot by comparing
    // the two lists.
    static constexpr auto fields()
    {
        using R = OrganizationPinnedDocumentDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("organizationId", &R::organizationId),
            wire::field("fileId", &R::fileId), wire::field("fileName", &R::fileName),
            wire::field("fileType", &R::fileType), wire::field("fileSize", &R::fileSize),
            wire::field("filePath", &R::filePath), wire::field("fileUrl", &R::fileUrl),
            wire::field("title", &R::title), wire::field("description", &R::description),
            wire::field("category", &R::category), wire::field("tags", &R::tags), wire::field("order", &R::order),
            wire::namedField("enabled", "isActive", &R::isActive), wire::field("isPinned", &R::isPinned),
            wire::field("pinnedAt", &R::pinnedAt), wire::field("pinnedById", &R::pinnedById),
            wire::field("pinnedByName", &R::pinnedByName), wire::field("accessLevel", &R::accessLevel),
            wire::field("departmentIds", &R::departmentIds), wire::field("teamIds", &R::teamIds),
            wire::field("roleIds", &R::roleIds), wire::field("createdAt", &R::createdAt),
            wire::field("updatedAt", &R::updatedAt), wire::field("createdById", &R::createdById),
            wire::field("updatedById", &R::updatedById),
        };
    }
};

}  // namespace zarn

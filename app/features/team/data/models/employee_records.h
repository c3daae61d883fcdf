/*
 * Describes the people records as plain values, each with a fields() list that ties a JSON key to
 * a member. Every struct passes itself to wire::Record, which gives the shared record code access
 * to that list and to kTypeName. A new member therefore takes two edits, the declaration and an
 * entry in fields(). The small records come first because EmployeeDto holds them by value and
 * needs their full definitions, while UserProfileDto refers to the same things by id only.
 */
#pragma once

#include "core/models/wire_record.h"

namespace zarn {

// The backend's people of an organization, one JSON object per record. Members are named after their
// JSON keys and listed in the backend's key order. Date-times stay the texts the backend sent.

// Team, department and country share one shape but stay distinct types: a team never equals a
// department with the same values.
template <typename Derived>
struct NamedUnitDto : wire::Record<Derived> {
    // A default-built record also holds 0, so 0 alone does not tell whether an id was ever set.
    // The optional members can express absence.
    qint64 id = 0;
    std::optional<qint64> organizationId;
    QString name;
    std::optional<QString> description;
    // Three states: none, false and true. Testing the optional itself only asks whether a value is
    // present, so an enabled of false would pass such a test; compare the contained value instead.
    std::optional<bool> enabled;

    // Taken as they are, the member pointers would belong to NamedUnitDto<Derived>. The casts
    // retype them to Derived, so the list speaks of TeamDto or CountryDto itself. Derived is still
    // incomplete while this base is being instantiated; that works because the body is compiled
    // only once fields() is used.
    static constexpr auto fields()
    {
        using R = NamedUnitDto<Derived>;
        return std::tuple{wire::field("id", static_cast<qint64 Derived::*>(&R::id)),
                          wire::field("organizationId", static_cast<std::optional<qint64> Derived::*>(&R::organizationId)),
                          wire::field("name", static_cast<QString Derived::*>(&R::name)),
                          wire::field("description", static_cast<std::optional<QString> Derived::*>(&R::description)),
                          wire::field("enabled", static_cast<std::optional<bool> Derived::*>(&R::enabled))};
    }
};

// Inherits all members and the fields() list; only the type name is its own. A member added to
// NamedUnitDto therefore appears in departments and countries too.
struct TeamDto : NamedUnitDto<TeamDto> {
    // The shared base cannot supply this, as it would be the same text for all three units.
    static constexpr const char* kTypeName = "TeamDto";
};

struct DepartmentDto : NamedUnitDto<DepartmentDto> {
    static constexpr const char* kTypeName = "DepartmentDto";
};

struct CountryDto : NamedUnitDto<CountryDto> {
    static constexpr const char* kTypeName = "CountryDto";
};

// Does not use NamedUnitDto, since a city belongs to a country instead of an organization and has
// no description.
struct CityDto : wire::Record<CityDto> {
    qint64 id = 0;
    std::optional<qint64> countryId;
    QString name;
    std::optional<bool> enabled;

    static constexpr const char* kTypeName = "CityDto";
    static constexpr auto fields()
    {
        using R = CityDto;
        return std::tuple{wire::field("id", &R::id), wire::field("countryId", &R::countryId),
                          wire::field("name", &R::name), wire::field("enabled", &R::enabled)};
    }
};

// Has the five members of NamedUnitDto plus two times, and lists them itself so that the times
// follow in the same tuple.
struct UserTypeDto : wire::Record<UserTypeDto> {
    qint64 id = 0;
    std::optional<qint64> organizationId;
    QString name;
    std::optional<QString> description;
    std::optional<bool> enabled;
    // Being text, times compare by spelling and not by instant: "10:00Z" and "11:00+01:00" name
    // the same moment but are unequal here.
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static constexpr const char* kTypeName = "UserTypeDto";
    static constexpr auto fields()
    {
        using R = UserTypeDto;
        return std::tuple{wire::field("id", &R::id),
                          wire::field("organizationId", &R::organizationId),
                          wire::field("name", &R::name),
                          wire::field("description", &R::description),
                          wire::field("enabled", &R::enabled),
                          wire::field("createdAt", &R::createdAt),
                          wire::field("updatedAt", &R::updatedAt)};
    }
};

// A user's profile as the backend sends it, password included: the text form shows "***" for it.
struct UserProfileDto : wire::Record<UserProfileDto> {
    qint64 id = 0;
    std::optional<QString> username;
    std::optional<QString> title;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> address;
    // From here to userTypeId the profile carries bare ids; the matching names have to come from
    // elsewhere, such as the nested records of EmployeeDto.
    std::optional<qint64> organizationId;
    std::optional<qint64> countryId;
    std::optional<qint64> cityId;
    std::optional<qint64> departmentId;
    std::optional<qint64> teamId;
    std::optional<qint64> userTypeId;
    std::optional<QString> locale;
    std::optional<QString> timeZone;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<QString> lastLogin;
    // Kept as raw JSON, so this record fixes no shape for it. Code that reads it must check what
    // kind of value it holds; the same goes for roles.
    std::optional<Json> createdBy;
    // A member of its own, not computed from firstName and lastName: changing one of those leaves
    // fullName and initials as they were.
    std::optional<QString> fullName;
    std::optional<bool> systemAdmin;
    std::optional<bool> orgAdmin;
    std::optional<bool> enabled;
    std::optional<QString> initials;
    std::optional<Json> roles;
    std::optional<QString> profilePictureUrl;
    std::optional<QString> password;

    static constexpr const char* kTypeName = "UserProfileDto";
    // The password entry is the only one with wire::Rule::Masked. The rule belongs to the entry
    // and not to the member's type, so another secret member would need it stated again.
    static constexpr auto fields()
    {
        using R = UserProfileDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("username", &R::username), wire::field("title", &R::title),
            wire::field("firstName", &R::firstName), wire::field("lastName", &R::lastName),
            wire::field("email", &R::email), wire::field("phone", &R::phone), wire::field("address", &R::address),
            wire::field("organizationId", &R::organizationId), wire::field("countryId", &R::countryId),
            wire::field("cityId", &R::cityId), wire::field("departmentId", &R::departmentId),
            wire::field("teamId", &R::teamId), wire::field("userTypeId", &R::userTypeId),
            wire::field("locale", &R::locale), wire::field("timeZone", &R::timeZone),
            wire::field("createdAt", &R::createdAt), wire::field("updatedAt", &R::updatedAt),
            wire::field("lastLogin", &R::lastLogin), wire::field("createdBy", &R::createdBy),
            wire::field("fullName", &R::fullName), wire::field("systemAdmin", &R::systemAdmin),
            wire::field("orgAdmin", &R::orgAdmin), wire::field("enabled", &R::enabled),
            wire::field("initials", &R::initials), wire::field("roles", &R::roles),
            wire::field("profilePictureUrl", &R::profilePictureUrl),
            wire::field("password", &R::password, wire::Rule::Masked),
        };
    }
};

// Holds the person twice over: the nested user profile and flat members such as firstName, email
// and locale. They are independent, so setting one side does not change the other, and either may
// be absent.
struct EmployeeDto : wire::Record<EmployeeDto> {
    qint64 id = 0;
    std::optional<UserProfileDto> user;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> address;
    std::optional<TeamDto> team;
    std::optional<DepartmentDto> department;
    std::optional<UserTypeDto> userType;
    std::optional<CountryDto> country;
    // The city has a countryId of its own, separate from the country member above; nothing in this
    // record ties the two together.
    std::optional<CityDto> city;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> avatar;
    std::optional<bool> enabled;
    std::optional<QString> locale;
    std::optional<QString> timeZone;
    std::optional<QString> lastLogin;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    std::optional<Json> createdBy;

    static constexpr const char* kTypeName = "EmployeeDto";
    // The nested records are listed like the plain values; each brings its own fields() list for
    // its inner keys.
    static constexpr auto fields()
    {
        using R = EmployeeDto;
        return std::tuple{
            wire::field("id", &R::id), wire::field("user", &R::user), wire::field("username", &R::username),
            wire::field("firstName", &R::firstName), wire::field("lastName", &R::lastName),
            wire::field("name", &R::name), wire::field("title", &R::title), wire::field("address", &R::address),
            wire::field("team", &R::team), wire::field("department", &R::department),
            wire::field("userType", &R::userType), wire::field("country", &R::country), wire::field("city", &R::city),
            wire::field("email", &R::email), wire::field("phone", &R::phone), wire::field("avatar", &R::avatar),
            wire::field("enabled", &R::enabled), wire::field("locale", &R::locale),
            wire::field("timeZone", &R::timeZone), wire::field("lastLogin", &R::lastLogin),
            wire::field("createdAt", &R::createdAt), wire::field("updatedAt", &R::updatedAt),
            wire::field("createdBy", &R::createdBy),
        };
    }
};

}  // namespace zarn

/*
 * Supplies the JSON bodies and the GET routes with which a fake backend answers the diagnostics
 * tests. scriptAllServices parses each constant and installs it on the FakeBackend, either bare or
 * wrapped by listEnvelope, so a full run also covers the different envelope shapes. The ids tie
 * the answers together: the task, its comments and its activities all belong to k1, the first
 * entry of the task list. Tests install these routes first and then override single ones. Their
 * expected lines quote the values here, so the two have to change together.
 */
#pragma once

// The fake backend's answers for the diagnostics tests (kept apart: moc cannot read raw strings).
#include "core/json.h"
#include "fake_backend.h"

namespace zarn::test::diagnostics {

inline const char* kOrganization = R"({"id":7,"name":"Acme Labs"})";
inline const char* kValues = R"([{"id":3,"organizationId":1,"title":"Integrity","enabled":true}])";
inline const char* kPinned = R"([{"id":9,"organizationId":1,"fileId":"f-9","title":"Handbook"}])";
// The second employee has no last name or email, so the test's line for it reads "Bruno null
// (null)".
inline const char* kEmployees = R"([{"id":1,"firstName":"Amira","lastName":"Haddad","email":"amira@acme.test"},
 {"id":2,"firstName":"Bruno"}])";
inline const char* kDepartments = R"([{"id":1,"organizationId":1,"name":"Ops","enabled":true},{"id":2,"name":"Legal"}])";
inline const char* kTeams = R"([{"id":4,"organizationId":1,"name":"Core","enabled":false}])";
// Seven categories: all of them are listed.
inline const char* kCategories = R"([{"id":"c1","title":"A"},{"id":"c2","title":"B"},{"id":"c3","title":"C"},
 {"id":"c4","title":"D"},{"id":"c5","title":"E"},{"id":"c6","title":"F"},{"id":"c7","title":"G"}])";
// The second type has no parentId, which the log shows as "Parent: None" and not as null.
inline const char* kTypes = R"([{"id":"t1","title":"Build","parentId":"t0"},{"id":"t2","title":"Root"}])";
inline const char* kProjects = R"([{"id":"p1","title":"Alpha"}])";
inline const char* kRoles = R"([{"id":"r1","title":"Lead"},{"id":"r2","title":"Member"}])";
// k1 must stay first: the calls for one task, its comments and its activities take their id from
// this list, and only k1 has routes. k2 has no status, to show a null one.
inline const char* kTasks = R"([{"id":"k1","title":"Write plan","projectId":"p1","status":"TODO"},
 {"id":"k2","title":"Review","projectId":"p1"}])";
// Description and priority absent.
inline const char* kTask = R"({"id":"k1","title":"Write plan","projectId":"p1","status":"TODO"})";
inline const char* kComments = R"([{"id":"n1","taskId":"k1","content":"Looks good"}])";
inline const char* kActivities = R"([{"id":"a1","taskId":"k1","type":"STATUS","description":"moved",
 "metadata":{"from":"TODO"},"createdById":4}])";

inline Json parsed(const char* text) { return Json::parse(text); }

// Every read route of the four services answering.
inline void scriptAllServices(FakeBackend& fake)
{
    fake.on("GET", QStringLiteral("/api/organization/info"), FakeBackendReply::json(parsed(kOrganization)));
    fake.on("GET", QStringLiteral("/api/organization/values"), FakeBackendReply::json(listEnvelope(parsed(kValues))));
    // This list comes in the Data envelope and the project types in the Embedded one; the other
    // wrapped lists use the default shape.
    fake.on("GET", QStringLiteral("/api/organization/pinned-documents"),
            FakeBackendReply::json(listEnvelope(parsed(kPinned), EnvelopeShape::Data)));
    // The three admin lists are sent as bare arrays, without an envelope.
    fake.on("GET", QStringLiteral("/api/admin/organization/employees"), FakeBackendReply::json(parsed(kEmployees)));
    fake.on("GET", QStringLiteral("/api/admin/organization/departments"), FakeBackendReply::json(parsed(kDepartments)));
    fake.on("GET", QStringLiteral("/api/admin/organization/teams"), FakeBackendReply::json(parsed(kTeams)));
    fake.on("GET", QStringLiteral("/api/v1/projects/categories"), FakeBackendReply::json(listEnvelope(parsed(kCategories))));
    fake.on("GET", QStringLiteral("/api/v1/projects/types"),
            FakeBackendReply::json(listEnvelope(parsed(kTypes), EnvelopeShape::Embedded)));
    fake.on("GET", QStringLiteral("/api/v1/projects"), FakeBackendReply::json(listEnvelope(parsed(kProjects))));
    fake.on("GET", QStringLiteral("/api/v1/projects/project-roles"), FakeBackendReply::json(listEnvelope(parsed(kRoles))));
    fake.on("GET", QStringLiteral("/api/v1/projects/tasks"), FakeBackendReply::json(listEnvelope(parsed(kTasks))));
    fake.on("GET", QStringLiteral("/api/v1/projects/tasks/k1"), FakeBackendReply::json(parsed(kTask)));
    fake.on("GET", QStringLiteral("/api/v1/projects/tasks/k1/comments"), FakeBackendReply::json(listEnvelope(parsed(kComments))));
    fake.on("GET", QStringLiteral("/api/v1/projects/tasks/k1/activity"), FakeBackendReply::json(listEnvelope(parsed(kActivities))));
}

}  // namespace zarn::test::diagnostics

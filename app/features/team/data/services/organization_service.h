#pragma once

#include "core/models/hateoas_response.h"
#include "core/services/http_service.h"
#include "core/services/service_locator.h"
#include "features/team/data/models/organization_records.h"

#include <QCoroTask>

namespace zarn {

// The backend's view of the caller's organization: its profile (one JSON object) and its values and
// pinned documents (list envelopes in any of the backend's shapes). Stateless; a reply without a body,
// of the wrong JSON kind, or with an item its reader rejects fails the call.
class OrganizationService {
public:
    static constexpr const char* kInfoPath = "/api/organization/info";
    static constexpr const char* kValuesPath = "/api/organization/values";
    static constexpr const char* kPinnedDocumentsPath = "/api/organization/pinned-documents";

    explicit OrganizationService(HttpService& http = serviceLocator().get<HttpService>()) : m_http(http) {}

    QCoro::Task<OrganizationDto> getOrganization();
    QCoro::Task<HateoasResponse<OrganizationValueDto>> getOrganizationValues();
    QCoro::Task<HateoasResponse<OrganizationPinnedDocumentDto>> getPinnedDocuments();

private:
    HttpService& m_http;
};

}  // namespace zarn

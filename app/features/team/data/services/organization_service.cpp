/*
 * Loads the organization's profile, values and pinned documents, one GET per call. Each reply must
 * pass the same object check before a record or list envelope is read from it.
 */
#include "organization_service.h"

#include "core/models/backend_reply.h"

namespace zarn {

namespace {

// Hands back a reference, so each caller keeps the response in a local until parsing is done.
const Json& objectBody(const HttpResponse& response)
{
    return wire::requireObject(backend_reply::requireBody(response), "The organization reply");
}

}  // namespace

QCoro::Task<OrganizationDto> OrganizationService::getOrganization()
{
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kInfoPath));
    co_return OrganizationDto::fromJson(objectBody(response));
}

QCoro::Task<HateoasResponse<OrganizationValueDto>> OrganizationService::getOrganizationValues()
{
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kValuesPath));
    // The envelope reader handles the list's shape and gets the item reader as a function.
    co_return HateoasResponse<OrganizationValueDto>::fromJson(objectBody(response), &OrganizationValueDto::fromJson);
}

QCoro::Task<HateoasResponse<OrganizationPinnedDocumentDto>> OrganizationService::getPinnedDocuments()
{
    const HttpResponse response = co_await m_http.client().get(QLatin1String(kPinnedDocumentsPath));
    co_return HateoasResponse<OrganizationPinnedDocumentDto>::fromJson(objectBody(response),
                                                                        &OrganizationPinnedDocumentDto::fromJson);
}

}  // namespace zarn

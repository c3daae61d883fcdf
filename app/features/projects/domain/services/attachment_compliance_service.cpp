/*
 * Checks each required configuration against the whole attachment list and tallies the outcome in
 * one pass, keeping no state between calls.
 */
#include "attachment_compliance_service.h"

#include <algorithm>

namespace zarn {

AttachmentCompliance AttachmentComplianceService::calculate(const QList<Attachment>& attachments,
                                                            const QList<AttachmentConfig>& configs)
{
    AttachmentCompliance compliance;
    for (const AttachmentConfig& config : configs) {
        if (!config.isRequired)
            continue;
        ++compliance.requiredCount;
        const auto count = std::count_if(attachments.begin(), attachments.end(), [&](const Attachment& attachment) {
            return attachment.attachmentTypeId && *attachment.attachmentTypeId == config.attachmentTypeId;
        });
        // With minimums 2 and 1 and one attachment of each type, the result is 2 required, 1
        // satisfied, 1 missing. A minimum of 0 is met by no attachments.
        if (count < config.minCount)
            compliance.missingTypeNames << config.attachmentTypeName;
        else
            ++compliance.satisfiedCount;
    }
    return compliance;
}

}  // namespace zarn

#pragma once

#include "features/projects/domain/entities/project_entities.h"

namespace zarn {

// How far a project's documents meet the requirements of its type. requiredCount is always
// satisfiedCount plus the number of missing names.
struct AttachmentCompliance {
    qint64 requiredCount = 0;
    qint64 satisfiedCount = 0;
    QStringList missingTypeNames;

    bool operator==(const AttachmentCompliance&) const = default;
};

class AttachmentComplianceService {
public:
    // Only required configurations count, each on its own: one is satisfied when at least minCount
    // attachments carry its type id (whatever their validation status); otherwise its type name is
    // missing, once per such configuration.
    static AttachmentCompliance calculate(const QList<Attachment>& attachments, const QList<AttachmentConfig>& configs);
};

}  // namespace zarn

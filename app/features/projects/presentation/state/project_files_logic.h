#pragma once

#include "features/projects/domain/entities/project_entities.h"

#include <QList>
#include <QString>

namespace zarn {

// One required document type and how far the uploads meet it. Every upload of the type counts,
// whatever its validation status.
struct RequirementCard {
    QString attachmentTypeId;
    QString name;
    qint64 count = 0;
    qint64 minCount = 0;
    bool met = false;
    QString subtitle;  // "Requirement met (1/1)" or "Missing (0/2 required)"
};
QList<RequirementCard> requirementCards(const QList<Attachment>& attachments, const QList<AttachmentConfig>& configs);

enum class FileStatus { Validated, Invalid, Pending };

struct FileCard {
    QString id;
    QString title;        // file name, else type name, else "Unknown File"
    QString description;  // empty when absent
    QString icon;         // an icon name of the shared icon set
    FileStatus status = FileStatus::Pending;
    QString statusTip;    // the tooltip of a validated or invalid file
};
FileCard fileCard(const Attachment& attachment);

// The icon of an attachment type name, by case-sensitive containment, first match wins.
QString attachmentIcon(const std::optional<QString>& typeName);

// The icon of a credential type ("login", "api_key", "ssh", "database", else a key).
QString credentialIcon(const QString& type);

// What a masked password shows: always twelve bullets, so its length is not given away.
QString maskedPassword();

}  // namespace zarn

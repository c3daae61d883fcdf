/*
 * Prepares what the project's attachments and credentials display: upload progress for each
 * required document type, a card for an uploaded file, and icon names. The functions keep no state
 * and work only from their arguments. Absent optional values are replaced by fallback texts here,
 * so the cards hold plain strings.
 */
#include "project_files_logic.h"

namespace zarn {

QList<RequirementCard> requirementCards(const QList<Attachment>& attachments, const QList<AttachmentConfig>& configs)
{
    QList<RequirementCard> cards;
    for (const AttachmentConfig& config : configs) {
        // Optional document types get no card, even when files of that type were uploaded.
        if (!config.isRequired)
            continue;
        RequirementCard card;
        card.attachmentTypeId = config.attachmentTypeId;
        card.name = config.attachmentTypeName;
        card.minCount = config.minCount;
        // Rescans the uploads for each required type, matching by type id and not by name. The
        // cards keep the order of the configs.
        for (const Attachment& attachment : attachments)
            if (attachment.attachmentTypeId == config.attachmentTypeId)
                ++card.count;
        // A minimum of 0 is met without uploads and reads "Requirement met (0/0)"; one upload of
        // two gives "Missing (1/2 required)".
        card.met = card.count >= card.minCount;
        card.subtitle = card.met ? QStringLiteral("Requirement met (%1/%2)").arg(card.count).arg(card.minCount)
                                 : QStringLiteral("Missing (%1/%2 required)").arg(card.count).arg(card.minCount);
        cards.push_back(card);
    }
    return cards;
}

QString attachmentIcon(const std::optional<QString>& typeName)
{
    if (!typeName)
        return QStringLiteral("insert_drive_file");
    const QString& name = *typeName;
    // The order decides when several words occur: "pdf document" also contains "doc" but gets the
    // PDF icon, because that test comes first.
    if (name.contains(QStringLiteral("image")))
        return QStringLiteral("image");
    if (name.contains(QStringLiteral("pdf")))
        return QStringLiteral("picture_as_pdf");
    if (name.contains(QStringLiteral("word")) || name.contains(QStringLiteral("doc")))
        return QStringLiteral("description");
    if (name.contains(QStringLiteral("sheet")) || name.contains(QStringLiteral("excel")))
        return QStringLiteral("table_chart");
    return QStringLiteral("insert_drive_file");
}

FileCard fileCard(const Attachment& attachment)
{
    FileCard card;
    card.id = attachment.id;
    // Only an absent file name falls through to the type name; an empty one is kept as the title.
    card.title = attachment.fileName ? *attachment.fileName
                 : attachment.attachmentTypeName ? *attachment.attachmentTypeName
                                                  : QStringLiteral("Unknown File");
    card.description = attachment.description.value_or(QString());
    card.icon = attachmentIcon(attachment.attachmentTypeName);
    // Any other status, or none, leaves the card at its default, Pending, with an empty tip.
    const QString status = attachment.validationStatus.value_or(QString());
    if (status == QStringLiteral("VALIDATED")) {
        card.status = FileStatus::Validated;
        card.statusTip = attachment.extractedData.value_or(QStringLiteral("Validated"));
    } else if (status == QStringLiteral("INVALID")) {
        card.status = FileStatus::Invalid;
        card.statusTip = attachment.validationMessage.value_or(QStringLiteral("Validation failed"));
    }
    return card;
}

QString credentialIcon(const QString& type)
{
    // Lower-cased first, so "SSH" and "ssh" get the same icon, unlike the case-sensitive match in
    // attachmentIcon.
    const QString lower = type.toLower();
    if (lower == QStringLiteral("login"))
        return QStringLiteral("login");
    if (lower == QStringLiteral("api_key"))
        return QStringLiteral("api");
    if (lower == QStringLiteral("ssh"))
        return QStringLiteral("terminal");
    if (lower == QStringLiteral("database"))
        return QStringLiteral("storage");
    return QStringLiteral("key");
}

QString maskedPassword() { return QString(12, QChar(0x2022)); }

}  // namespace zarn

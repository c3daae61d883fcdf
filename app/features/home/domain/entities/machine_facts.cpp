/*
 * Reduces several simultaneous connections to one label. The order of the checks is the priority:
 * Wifi listed before Ethernet still reads "Ethernet".
 */
#include "machine_facts.h"

namespace zarn {

QString connectionTypeText(const QList<ConnectionKind>& kinds)
{
    if (kinds.contains(ConnectionKind::Ethernet))
        return QStringLiteral("Ethernet");
    if (kinds.contains(ConnectionKind::Wifi))
        return QStringLiteral("WiFi");
    if (kinds.contains(ConnectionKind::Mobile))
        return QStringLiteral("Mobile");
    if (kinds.contains(ConnectionKind::None))
        return QStringLiteral("No Connection");
    return QStringLiteral("Unknown");
}

}  // namespace zarn

#include "core/qml/qml_type_files.h"

#include "core/qml/qmldir_lines.h"

#include <QFile>
#include <QStringView>

namespace zarn {

namespace {

// The module "Zarn" and the modules its qmldir imports ("import Zarn.Ui"): a walk over the whole
// resource tree instead took milliseconds at the first page.
QHash<QString, QUrl> readAll()
{
    QHash<QString, QUrl> types;
    QStringList folders{QStringLiteral(":/Zarn/")};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QFile file(folders[i] + QStringLiteral("qmldir"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const auto found = QmlTypeFiles::parse(text, folders[i]);
        for (auto entry = found.constBegin(); entry != found.constEnd(); ++entry)
            types.insert(entry.key(), entry.value());
        if (i > 0)
            continue;
        forEachQmldirLine(text, [&folders](const QList<QStringView>& words) {
            if (words.size() >= 2 && words[0] == u"import" && words[1].startsWith(u"Zarn."))
                folders.append(QStringLiteral(":/") + words[1].toString().replace(u'.', u'/') + u'/');
        });
    }
    return types;
}

}  // namespace

QUrl QmlTypeFiles::url(const QString& typeName)
{
    // Read once: the resources never change while the process runs.
    static const QHash<QString, QUrl> types = readAll();
    return types.value(typeName);
}

QHash<QString, QUrl> QmlTypeFiles::parse(const QString& qmldir, const QString& folder)
{
    QString base = folder;
    QList<std::pair<QString, QString>> entries;
    forEachQmldirLine(qmldir, [&base, &entries](const QList<QStringView>& words) {
        if (words.size() == 2 && words[0] == u"prefer")
            base = words[1].toString();
        // "Type 1.0 path/Type.qml": a type name starts with a capital letter.
        else if (words.size() == 3 && words[0].front().isUpper() && words[2].endsWith(u".qml"))
            entries.append({words[0].toString(), words[2].toString()});
    });
    if (!base.endsWith(u'/'))
        base += u'/';
    // ":/Zarn/Ui/" is the resource path; "qrc:/Zarn/Ui/" its URL.
    const QString prefix = base.startsWith(u':') ? QStringLiteral("qrc") + base : base;
    QHash<QString, QUrl> types;
    for (const auto& [name, path] : entries)
        types.insert(name, QUrl(prefix + path));
    return types;
}

}  // namespace zarn

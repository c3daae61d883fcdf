#pragma once

// One entry of the JSON editor's template menu, written by the screen that embeds the editor.

#include <QObject>
#include <QtQmlIntegration>

namespace zarn {

class JsonTemplate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString json MEMBER m_json NOTIFY changed)
    Q_PROPERTY(QString description MEMBER m_description NOTIFY changed)
    // A Material icon name, as Icon takes it.
    Q_PROPERTY(QString icon MEMBER m_icon NOTIFY changed)

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    QString m_json;
    QString m_description;
    QString m_icon;
};

}  // namespace zarn

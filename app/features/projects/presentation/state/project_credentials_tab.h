#pragma once

#include "project_detail_holder.h"
#include "project_tab_views.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace zarn {

// What the credentials tab shows of a project's detail, and its copy action. Passwords stay here:
// the list carries only whether there is one, the card asks for the text only while it is revealed,
// and a copy goes from here to the clipboard. Nothing here writes a value to the log.
class ProjectCredentialsTabModel : public zarn::ProjectTabView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<zarn::ProjectCredentialRow> credentials READ credentials NOTIFY changed)
    // Why the credentials did not arrive; empty when they did.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using ProjectTabView::ProjectTabView;

    QList<ProjectCredentialRow> credentials() const;
    QString error() const { return state() ? state()->credentialsError : QString(); }

    // The password row's text: the password while revealed, else twelve bullets.
    Q_INVOKABLE QString passwordText(int index, bool revealed) const;
    // Puts the field ("URL", "Username" or "Password") of credential `index` on the clipboard and
    // says so ("Password copied to clipboard").
    Q_INVOKABLE void copy(int index, const QString& field);

Q_SIGNALS:
    void copied(const QString& message);

private:
    const Credential* at(int index) const;
};

}  // namespace zarn

/*
 * Shapes the credentials held in the shared detail state into display rows, and serves a single
 * password or a clipboard copy on request by row index. Each call reads the current state anew and
 * nothing is cached, so an index is meaningful only against the list as it stands at that moment.
 */
#include "project_credentials_tab.h"

#include "project_files_logic.h"
#include "projects_platform.h"

namespace zarn {

namespace {

QString present(const std::optional<QString>& value) { return value.value_or(QString()); }

}  // namespace

QList<ProjectCredentialRow> ProjectCredentialsTabModel::credentials() const
{
    QList<ProjectCredentialRow> out;
    if (!state())
        return out;
    // Rows keep the order of the state's list, because at() takes the same index back.
    for (const Credential& credential : state()->credentials)
        out.append({credential.name, credential.type.toUpper(), credentialIcon(credential.type),
                    present(credential.url), !present(credential.url).isEmpty(), present(credential.username),
                    !present(credential.username).isEmpty(), !present(credential.password).isEmpty()});
    return out;
}

const Credential* ProjectCredentialsTabModel::at(int index) const
{
    if (!state() || index < 0 || index >= state()->credentials.size())
        return nullptr;
    return &state()->credentials[index];
}

QString ProjectCredentialsTabModel::passwordText(int index, bool revealed) const
{
    const Credential* credential = at(index);
    if (!credential)
        return {};
    // The mask is the same for a missing password.
    return revealed ? present(credential->password) : maskedPassword();
}

void ProjectCredentialsTabModel::copy(int index, const QString& field)
{
    const Credential* credential = at(index);
    if (!credential)
        return;
    std::optional<QString> value;
    if (field == QStringLiteral("URL"))
        value = credential->url;
    else if (field == QStringLiteral("Username"))
        value = credential->username;
    else if (field == QStringLiteral("Password"))
        value = credential->password;
    // An unknown field name, matched by exact case, also ends here, leaving the clipboard
    // untouched and copied() unsent.
    if (!value || value->isEmpty())
        return;
    projectsClipboard().setText(*value);
    Q_EMIT copied(field + QStringLiteral(" copied to clipboard"));
}

}  // namespace zarn

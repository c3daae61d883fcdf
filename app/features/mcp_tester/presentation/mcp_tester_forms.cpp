/*
 * Holds what the user types into the connection and execution forms, checks it, and hands it to
 * the tester. The connection form checks the address, gathers the header rows into one list and
 * starts a test; the execution form parses the arguments text and starts a tool run. Both start
 * the work without waiting, so a true return means started, and the outcome shows up in the
 * tester. The tester is held weakly and may be absent, in which case nothing is started.
 */
#include "mcp_tester_forms.h"

#include "core/utils/fire_and_forget.h"
#include "features/mcp_tester/domain/mcp_tester_log.h"
#include "mcp_tester_notifier.h"

namespace zarn {

void HeaderRowsModel::add()
{
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    // The row starts blank; headers() leaves it out until it has a name.
    m_rows.append({QString(), QString()});
    endInsertRows();
    Q_EMIT countChanged();
}

void HeaderRowsModel::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void HeaderRowsModel::setName(int row, const QString& name)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].first == name)
        return;
    m_rows[row].first = name;
    // The mask is worked out from the name, so a new name can change both roles.
    Q_EMIT dataChanged(index(row), index(row), {NameRole, MaskedRole});
}

void HeaderRowsModel::setValue(int row, const QString& value)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].second == value)
        return;
    m_rows[row].second = value;
    Q_EMIT dataChanged(index(row), index(row), {ValueRole});
}

void HeaderRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    Q_EMIT countChanged();
}

// Names are compared exactly, so "X" and "x" stay two headers. A repeated name keeps its first
// place but takes the last value: rows A=1, B=2, A=3 give A=3, B=2.
HttpHeaders HeaderRowsModel::headers() const
{
    HttpHeaders out;
    for (const auto& [name, value] : m_rows) {
        if (name.isEmpty())
            continue;
        auto same = std::find_if(out.begin(), out.end(), [&name](const auto& header) { return header.first == name; });
        if (same != out.end())
            same->second = value;
        else
            out.emplace_back(name, value);
    }
    return out;
}

// Matches any part of the name, in any case: "Authorization" and "X-Api-Key" are both masked. This
// affects the display only; headers() still returns the real value.
bool HeaderRowsModel::masks(const QString& name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("auth")) || lower.contains(QLatin1String("key"));
}

// The list is flat: a valid parent is a row, and rows have no children.
int HeaderRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant HeaderRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto& row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.first;
    case ValueRole:
        return row.second;
    case MaskedRole:
        return masks(row.first);
    default:
        return {};
    }
}

QHash<int, QByteArray> HeaderRowsModel::roleNames() const
{
    return {{NameRole, "name"}, {ValueRole, "value"}, {MaskedRole, "masked"}};
}

ConnectionForm::ConnectionForm(QObject* parent) : QObject(parent) {}

void ConnectionForm::setTester(McpTesterNotifier* tester)
{
    if (tester == m_tester)
        return;
    m_tester = tester;
    Q_EMIT testerChanged();
}

void ConnectionForm::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void ConnectionForm::setTransportIndex(int index)
{
    // Any index other than 1 counts as 0, so -1 or 2 selects SSE.
    index = index == 1 ? 1 : 0;
    if (index == m_transport)
        return;
    m_transport = index;
    Q_EMIT transportIndexChanged();
}

void ConnectionForm::setUrlError(const QString& error)
{
    if (error == m_urlError)
        return;
    m_urlError = error;
    Q_EMIT urlErrorChanged();
}

// Also returns false when no tester is set, even if the address is fine.
bool ConnectionForm::test()
{
    // Stored before the decision, so that a good address also clears the words left by an earlier
    // bad one.
    setUrlError(mcp_tester::checkServerUrl(m_url));
    if (!m_urlError.isEmpty() || !m_tester)
        return false;
    const TransportType transport = m_transport == 1 ? TransportType::Http : TransportType::Sse;
    // Trimmed here because the check judged the trimmed text, while m_url keeps what was typed.
    fireAndForget(m_tester->testConnection(m_headers.headers(), transport, m_url.trimmed()));
    return true;
}

void ConnectionForm::clear()
{
    setUrl(QString());
    setTransportIndex(0);
    m_headers.clear();
    setUrlError(QString());
    // Drops the tester's state and closes its server connection too.
    if (m_tester)
        m_tester->reset();
}

ToolExecutionForm::ToolExecutionForm(QObject* parent) : QObject(parent) {}

void ToolExecutionForm::setTester(McpTesterNotifier* tester)
{
    if (tester == m_tester)
        return;
    m_tester = tester;
    Q_EMIT testerChanged();
}

void ToolExecutionForm::setArgumentsText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT argumentsTextChanged();
}

bool ToolExecutionForm::argumentsValid() const { return mcp_tester::isJsonValue(m_text); }

// Blank text gives no words although argumentsValid() is false. "{" gives "Invalid JSON", and
// "[1]" gives the object message.
QString ToolExecutionForm::argumentsError() const
{
    if (m_text.trimmed().isEmpty())
        return {};
    if (!argumentsValid())
        return QStringLiteral("Invalid JSON");
    // Parsing throws on bad text, so this must stay behind the argumentsValid() test.
    if (!Json::parse(m_text.toStdString()).is_object())
        return QStringLiteral("Arguments must be a JSON object");
    return {};
}

bool ToolExecutionForm::execute()
{
    if (!m_tester || !argumentsValid())
        return false;
    Json arguments = Json::parse(m_text.toStdString());
    // Valid JSON is not enough: "[1]" passes the test above and stops here.
    if (!arguments.is_object())
        return false;
    fireAndForget(m_tester->executeTool(std::move(arguments)));
    return true;
}

}  // namespace zarn

/*
 * Keeps a JSON document as a tree of heap nodes and serves it to Qt item views. setDocument builds
 * the nodes, index() stores a raw node pointer in each QModelIndex, and parent, rowCount and data
 * read it back, so an index is usable only while its node lives. Edits arrive by node id, change
 * the tree in place, signal the view and restart one shared timer. Its timeout, or flushEdits,
 * emits documentEdited, and document() turns the tree back into JSON.
 */
#include "json_tree_model.h"

#include "json_text.h"

namespace zarn {

// A node owns its children and points back to its parent without owning it. Nodes keep their heap
// address when a children vector shifts, which m_byId and the model indexes rely on.
struct JsonTreeModel::Node {
    int id = 0;
    Node* parent = nullptr;
    // Member name inside an object; for array elements "[i]"; empty for a top-level scalar.
    QString key;
    // Object, array or a scalar held whole.
    Json::value_t type = Json::value_t::null;
    // Stays null in a container; otherwise its own type must equal `type`, so setValueText writes
    // both.
    Json scalar;
    std::vector<std::unique_ptr<Node>> children;

    bool isContainer() const { return type == Json::value_t::object || type == Json::value_t::array; }
    int row() const
    {
        // The row is searched for among the siblings rather than stored, so a removal leaves no
        // stale row numbers.
        if (!parent)
            return 0;
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return int(i);
        return 0;
    }
};

namespace {
QString kindOf(Json::value_t type)
{
    switch (type) {
    case Json::value_t::object: return QStringLiteral("object");
    case Json::value_t::array: return QStringLiteral("array");
    case Json::value_t::string: return QStringLiteral("string");
    case Json::value_t::boolean: return QStringLiteral("boolean");
    case Json::value_t::null: return QStringLiteral("null");
    // Signed, unsigned and floating-point numbers are separate types in the library and share this
    // name.
    default: return QStringLiteral("number");
    }
}
}  // namespace

JsonTreeModel::JsonTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500);
    connect(&m_debounce, &QTimer::timeout, this, &JsonTreeModel::documentEdited);
    // Gives m_root a value from the start: nodeOf, document and rowCount use it without a null
    // check.
    setDocument(Json::object());
}

// Defined here because destroying a unique_ptr<Node> needs the complete Node, which the header
// only declares.
JsonTreeModel::~JsonTreeModel() = default;

void JsonTreeModel::setEditDelay(int ms)
{
    if (ms == m_debounce.interval())
        return;
    m_debounce.setInterval(ms);
    Q_EMIT editDelayChanged();
}

std::unique_ptr<JsonTreeModel::Node> JsonTreeModel::build(const Json& value, Node* parent, const QString& key)
{
    auto node = std::make_unique<Node>();
    // The counter is not reset between documents, so an id kept from an earlier tree finds nothing
    // instead of hitting a new node.
    node->id = m_nextId++;
    node->parent = parent;
    node->key = key;
    node->type = value.type();
    m_byId.insert(node->id, node.get());
    if (value.is_object()) {
        for (const auto& [name, member] : value.items())
            node->children.push_back(build(member, node.get(), QString::fromStdString(name)));
    } else if (value.is_array()) {
        int i = 0;
        for (const Json& element : value)
            node->children.push_back(build(element, node.get(), QStringLiteral("[%1]").arg(i++)));
    } else {
        node->scalar = value;
    }
    return node;
}

void JsonTreeModel::setDocument(const Json& document)
{
    // Without this, an edit waiting in the old tree would be reported later as an edit of the new
    // document.
    m_debounce.stop();
    beginResetModel();
    // Must come before build(), which fills the map again; the old nodes are freed only when
    // m_root is assigned.
    m_byId.clear();
    // The root is invisible when it holds members or elements; a top-level scalar gets a row of its
    // own under an invisible array-like holder.
    if (document.is_object() || document.is_array()) {
        m_root = build(document, nullptr, {});
    } else {
        m_root = std::make_unique<Node>();
        // `discarded` marks the holder, and document() and removeNode test for it. The holder is
        // not entered in m_byId, so no edit can reach it by id.
        m_root->type = Json::value_t::discarded;
        m_root->children.push_back(build(document, m_root.get(), {}));
    }
    endResetModel();
}

Json JsonTreeModel::toJson(const Node& node) const
{
    if (node.type == Json::value_t::object) {
        Json object = Json::object();
        // Needs distinct keys, as a repeated one would overwrite the earlier member; renameKey
        // keeps them distinct.
        for (const auto& child : node.children)
            object[child->key.toStdString()] = toJson(*child);
        return object;
    }
    if (node.type == Json::value_t::array) {
        Json array = Json::array();
        // The "[i]" keys are labels only: position alone decides where an element goes.
        for (const auto& child : node.children)
            array.push_back(toJson(*child));
        return array;
    }
    return node.scalar;
}

Json JsonTreeModel::document() const
{
    // Unwraps the holder, so the document 5 comes back as 5 and not as [5].
    if (m_root->type == Json::value_t::discarded)
        return m_root->children.empty() ? Json() : toJson(*m_root->children.front());
    return toJson(*m_root);
}

JsonTreeModel::Node* JsonTreeModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the root, the counterpart of indexOf, which gives the root an
    // invalid index.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex JsonTreeModel::indexOf(const Node* node) const
{
    if (!node || node == m_root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node*>(node));
}

QModelIndex JsonTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* holder = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= holder->children.size())
        return {};
    return createIndex(row, 0, holder->children[size_t(row)].get());
}

QModelIndex JsonTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int JsonTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole:
        return node->key;
    case ValueRole:
        // A container shows its size, as "{3 members}" or "[1 item]", so removeNode has to signal
        // ValueRole for the container too.
        if (node->type == Json::value_t::object)
            return node->children.size() == 1 ? QStringLiteral("{1 member}")
                                               : QStringLiteral("{%1 members}").arg(node->children.size());
        if (node->type == Json::value_t::array)
            return node->children.size() == 1 ? QStringLiteral("[1 item]")
                                               : QStringLiteral("[%1 items]").arg(node->children.size());
        // Shown without quotes or escapes, the same form in which setValueText takes a string
        // back.
        if (node->type == Json::value_t::string)
            return QString::fromStdString(node->scalar.get<std::string>());
        return json_text::encode(node->scalar, -1);
    case KindRole:
        return kindOf(node->type);
    case NodeIdRole:
        return node->id;
    case KeyEditableRole:
        return node->parent && node->parent->type == Json::value_t::object;
    case ValueEditableRole:
        return !node->isContainer();
    // Looks at direct members of a root object only: a "servers" key deeper down, or in an array,
    // does not count.
    case StartsExpandedRole:
        return node->parent == m_root.get() && m_root->type == Json::value_t::object
            && (node->key == QLatin1String("servers") || node->key == QLatin1String("inputs"));
    default:
        return {};
    }
}

QHash<int, QByteArray> JsonTreeModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {KeyRole, "key"},
        {ValueRole, "value"},
        {KindRole, "kind"},
        {NodeIdRole, "nodeId"},
        {KeyEditableRole, "keyEditable"},
        {ValueEditableRole, "valueEditable"},
        {StartsExpandedRole, "startsExpanded"},
    };
}

// Starting a running timer begins its wait again: with 500 ms, edits at 0 and 400 ms give one
// report at 900 ms.
void JsonTreeModel::edited() { m_debounce.start(); }

void JsonTreeModel::flushEdits()
{
    if (!m_debounce.isActive())
        return;
    m_debounce.stop();
    Q_EMIT documentEdited();
}

// Returns false only for an unknown id or a container. Setting the value already held returns true
// but signals nothing and starts no wait.
bool JsonTreeModel::setValueText(int nodeId, const QString& text)
{
    Node* node = byId(nodeId);
    if (!node || node->isContainer())
        return false;
    Json value;
    if (node->type == Json::value_t::string) {
        value = text.toStdString();
    } else {
        // On a number 7, "12" gives the number 12, while "abc", "[1]" and empty text become
        // strings. From then on the node is a string, so typing "12" again stores the text "12".
        json_text::ParseResult parsed = json_text::parse(text);
        if (parsed.value && !parsed.value->is_structured())
            value = *parsed.value;
        else
            value = text.toStdString();
    }
    // The type is compared as well because the library finds 1 and 1.0 equal; by value alone,
    // changing 1 to 1.0 would be lost.
    if (value == node->scalar && value.type() == node->type)
        return true;
    node->scalar = value;
    node->type = value.type();
    const QModelIndex at = indexOf(node);
    Q_EMIT dataChanged(at, at, {ValueRole, KindRole});
    edited();
    return true;
}

bool JsonTreeModel::renameKey(int nodeId, const QString& key)
{
    Node* node = byId(nodeId);
    if (!node || !node->parent || node->parent->type != Json::value_t::object || key.isEmpty())
        return false;
    // Has to precede the loop, which also visits the node itself and would refuse its own key.
    if (key == node->key)
        return true;
    for (const auto& sibling : node->parent->children)
        if (sibling->key == key)
            return false;
    // Changed in place, so the member keeps its position in the object.
    node->key = key;
    const QModelIndex at = indexOf(node);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, KeyRole, StartsExpandedRole});
    edited();
    return true;
}

// Takes the whole subtree out of m_byId. Must run before the nodes are freed, or byId would return
// dangling pointers for the removed descendants.
void JsonTreeModel::forget(const Node* node)
{
    m_byId.remove(node->id);
    for (const auto& child : node->children)
        forget(child.get());
}

// Closes the gap in an array's labels: after "[1]" is removed from three elements, the old "[2]"
// becomes "[1]". An emptied array has no row range to signal.
void JsonTreeModel::renumber(Node* container)
{
    if (container->type != Json::value_t::array)
        return;
    for (size_t i = 0; i < container->children.size(); ++i) {
        Node* child = container->children[i].get();
        child->key = QStringLiteral("[%1]").arg(i);
    }
    if (!container->children.empty()) {
        const QModelIndex parent = indexOf(container);
        Q_EMIT dataChanged(index(0, 0, parent), index(int(container->children.size()) - 1, 0, parent),
                           {Qt::DisplayRole, KeyRole});
    }
}

bool JsonTreeModel::removeNode(int nodeId)
{
    Node* node = byId(nodeId);
    // The row of a top-level scalar is the document itself.
    if (!node || !node->parent || node->parent->type == Json::value_t::discarded)
        return false;
    Node* container = node->parent;
    const int row = node->row();
    // The row and the container are taken before the erase, since Qt must hear of the removal
    // beforehand and `node` dangles afterwards.
    beginRemoveRows(indexOf(container), row, row);
    forget(node);
    container->children.erase(container->children.begin() + row);
    endRemoveRows();
    renumber(container);
    // The container's size text has changed; the root is skipped because it has no row.
    if (container != m_root.get()) {
        const QModelIndex at = indexOf(container);
        Q_EMIT dataChanged(at, at, {ValueRole});
    }
    edited();
    return true;
}

}  // namespace zarn

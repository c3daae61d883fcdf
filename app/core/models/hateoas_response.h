#pragma once

#include "../json.h"
#include "../services/service_locator.h"
#include "json_format_exception.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zarn {

// One hypermedia link of a backend answer.
struct Link {
    QString href;

    // Reads {"href": text}; throws JsonFormatException when "href" is not text.
    static Link fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;  // "Link(href: <href>)"
    bool operator==(const Link&) const = default;
};

// The paging information of a backend list answer.
struct HateoasResponsePage {
    qint64 size = 0;
    qint64 totalElements = 0;
    qint64 totalPages = 0;
    qint64 number = 0;

    // Each of "size", "totalElements", "totalPages", "number" must be a number; a decimal is cut to
    // its whole part. Throws JsonFormatException otherwise.
    static HateoasResponsePage fromJson(const Json& json);
    // The four keys in the order above.
    Json toJson() const;
    QString toString() const;
    bool operator==(const HateoasResponsePage&) const = default;
};

// Relation name to link, in document order.
using HateoasLinks = std::vector<std::pair<QString, Link>>;

namespace hateoas_detail {
Json bodyOf(const Json& answer);
std::optional<HateoasLinks> readLinks(const Json& answer, const Json& body);
std::optional<HateoasResponsePage> readPage(const Json& answer, const Json& body);
// The item list of the body: "content" when it is a list, else the first list among the members of
// "_embedded"; none otherwise.
const Json* itemList(const Json& body);
QString linksText(const std::optional<HateoasLinks>& links);
bool sameLinks(const std::optional<HateoasLinks>& a, const std::optional<HateoasLinks>& b);
QString typeNameWithoutNamespace(const std::type_info& type);

template <typename T>
QString itemText(const T& item)
{
    if constexpr (requires { item.toString(); })
        return item.toString();
    else if constexpr (std::is_same_v<T, QString>)
        return item;
    else if constexpr (std::is_same_v<T, Json>)
        return QString::fromStdString(item.dump());
    else
        return QStringLiteral("Instance of '%1'").arg(typeNameWithoutNamespace(typeid(T)));
}
}  // namespace hateoas_detail

// The backend's list envelope in any of its shapes, read into items, links and paging information.
// Immutable; the envelope has no writer.
template <typename T>
class HateoasResponse {
public:
    HateoasResponse(std::optional<QList<T>> content = std::nullopt, std::optional<HateoasLinks> links = std::nullopt,
                    std::optional<HateoasResponsePage> page = std::nullopt)
        : m_content(std::move(content)), m_links(std::move(links)), m_page(std::move(page))
    {
    }

    // Reads the answer A: the body is A's "data" object when there is one, else A. Items come from the
    // body's "content" list, else from the first list inside its "_embedded" object. Links and page are
    // taken from the body when it has them, else from A. itemReader turns one JSON object into a T.
    // Throws JsonFormatException when an item is not an object, a link's "href" is not text or the
    // page lacks a number; what itemReader throws passes through.
    template <typename Reader>
    static HateoasResponse fromJson(const Json& answer, Reader&& itemReader)
    {
        if (!answer.is_object())
            throw JsonFormatException(QStringLiteral("The list answer is not a JSON object"));
        const Json body = hateoas_detail::bodyOf(answer);
        std::optional<QList<T>> content;
        if (const Json* items = hateoas_detail::itemList(body)) {
            QList<T> list;
            list.reserve(static_cast<qsizetype>(items->size()));
            for (const Json& item : *items) {
                if (!item.is_object())
                    throw JsonFormatException(QStringLiteral("An item of the list is not a JSON object"));
                list.push_back(itemReader(item));
            }
            content = std::move(list);
        }
        return HateoasResponse(std::move(content), hateoas_detail::readLinks(answer, body), hateoas_detail::readPage(answer, body));
    }

    const std::optional<QList<T>>& content() const { return m_content; }
    const std::optional<HateoasLinks>& links() const { return m_links; }
    const std::optional<HateoasResponsePage>& page() const { return m_page; }

    std::optional<Link> link(const QString& relation) const
    {
        if (!m_links)
            return std::nullopt;
        for (const auto& [name, link] : *m_links)
            if (name == relation)
                return link;
        return std::nullopt;
    }

    // "HateoasResponse<Item>(content: [...], embedded: null, links: {...}, page: ...)", for logs.
    QString toString() const
    {
        QString content = QStringLiteral("null");
        if (m_content) {
            QStringList items;
            for (const T& item : *m_content)
                items << hateoas_detail::itemText(item);
            content = QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        return QStringLiteral("HateoasResponse<%1>(content: %2, embedded: null, links: %3, page: %4)")
            .arg(hateoas_detail::typeNameWithoutNamespace(typeid(T)), content, hateoas_detail::linksText(m_links),
                 m_page ? m_page->toString() : QStringLiteral("null"));
    }

    bool operator==(const HateoasResponse& other) const
    {
        return m_content == other.m_content && hateoas_detail::sameLinks(m_links, other.m_links) && m_page == other.m_page;
    }

private:
    std::optional<QList<T>> m_content;
    std::optional<HateoasLinks> m_links;
    std::optional<HateoasResponsePage> m_page;
};

}  // namespace zarn

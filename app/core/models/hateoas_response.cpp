/*
 * Supplies the untemplated parts of reading, printing and comparing a backend list answer for
 * HateoasResponse. Its fromJson first checks that the answer is an object, then bodyOf picks the
 * body, and itemList, readLinks and readPage work on that. Links and page fall back to the whole
 * answer when the body lacks the member. Missing or non-object links and pages give nullopt, while
 * a malformed link or page object throws JsonFormatException.
 */
#include "hateoas_response.h"

#include <cmath>

namespace zarn {

Link Link::fromJson(const Json& json)
{
    const auto it = json.find("href");
    if (!json.is_object() || it == json.end() || !it->is_string())
        throw JsonFormatException(QStringLiteral("A link's \"href\" is not text"));
    return Link{QString::fromStdString(it->get<std::string>())};
}

Json Link::toJson() const
{
    Json json = Json::object();
    json["href"] = href.toStdString();
    return json;
}

QString Link::toString() const { return QStringLiteral("Link(href: %1)").arg(href); }

namespace {

qint64 pageNumber(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number())
        throw JsonFormatException(QStringLiteral("The page's \"%1\" is not a number").arg(QLatin1String(key)));
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (it->is_number_float())
        return static_cast<qint64>(std::trunc(it->get<double>()));
    if (it->is_number_unsigned())
        return static_cast<qint64>(it->get<std::uint64_t>());
    return it->get<qint64>();
}

// A link given as something else than an object keeps that value's text form as its target.
QString textForm(const Json& value)
{
    // A string is taken without quotes; dump() would add them. The number 7 becomes "7" and null
    // becomes "null".
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Where links and page are looked for: the body when it has the member, else the whole answer.
const Json& holderOf(const Json& answer, const Json& body, const char* member)
{
    // Presence alone decides: a body with "page": null hides a page in the outer answer, and
    // readPage then gives nullopt.
    return body.contains(member) ? body : answer;
}

}  // namespace

HateoasResponsePage HateoasResponsePage::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonFormatException(QStringLiteral("The page is not a JSON object"));
    return HateoasResponsePage{pageNumber(json, "size"), pageNumber(json, "totalElements"), pageNumber(json, "totalPages"),
                               pageNumber(json, "number")};
}

Json HateoasResponsePage::toJson() const
{
    Json json = Json::object();
    json["size"] = size;
    json["totalElements"] = totalElements;
    json["totalPages"] = totalPages;
    json["number"] = number;
    return json;
}

QString HateoasResponsePage::toString() const
{
    return QStringLiteral("HateoasResponsePage(size: %1, totalElements: %2, totalPages: %3, number: %4)")
        .arg(size)
        .arg(totalElements)
        .arg(totalPages)
        .arg(number);
}

namespace hateoas_detail {

// Returns a copy, which the caller must keep alive while it uses the pointer from itemList.
Json bodyOf(const Json& answer)
{
    const auto data = answer.find("data");
    return data != answer.end() && data->is_object() ? *data : answer;
}

const Json* itemList(const Json& body)
{
    // An empty "content" array still wins over "_embedded", so the result is an empty list, not a
    // missing one.
    const auto content = body.find("content");
    if (content != body.end() && content->is_array())
        return &*content;
    const auto embedded = body.find("_embedded");
    if (embedded != body.end() && embedded->is_object())
        for (auto it = embedded->begin(); it != embedded->end(); ++it)
            if (it->is_array())
                return &*it;
    return nullptr;
}

std::optional<HateoasLinks> readLinks(const Json& answer, const Json& body)
{
    const Json& holder = holderOf(answer, body, "_links");
    const auto links = holder.find("_links");
    if (links == holder.end() || !links->is_object())
        return std::nullopt;
    HateoasLinks result;
    // {"self": {"href": "/a"}, "next": "/b"} gives the targets "/a" and "/b". An object without a
    // text "href" throws and the whole read fails.
    for (auto it = links->begin(); it != links->end(); ++it)
        result.emplace_back(QString::fromStdString(it.key()), it->is_object() ? Link::fromJson(*it) : Link{textForm(*it)});
    return result;
}

std::optional<HateoasResponsePage> readPage(const Json& answer, const Json& body)
{
    const Json& holder = holderOf(answer, body, "page");
    const auto page = holder.find("page");
    if (page == holder.end() || !page->is_object())
        return std::nullopt;
    return HateoasResponsePage::fromJson(*page);
}

QString linksText(const std::optional<HateoasLinks>& links)
{
    if (!links)
        return QStringLiteral("null");
    QStringList entries;
    for (const auto& [name, link] : *links)
        entries << name + QStringLiteral(": ") + link.toString();
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

bool sameLinks(const std::optional<HateoasLinks>& a, const std::optional<HateoasLinks>& b)
{
    // Absent links differ from an empty list of links.
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // The size check is needed because the search below runs one way only: without it, {self}
    // would equal {self, next}. Order does not matter.
    if (a->size() != b->size())
        return false;
    // Equal as maps: every relation of one has the same link in the other.
    return std::all_of(a->begin(), a->end(), [&](const auto& entry) {
        return std::find(b->begin(), b->end(), entry) != b->end();
    });
}

QString typeNameWithoutNamespace(const std::type_info& type)
{
    // "zarn::Link" has its last "::" at index 4, so the text from index 6, "Link", is kept. A name
    // without "::" is returned whole.
    QString name = QString::fromStdString(demangledTypeName(type));
    const qsizetype cut = name.lastIndexOf(QStringLiteral("::"));
    return cut < 0 ? name : name.mid(cut + 2);
}

}  // namespace hateoas_detail

}  // namespace zarn

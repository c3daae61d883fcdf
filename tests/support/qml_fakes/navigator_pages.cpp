/*
 * Builds navigator entries for tests: one call fills a single page, the other wraps such a page in
 * a shell whose current path is the route of its only child.
 */
#include "navigator_pages.h"

#include "core/qml/qml_type_files.h"

namespace zarn::testing {

NavigatorPage NavigatorPages::page(const QString& key, const QString& type, const QString& argument)
{
    NavigatorPage page;
    page.key = key;
    page.kind = PageKind::Page;
    page.page = type;
    page.url = QmlTypeFiles::url(type);
    page.argument = argument;
    return page;
}

NavigatorPage NavigatorPages::shell(const QString& route, const QString& type)
{
    NavigatorPage shell;
    shell.key = QStringLiteral("shell");
    shell.kind = PageKind::Shell;
    shell.page = QStringLiteral("ShellPage");
    // Looked up from shell.page, so that field has to be set first.
    shell.url = QmlTypeFiles::url(shell.page);
    shell.pages = {page(route, type)};
    shell.currentPath = route;
    return shell;
}

}  // namespace zarn::testing

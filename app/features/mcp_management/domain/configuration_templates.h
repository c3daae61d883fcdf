#pragma once

#include <QString>

namespace zarn::configuration_templates {

// The configuration card's template texts, in the editor's menu order.
QString basicServer();
QString httpServer();
QString serverWithInputs();
QString multipleServers();

}  // namespace zarn::configuration_templates

namespace zarn {

// The configuration card's check of a JSON text as an MCP configuration: "" when it is one, else
// what is wrong with it.
QString configurationProblem(const QString& text);

}  // namespace zarn

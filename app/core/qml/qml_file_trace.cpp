#include "core/qml/qml_file_trace.h"

#include <cstdio>

namespace zarn {

bool QmlFileTrace::wanted()
{
    return qEnvironmentVariableIsSet("ZARN_TRACE_QML_FILES");
}

QUrl QmlFileTrace::intercept(const QUrl& url, DataType type)
{
    // Called on the QML loader thread too: one write per line keeps lines whole.
    if (type == QmlFile || type == JavaScriptFile)
        std::fprintf(stderr, "qml-file %s\n", url.toString().toUtf8().constData());
    return url;
}

}  // namespace zarn

#pragma once

#include <QQmlAbstractUrlInterceptor>

namespace zarn {

// Prints every QML and JavaScript file the engine loads, as "qml-file <url>" on standard error.
// scripts/update_startup_order.py records the files a start loads, whose compiled code it places
// together in the app library; also a quick answer to "what does this screen pull in?".
class QmlFileTrace : public QQmlAbstractUrlInterceptor {
public:
    // Whether the environment asks for the trace (ZARN_TRACE_QML_FILES set).
    static bool wanted();

    QUrl intercept(const QUrl& url, DataType type) override;
};

}  // namespace zarn

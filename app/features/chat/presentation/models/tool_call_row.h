#pragma once

#include "features/chat/domain/entities/message_entity.h"

#include <QString>
#include <QtQmlIntegration>

namespace zarn {

// The status icon of a tool-call card.
namespace ToolCallStatus {
Q_NAMESPACE
QML_ELEMENT
enum Value { Pending, Executing, Error, Done };
Q_ENUM_NS(Value)
}  // namespace ToolCallStatus

// One tool call of a message as its card shows it.
struct ToolCallRow {
    Q_GADGET
    QML_VALUE_TYPE(toolCallRow)
    Q_PROPERTY(QString name MEMBER name)
    // Two-space JSON in the call's own key order; empty without arguments.
    Q_PROPERTY(QString arguments MEMBER arguments)
    Q_PROPERTY(bool hasArguments MEMBER hasArguments)
    Q_PROPERTY(QString result MEMBER result)
    Q_PROPERTY(bool hasResult MEMBER hasResult)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(bool hasError MEMBER hasError)
    Q_PROPERTY(bool isExecuting MEMBER isExecuting)
    // A ToolCallStatus value. An int for QML: Qt 6.4 cannot convert an enum that only a value type's
    // property holds (no object property registers its type).
    Q_PROPERTY(int status READ statusValue)

public:
    QString name;
    QString arguments;
    bool hasArguments = false;
    QString result;
    bool hasResult = false;
    QString error;
    bool hasError = false;
    bool isExecuting = false;
    ToolCallStatus::Value status = ToolCallStatus::Pending;

    int statusValue() const { return status; }

    static ToolCallRow from(const ToolCallEntity& call);
    static QList<ToolCallRow> from(const QList<ToolCallEntity>& calls);

    friend bool operator==(const ToolCallRow&, const ToolCallRow&) = default;
};

}  // namespace zarn

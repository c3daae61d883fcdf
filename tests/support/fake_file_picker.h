#pragma once

#include "core/errors/plain_exception.h"
#include "platform/file_picker.h"

#include <utility>

namespace zarn::test {

// Answers as the test says: a path, a cancel (none), or a failure with that text.
class FakeFilePicker : public FilePicker {
public:
    std::optional<QString> answer;
    QString failure;
    QStringList askedExtensions;

    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList extensions) override
    {
        askedExtensions = extensions;
        if (!failure.isEmpty())
            throw PlainException(failure);
        co_return std::as_const(answer);  // a plain member would be moved out
    }
};

}  // namespace zarn::test

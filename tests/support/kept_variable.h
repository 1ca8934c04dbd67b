#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quillory::testing {

// Keeps one environment variable as it was before the test.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;
    ~KeptVariable()
    {
        if (set_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool set_;
    QByteArray value_;
};

} // namespace quillory::testing

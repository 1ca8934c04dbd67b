#pragma once

#include <QObject>

namespace quillory {

// The composer's shared focus request: actions ask for the keyboard focus
// here, and the composer in view answers by taking it. Lives for the process.
class ComposerFocus : public QObject {
    Q_OBJECT
public:
    static ComposerFocus& instance();
    void request() { emit requested(); }

signals:
    void requested();
};

} // namespace quillory

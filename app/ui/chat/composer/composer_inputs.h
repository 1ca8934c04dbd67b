#pragma once

// The composer's drafts and its one focus: a text document per key (a
// thread id, or "_draft" for the new-chat view), made empty on first use and
// kept for the life of the application (in memory only, never removed, not
// even when the thread goes), and the prompt field that currently takes the
// composer's focus. Composers borrow the documents; this object owns them.
//
//   QTextDocument* draft = container.read(composerInputsProvider)->draftOf(threadId);
//   field->setDocument(draft);

#include "core/state/providers.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QTextDocument;

namespace quillory {

class ComposerInputs : public QObject {
    Q_OBJECT
public:
    // The focus node's label; also the prompt field's object name.
    static constexpr const char* focusLabel = "agent-input";

    ComposerInputs();
    ~ComposerInputs() override;

    // The key's draft, made empty on first use.
    QTextDocument* draftOf(const QString& key);
    bool hasDraft(const QString& key) const { return drafts_.contains(key); }
    QStringList keys() const { return drafts_.keys(); }

    // The prompt field on screen holds the focus node while it is attached.
    void attachField(QWidget* field);
    void detachField(const QWidget* field);
    QWidget* field() const { return field_.data(); }
    // Gives the attached field the keyboard focus (nothing without one).
    void requestFocus();

private:
    QHash<QString, QTextDocument*> drafts_;
    QPointer<QWidget> field_;
};

// One ComposerInputs for the life of the container: its drafts and focus
// end with it.
extern const Provider<std::shared_ptr<ComposerInputs>> composerInputsProvider;

} // namespace quillory

#include "ui/chat/composer/composer_inputs.h"

#include "ui/app_actions/composer_focus.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

namespace quillory {

ComposerInputs::ComposerInputs()
{
    // Actions ask for the composer's focus through the process-wide request.
    connect(&ComposerFocus::instance(), &ComposerFocus::requested, this, &ComposerInputs::requestFocus);
}

ComposerInputs::~ComposerInputs()
{
    // The documents are children of this object and go with it.
    drafts_.clear();
}

QTextDocument* ComposerInputs::draftOf(const QString& key)
{
    if (QTextDocument* existing = drafts_.value(key))
        return existing;
    auto* document = new QTextDocument(this);
    // A plain-text editor shows only documents with its own layout.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setObjectName(QStringLiteral("draft:") + key);
    drafts_.insert(key, document);
    return document;
}

void ComposerInputs::attachField(QWidget* field) { field_ = field; }

void ComposerInputs::detachField(const QWidget* field)
{
    if (field_ == field)
        field_ = nullptr;
}

void ComposerInputs::requestFocus()
{
    if (QWidget* field = field_.data(); field && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}

const Provider<std::shared_ptr<ComposerInputs>> composerInputsProvider(
    [](Ref&) { return std::make_shared<ComposerInputs>(); });

} // namespace quillory

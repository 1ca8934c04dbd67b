#pragma once

// Between the preview tab's toolbar and its main view: where the service's
// review of the document's language and layout stands (running, failed with
// a retry, clean, or its findings), and where blocking findings are
// confirmed so that the export may go ahead.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace quillory {

class ElidedLabel;

class DocumentReviewStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxListHeight = 180;

    enum class Shown { nothing, running, failed, clean, findings };

    explicit DocumentReviewStrip(ProviderContainer& container, QWidget* parent = nullptr);
    ~DocumentReviewStrip() override;

    // Follows the review of this document value (every value has its own).
    void setDocument(const DocumentPtr& document);

    Shown shown() const;
    // The line of the running, failed or clean review; the findings' title.
    QString text() const;
    QString subtitle() const;
    QPushButton* retryButton() const;
    // The findings' expansion (collapsed at first) and its rows.
    bool isExpanded() const;
    void setExpanded(bool expanded);
    struct Row {
        QString title;
        QString subtitle;
        QPushButton* button = nullptr;
    };
    QList<Row> rows() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quillory

#pragma once

// One page (or section) of a source the agent cited: the service's PDF of it
// in the shared page view when there is one and it opens, else the
// extracted text with the quoted passage highlighted; previous and next.
// Only the answer of the latest request lands; nothing lands once the tab
// has gone.

#include "core/state/provider_container.h"
#include "features/agent/domain/source_document.h"
#include "features/workspace/chat_thread.h"
#include "ui/common/binding.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace quillory {

class PdfViewerController;
class ToolbarButton;

class SourceTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int textMargin = 24;
    static constexpr double lineHeight = 1.65;
    // Where the highlighted line comes to rest, as a share of the visible height.
    static constexpr double highlightAt = 0.15;

    struct Inputs {
        QString threadId;
        QString documentId;
        int sourcePage = 1;
        QString sourceQuote;
        QString sourceId;
    };

    // Follows the thread's active source tab of that source while it is shown.
    SourceTab(ProviderContainer& container, Inputs inputs, QWidget* parent = nullptr);
    ~SourceTab() override;

    // A new citation while the tab is open.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    enum class Screen { loading, pdf, text, unavailable, failed };
    Screen screen() const;
    int currentPage() const { return current_; }
    int requestSeq() const { return requestSeq_; }
    bool pdfLoadFailed() const { return pdfLoadFailed_; }
    bool holdsPdf() const { return pdfBytes_.has_value(); }
    // The name sent to the service: "sha256:" and the id, else the document id.
    QString requestName() const;

    ToolbarButton* previousButton() const;
    ToolbarButton* nextButton() const;
    QWidget* content() const;
    PdfViewerController* controller() const { return controller_.get(); }

    void previous();
    void next();
    void retry() { load(current_); }

private:
    struct View;
    void load(int page);
    friend struct SourceRequest;
    void answered(int seq, std::optional<SourceDocument> answer);
    void failed(int seq);
    void showScreen();
    void showLoading(QVBoxLayout* column);
    void showUnavailable(QVBoxLayout* column);
    QWidget* pageHeader(QWidget* content);
    void addPageBody(QVBoxLayout* column);
    void reveal();
    bool hasQuote() const;
    bool showsPdf() const;
    // The source's label at the page on show.
    QString headerText() const;

    ProviderContainer& container_;
    Inputs inputs_;
    bool loading_ = true;
    std::optional<SourceDocument> source_;
    bool answeredNone_ = false;
    std::optional<QByteArray> pdfBytes_;
    bool error_ = false;
    int requestSeq_ = 0;
    int current_ = 1;
    bool pdfLoadFailed_ = false;
    std::shared_ptr<PdfViewerController> controller_;
    std::unique_ptr<View> view_;
    Binding<ChatThreadPtr> thread_;
};

} // namespace quillory

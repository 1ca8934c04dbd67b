#pragma once

// The content of a preview tab: always the active document, with a toolbar
// (mode switch, title and status, undo, redo, export), the document's review
// strip, the PDF preview or the outline editor, and a status bar with page,
// words, zoom and the render's status. Without an active document it only
// says that the document is gone.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/ui_state.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace quillory {

class AppLocalizations;
class CrossFadeStack;
class ElidedLabel;
class ToolbarButton;

class PreviewTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 160;
    static constexpr int statusBarHeight = 28;
    static constexpr int pillMinTitleArea = 140;

    explicit PreviewTab(ProviderContainer& container, QWidget* parent = nullptr);
    ~PreviewTab() override;

    // The text, "  ·  " and the key text of the shortcut's primary chord.
    static QString withKeys(const QString& text, AppShortcut shortcut);

    // None of these exist while there is no active document.
    QWidget* emptyState() const;
    QWidget* toolbar() const;
    QWidget* statusBar() const;
    QPushButton* modeButton(EditorMode mode) const;
    ToolbarButton* undoButton() const;
    ToolbarButton* redoButton() const;
    QPushButton* exportButton() const;
    ElidedLabel* title() const;
    QWidget* statusPill() const;
    QWidget* reviewStrip() const;
    CrossFadeStack* mainView() const;
    // The texts of the status bar's items, left to right.
    QString pageText() const;
    QString wordsText() const;
    QString zoomText() const;
    QString renderText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quillory

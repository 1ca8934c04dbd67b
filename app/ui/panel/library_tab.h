#pragma once

// The library: the documents of the active thread's project, those of all
// other projects, and the built-in templates, in one scrolling list. A tile
// opens its document's preview; its right-click menu exports, duplicates or
// deletes it; a template makes a new document.

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"

#include <QWidget>

#include <memory>

namespace quillory {

class ElidedLabel;
class LibraryDocTile;

class LibraryTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int sectionGap = 24;
    static constexpr int tileSpacing = 14;
    static constexpr int rowSpacing = 16;
    static constexpr int templateSpacing = 6;

    explicit LibraryTab(ProviderContainer& container, QWidget* parent = nullptr);
    ~LibraryTab() override;

    // The headings on show, top to bottom.
    QStringList headings() const;
    // The ids of the tiles of the project section and of the others.
    QStringList projectDocuments() const;
    QStringList otherDocuments() const;
    bool showsNoDocuments() const;
    LibraryDocTile* tile(const QString& documentId) const;
    QList<QWidget*> templateTiles() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One document: its first page, framed while it is the active thread's
// document, the title on at most two lines, and its pages and last change.
class LibraryDocTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 132;
    static constexpr int thumbnailWidth = 124;

    LibraryDocTile(ProviderContainer& container, QWidget* parent = nullptr);

    void setDocument(const DocumentPtr& document, bool active);
    const DocumentPtr& document() const { return document_; }
    bool isActive() const { return active_; }
    QString titleText() const;
    QString detailText() const;
    QWidget* thumbnail() const { return thumbnail_; }
    // The right-click menu's rows (labels), in order; a divider is empty.
    QStringList menuLabels() const;
    // Runs the menu row with this label.
    void chooseMenu(const QString& label);

private:
    ProviderContainer& container_;
    DocumentPtr document_;
    bool active_ = false;
    QWidget* frame_;
    QWidget* thumbnail_ = nullptr;
    ElidedLabel* title_;
    ElidedLabel* detail_;
    QWidget* menu_;
};

} // namespace quillory

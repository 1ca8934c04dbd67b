#pragma once

// The editor of an image block: the picture (or a placeholder when the
// block has no image data) and its caption. The picture itself changes only
// through the agent's tools. It is decoded off the interface thread at the
// size it is shown at, so a 600-dpi scan costs what 120 pixels of it cost.

#include "ui/document/block_editor.h"

#include <QImage>

namespace quillory {

class SyncedTextField;

class ImageEditor : public BlockEditor {
public:
    static constexpr int pictureHeight = 120;
    static constexpr int placeholderWidth = 200;
    static constexpr int placeholderHeight = 80;
    static constexpr int radius = 8;
    static constexpr char32_t placeholderIcon = 57590;

    explicit ImageEditor(EditorContext context, QWidget* parent = nullptr);

    void showBlock(const BlockPtr& block, OnChanged onChanged) override;

    QWidget* picture() const;
    SyncedTextField* caption() const { return caption_; }
    // No image data, or data that does not decode.
    bool showsPlaceholder() const;
    // The picture is being decoded; its box already has the picture's size.
    bool decoding() const;
    // The pixels decoded for the picture on show (null while decoding and
    // for the placeholder).
    QImage decoded() const;

private:
    class Picture;
    EditorContext context_;
    Picture* picture_;
    SyncedTextField* caption_;
};

} // namespace quillory

#pragma once

// The document's card at the top of the outline editor: its status, title,
// subtitle, client, brand, author and accent colour.

#include "features/document/model/quill_document.h"
#include "ui/document/block_editor.h"
#include "ui/document/document_edit.h"

#include <QFrame>

#include <array>
#include <cstdint>
#include <optional>

namespace quillory {

class Pill;
class SyncedTextField;

class DetailsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr std::array<std::uint32_t, 10> kAccentPalette{0xFF3B5BDB, 0xFF4A7CFF, 0xFF7C3AED, 0xFFDB2777,
                                                                  0xFFDC2626, 0xFFEA580C, 0xFFB45309, 0xFF0F766E,
                                                                  0xFF0E7490, 0xFF111827};
    static constexpr int swatchSize = 22;
    static constexpr int swatchSpacing = 8;

    DetailsCard(EditorContext context, DocumentEdit edit, QWidget* parent = nullptr);

    void showDocument(const DocumentPtr& document);

    // "#" and the colour's red, green and blue as six upper-case hex digits.
    static QString swatchTooltip(std::uint32_t argb);
    // The palette entry equal (all 32 bits) to the accent, or none.
    static std::optional<int> selectedSwatch(std::uint32_t accent);

    Pill* statusPill() const { return status_; }
    SyncedTextField* titleField() const { return title_; }
    SyncedTextField* subtitleField() const { return subtitle_; }
    SyncedTextField* clientField() const { return client_; }
    SyncedTextField* brandField() const { return brand_; }
    SyncedTextField* authorField() const { return author_; }
    QWidget* swatch(int index) const;
    void openStatusMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Swatch;
    EditorContext context_;
    DocumentEdit edit_;
    DocumentPtr document_;
    Pill* status_;
    SyncedTextField* title_;
    SyncedTextField* subtitle_;
    SyncedTextField* client_;
    SyncedTextField* brand_;
    SyncedTextField* author_;
    std::array<Swatch*, kAccentPalette.size()> swatches_{};
};

} // namespace quillory

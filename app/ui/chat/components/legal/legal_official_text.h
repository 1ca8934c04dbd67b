#pragma once

// The boxed official text of a norm: a header "Official text · <caption>"
// with, for an address, the "Normattiva" open link at its end, and the
// selectable text below, muted.

#include "ui/common/outlined_box.h"

namespace quillory {

class AppLocalizations;
class ElidedLabel;
class LegalOpenLink;
class SelectableText;

class LegalOfficialText : public QWidget {
    Q_OBJECT
public:
    LegalOfficialText(const AppLocalizations& l10n, const QString& text, const QString& caption,
                      const QString& address, QWidget* parent = nullptr);

    ElidedLabel* header() const { return header_; }
    // Null without an address.
    LegalOpenLink* openLink() const { return openLink_; }
    SelectableText* text() const { return text_; }

private:
    ElidedLabel* header_;
    LegalOpenLink* openLink_ = nullptr;
    SelectableText* text_;
};

} // namespace quillory

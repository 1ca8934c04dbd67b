#pragma once

// The composer's chip that names the document the agent works on and opens
// the menu of the project's documents. It watches the workspace and the
// preview page; choosing calls the composer's document action with an id,
// or with none for "No document".

#include "core/state/provider_container.h"
#include "features/document/model/quill_document.h"
#include "ui/chat/choice_menu.h"
#include "ui/common/binding.h"
#include "ui/common/tappable.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace quillory {

class ElidedLabel;
class IconGlyph;
class WorkspaceState;
class ViewerState;

class DocumentPicker : public Tappable {
    Q_OBJECT
public:
    static constexpr int iconSize = 13;
    static constexpr int radius = 20;
    static constexpr int height = 30;
    static constexpr int menuIconSize = 14;

    struct Props {
        std::optional<QString> documentId;
        QString projectId;
        std::function<void(std::optional<QString>)> onChoose;
    };

    DocumentPicker(ProviderContainer& container, Props props, QWidget* parent = nullptr);

    void setProps(Props props);
    // What the chip says now.
    QString label() const;
    // The menu while it is open.
    ChoiceMenu* menu() const { return menu_.data(); }
    // Opens the menu over the chip.
    void openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the chip and the menu show, from the workspace and the page.
    // The menu's documents are gathered when it opens: in a workspace of
    // thousands, gathering them at every change held the interface thread.
    struct Shown {
        DocumentPtr current;
        bool isActive = false;
        friend bool operator==(const Shown& a, const Shown& b)
        {
            return a.current == b.current && a.isActive == b.isActive;
        }
    };
    Shown project(const Ptr<WorkspaceState>& state) const;
    void apply(const Shown& shown);
    void refreshLabel();

    ProviderContainer& container_;
    Props props_;
    Shown shown_;
    int page_ = 1;
    IconGlyph* icon_;
    ElidedLabel* label_;
    IconGlyph* chevron_;
    QPointer<ChoiceMenu> menu_;
    Binding<Ptr<WorkspaceState>> workspace_;
    Binding<Ptr<ViewerState>> viewer_;
};

} // namespace quillory

#pragma once

// A summary of one document: its first page, brand, title and subtitle, the
// page and word counts, client, project and status, with Open preview and
// Export. The texts and counts are the resolved version's; the project and
// whether the actions work follow the live workspace. Without a document to
// resolve the card is absent.
//
// Props: "snapshot" (a version key), "documentId" (read only without it).

#include "ui/chat/components/chrome/version_card.h"

namespace quillory {

class DocumentCardComponent : public VersionCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr int inset = 12;
    static constexpr int thumbnailWidth = 120;
    static constexpr char32_t pagesIcon = 57551;
    static constexpr char32_t wordsIcon = 57752;
    static constexpr char32_t clientIcon = 58000;
    static constexpr char32_t projectIcon = 57559;
    static constexpr char32_t openIcon = 58420;
    static constexpr char32_t exportIcon = 57522;

    DocumentCardComponent(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~DocumentCardComponent() override;

    // Whether a document is shown (else the card is absent).
    bool isShown() const { return content_ != nullptr; }

protected:
    void showVersion(const std::optional<QString>& key, const WorkspaceStatePtr& workspace) override;

private:
    struct Shown {
        std::optional<QString> key;
        QString project; // the live project's name, empty without one
        bool hasProject = false;
        bool exists = false;
        bool operator==(const Shown&) const = default;
    };
    void rebuild(const DocumentPtr& document, const Shown& shown);

    QWidget* content_ = nullptr;
    std::optional<Shown> shown_;
};

} // namespace quillory

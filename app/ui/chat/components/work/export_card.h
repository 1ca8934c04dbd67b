#pragma once

// A PDF the agent exported: a PDF badge, the file name, the facts (pages,
// size, full path) and the buttons Open and Show in folder. The buttons work
// only for an absolute local path ending in ".pdf" (any case) of a file that
// exists; a network or UNC path is never touched, not even to ask whether it
// exists, and keeps both buttons disabled.
//
// Props: "path" (a text), "pages" (a number).

#include "ui/chat/components/chrome/component_card.h"

#include <memory>
#include <optional>

namespace quillory {

class ComponentButton;
class ElidedLabel;
class ExportFiles;

class ExportCard : public ComponentCard {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr int inset = 12;
    static constexpr int badgeWidth = 38;
    static constexpr int badgeHeight = 46;

    ExportCard(CardContext context, const Json& props, QWidget* parent = nullptr);
    ~ExportCard() override;

    // The last part of the path split at "\" or "/".
    static QString fileNameOf(const QString& path);
    // A path on another machine: UNC ("\\server\share"), "//server", a
    // device path ("\\?\", "\\.\") or an address with a scheme.
    static bool isNetworkPath(const QString& path);
    // An absolute path on this machine (a drive letter on Windows, "/"
    // elsewhere) that is not a network path.
    static bool isLocalAbsolutePath(const QString& path);

    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* factsLabel() const { return facts_; }
    ComponentButton* openButton() const { return open_; }
    ComponentButton* revealButton() const { return reveal_; }
    // Whether the file was found the last time the card looked.
    bool fileExists() const { return size_.has_value(); }

protected:
    void showProps(const Json& props, const Json* previous) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    std::shared_ptr<ExportFiles> files() const;

    QString path_;
    std::optional<std::int64_t> pages_;
    std::optional<qint64> size_;
    ElidedLabel* name_;
    ElidedLabel* facts_;
    ComponentButton* open_;
    ComponentButton* reveal_;
};

} // namespace quillory

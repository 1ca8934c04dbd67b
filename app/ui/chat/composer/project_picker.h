#pragma once

// The new-chat view's choice of project: a folder glyph, the shown project's
// name and a chevron; pressing it opens the menu of every project, the shown
// one checked.

#include "features/workspace/project.h"
#include "ui/common/tappable.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace quillory {

class ChoiceMenu;
class ElidedLabel;
class IconGlyph;

class ProjectPicker : public Tappable {
    Q_OBJECT
public:
    static constexpr int menuIconSize = 14;

    explicit ProjectPicker(QString tooltip, std::function<void(QString)> onChoose, QWidget* parent = nullptr);

    void showProjects(const QList<ProjectPtr>& projects, const ProjectPtr& shown);
    QString label() const;
    ChoiceMenu* openMenu();
    ChoiceMenu* menu() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void(QString)> onChoose_;
    QList<ProjectPtr> projects_;
    ProjectPtr shown_;
    ElidedLabel* name_;
    QPointer<ChoiceMenu> menu_;
};

} // namespace quillory

#pragma once

// Keeps a toolbar's one row whole at every width. While its flexible part
// (a title, a prompt) would get less than its least width, the given buttons
// drop their labels, one stage after the other, and show their icon alone
// with the label as their tooltip; with room again they get them back. The
// buttons never shrink below their size: they change form instead.
//
//   fit_ = std::make_unique<ToolbarFit>(toolbar, titleArea, 96,
//                                      QList<QList<QAbstractButton*>>{{previewMode, editMode}, {exportButton}});

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QWidget;

namespace quillory {

class ToolbarFit : public QObject {
    Q_OBJECT
public:
    ToolbarFit(QWidget* bar, QWidget* flexible, int flexibleMin, QList<QList<QAbstractButton*>> stages);
    ~ToolbarFit() override;

    // How many stages are compact now (0: every label shown).
    int compactStages() const { return compact_; }
    // Lays the row out again for the bar's width now.
    void refit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        QPointer<QAbstractButton> button;
        QString label;
        QString toolTip; // its own; the label stands in while compact when empty
        int fullWidth = -1;
        int compactWidth = -1;
    };
    void measure();
    bool setCompact(Button& b, bool compact);

    QPointer<QWidget> bar_;
    QPointer<QWidget> flexible_;
    int flexibleMin_;
    QList<QList<Button>> stages_;
    int compact_ = 0;
    bool measured_ = false;
    bool fitting_ = false;
};

} // namespace quillory

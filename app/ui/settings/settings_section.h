#pragma once

// The parts of the settings screen: a section is a caption in the small title
// style above a framed box of rows; a row has its title (and an optional help
// text under it) at the left and its control at the right, with a line in
// the border colour between rows.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace quillory {

class ElidedLabel;
class OutlinedBox;

class SettingsRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRow(const QString& title, QWidget* parent = nullptr);

    void setHelp(const QString& help);
    // Takes the control (a previous one is deleted); null leaves none.
    void setControl(QWidget* control);
    // Below the title and the control, inside the row (the WhatsApp code).
    QVBoxLayout* below() const { return below_; }

    ElidedLabel* title() const { return title_; }
    ElidedLabel* help() const { return help_; }
    QWidget* control() const { return control_; }

private:
    ElidedLabel* title_;
    ElidedLabel* help_;
    QHBoxLayout* controlSlot_;
    QVBoxLayout* below_;
    QWidget* control_ = nullptr;
};

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxRadius = 12;
    // The gap after every section.
    static constexpr int gapAfter = 28;

    explicit SettingsSection(const QString& caption, QWidget* parent = nullptr);

    // Adds the row at the end, after a line.
    SettingsRow* addRow(SettingsRow* row);
    QList<SettingsRow*> rows() const { return rows_; }
    ElidedLabel* caption() const { return caption_; }

private:
    ElidedLabel* caption_;
    OutlinedBox* box_;
    QVBoxLayout* rowsLayout_;
    QList<SettingsRow*> rows_;
};

// A horizontal line in the border colour.
class SettingsLine : public QWidget {
    Q_OBJECT
public:
    explicit SettingsLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillory

#pragma once

// A choice of one value among a few, as a row of segments, each with its
// text and icon, the current one selected. Choosing the selected one again
// changes nothing. Values are told by their index in the options.
//
//   auto* choice = new SegmentChoice({{l10n.themeLight(), shell_icons::sun, "ThemeLight"}, ...},
//                                    [](int index) { ... });

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace quillory {

class SegmentChoice : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString label;
        char32_t glyph;
        // The segment's object name.
        const char* name;
    };

    explicit SegmentChoice(const QList<Option>& options, std::function<void(int)> choose = {},
                           QWidget* parent = nullptr);

    void setChoose(std::function<void(int)> choose) { choose_ = std::move(choose); }
    void setCurrent(int index);
    int current() const { return current_; }
    QPushButton* segment(int index) const { return segments_.value(index); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    std::function<void(int)> choose_;
    QList<char32_t> glyphs_;
    QList<QPushButton*> segments_;
    int current_ = 0;
};

} // namespace quillory

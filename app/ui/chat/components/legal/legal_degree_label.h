#pragma once

// The label above a group of links of one degree: medium label, semi-bold,
// inset 12 left, 6 top, 12 right.

#include <QWidget>

namespace quillory {

class ElidedLabel;

class LegalDegreeLabel : public QWidget {
    Q_OBJECT
public:
    explicit LegalDegreeLabel(const QString& text, QWidget* parent = nullptr);

    ElidedLabel* label() const { return label_; }

private:
    ElidedLabel* label_;
};

} // namespace quillory

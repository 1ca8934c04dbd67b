#pragma once

// A QR code of a text, painted square at a given size: dark modules on a
// white ground with a quiet zone of four modules, in both themes (scanners
// read dark on light). The symbol is encoded once per text with libqrencode.

#include <QString>
#include <QWidget>

#include <vector>

namespace quillory {

class QrCode : public QWidget {
    Q_OBJECT
public:
    static constexpr int quietZone = 4;

    explicit QrCode(int size, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Modules per side, without the quiet zone; 0 when the text could not be encoded.
    int modules() const { return modules_; }
    bool isDark(int x, int y) const;

    QSize sizeHint() const override { return {size_, size_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    QString text_;
    int modules_ = 0;
    std::vector<bool> dark_;
};

} // namespace quillory

#include "ui/settings/whatsapp_code.h"

#include "ui/common/color_role.h"

#include <QPainter>

namespace quillory {

namespace {

// Holds the place of the QR code until the code painter is part of the
// application: a white square of the code's size that carries the text.
class CodeSquare : public QWidget {
public:
    explicit CodeSquare(int size)
    {
        setObjectName(QStringLiteral("WhatsappQrCode"));
        setFixedSize(size, size);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(colorOf(ColorRole::border));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

QWidget* makeWhatsappCode(int size)
{
    return new CodeSquare(size);
}

void setWhatsappCode(QWidget* code, const QString& text)
{
    if (auto* square = dynamic_cast<CodeSquare*>(code)) {
        square->text = text;
        square->setAccessibleName(text);
        square->update();
    }
}

} // namespace quillory

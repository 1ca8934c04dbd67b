#pragma once

// The pairing code as the settings show it: a square QR code of the text.

#include <QString>
#include <QWidget>

namespace quillory {

QWidget* makeWhatsappCode(int size);
void setWhatsappCode(QWidget* code, const QString& text);

} // namespace quillory

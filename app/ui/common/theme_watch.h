#pragma once

// Runs a view's theme-dependent code now and after every switch of theme,
// for the parts that are not painted from the tokens at paint time (a font
// read from the text theme into a Qt control, a palette colour). Ends with
// its owner.
//
//   ThemeWatch theme_{this, [this] { field_->setFont(TextTheme::of().bodyMedium.font()); }};

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace quillory {

class ThemeWatch {
public:
    ThemeWatch() = default;
    ThemeWatch(QObject* context, std::function<void()> apply);
    ~ThemeWatch();
    ThemeWatch(const ThemeWatch&) = delete;
    ThemeWatch& operator=(const ThemeWatch&) = delete;

private:
    QMetaObject::Connection connection_;
};

} // namespace quillory

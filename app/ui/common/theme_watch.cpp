#include "ui/common/theme_watch.h"

#include "core/theme/app_theme.h"

namespace quillory {

ThemeWatch::ThemeWatch(QObject* context, std::function<void()> apply)
{
    if (!apply)
        return;
    apply();
    connection_ = QObject::connect(&ThemeController::instance(), &ThemeController::changed, context, std::move(apply));
}

ThemeWatch::~ThemeWatch()
{
    QObject::disconnect(connection_);
}

} // namespace quillory

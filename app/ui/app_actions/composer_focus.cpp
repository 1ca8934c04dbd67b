#include "ui/app_actions/composer_focus.h"

namespace quillory {

ComposerFocus& ComposerFocus::instance()
{
    static ComposerFocus* focus = new ComposerFocus;
    return *focus;
}

} // namespace quillory

#include "tiv_context_menu_item.h"

namespace tivex {

const TivContextMenuItem TivContextMenuItem::divider{QString(), std::nullopt, {}, TivContextMenuType::divider, true};

} // namespace tivex

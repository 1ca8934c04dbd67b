#pragma once

// What the side panel shows below its strip: the view of a tab's kind, or
// the no-tab view. The one place that maps a kind to its view, so that a
// view built elsewhere replaces its stand-in here with a small edit.

#include "core/state/provider_container.h"
#include "features/workspace/chat_thread.h"

#include <QString>

class QWidget;

namespace quillory {

// The view of the tab in the thread, made inside its parent.
QWidget* panelContentFor(ProviderContainer& container, const ChatThread& thread, const PanelTab& tab,
                         QWidget* parent = nullptr);
// With no active thread: "Nothing open yet"; a thread without an active
// tab: "No tabs open" with buttons to open the preview and the library.
QWidget* panelNoTab(ProviderContainer& container, const ChatThreadPtr& thread, QWidget* parent = nullptr);
// Tabs with the same key share one view: the preview tab always shows the
// active document, so all preview tabs of a thread are one view.
QString panelContentKey(const ChatThreadPtr& thread, const std::optional<PanelTab>& tab);

} // namespace quillory

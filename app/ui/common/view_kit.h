#pragma once

// The view kit: how every screen is built. A view owns nothing but its
// widgets and its subscriptions; it shows provider state and changes it only
// through operations (notifiers, controllers, AppActions).
//
// The pattern, in one view (a list of a project's chats):
//
//   class ChatList : public QWidget {
//   public:
//       ChatList(ProviderContainer& container, QString projectId, QWidget* parent = nullptr)
//           : QWidget(parent), container_(container)
//       {
//           setObjectName(QStringLiteral("ChatList"));
//           auto* column = new QVBoxLayout(this);
//           title_ = new ElidedLabel({}, TextTheme::of().titleSmall.font());
//           column->addWidget(title_);
//           // Keyed children: one row per thread id, reused across changes.
//           rows_ = std::make_unique<KeyedList<ChatThreadPtr, ChatRow>>(column, KeyedList<ChatThreadPtr, ChatRow>::Hooks{
//               .key = [](const ChatThreadPtr& t) { return t->id(); },
//               .create = [this](const ChatThreadPtr&) { return new ChatRow(container_); },
//               .update = [](ChatRow* row, const ChatThreadPtr& t) { row->show(t); },
//           }, /*firstIndex=*/1);
//           // One binding per provider; each child gets only its projection and
//           // runs again only when that projection changed.
//           workspace_.bind([projectId](const WorkspaceStatePtr& s) { return s->project(projectId); },
//                           [this](const ProjectPtr& p) { title_->setText(p ? p->name() : QString()); });
//           workspace_.bind([projectId](const WorkspaceStatePtr& s) { return s->threadsIn(projectId); },
//                           [this](const QList<ChatThreadPtr>& threads) { rows_->reconcile(threads); });
//           // First paint now, updates later: the same code.
//           workspace_.watch(container_, workspaceProvider);
//           // Painted controls read the tokens when they paint and follow a theme
//           // switch by themselves; what a Qt control holds (a font) follows here.
//           theme_ = std::make_unique<ThemeWatch>(this, [this] { update(); });
//       }
//
//   private:
//       ProviderContainer& container_;
//       ElidedLabel* title_;
//       std::unique_ptr<KeyedList<ChatThreadPtr, ChatRow>> rows_;
//       Binding<WorkspaceStatePtr> workspace_;   // after the children it updates
//       std::unique_ptr<ThemeWatch> theme_;
//   };
//
// Rules the kit keeps: every named widget gets its name as objectName; texts
// from the agent, a file or the user go into ElidedLabel (plain text) or are
// escaped; our controls paint themselves from the tokens (ColorRole, Tint),
// and nothing inside a list gets a style sheet of its own.

#include "ui/common/binding.h"
#include "ui/common/color_role.h"
#include "ui/common/cross_fade_stack.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/keyed_list.h"
#include "ui/common/shortcut_tooltip.h"
#include "ui/common/theme_watch.h"

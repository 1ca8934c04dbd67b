#pragma once

// The gallery: builds a control, card or screen from a JSON fixture, in the
// light and the dark theme, offscreen, and writes its picture and what it
// shows. Builders register themselves from files of their own:
//
//   // tests/gallery/builders/my_area.cpp
//   #include "gallery.h"
//   namespace quillory::gallery {
//   namespace {
//   const Registrar chatHeader("ChatHeader", [](const Json& spec, GalleryContext& ctx) -> QWidget* {
//       auto* header = new ChatHeader(ctx.container(), ctx.workspace().threads.front());
//       return header;
//   });
//   } // namespace
//   }
//
// See tests/gallery/README.md.

#include "core/json/json.h"
#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "l10n/app_localizations.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {
class ProviderContainer;
class FakeScheduler;
}

namespace quillory::gallery {

class GalleryContext;

// Makes the widget a fixture (or a part of one) names; `spec` is that JSON object.
using BuildFn = std::function<QWidget*(const Json& spec, GalleryContext& context)>;

// Registers a builder under its name for the life of the program.
class Registrar {
public:
    Registrar(const char* name, BuildFn build);
};

// The builders by name.
const std::map<QString, BuildFn>& builders();

// What a populated workspace holds, by id (see GalleryContext::workspace()).
struct SampleWorkspace {
    QStringList projects;  // "Generale" first, then "Studio Rossi & Associati"
    QStringList threads;   // the active one first
    QStringList documents; // one per built-in template, in template order
};

// What a builder gets besides its spec: the theme and texts of this picture,
// child builds, and on request a container with real state.
class GalleryContext {
public:
    // `markup`: the sample workspace names its projects, chats, documents
    // and pages with texts that look like markup (see --markup).
    GalleryContext(Brightness brightness, std::shared_ptr<const AppLocalizations> l10n, bool markup = false);
    ~GalleryContext();

    Brightness brightness() const { return brightness_; }
    bool markup() const { return markup_; }
    const AppLocalizations& l10n() const { return *l10n_; }
    std::shared_ptr<const AppLocalizations> l10nPtr() const { return l10n_; }

    // A child from its own spec (an object with "builder"), with the common
    // keys applied: "objectName", "width", "height", "enabled", "hover", "focus".
    QWidget* build(const Json& spec);
    // Runs after the picture's widgets are shown and laid out (hover, focus…).
    void afterShow(std::function<void()> action);

    // A state container over a temporary home and data folder, with a
    // workspace made through its notifiers: projects, chats and one document
    // per template. Made on first use; one per picture.
    ProviderContainer& container();
    bool hasContainer() const;
    const SampleWorkspace& workspace();
    // The timers of the container and of controls that take a scheduler.
    FakeScheduler& scheduler();

    // Used by the program: what runs once after the first show, then the
    // pointer and the focus the parts ask for.
    void runAfterShow();
    // The pointer and the focus again, after the picture was hidden and shown.
    void restorePointerAndFocus();

private:
    Brightness brightness_;
    std::shared_ptr<const AppLocalizations> l10n_;
    bool markup_ = false;
    std::vector<std::function<void()>> afterShow_;
    std::vector<std::function<void()>> pointerAndFocus_;
    struct State;
    std::unique_ptr<State> state_;
};

// Small readers for specs: the value at the key, or the default when it is
// missing or of another type.
QString str(const Json& spec, const char* key, const QString& fallback = {});
int integer(const Json& spec, const char* key, int fallback = 0);
bool flag(const Json& spec, const char* key, bool fallback = false);
// A code point given as a number.
char32_t glyph(const Json& spec, const char* key, char32_t fallback = 0);
// A colour by role name ("muted", "warning", "text"…) or as "#RRGGBB".
std::optional<Tint> tint(const Json& spec, const char* key);
// A text style by name: the text theme's ("bodyMedium", "titleSmall"…) or AppText's ("prose", "keyHint"…).
std::optional<TextStyle> textStyle(const QString& name);

} // namespace quillory::gallery

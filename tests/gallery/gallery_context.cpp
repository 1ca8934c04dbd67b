/*
 * Looks up registered builders by name, reads values from fixtures and gives each picture its
 * context. A builder gets its spec and the context, and may call build() again for its parts; the
 * common keys are applied to whatever it returns. Hover and focus are only queued there, since
 * they need widgets that are shown and laid out, and runAfterShow() plays them after the other
 * queued actions. State is made on demand: the first call of container() or workspace() creates
 * the container and fills the sample workspace.
 */
#include "gallery.h"

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/data/doc_templates.h"
#include "features/document/service/doc_operation.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "support/markup_check.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QTemporaryDir>

#include <stdexcept>

namespace quillory::gallery {

namespace {

// Registrars are global objects in several files, whose order of construction across files is not
// fixed. A static inside the function is ready for whichever comes first.
std::map<QString, BuildFn>& registry()
{
    static std::map<QString, BuildFn> all;
    return all;
}

// Sends the enter event by hand, as no real pointer is over the widget. The point is the middle of
// the current size, (50, 20) for 100 by 40, so the layout must be done before.
void hover(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapToGlobal(inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
    widget->setAttribute(Qt::WA_UnderMouse, true);
    widget->update();
}

} // namespace

Registrar::Registrar(const char* name, BuildFn build)
{
    const QString key = QString::fromLatin1(name);
    // Without this check emplace would quietly keep the first builder. Thrown while globals are
    // constructed, the exception ends the program at its start.
    if (registry().count(key))
        throw std::logic_error("two gallery builders are named " + std::string(name));
    registry().emplace(key, std::move(build));
}

const std::map<QString, BuildFn>& builders()
{
    return registry();
}

// Only a missing key or another type gives the fallback; an empty string in the spec is returned
// as it is.
QString str(const Json& spec, const char* key, const QString& fallback)
{
    auto it = spec.find(key);
    return it != spec.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

int integer(const Json& spec, const char* key, int fallback)
{
    auto it = spec.find(key);
    // Any JSON number is accepted and a fraction is cut off: 2.7 gives 2.
    return it != spec.end() && it->is_number() ? it->get<int>() : fallback;
}

bool flag(const Json& spec, const char* key, bool fallback)
{
    auto it = spec.find(key);
    return it != spec.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

char32_t glyph(const Json& spec, const char* key, char32_t fallback)
{
    auto it = spec.find(key);
    // Stricter than integer(): a negative number or a fraction gives the fallback.
    return it != spec.end() && it->is_number_unsigned() ? char32_t(it->get<unsigned>()) : fallback;
}

// A missing or empty name means no tint, but an unknown role throws, so that a typo in a fixture
// is noticed.
std::optional<Tint> tint(const Json& spec, const char* key)
{
    const QString name = str(spec, key);
    if (name.isEmpty())
        return std::nullopt;
    if (name.startsWith(u'#'))
        return Tint(QColor(name));
    static const std::map<QString, ColorRole> roles{
        {"text", ColorRole::text},       {"surface", ColorRole::surface},   {"primary", ColorRole::primary},
        {"onPrimary", ColorRole::onPrimary}, {"canvas", ColorRole::canvas}, {"panel", ColorRole::panel},
        {"border", ColorRole::border},   {"borderStrong", ColorRole::borderStrong}, {"hover", ColorRole::hover},
        {"muted", ColorRole::muted},     {"faint", ColorRole::faint},       {"info", ColorRole::info},
        {"success", ColorRole::success}, {"warning", ColorRole::warning},   {"danger", ColorRole::danger},
        {"codeBackground", ColorRole::codeBackground}};
    auto it = roles.find(name);
    if (it == roles.end())
        throw std::runtime_error("no colour role is named \"" + name.toStdString() + "\"");
    return Tint(it->second);
}

std::optional<TextStyle> textStyle(const QString& name)
{
    const TextTheme& t = TextTheme::of();
    const AppText& a = AppText::of();
    // Built on each call, unlike the roles above, because it points into the theme objects fetched
    // just now. The caller gets a copy of the style.
    const std::map<QString, const TextStyle*> styles{
        {"displaySmall", &t.displaySmall}, {"headlineSmall", &t.headlineSmall}, {"titleLarge", &t.titleLarge},
        {"titleMedium", &t.titleMedium},   {"titleSmall", &t.titleSmall},       {"bodyLarge", &t.bodyLarge},
        {"bodyMedium", &t.bodyMedium},     {"bodySmall", &t.bodySmall},         {"labelLarge", &t.labelLarge},
        {"labelMedium", &t.labelMedium},   {"labelSmall", &t.labelSmall},       {"prose", &a.prose},
        {"navLabel", &a.navLabel},         {"mono", &a.mono},                   {"monoSmall", &a.monoSmall},
        {"keyHint", &a.keyHint},           {"badge", &a.badge},                 {"math", &a.math}};
    auto it = styles.find(name);
    if (it == styles.end())
        return std::nullopt;
    return *it->second;
}

// The order of the members matters: they are destroyed from the last to the first, so the
// container goes before the scheduler it points to and before its data folder is removed.
struct GalleryContext::State {
    QTemporaryDir data;
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    SampleWorkspace workspace;
};

GalleryContext::GalleryContext(Brightness brightness, std::shared_ptr<const AppLocalizations> l10n, bool markup)
    : brightness_(brightness), l10n_(std::move(l10n)), markup_(markup), state_(std::make_unique<State>())
{
}

// Defined here because destroying the unique_ptr needs the complete State.
GalleryContext::~GalleryContext() = default;

QWidget* GalleryContext::build(const Json& spec)
{
    if (!spec.is_object())
        throw std::runtime_error("a part of a fixture is not an object");
    const QString name = str(spec, "builder");
    auto it = registry().find(name);
    if (it == registry().end())
        throw std::runtime_error("no gallery builder is named \"" + name.toStdString() + "\"");
    QWidget* widget = it->second(spec, *this);
    if (!widget)
        throw std::runtime_error("the builder \"" + name.toStdString() + "\" made nothing");
    // Applied after the builder has run, so these keys win over its own settings: AccessForm fixes
    // its width at 480, and "width": 600 then makes it 600.
    if (spec.contains("objectName"))
        widget->setObjectName(str(spec, "objectName"));
    if (spec.contains("width"))
        widget->setFixedWidth(integer(spec, "width"));
    if (spec.contains("height"))
        widget->setFixedHeight(integer(spec, "height"));
    if (spec.contains("enabled"))
        widget->setEnabled(flag(spec, "enabled", true));
    // The actions hold the bare pointer and can run more than once, so the widget must live as
    // long as they may be replayed. Parts built inside a builder queue theirs before the widget
    // around them, so the outermost "focus" is set last.
    if (flag(spec, "hover"))
        pointerAndFocus_.push_back([widget] { hover(widget); });
    if (flag(spec, "focus"))
        pointerAndFocus_.push_back([widget] {
            // The window takes the focus first, as a shown window does.
            QApplication::setActiveWindow(widget->window());
            // Marks the focus as moved by keyboard, which styles look at before they draw a focus
            // ring.
            widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            widget->setFocus(Qt::TabFocusReason);
        });
    return widget;
}

void GalleryContext::afterShow(std::function<void()> action)
{
    afterShow_.push_back(std::move(action));
}

void GalleryContext::runAfterShow()
{
    // Taken out first, so that an action may call afterShow() without disturbing this loop; what
    // it adds waits for another call.
    auto actions = std::move(afterShow_);
    afterShow_.clear();
    for (auto& action : actions)
        action();
    // Last, because an action may move or clear the focus, as AppShell's panel overlay does.
    restorePointerAndFocus();
}

void GalleryContext::restorePointerAndFocus()
{
    // The list is kept, so the same actions can be played again.
    for (auto& action : pointerAndFocus_)
        action();
}

// Makes no container, so a control that needs only timers, such as the image editor, stays cheap.
FakeScheduler& GalleryContext::scheduler()
{
    return state_->scheduler;
}

// The environment variable is set before the container is created, so that what starts with it
// finds this picture's folder. It holds for the whole process: a later context that makes its
// container replaces it.
ProviderContainer& GalleryContext::container()
{
    if (state_->container)
        return *state_->container;
    // A data folder of this picture's own, inside the program's temporary home.
    qputenv("QUILLORY_DATA", QDir(state_->data.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    // Review requests get a function that does nothing, so editing the sample starts no review.
    state_->container = std::make_unique<ProviderContainer>(ContainerOptions{
        .overrides = {reviewRequestProvider.overrideWithValue(ReviewRequest([](ProviderContainer&, const DocumentPtr&) {})),
                      // Screens read their texts here: the picture's language.
                      l10nProvider.overrideWithValue(Ptr<AppLocalizations>(l10n_))},
        .scheduler = &state_->scheduler});
    ProviderContainer& c = *state_->container;
    WorkspaceNotifier& ws = *c.notifier(workspaceProvider);
    SampleWorkspace& sample = state_->workspace;
    const WorkspaceStatePtr first = c.read(workspaceProvider);
    // Read before anything is added, while the front project is still the one a new workspace
    // starts with.
    const QString general = first->projects().front()->id();
    // Names from outside, as a user or the agent may give them.
    auto named = [this](int sample, const QString& plain) {
        return markup_ ? testing::markupSample(sample) + u' ' + plain : plain;
    };
    const ProjectPtr studio = ws.createProject(named(0, QStringLiteral("Studio Rossi & Associati")));
    sample.projects = {general, studio->id()};
    const ChatThreadPtr other = ws.createThread(general, named(1, QStringLiteral("Ricorso al TAR per il diniego")));
    const ChatThreadPtr active =
        ws.createThread(studio->id(), named(2, QStringLiteral("Parere sul contratto di fornitura")));
    // The studio's chat is made second but listed first, as SampleWorkspace promises.
    sample.threads = {active->id(), other->id()};
    // Samples 0 to 2 went to the project and the two chats. The first document takes 3 to 6 for
    // its metadata and counts from 3 again for its pages; the next one starts at 4, so the same
    // field differs between neighbours.
    int next = 3;
    for (const DocTemplate& tpl : docTemplates()) {
        const DocumentPtr document = ws.createFromTemplate(tpl);
        sample.documents << document->id();
        if (!markup_)
            continue;
        std::vector<DocOperation> names{UpdateMetadata{.title = named(next, document->metadata().title()),
                                                       .subtitle = named(next + 1, document->metadata().subtitle()),
                                                       .client = named(next + 2, document->metadata().client()),
                                                       .author = named(next + 3, document->metadata().author())}};
        // One operation per page joins the metadata's, and all go to the notifier in one call: a
        // document of two pages gets three operations.
        for (std::size_t i = 0; i < document->pages().size(); ++i)
            names.push_back(UpdatePage{.pageIndex = std::int64_t(i), .title = named(next + int(i), document->pages()[i]->title())});
        ws.apply(names, document->id());
        ++next;
    }
    return c;
}

// Lets a caller ask without causing the container to be made.
bool GalleryContext::hasContainer() const
{
    return state_->container != nullptr;
}

const SampleWorkspace& GalleryContext::workspace()
{
    // Called for its effect: the lists are empty until the container has been filled.
    container();
    return state_->workspace;
}

} // namespace quillory::gallery

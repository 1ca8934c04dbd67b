// The application frame.

#include "app.h"

#include "core/platform/app_lifecycle.h"
#include "core/platform/frame_recovery.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/ui_notifier.h"
#include "l10n/l10n_provider.h"
#include "l10n/qt_translations.h"
#include "ui/chat/components/chrome/card_context.h"
#include "ui/chat/components/chrome/card_fence_view.h"
#include "ui/chat/markdown/card_fence.h"
#include "ui/common/focus_ring.h"

#include "../tivex/src/interaction/text_field.h"

#include <QApplication>
#include <QFrame>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The icon font's glyph for the banner (a code point of the application's icon font).
constexpr char32_t kNoticeIcon = 57747;

QVBoxLayout* bareLayout(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

QWidget* makeLockFailureView(const AppLocalizations& l10n)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("LockFailureView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 32, 32, 32);
    auto* text = new QLabel(view);
    text->setObjectName(QStringLiteral("LockFailureText"));
    text->setTextFormat(Qt::PlainText);
    text->setText(l10n.instanceUnavailable());
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The whole window less its margins, the text centred within it; an
    // alignment on the layout item would shrink it to a narrow column.
    layout->addWidget(text);
    return view;
}

// --- save on exit ---

QDialog* makeUnsavedChangesQuestion(const AppLocalizations& l10n, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("UnsavedChangesDialog"));
    dialog->setWindowTitle(l10n.exitUnsavedTitle());
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(l10n.exitUnsavedTitle(), dialog);
    title->setObjectName(QStringLiteral("UnsavedChangesTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* body = new QLabel(l10n.exitUnsavedHelp(), dialog);
    body->setObjectName(QStringLiteral("UnsavedChangesBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    // The buttons in the order given, not in a platform's button-box order:
    // keeping the window open comes first and is the default and focused
    // one, so Return never throws the work away.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* keep = new QPushButton(l10n.keepOpen(), dialog);
    keep->setObjectName(QStringLiteral("keepOpen"));
    auto* quit = new QPushButton(l10n.quitWithoutSaving(), dialog);
    quit->setObjectName(QStringLiteral("quitWithoutSaving"));
    buttons->addWidget(keep);
    buttons->addWidget(quit);
    keep->setDefault(true);
    QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(quit, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    keep->setFocus(Qt::OtherFocusReason);
    return dialog;
}

SaveOnExit::SaveOnExit(QWidget* child, Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("SaveOnExit"));
    bareLayout(this)->addWidget(child);
    AppLifecycle* lifecycle = hooks_.lifecycle ? hooks_.lifecycle : &AppLifecycle::instance();
    connect(lifecycle, &AppLifecycle::changed, this, [this](LifecycleState state) {
        // Leaving the foreground saves at once; coming back saves nothing.
        if (state != LifecycleState::resumed && hooks_.saveNow)
            hooks_.saveNow();
    });
}

void SaveOnExit::onExitRequest(std::function<void(bool exit)> answer)
{
    if (!hooks_.saveNow || hooks_.saveNow()) {
        answer(true);
        return;
    }
    QWidget* navigator = hooks_.navigator ? hooks_.navigator() : nullptr;
    if (!navigator || question_) {
        // Nowhere to ask (or already asking): keep the window open.
        answer(false);
        return;
    }
    const Ptr<AppLocalizations> l10n = hooks_.l10n ? hooks_.l10n() : lookupAppLocalizations(QStringLiteral("it"));

    QDialog* dialog = makeUnsavedChangesQuestion(*l10n, navigator->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    // Dismissing the question (Esc, the title bar) counts as keeping the window open.
    auto answered = std::make_shared<bool>(false);
    connect(dialog, &QDialog::finished, this, [answer, answered](int result) {
        if (std::exchange(*answered, true))
            return;
        answer(result == QDialog::Accepted);
    });
    connect(dialog, &QObject::destroyed, this, [answer, answered] {
        if (!std::exchange(*answered, true))
            answer(false);
    });
    question_ = dialog;
    dialog->open();
}

// --- document undo and redo keys ---

bool isEditingText(const QWidget* focus)
{
    return tivex::isEditableTextField(focus);
}

DocumentUndoKeys::DocumentUndoKeys(QWidget* child, std::function<void()> undo, std::function<void()> redo,
                                   QWidget* parent)
    : QWidget(parent), undo_(std::move(undo)), redo_(std::move(redo))
{
    setObjectName(QStringLiteral("DocumentUndoKeys"));
    bareLayout(this)->addWidget(child);
    // Holds the focus before anything else has it, so the keys work before
    // the first click; Tab and clicks never stop on it (it shows nothing).
    setFocusPolicy(Qt::NoFocus);
}

DocumentUndoKeys::Intent DocumentUndoKeys::intentOf(const QKeyEvent& event)
{
    // Control held, Alt and Meta not; Num Lock (keypad) ignored.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::MetaModifier))
        return Intent::none;
    switch (event.key()) {
    case Qt::Key_Z:
        return shift ? Intent::redo : Intent::undo;
    case Qt::Key_Y:
        return shift ? Intent::none : Intent::redo;
    default:
        return Intent::none;
    }
}

void DocumentUndoKeys::keyPressEvent(QKeyEvent* event)
{
    // A text field that handles the key never lets it get here; the check
    // also covers fields that pass it on.
    const Intent intent = intentOf(*event);
    if (intent == Intent::none || isEditingText(QApplication::focusWidget())) {
        event->ignore();
        return;
    }
    event->accept();
    if (intent == Intent::undo && undo_)
        undo_();
    else if (intent == Intent::redo && redo_)
        redo_();
}

// --- storage notice ---

StorageNotice::StorageNotice(QWidget* child, std::shared_ptr<LocalStore> store, Ptr<AppLocalizations> l10n,
                             QWidget* parent)
    : QWidget(parent), store_(std::move(store)), l10n_(std::move(l10n)), child_(child)
{
    setObjectName(QStringLiteral("StorageNotice"));
    auto* layout = bareLayout(this);
    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("StorageNoticeBanner"));
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(12);
    auto* icon = new QLabel(QString::fromUcs4(&kNoticeIcon, 1), banner_);
    icon->setObjectName(QStringLiteral("StorageNoticeIcon"));
    icon->setFont(QFont(iconFontFamily(), 18));
    message_ = new QLabel(banner_);
    message_->setObjectName(QStringLiteral("StorageNoticeMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    auto* dismiss = new QPushButton(l10n_->gotIt(), banner_);
    dismiss->setObjectName(QStringLiteral("StorageNoticeDismiss"));
    row->addWidget(icon);
    row->addWidget(message_, 1);
    row->addWidget(dismiss);
    layout->addWidget(banner_);
    layout->addWidget(child_, 1);
    banner_->hide();
    if (store_) {
        connect(dismiss, &QPushButton::clicked, this, [this] { store_->notices().clear(); });
        connect(&store_->notices(), &StoreNoticeHolder::changed, this, &StorageNotice::refresh);
        refresh();
    }
}

void StorageNotice::refresh()
{
    const StoreNoticePtr& notice = store_->notices().value();
    if (!notice) {
        banner_->hide();
        return;
    }
    message_->setText(notice->text(*l10n_));
    banner_->show();
}

// --- root view ---

QuilloryApp::QuilloryApp(ProviderContainer& container, QWidget* home, FrameActions actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QuilloryApp"));
    // Cards inside agent text find the container through their ancestors.
    CardScope::install(this, container);
    // Card blocks in agent text become the registry's cards.
    setCardFenceBuilder([](const CardFence& fence, QWidget* parent) -> QWidget* {
        return new CardFenceView(fence.type, fence.body, fence.closed, nullptr, parent);
    });
    const Ptr<AppLocalizations> l10n = container.read(l10nProvider);
    setWindowTitle(l10n->appTitle());
    FocusRing::install();
    // Qt's own texts (dialogs, a field's edit menu) speak the interface language.
    useQtTranslations(l10n->localeTag());

    // The saved theme mode, and every later change of it (not of the rest of the view state).
    auto themeMode = std::make_shared<std::optional<ThemeMode>>();
    auto applyTheme = [themeMode](const UiStatePtr& ui) {
        if (*themeMode == ui->preferences().themeMode)
            return;
        *themeMode = ui->preferences().themeMode;
        ThemeController::instance().applyThemeMode(themeModeName(ui->preferences().themeMode));
    };
    applyTheme(container.read(uiProvider));
    auto subscription = std::make_shared<Subscription>(
        container.listen(uiProvider, [applyTheme](const UiStatePtr*, const UiStatePtr& next) { applyTheme(next); }));
    unsubscribe_ = [subscription] { subscription->reset(); };

    const std::shared_ptr<LocalStore> store = container.read(localStoreProvider);
    storageNotice_ = new StorageNotice(home, store, l10n);
    auto* keys = new DocumentUndoKeys(storageNotice_, actions.undo, actions.redo);
    QWidget* shell = actions.desktopShell ? actions.desktopShell(keys) : keys;

    SaveOnExit::Hooks hooks;
    hooks.saveNow = actions.saveNow;
    QPointer<QWidget> self(this);
    hooks.navigator = [self]() -> QWidget* { return self && self->isVisible() ? self.data() : nullptr; };
    ProviderContainer* c = &container;
    hooks.l10n = [c] { return c->read(l10nProvider); };
    saveOnExit_ = new SaveOnExit(shell, hooks);
    frameRecovery_ = new FrameRecovery(saveOnExit_);
    bareLayout(this)->addWidget(frameRecovery_);
    // The shortcuts work before the first click.
    keys->setFocus();
}

QuilloryApp::~QuilloryApp()
{
    if (unsubscribe_)
        unsubscribe_();
}

} // namespace quillory

#include "ui/chat/composer/composer.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "features/agent/session/agent_controller.h"
#include "l10n/l10n_provider.h"
#include "ui/common/app_messenger.h"
#include "ui/chat/composer/activity_line.h"
#include "ui/chat/composer/attachment_chip.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/composer/composer_inputs.h"
#include "ui/chat/composer/document_picker.h"
#include "ui/chat/composer/prompt_field.h"
#include "ui/chat/composer/send_button.h"
#include "ui/chat/show_left_out.h"
#include "ui/common/color_role.h"
#include "ui/common/flow_layout.h"
#include "ui/common/focus_ring.h"
#include "ui/common/keyed_list.h"
#include "ui/common/toolbar_button.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The composer's box: the surface with a 1-px strong border at radius 16.
class ComposerBox : public QWidget {
public:
    explicit ComposerBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ComposerBox"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorOf(ColorRole::borderStrong), 1));
        p.setBrush(colorOf(ColorRole::surface));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Composer::radius, Composer::radius);
    }
};

// A soft shadow under a rounded box: black at 5 %, 4 px down, blurred over
// 16 px, drawn as rings that fade outwards.
void paintSoftShadow(QPainter& p, const QRectF& box, double radius)
{
    constexpr int rings = 8;
    constexpr double blur = 16;
    constexpr double alpha = 0.05;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF base = box.translated(0, 4);
    for (int i = rings; i >= 1; --i) {
        const double spread = blur / 2 * double(i) / rings;
        QColor c(0, 0, 0);
        c.setAlphaF(float(alpha * 2.0 / rings * (1.0 - double(i - 1) / rings)));
        p.setBrush(c);
        p.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }
    p.restore();
}

} // namespace

Composer::Composer(ProviderContainer& container, Props props, QWidget* parent)
    : QWidget(parent), container_(container), props_(std::move(props)),
      inputs_(container.read(composerInputsProvider))
{
    setObjectName(QStringLiteral("Composer"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Its height follows its width: chips wrap into rows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const auto l10n = container_.read(l10nProvider);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Given more height than it needs, the composer keeps to the bottom.
    column->addStretch(1);
    activity_ = new ActivityLine(l10n, this);
    column->addWidget(activity_);

    box_ = new ComposerBox(this);
    column->addWidget(box_);
    auto* inside = new QVBoxLayout(box_);
    inside->setContentsMargins(12, 10, 10, 10);
    inside->setSpacing(6);

    chipsHost_ = new QWidget(box_);
    chipsHost_->setObjectName(QStringLiteral("ComposerAttachments"));
    chipsLayout_ = new FlowLayout(chipSpacing, chipSpacing, chipsHost_);
    chipsLayout_->setContentsMargins(0, 0, 0, 2);
    chipsHost_->hide();
    inside->addWidget(chipsHost_);
    chips_ = std::make_unique<KeyedList<std::optional<AgentAttachment>, AttachmentChip, const void*>>(
        chipsLayout_,
        KeyedList<std::optional<AgentAttachment>, AttachmentChip, const void*>::Hooks{
            .key = [](const std::optional<AgentAttachment>& a) { return a->selection(); },
            .create = [this](const std::optional<AgentAttachment>& a) {
                return new AttachmentChip(*a, [this](const AgentAttachment& which) {
                    container_.notifier(agentProvider)->removeAttachment(props_.key, which);
                }, chipsHost_);
            },
            .update = [](AttachmentChip* chip, const std::optional<AgentAttachment>& a) { chip->setAttachment(*a); },
        });

    field_ = new PromptField(box_);
    // The ring goes round the whole box the user types in.
    FocusRing::setFrame(field_, box_, radius);
    field_->setContentsMargins(2, 0, 2, 0);
    inside->addWidget(field_);
    connect(field_, &PromptField::submitted, this, [this] { send(); });

    bottom_ = new QWidget(box_);
    auto* row = new QHBoxLayout(bottom_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    attach_ = new ToolbarButton({}, bottom_);
    attach_->setObjectName(QStringLiteral("ComposerAttach"));
    picker_ = new DocumentPicker(container_, {}, bottom_);
    send_ = new SendButton(bottom_);
    connect(send_, &QAbstractButton::clicked, this, [this] {
        if (busy_)
            container_.notifier(agentProvider)->cancel(props_.key);
        else
            send();
    });
    row->addWidget(attach_, 0, Qt::AlignVCenter);
    row->addWidget(picker_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(send_, 0, Qt::AlignVCenter);
    inside->addWidget(bottom_);
    bottom_->installEventFilter(this);

    inputs_->attachField(field_);
    session_.bind([](const Ptr<SessionState>& s) { return s; },
                  [this](const Ptr<SessionState>& s) { showSession(s); });
    setProps(props_);
}

Composer::~Composer()
{
    disconnect(draftConnection_);
    if (inputs_)
        inputs_->detachField(field_);
}

void Composer::setProps(Props props)
{
    const bool keyChanged = !draft_ || props.key != props_.key;
    props_ = std::move(props);
    const auto l10n = container_.read(l10nProvider);
    field_->setPlaceholderText(props_.hint.value_or(l10n->composerHint()));
    // What the field is for, also once the user has typed over the hint.
    field_->setAccessibleName(field_->placeholderText());
    auto onDocument = props_.onDocument;
    picker_->setProps({.documentId = props_.documentId,
                       .projectId = props_.projectId,
                       .onChoose = [onDocument](std::optional<QString> id) {
                           if (onDocument)
                               onDocument(std::move(id));
                       }});
    if (keyChanged) {
        bindDraft();
        session_.watch(container_, sessionProvider(props_.key));
    }
    refreshSend();
}

void Composer::bindDraft()
{
    disconnect(draftConnection_);
    draft_ = inputs_->draftOf(props_.key);
    field_->setDraft(draft_);
    draftConnection_ = connect(draft_, &QTextDocument::contentsChanged, this, &Composer::refreshSend);
}

QString Composer::fieldText() const { return draft_ ? draft_->toPlainText() : QString(); }

bool Composer::hasWords() const
{
    // Asked on every key: a copy of a long prompt each time would cost more
    // than the key itself. The first character that is no blank settles it.
    if (!draft_)
        return false;
    const int end = draft_->characterCount();
    for (int i = 0; i < end; ++i)
        if (!draft_->characterAt(i).isSpace())
            return true;
    return false;
}

QList<AttachmentChip*> Composer::chips() const
{
    QList<AttachmentChip*> out;
    for (AttachmentChip* chip : chips_->widgets())
        out << chip;
    return out;
}

void Composer::showSession(const Ptr<SessionState>& state)
{
    busy_ = state->busy();
    activity_->showSession(*state);
    std::vector<std::optional<AgentAttachment>> attachments(state->attachments.begin(), state->attachments.end());
    chips_->reconcile(attachments);
    chipsHost_->setVisible(!state->attachments.isEmpty());
    const auto l10n = container_.read(l10nProvider);
    attach_->setProps({.icon = chat_icons::paperclip,
                       .tooltip = l10n->composerAttach(),
                       .onPressed = busy_ ? std::function<void()>() : std::function<void()>([this] { pickFiles(); })});
    refreshSend();
}

void Composer::refreshSend()
{
    const auto l10n = container_.read(l10nProvider);
    if (busy_) {
        send_->setMode(SendButton::Mode::stop);
        send_->setToolTip(AppShortcut(AppShortcut::stopAgent).label(*l10n) + QStringLiteral("  ·  ")
                          + keysOf(QKeyCombination(Qt::Key_Escape)));
        send_->setEnabled(true);
    } else {
        send_->setMode(SendButton::Mode::send);
        send_->setToolTip(l10n->composerSend());
        send_->setEnabled(hasWords());
    }
    send_->setAccessibleName(send_->toolTip());
}

void Composer::send(std::optional<QString> text)
{
    const bool fromField = !text.has_value();
    const QString prompt = text.value_or(fieldText());
    if (prompt.trimmed().isEmpty())
        return;
    // The action may take this composer away (a new chat opens its thread):
    // the draft belongs to ComposerInputs and outlives it.
    QPointer<QTextDocument> draft = draft_;
    const auto onSend = props_.onSend;
    const bool sent = onSend && onSend(prompt);
    if (fromField && sent && draft)
        draft->setPlainText(QString());
}

void Composer::pickFiles()
{
    // Looked up before the dialog opens, so the report reaches the window even
    // when this composer is gone by the time the dialog closes.
    AppMessenger* notices = messengerKey().current();
    const auto l10n = container_.read(l10nProvider);
    const auto controller = container_.notifier(agentProvider);
    const QString key = props_.key;
    const LeftOut leftOut = controller->pickAttachments(key);
    showLeftOut(notices, *l10n, leftOut);
}

void Composer::refreshPickerRoom()
{
    const QMargins m = bottom_->layout()->contentsMargins();
    const int spacing = static_cast<QHBoxLayout*>(bottom_->layout())->spacing();
    const int room = bottom_->width() - m.left() - m.right() - attach_->width() - send_->width() - 2 * spacing;
    picker_->setVisible(room >= minPickerSpace);
    picker_->setMaximumWidth(std::max(0, room));
}

bool Composer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bottom_ && event->type() == QEvent::Resize)
        refreshPickerRoom();
    return QWidget::eventFilter(watched, event);
}

void Composer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSoftShadow(p, QRectF(box_->geometry()), radius);
}

} // namespace quillory

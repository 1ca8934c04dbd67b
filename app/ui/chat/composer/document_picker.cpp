#include "ui/chat/composer/document_picker.h"

#include "ui/common/accessible_role.h"
#include "ui/common/focus_ring.h"

#include "core/theme/app_theme.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/choice_menu.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillory {

namespace {

QColor accentOf(const DocumentPtr& document)
{
    return QColor::fromRgba(document->theme().accent());
}

} // namespace

DocumentPicker::DocumentPicker(ProviderContainer& container, Props props, QWidget* parent)
    : Tappable(parent), container_(container), props_(std::move(props))
{
    setObjectName(QStringLiteral("DocumentPicker"));
    setOnTap([this] { openMenu(); });
    setTapKeys(enterAndSpace());
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawnBy(this);
    AccessibleRole::set(this, QAccessible::ButtonMenu);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(container_.read(l10nProvider)->composerDocumentTooltip());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(6);
    icon_ = new IconGlyph(chat_icons::emptyFile, iconSize, ColorRole::faint, this);
    QFont font = TextTheme::of().labelMedium.font();
    label_ = new ElidedLabel({}, font, this);
    label_->setObjectName(QStringLiteral("DocumentPickerLabel"));
    label_->setMaxLines(1);
    label_->setTint(ColorRole::muted);
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chevron_ = new IconGlyph(icons::chevronDown, 12, ColorRole::faint, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);

    workspace_.bind([this](const WorkspaceStatePtr& s) { return project(s); },
                    [this](const Shown& shown) { apply(shown); });
    viewer_.bind([](const ViewerStatePtr& v) { return v->page(); },
                 [this](int page) {
                     page_ = page;
                     refreshLabel();
                 });
    viewer_.watch(container_, viewerProvider);
    workspace_.watch(container_, workspaceProvider);
}

void DocumentPicker::setProps(Props props)
{
    props_ = std::move(props);
    if (const auto& state = workspace_.value())
        apply(project(*state));
}

DocumentPicker::Shown DocumentPicker::project(const WorkspaceStatePtr& state) const
{
    Shown shown;
    if (props_.documentId)
        shown.current = state->documents().value(*props_.documentId);
    const DocumentPtr active = state->activeDocument();
    shown.isActive = shown.current && active && active->id() == shown.current->id();
    return shown;
}

void DocumentPicker::apply(const Shown& shown)
{
    shown_ = shown;
    if (shown_.current) {
        icon_->setGlyph(icons::fileText);
        icon_->setTint(accentOf(shown_.current));
    } else {
        icon_->setGlyph(chat_icons::emptyFile);
        icon_->setTint(ColorRole::faint);
    }
    refreshLabel();
}

QString DocumentPicker::label() const { return label_->text(); }

void DocumentPicker::refreshLabel()
{
    const auto l10n = container_.read(l10nProvider);
    QString text;
    if (!shown_.current)
        text = l10n->composerNoDocument();
    else if (shown_.isActive)
        text = l10n->composerDocumentPage(shown_.current->metadata().title(), page_);
    else
        text = shown_.current->metadata().title();
    label_->setText(text);
    setAccessibleName(text);
    updateGeometry();
}

void DocumentPicker::openMenu()
{
    if (menu_)
        return;
    const auto l10n = container_.read(l10nProvider);
    QList<ChoiceRow> rows;
    const auto choose = props_.onChoose;
    const QList<DocumentPtr> offered =
        workspace_.value() && *workspace_.value() ? (*workspace_.value())->documentsIn(props_.projectId) : QList<DocumentPtr>();
    for (const DocumentPtr& doc : offered) {
        const QString id = doc->id();
        rows << ChoiceRow{.icon = icons::fileText,
                          .iconTint = accentOf(doc),
                          .label = doc->metadata().title(),
                          .checked = shown_.current && shown_.current->id() == id,
                          .onChoose = [choose, id] { if (choose) choose(id); },
                          .value = id};
    }
    rows << ChoiceRow::separator();
    rows << ChoiceRow{.icon = chat_icons::emptyFile,
                      .iconTint = ColorRole::faint,
                      .label = l10n->composerNoDocumentEntry(),
                      .onChoose = [choose] { if (choose) choose(std::nullopt); },
                      .value = QStringLiteral("none")};
    menu_ = new ChoiceMenu(std::move(rows), menuIconSize, this);
    menu_->popupOver(this);
}

void DocumentPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colorOf(ColorRole::border), 1));
    p.setBrush(underMouse() ? colorOf(ColorRole::hover) : QColor(Qt::transparent));
    p.drawRoundedRect(box, std::min<double>(radius, box.height() / 2), std::min<double>(radius, box.height() / 2));
    if (FocusRing::showsFor(this))
        FocusRing::paint(p, QRectF(rect()), QWidget::height() / 2.0);
}

void DocumentPicker::enterEvent(QEnterEvent* event)
{
    update();
    QWidget::enterEvent(event);
}

void DocumentPicker::leaveEvent(QEvent* event)
{
    update();
    Tappable::leaveEvent(event);
}

} // namespace quillory

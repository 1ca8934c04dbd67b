/*
 * Presents an exported PDF by name, page count, size and path, with buttons to open it or show it
 * in its folder. showProps only stores the path and page count; refresh derives everything shown
 * from them and the file's current size, and runs again whenever the card is shown. The path is
 * first judged as text, and the file is asked for its size only if it is a local absolute path.
 * That size then decides, together with the extension, whether the buttons get handlers.
 */
#include "ui/chat/components/work/export_card.h"

#include "core/json/json.h"
#include "core/state/provider_container.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/components/chrome/card_box.h"
#include "ui/chat/components/chrome/card_width.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/work/export_files.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/icons.h"
#include "ui/common/plain_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace quillory {

namespace {

// The PDF badge: a tinted page with "PDF" near its foot, in the danger colour.
class PdfBadge : public QWidget {
public:
    PdfBadge(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label))
    {
        setObjectName(QStringLiteral("ExportBadge"));
        setFixedSize(ExportCard::badgeWidth, ExportCard::badgeHeight);
        setFont(AppText::of().badge.font());
    }
    QString text() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor danger = colorOf(ColorRole::danger);
        p.setPen(QPen(withAlpha(danger, 0.3), 1));
        p.setBrush(withAlpha(danger, 0.1));
        // Moves the outline half a pixel inwards: a pen 1 wide is centred on the path, so its
        // outer half would otherwise be clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        p.setPen(danger);
        p.setFont(font());
        const QFontMetricsF fm(font());
        // Text is drawn from its baseline, so the descent is taken off to keep the lowest part of
        // the letters 6 above the bottom edge. With a descent of 3 the baseline lies 9 above it.
        const double baseline = height() - 6 - fm.descent();
        const double x = (width() - fm.horizontalAdvance(label_)) / 2;
        p.drawText(QPointF(x, baseline), label_);
    }

private:
    QString label_;
};

} // namespace

ExportCard::ExportCard(CardContext context, const Json& props, QWidget* parent)
    : ComponentCard(std::move(context), parent)
{
    setObjectName(QStringLiteral("ExportCard"));
    const AppLocalizations& l10n = this->context().texts();
    auto* box = new CardBox(QMargins(inset, inset, inset, inset));
    CardWidth::fillCard(this, maxWidth, box);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* badge = new PdfBadge(l10n.exportBadge(), content);
    badge->setAccessibleName(l10n.exportBadge());
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    name_ = new ElidedLabel({}, TextTheme::of().labelLarge.font(), content);
    name_->setObjectName(QStringLiteral("ExportFileName"));
    name_->setMaxLines(1);
    middle->addWidget(name_);
    middle->addSpacing(2);
    facts_ = new ElidedLabel({}, TextTheme::of().labelSmall.font(), content);
    facts_->setObjectName(QStringLiteral("ExportFacts"));
    facts_->setMaxLines(1);
    facts_->setTint(ColorRole::faint);
    middle->addWidget(facts_);
    row->addLayout(middle, 1);
    row->addSpacing(8);

    open_ = new ComponentButton({.label = l10n.exportOpen(), .icon = icons::externalLink}, content);
    open_->setObjectName(QStringLiteral("ExportOpen"));
    row->addWidget(open_, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    reveal_ = new ComponentButton({.label = l10n.exportShowInFolder(), .icon = icons::folderOpen}, content);
    reveal_->setObjectName(QStringLiteral("ExportShowInFolder"));
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    box->setChild(content);

    // Needs the labels and buttons made above, because showProps goes straight on to refresh,
    // which fills them.
    setProps(props);
}

ExportCard::~ExportCard() = default;

QString ExportCard::fileNameOf(const QString& path)
{
    // Both separators count on any platform, as the path is just text here. "C:\out\a.pdf" gives
    // "a.pdf"; with no separator both searches return -1 and the whole text is kept; a path ending
    // in a separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

bool ExportCard::isNetworkPath(const QString& path)
{
    // Two leading separators in any mix mark a network share, since Windows takes either slash in
    // a path.
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")) ||
        path.startsWith(QLatin1String("\\/")) || path.startsWith(QLatin1String("/\\")))
        return true;
    // "smb://host/…", "file://host/…", "https://…": not a path of this machine.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // The pattern asks for at least two characters before the colon, so "https:" matches while the
    // drive letter in "C:\out" does not.
    return scheme.match(path).hasMatch();
}

bool ExportCard::isLocalAbsolutePath(const QString& path)
{
    // The network test comes before the platform checks because "//host/share" would pass the
    // leading slash test below. A null character is refused since system calls that take C strings
    // would end the path there.
    if (path.isEmpty() || isNetworkPath(path) || path.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    // The separator after the colon is required: "C:a.pdf" is relative to the current folder of
    // that drive, not absolute.
    return drive.match(path).hasMatch();
#else
    return path.startsWith(QLatin1Char('/'));
#endif
}

// Looks the service up at each call instead of keeping it, and falls back to the local one when
// there is no container or the provider gives null.
std::shared_ptr<ExportFiles> ExportCard::files() const
{
    if (ProviderContainer* c = container())
        if (auto f = c->read(exportFilesProvider))
            return f;
    return localExportFiles();
}

void ExportCard::showProps(const Json& props, const Json*)
{
    path_ = propText(propAt(props, "path")).value_or(QString());
    pages_ = propIntOrNull(propAt(props, "pages"));
    refresh();
}

void ExportCard::showEvent(QShowEvent* event)
{
    // The file may have been moved or deleted since the card was made.
    refresh();
    ComponentCard::showEvent(event);
}

void ExportCard::refresh()
{
    const AppLocalizations& l10n = context().texts();
    // Only a path of this machine is looked at: a network path could make
    // the system reach out to another host (and hang) just to answer.
    size_ = isLocalAbsolutePath(path_) ? files()->sizeOf(path_) : std::nullopt;
    name_->setText(fileNameOf(path_));
    QStringList facts;
    if (pages_)
        facts << l10n.exportPages(*pages_);
    // Rounded to the nearest whole unit of 1024 bytes: 1536 bytes give 2, and a file under 512
    // bytes shows as 0.
    if (size_)
        facts << l10n.exportSizeKb(std::llround(double(*size_) / 1024.0));
    if (!path_.isEmpty())
        facts << path_;
    facts_->setText(facts.join(QStringLiteral(" · ")));
    // The facts are limited to one line and may be elided, so the tooltip carries the full path.
    setPlainToolTip(facts_, path_);

    // A size means that the path passed the local check and the file answered just now. The
    // extension is tested at the very end of the path and ignores case: "a.PDF" passes,
    // "a.pdf.exe" does not.
    const bool usable = size_.has_value() && path_.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    // The handlers get their own copy, so they act on the very path that was checked here even if
    // path_ changes later.
    const QString path = path_;
    std::function<void()> open;
    std::function<void()> reveal;
    if (usable) {
        open = [this, path] { files()->open(path); };
        reveal = [this, path] { files()->reveal(path); };
    }
    // For an unusable file both functions are empty; the buttons keep their place in the row but
    // are given nothing to run.
    open_->setProps({.label = l10n.exportOpen(), .icon = icons::externalLink, .onPressed = open});
    reveal_->setProps({.label = l10n.exportShowInFolder(), .icon = icons::folderOpen, .onPressed = reveal});
}

} // namespace quillory

#include "ui/common/web_link.h"

#include "core/platform/debug_output.h"
#include "l10n/app_localizations.h"
#include "ui/common/app_messenger.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include <cctype>

namespace quillory {

namespace {

// A label the URL standard reads as a number: decimal digits, or 0x/0X and
// hex digits (octal is a form of the decimal one).
bool isNumericLabel(QStringView label)
{
    if (label.isEmpty())
        return false;
    if (label.size() >= 2 && label[0] == u'0' && (label[1] == u'x' || label[1] == u'X')) {
        for (QChar c : label.mid(2))
            if (!isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
                return false;
        return true;
    }
    for (QChar c : label)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

class PlatformLauncher final : public WebLinkLauncher {
public:
    Task<bool> open(QUrl address) override { co_return QDesktopServices::openUrl(address); }
};

WebLinkLauncher*& installedLauncher()
{
    static WebLinkLauncher* launcher = nullptr;
    return launcher;
}

} // namespace

std::optional<QUrl> publicWebUri(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    if (!url.userInfo().isEmpty())
        return std::nullopt;
    if (url.authority().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    if (!host.contains(u'.'))
        return std::nullopt;
    if (host.contains(u':'))
        return std::nullopt;
    static const QRegularExpression dottedDigits(QStringLiteral("^[\\d.]+$"));
    if (dottedDigits.match(host).hasMatch())
        return std::nullopt;
    // The browser reads a host whose last label is a number as an IPv4
    // address in one of its old forms ("0x7f.0.0.1", "127.1"): not public.
    if (isNumericLabel(QStringView(host).mid(host.lastIndexOf(u'.') + 1)))
        return std::nullopt;
    for (const char* suffix : {".localhost", ".local", ".internal", ".test"})
        if (host.endsWith(QLatin1String(suffix)))
            return std::nullopt;
    return url;
}

WebLinkLauncher& WebLinkLauncher::current()
{
    static PlatformLauncher platform;
    WebLinkLauncher* installed = installedLauncher();
    return installed ? *installed : platform;
}

void WebLinkLauncher::install(WebLinkLauncher* launcher)
{
    installedLauncher() = launcher;
}

Task<> openWebLink(QPointer<QWidget> element, QUrl address)
{
    bool opened = false;
    try {
        opened = co_await WebLinkLauncher::current().open(address);
    } catch (...) {
        debugLine(QStringLiteral("could not open a link: ") + errorText(std::current_exception()));
    }
    if (opened || !element)
        co_return;
    // Only where a notice area lies over the element.
    AppMessenger* messenger = messengerKey().current();
    QWidget* area = messenger ? messenger->parentWidget() : nullptr;
    if (!area || !(area == element || area->isAncestorOf(element)))
        co_return;
    toast(currentL10n().openLinkFailed());
}

} // namespace quillory

#pragma once

// Which web addresses the application opens in the user's browser, and the
// opening itself.
//
//   if (std::optional<QUrl> url = publicWebUri(href))
//       spawn(openWebLink(this, *url), sink);     // else: show the text, not a link

#include "core/async/async.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace quillory {

// The address when the text is a public web address: it parses, its scheme
// is http or https, it has no user information and a host that (lower-cased,
// one trailing dot removed) has a dot, is no IPv6 or IPv4 literal (nor a
// name the browser would read as one, such as "0x7f.1") and does not end
// with ".localhost", ".local", ".internal" or ".test". Otherwise none.
std::optional<QUrl> publicWebUri(const QString& text);

// Hands addresses to the platform (the default browser). Tests install their own.
class WebLinkLauncher {
public:
    virtual ~WebLinkLauncher() = default;
    // True when something was opened; may throw.
    virtual Task<bool> open(QUrl address) = 0;

    // The launcher in force; never null.
    static WebLinkLauncher& current();
    // Installs a launcher (not owned); null goes back to the platform's.
    static void install(WebLinkLauncher* launcher);
};

// Opens the address outside the application. When that fails and the
// element is still there and a notice area exists, a short notice says so;
// the caller is told nothing either way.
Task<> openWebLink(QPointer<QWidget> element, QUrl address);

} // namespace quillory

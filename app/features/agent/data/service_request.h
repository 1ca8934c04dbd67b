#pragma once

#include "features/access/access_texts.h"
#include "features/agent/data/http_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

namespace quillory {

class DesktopCredentials;

// The service address with an absolute path: scheme, host and port come from
// the base address; its own path, query and fragment are replaced.
QUrl serviceEndpoint(const QUrl& base, const QString& path, const QUrlQuery& query = {});

// The identifying headers of the computer, then the bearer key and the
// protocol version.
void authorizeServiceRequest(HttpRequest& request, const QString& key, const DesktopCredentials& credentials);

// The text for a request that got no reply (connection, TLS, time-out...).
QString connectionProblem(const AccessTexts& texts, const std::exception& error, const QUrl& base);

// The text for a reply that is not a success. The body is the reply's text;
// a body of valid JSON that is not an object throws JsonError.
QString serverDetail(const AccessTexts& texts, const QString& body, int status);

// Strict UTF-8 decoding of a whole reply body; throws HttpError(other).
QString decodeUtf8Body(const QByteArray& body);

} // namespace quillory

#include "core/theme/font_probe_filter.h"

#include <QLatin1StringView>

#include <atomic>
#include <cstring>

namespace quillory {

namespace {

// The handler the filter passes on to; messages may come from any thread.
std::atomic<QtMessageHandler> passOn{nullptr};

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (FontProbeFilter::isProbeNotice(type, context.category, message))
        return;
    if (const QtMessageHandler handler = passOn.load())
        handler(type, context, message);
}

} // namespace

FontProbeFilter::FontProbeFilter()
{
    // Qt answers its default handler when none was installed.
    previous_ = qInstallMessageHandler(filtered);
    passOn.store(previous_);
}

FontProbeFilter::~FontProbeFilter()
{
    qInstallMessageHandler(previous_);
}

bool FontProbeFilter::isProbeNotice(QtMsgType type, const char* category, const QString& message)
{
    // Qt's own text: "  OpenType support missing for \"<family>\", script <n>".
    static const QLatin1StringView kProbe("OpenType support missing for \"");
    static const QLatin1StringView kScript("\", script ");
    if (type != QtWarningMsg || (category && std::strcmp(category, "default") != 0))
        return false;
    const QString text = message.trimmed();
    if (!text.startsWith(kProbe))
        return false;
    const qsizetype close = text.lastIndexOf(kScript);
    if (close < kProbe.size())
        return false;
    bool number = false;
    text.mid(close + kScript.size()).toInt(&number);
    return number;
}

} // namespace quillory

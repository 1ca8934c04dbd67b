#pragma once

#include <QString>
#include <QtGlobal>

namespace quillory {

// When no installed font can shape a script that needs shaping tables
// (Syriac, Thaana, the scripts of India, Sinhala, Khmer, N'Ko), Qt tries
// every family it knows as the face of that script and prints a line for
// each it turns down: a paste of such text prints hundreds. Nothing is wrong
// (the text is drawn with what the fonts have) and nothing can be done about
// it here, so the program drops these lines while a filter lives; every
// other message goes on to the handler that was in place before it.
// One filter at a time.
class FontProbeFilter {
public:
    FontProbeFilter();
    ~FontProbeFilter();
    FontProbeFilter(const FontProbeFilter&) = delete;
    FontProbeFilter& operator=(const FontProbeFilter&) = delete;

    // Whether a message is Qt's line about a family turned down for a script.
    static bool isProbeNotice(QtMsgType type, const char* category, const QString& message);

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace quillory

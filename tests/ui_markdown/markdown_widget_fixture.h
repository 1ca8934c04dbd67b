#pragma once

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_text.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/web_link.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillory::testing {

// The application's fonts and a theme, so that sizes and colours are the
// application's own.
inline void useMarkdownTheme(Brightness brightness)
{
    static const bool fonts = [] {
        const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets");
        return loadInterFonts(assets) && loadIconFont(assets);
    }();
    EXPECT_TRUE(fonts);
    ThemeController::instance().apply(AppTheme::build(brightness));
}

// A link launcher that records the addresses it was asked to open.
class RecordingLauncher : public WebLinkLauncher {
public:
    RecordingLauncher() { WebLinkLauncher::install(this); }
    ~RecordingLauncher() override { WebLinkLauncher::install(nullptr); }
    Task<bool> open(QUrl address) override
    {
        opened.push_back(address);
        co_return true;
    }
    std::vector<QUrl> opened;
};

// An agent message shown in a window of the transcript's width, inside a
// citation scope that records the sources it is asked to open.
class MarkdownWindow {
public:
    explicit MarkdownWindow(int width = 720, bool withScope = true)
    {
        window_.setFixedWidth(width);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        markdown = new AgentMarkdown;
        if (withScope) {
            scope = new SourceCitationScope(markdown, [this](const SourceReference& r) { opened.push_back(r); });
            layout->addWidget(scope);
        } else {
            layout->addWidget(markdown);
        }
        layout->addStretch(1);
        window_.resize(width, 3000);
        window_.show();
    }

    // Shows the text at once (a streaming text is flushed as its frame would).
    void show(const QString& text, bool streaming = false)
    {
        markdown->setMarkdown(text, streaming);
        markdown->flush();
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // The text widgets in the window's order, and their visible texts.
    std::vector<MarkdownText*> texts() const
    {
        QList<MarkdownText*> all = markdown->findChildren<MarkdownText*>();
        std::vector<MarkdownText*> out(all.begin(), all.end());
        std::stable_sort(out.begin(), out.end(), [this](MarkdownText* a, MarkdownText* b) {
            const QPoint pa = a->mapTo(&window_, QPoint(0, 0));
            const QPoint pb = b->mapTo(&window_, QPoint(0, 0));
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return out;
    }
    QStringList visibleTexts() const
    {
        QStringList out;
        for (MarkdownText* t : texts())
            out << t->visibleText();
        return out;
    }

    QWidget window_;
    AgentMarkdown* markdown = nullptr;
    SourceCitationScope* scope = nullptr;
    std::vector<SourceReference> opened;
};

} // namespace quillory::testing

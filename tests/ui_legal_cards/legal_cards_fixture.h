#pragma once

// Legal cards built through the registry in a window with a notice area, a
// launcher that records the addresses it is asked to open, and a citation
// scope that records the sources it is asked to show.

#include "core/async/async.h"
#include "core/json/json.h"
#include "features/agent/domain/source_reference.h"
#include "support/show_window.h"
#include "ui/chat/components/chrome/card_expansion.h"
#include "ui/chat/components/chrome/component_card.h"
#include "ui/chat/components/component_registry.h"
#include "ui/common/app_messenger.h"
#include "ui/common/global_key.h"
#include "ui/common/source_citation_scope.h"
#include "ui/common/web_link.h"
#include "ui_common/ui_common_fixture.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace quillory::testing {

class RecordingLauncher : public WebLinkLauncher {
public:
    QList<QUrl> asked;
    Task<bool> open(QUrl address) override
    {
        asked << address;
        co_return true;
    }
};

class LegalCardsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        WebLinkLauncher::install(&launcher);
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        messenger = new AppMessenger(window.get());
        messengerKey().attach(messenger);
        scope = new SourceCitationScope(nullptr, [this](const SourceReference& r) { opened << r; }, window.get());
        scope->setGeometry(0, 0, 900, 700);
    }

    void TearDown() override
    {
        messengerKey().attach(nullptr);
        window.reset();
        WebLinkLauncher::install(nullptr);
        UiTest::TearDown();
    }

    // The card of the type, shown in the scope at the width with every
    // expandable part opened when asked.
    ComponentCard* card(const char* type, const Json& props, std::shared_ptr<const AppLocalizations> l10n = english(),
                        int width = 760, bool expand = true)
    {
        ComponentCard* built = buildComponent(CardContext{.l10n = std::move(l10n)}, QString::fromLatin1(type), props);
        EXPECT_NE(built, nullptr);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(built);
        column->addStretch(1);
        scope->setChild(holder);
        scope->setGeometry(0, 0, width, 4000);
        EXPECT_TRUE(showWindow(window.get()));
        if (expand)
            for (CardExpansion* section : built->findChildren<CardExpansion*>())
                section->setExpanded(true, false);
        settle();
        return built;
    }

    // Layouts pass their requests up one level per round of events.
    static void settle()
    {
        for (int round = 0; round < 8; ++round) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    }

    RecordingLauncher launcher;
    QList<SourceReference> opened;
    std::unique_ptr<QWidget> window;
    AppMessenger* messenger = nullptr;
    SourceCitationScope* scope = nullptr;
};

// The "text" property of the visible descendants with the object name, in
// creation order.
inline QStringList textsOf(const QWidget* root, const QString& objectName)
{
    QStringList out;
    for (const QWidget* w : root->findChildren<QWidget*>(objectName))
        if (w->isVisibleTo(root))
            out << w->property("text").toString();
    return out;
}

inline QString textOf(const QWidget* root, const QString& objectName)
{
    return textsOf(root, objectName).join(QStringLiteral("|"));
}

inline Json parsed(const char* text)
{
    return json::parse(text);
}

} // namespace quillory::testing

// The application's entry, called once by the engine (engine/app_host.h).
// Until the screens are built it shows a plain placeholder view, so that the
// program starts, shows its window and exits cleanly.

#include "engine/app_host.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QUILLORY_APP_ENTRY int quillory_app_main(quillory::engine::AppHost* host, int /*argc*/, const char* const* /*argv*/)
{
    // The command-line arguments are not used.
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("QuilloryPlaceholder"));
    auto* layout = new QVBoxLayout(root);
    auto* label = new QLabel(QStringLiteral("Quillory"), root);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    host->setRootView(root);
    return 0;
}

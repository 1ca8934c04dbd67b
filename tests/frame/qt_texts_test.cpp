#include "app.h"

#include "core/state/state.h"
#include "features/document/export/pdf_export.h"
#include "l10n/qt_translations.h"
#include "support/await_task.h"
#include "support/qt_print.h"
#include "ui/chat/markdown/card_fence.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// The save dialog an export opened, once it shows.
QFileDialog* openSaveDialog()
{
    QFileDialog* found = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    });
    return found;
}

QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

// What the dialog says in its own words: title, the accept and reject
// buttons, the "Look in" and "File name" labels.
QStringList ownTexts(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    auto* fileName = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    if (!buttons || !lookIn || !fileName)
        return {QStringLiteral("the Qt file dialog's own widgets are missing")};
    QStringList texts{dialog->windowTitle()};
    for (QAbstractButton* b : buttons->buttons())
        texts << withoutMnemonic(b->text());
    texts << withoutMnemonic(lookIn->text()) << withoutMnemonic(fileName->text());
    return texts;
}

// Answers the open dialog with the path, as a user typing it and pressing Save.
void choose(QFileDialog* dialog, const QString& path)
{
    dialog->selectFile(path);
    // The dialog's own accept, as its Save button calls it.
    static_cast<QDialog*>(dialog)->accept();
}

class QtTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useQtTranslations(QStringLiteral("en"));
        ASSERT_TRUE(elsewhere.isValid());
        workingFolder = QDir::currentPath();
        // The working folder is not where a user keeps documents.
        QDir::setCurrent(elsewhere.path());
        documents = QDir::home().filePath(QStringLiteral("Documents"));
        ASSERT_TRUE(QDir().mkpath(documents));
    }
    void TearDown() override
    {
        QDir::setCurrent(workingFolder);
        useQtTranslations(QStringLiteral("en"));
        QDir(documents).removeRecursively();
    }

    QTemporaryDir elsewhere;
    QString workingFolder;
    QString documents;
};

TEST_F(QtTextsTest, TheItalianProgramsSaveDialogSpeaksItalianAndFollowsTheLanguage)
{
    // The program itself puts Qt's Italian texts in place.
    ProviderContainer container;
    {
        QuilloryApp app(container, new QWidget, {});
        EXPECT_EQ(installedQtTranslation(), "it");
    }
    // The root installed the card kit for agent texts; the other tests go without.
    setCardFenceBuilder({});

    SystemSaveFileDialog saveDialog;
    auto asked = saveDialog.askSavePath(QStringLiteral("Parere.pdf"));
    QFileDialog* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    const QStringList italian{"Salva come", "Salva", "Annulla", "Cerca in:", "Nome del file:"};
    EXPECT_EQ(ownTexts(dialog), italian);

    // A change of language reaches the dialog that is open, and back.
    ASSERT_TRUE(useQtTranslations(QStringLiteral("en")));
    EXPECT_EQ(installedQtTranslation(), "");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ownTexts(dialog), (QStringList{"Save As", "Save", "Cancel", "Look in:", "File name:"}));
    ASSERT_TRUE(useQtTranslations(QStringLiteral("it")));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ownTexts(dialog), italian);

    dialog->reject();
    EXPECT_EQ(awaitTask(std::move(asked)), std::nullopt);
}

TEST_F(QtTextsTest, TheSaveDialogOpensInTheDocumentsFolderThenWhereTheLastExportWent)
{
    // One dialog object for the whole program: it remembers the folder.
    ProviderContainer container;
    const std::shared_ptr<SaveFileDialog> shared = container.read(saveFileDialogProvider);
    EXPECT_EQ(container.read(saveFileDialogProvider), shared);
    auto* saveDialog = dynamic_cast<SystemSaveFileDialog*>(shared.get());
    ASSERT_NE(saveDialog, nullptr);

    auto asked = saveDialog->askSavePath(QStringLiteral("Parere.pdf"));
    QFileDialog* dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(), "Parere.pdf");
    QTemporaryDir chosen;
    const QString target = QDir(chosen.path()).filePath(QStringLiteral("Memoria.pdf"));
    choose(dialog, target);
    EXPECT_EQ(awaitTask(std::move(asked)), std::optional<QString>(target));

    struct Step {
        const char* what;
        std::function<void()> before;
        std::function<QString()> folder;
    };
    const Step steps[] = {
        {"the next export opens where the last one went", [] {}, [&] { return chosen.path(); }},
        {"a cancelled dialog keeps that folder", [] {}, [&] { return chosen.path(); }},
        {"a folder gone since: the documents again", [&] { QDir(chosen.path()).removeRecursively(); },
         [&] { return documents; }},
        {"no documents folder: the home folder", [&] { QDir(documents).removeRecursively(); },
         [] { return QDir::homePath(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        auto again = saveDialog->askSavePath(QStringLiteral("Parere.pdf"));
        QFileDialog* next = openSaveDialog();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(QDir(next->directory()).canonicalPath(), QDir(step.folder()).canonicalPath());
        EXPECT_NE(QDir(next->directory()).canonicalPath(), QDir(elsewhere.path()).canonicalPath());
        next->reject();
        EXPECT_EQ(awaitTask(std::move(again)), std::nullopt);
    }
}

} // namespace
} // namespace quillory

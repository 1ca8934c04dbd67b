/*
 * Turns fixture files on disk into framed widgets ready to be pictured, and sets up the
 * surroundings for that. fixtureFiles expands the given paths, readFixtures parses one file into
 * named specs, and frameFor builds a spec's part through the GalleryContext and returns the frame
 * that owns it. settle lets layouts and posted work run once a frame is shown. useTemporaryHome
 * changes the environment of the whole process, so it has to run before anything that reads those
 * variables.
 */
#include "gallery_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillory::gallery {

namespace {

// The backdrop every picture is painted on; its one child is the part.
class GalleryFrame : public QWidget {
public:
    explicit GalleryFrame(QString role) : role_(std::move(role)) { setObjectName(QStringLiteral("GalleryFrame")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& theme = ThemeController::instance().current();
        // Surface is the fallback: a backdrop name other than canvas or panel is painted in it
        // without an error.
        QColor fill = theme.colors.surface;
        if (role_ == u"canvas")
            fill = theme.tokens.canvas;
        else if (role_ == u"panel")
            fill = theme.tokens.panel;
        QPainter(this).fillRect(rect(), fill);
    }

private:
    QString role_;
};

} // namespace

std::vector<Fixture> readFixtures(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString());
    const Json doc = Json::parse(f.readAll().toStdString());
    std::vector<Fixture> out;
    // The complete base name drops just the last suffix, so card.wide.json gives card.wide.
    const QString base = QFileInfo(file).completeBaseName();
    if (doc.is_object()) {
        out.push_back({str(doc, "name", base), file, doc});
    } else if (doc.is_array()) {
        for (const Json& item : doc) {
            if (!item.is_object() || !item.contains("name"))
                throw std::runtime_error(file.toStdString() + ": every fixture of a list needs a \"name\"");
            out.push_back({str(item, "name"), file, item});
        }
    } else {
        throw std::runtime_error(file.toStdString() + " holds neither a fixture nor a list of fixtures");
    }
    return out;
}

QStringList fixtureFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(path, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            // The iterator promises no order. Sorting inside each folder keeps runs alike while
            // the order of the given paths stays as it was.
            found.sort();
            files << found;
        } else {
            files << path;
        }
    }
    return files;
}

std::unique_ptr<QWidget> frameFor(const Fixture& fixture, GalleryContext& context)
{
    auto frame = std::make_unique<GalleryFrame>(str(fixture.spec, "backdrop", QStringLiteral("surface")));
    auto* layout = new QVBoxLayout(frame.get());
    const int padding = integer(fixture.spec, "padding", 16);
    layout->setContentsMargins(padding, padding, padding, padding);
    QWidget* widget = context.build(fixture.spec);
    // The layout belongs to the frame, so adding the part makes it the frame's child and it is
    // deleted with the frame.
    layout->addWidget(widget);
    // The key is tested first because a const Json must not be indexed with a key it lacks. The
    // null value then fails the array test and leads to the natural size.
    const Json& size = fixture.spec.contains("size") ? fixture.spec["size"] : Json();
    if (size.is_array() && size.size() == 2 && size[0].is_number() && size[1].is_number())
        frame->setFixedSize(size[0].get<int>(), size[1].get<int>());
    else {
        // Its natural size (adjustSize would cap it at 2/3 of the screen).
        const QSize hint = frame->sizeHint();
        // Wrapped text needs its height worked out from the width it gets, which the plain hint
        // may not reflect.
        frame->resize(hint.width(), frame->hasHeightForWidth() ? frame->heightForWidth(hint.width()) : hint.height());
    }
    return frame;
}

QWidget* partOf(QWidget* frame)
{
    QLayout* layout = frame->layout();
    return layout && layout->count() ? layout->itemAt(0)->widget() : nullptr;
}

void settle()
{
    // One round is not enough, since handling an event can post others, as a layout change does.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A home, data and runtime folder of the program's own: nothing of the
// user's is read or written.
void useTemporaryHome(const QString& root)
{
    QDir dir(root);
    for (const char* sub : {"home", "data", "config", "cache", "state", "runtime", "appdata"})
        dir.mkpath(QString::fromLatin1(sub));
    // A runtime folder is expected to be open to its owner alone, and Qt checks this.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    auto set = [&](const char* name, const char* sub) { qputenv(name, dir.filePath(QString::fromLatin1(sub)).toLocal8Bit()); };
    set("HOME", "home");
    set("USERPROFILE", "home");
    set("APPDATA", "appdata");
    set("XDG_DATA_HOME", "data");
    set("XDG_CONFIG_HOME", "config");
    set("XDG_CACHE_HOME", "cache");
    set("XDG_STATE_HOME", "state");
    set("XDG_RUNTIME_DIR", "runtime");
    qunsetenv("QUILLORY_URL");
}

} // namespace quillory::gallery

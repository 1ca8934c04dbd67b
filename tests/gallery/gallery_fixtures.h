#pragma once

// Reading fixtures and putting one in the frame it is pictured in, for the
// gallery program and for the walk that shows every screen again.

#include "gallery.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace quillory::gallery {

struct Fixture {
    QString name;
    QString file;
    Json spec;
};

// The fixtures of one file: an object is one fixture named after the file,
// a list holds fixtures with their own names.
std::vector<Fixture> readFixtures(const QString& file);
// The fixture files of files and folders (folders searched in name order).
QStringList fixtureFiles(const QStringList& paths);

// The backdrop a picture is painted on, holding the fixture's part at the
// fixture's size (or its natural size) inside the fixture's padding. The
// part is built at once; the frame is not shown yet.
std::unique_ptr<QWidget> frameFor(const Fixture& fixture, GalleryContext& context);
// The part a frame holds.
QWidget* partOf(QWidget* frame);

// Runs the posted events and the event loop a few times.
void settle();

// A home, data and runtime folder under root for the whole program: nothing
// of the user's is read or written.
void useTemporaryHome(const QString& root);

} // namespace quillory::gallery

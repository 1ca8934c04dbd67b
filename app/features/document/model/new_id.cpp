/*
 * Makes ids from Qt's random UUIDs, written without the surrounding braces.
 */
#include "features/document/model/new_id.h"

#include <QUuid>

namespace quillory {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace quillory

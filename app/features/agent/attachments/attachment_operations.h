#pragma once

#include "core/state/identity.h"
#include "features/agent/attachments/attachable_file.h"
#include "features/agent/attachments/attachment_picker.h"
#include "features/agent/attachments/case_file_uploads.h"

#include <QList>
#include <QString>

#include <memory>

namespace quillory {

class AgentClient;
class AppLocalizations;

// The thread id of the new-chat view before its thread exists: attachments
// added there are kept but not uploaded until the chat starts.
inline const QString kDraftThreadId = QStringLiteral("_draft");

// What the attachment operations need of the agent controller: a thread's
// attachments on its session state, its upload queue and log, the current
// service client and string set.
class AttachmentHost {
public:
    virtual ~AttachmentHost() = default;

    virtual QList<AgentAttachment> attachments(const QString& threadId) const = 0;
    virtual void setAttachments(const QString& threadId, QList<AgentAttachment> attachments) = 0;
    virtual CaseFileUploads& uploads(const QString& threadId) = 0;
    virtual std::shared_ptr<AgentClient> client() = 0;
    virtual Ptr<AppLocalizations> l10n() const = 0;
    // kind: a session log kind ("attachment", "error").
    virtual void log(const QString& threadId, const QString& kind, const QString& message) = 0;
};

// The operations a thread's attachments go through. They hold the host only
// weakly once they return: an upload that ends after the host is gone
// reports nothing.
namespace attachments {

// The picker's files, added to the thread (none when cancelled).
LeftOut pick(const std::shared_ptr<AttachmentHost>& host, AttachmentPicker& picker, const QString& threadId);
// Checks the files against the count, size and budget limits, appends the
// new attachments to the thread and, unless it is the draft, uploads each.
LeftOut addFiles(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const QList<AttachableFile>& files);
// Takes the attachment off the thread at once, cancels its upload and, when
// this process added it to the case file as a new file, deletes it there.
void remove(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const AgentAttachment& attachment);
// Starts the attachment's upload through the thread's queue (also used when
// a new chat takes the draft's attachments).
void upload(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const AgentAttachment& attachment);

} // namespace attachments

} // namespace quillory

/*
 * Carries out what the user does to a thread's attachments, with the host's list as the shared
 * state. Adding checks the files, stores the new entries and then hands them to the thread's
 * upload queue, whose callbacks write progress back into that list. Removing cancels the upload,
 * deletes the remote copy where that is due and takes the entry off the list. Entries are matched
 * with sameSelection(), because an upload replaces them with updated copies.
 */
#include "features/agent/attachments/attachment_operations.h"

#include "core/platform/debug_output.h"
#include "features/agent/data/agent_client.h"
#include "l10n/app_localizations.h"

namespace quillory::attachments {

namespace {

const QString kAttachmentLog = QStringLiteral("attachment");
const QString kErrorLog = QStringLiteral("error");

// Parameters are taken by value because the coroutine outlives the call that spawned it. A failure
// goes to the thread's log, or to the debug output once the host is gone.
Task<> deleteFromCaseFile(std::weak_ptr<AttachmentHost> weakHost, std::shared_ptr<AgentClient> client,
    QString threadId, QString serverName, QString name)
{
    try {
        co_await client->deleteAttachment(threadId, serverName);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (const auto host = weakHost.lock())
            host->log(threadId, kErrorLog, host->l10n()->attachmentRemoveFailed(name, text));
        else
            debugLine(QStringLiteral("case file: could not delete ") + serverName + QStringLiteral(": ") + text);
    }
}

} // namespace

LeftOut pick(const std::shared_ptr<AttachmentHost>& host, AttachmentPicker& picker, const QString& threadId)
{
    return addFiles(host, threadId, picker.pickAttachable(host->l10n()->attachmentPickerLabel()));
}

LeftOut addFiles(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const QList<AttachableFile>& files)
{
    const QList<AgentAttachment> current = host->attachments(threadId);
    qint64 held = 0;
    for (const AgentAttachment& attachment : current)
        held += attachment.bytes().size();
    // With 298 attachments present there is room for 2 more. If 46800640 bytes are already held in
    // memory, 100000000 of the 146800640 remain.
    AttachableRead read = readAttachable(files, kMaxAttachmentsPerThread - int(current.size()), kAttachmentBudgetBytes - held);
    if (!read.attachments.isEmpty()) {
        // Stored before the uploads start, since an upload's change callback only updates entries
        // it finds in the list.
        host->setAttachments(threadId, current + read.attachments);
        if (threadId != kDraftThreadId) {
            for (const AgentAttachment& attachment : read.attachments)
                upload(host, threadId, attachment);
        }
    }
    return read.leftOut;
}

void remove(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const AgentAttachment& attachment)
{
    host->uploads(threadId).cancel(attachment);
    QList<AgentAttachment> current = host->attachments(threadId);
    // The caller's copy may be older than the list's, which carries the current status and server
    // name.
    AgentAttachment found = attachment;
    for (const AgentAttachment& candidate : current) {
        if (candidate.sameSelection(attachment)) {
            found = candidate;
            break;
        }
    }
    // Only a file this process added anew leaves the case file; one that was
    // there before stays.
    if (found.status() == AttachmentStatus::ready && found.serverName() &&
        host->uploads(threadId).release(*found.serverName())) {
        spawn(deleteFromCaseFile(host, host->client(), threadId, *found.serverName(), found.name()), {});
    }
    current.removeIf([&attachment](const AgentAttachment& a) { return a.sameSelection(attachment); });
    host->setAttachments(threadId, std::move(current));
}

void upload(const std::shared_ptr<AttachmentHost>& host, const QString& threadId, const AgentAttachment& attachment)
{
    const std::weak_ptr<AttachmentHost> weak = host;
    auto log = [weak, threadId](const QString& text) {
        if (const auto h = weak.lock())
            h->log(threadId, kAttachmentLog, text);
    };
    auto change = [weak, threadId](const AgentAttachment& next) {
        const auto h = weak.lock();
        if (!h)
            return;
        // The list is read afresh for each change, as entries may have come or gone since the
        // upload began. If this one was removed, nothing matches and it is not put back.
        QList<AgentAttachment> current = h->attachments(threadId);
        bool replaced = false;
        for (AgentAttachment& a : current) {
            if (a.sameSelection(next)) {
                a = next;
                replaced = true;
            }
        }
        if (replaced)
            h->setAttachments(threadId, std::move(current));
    };
    host->uploads(threadId).upload(host->client(), threadId, attachment, host->l10n(), std::move(log), std::move(change));
}

} // namespace quillory::attachments

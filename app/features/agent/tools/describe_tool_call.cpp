#include "features/agent/tools/describe_tool_call.h"

#include <string>
#include <unordered_map>

namespace quillory {

namespace {

struct CallText {
    const AppLocalizations& l10n;
    const Json& arguments;

    const Json* argument(const char* key) const
    {
        if (!arguments.is_object())
            return nullptr;
        auto it = arguments.find(key);
        return it == arguments.end() || it->is_null() ? nullptr : &*it;
    }
    // " · pagina 3" when "page" is a number, written as the agent wrote it.
    QString page() const
    {
        const Json* value = argument("page");
        return value && value->is_number() ? l10n.toolTitlePageSuffix(json::scalarText(*value)) : QString();
    }
    QString block() const
    {
        const Json* value = argument("block");
        return value ? json::scalarText(*value) : QString();
    }
};

using TitleFn = QString (*)(const CallText&);

const std::unordered_map<std::string, TitleFn>& titles()
{
    static const std::unordered_map<std::string, TitleFn> table = {
        {"whatsapp_status", [](const CallText& c) { return c.l10n.toolTitleWhatsappStatus(); }},
        {"whatsapp_find_contact", [](const CallText& c) { return c.l10n.toolTitleWhatsappFindContact(); }},
        {"whatsapp_send_message", [](const CallText& c) { return c.l10n.toolTitleWhatsappSendMessage(); }},
        {"create_document",
         [](const CallText& c) {
             const Json* title = c.argument("title");
             return c.l10n.toolTitleCreateDocument(title ? json::scalarText(*title) : c.l10n.toolUntitledDocument());
         }},
        {"read_document", [](const CallText& c) { return c.l10n.toolTitleReadDocument(); }},
        {"add_page", [](const CallText& c) { return c.l10n.toolTitleAddPage(); }},
        {"delete_page", [](const CallText& c) { return c.l10n.toolTitleDeletePage() + c.page(); }},
        {"update_page", [](const CallText& c) { return c.l10n.toolTitleUpdatePage() + c.page(); }},
        {"replace_text",
         [](const CallText& c) {
             // An absent search text reads as its JSON text form, like any value.
             const Json* find = c.argument("find");
             return c.l10n.toolTitleReplaceText(find ? json::scalarText(*find) : QStringLiteral("null"));
         }},
        {"insert_block", [](const CallText& c) { return c.l10n.toolTitleInsertBlock() + c.page(); }},
        {"update_block", [](const CallText& c) { return c.l10n.toolTitleUpdateBlock(c.block()) + c.page(); }},
        {"remove_block", [](const CallText& c) { return c.l10n.toolTitleRemoveBlock(c.block()) + c.page(); }},
        {"add_table", [](const CallText& c) { return c.l10n.toolTitleAddTable() + c.page(); }},
        {"add_image", [](const CallText& c) { return c.l10n.toolTitleAddImage() + c.page(); }},
        {"change_layout", [](const CallText& c) { return c.l10n.toolTitleChangeLayout() + c.page(); }},
        {"set_theme", [](const CallText& c) { return c.l10n.toolTitleSetTheme(); }},
        {"update_metadata", [](const CallText& c) { return c.l10n.toolTitleUpdateMetadata(); }},
        {"export_pdf", [](const CallText& c) { return c.l10n.toolTitleExportPdf(); }},
    };
    return table;
}

} // namespace

QString describeToolCall(const AppLocalizations& l10n, const QString& name, const Json& arguments)
{
    const auto found = titles().find(json::toStd(name));
    if (found == titles().end())
        return l10n.toolTitleOther();
    return found->second(CallText{l10n, arguments});
}

} // namespace quillory

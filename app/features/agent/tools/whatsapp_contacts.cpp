/*
 * Gathers contact ids from successful search results into a set that only grows, so a later search
 * adds to the earlier ones.
 */
#include "features/agent/tools/whatsapp_contacts.h"

namespace quillory {

void WhatsappContacts::remember(const ToolResult& searchResult)
{
    if (!searchResult.ok || !searchResult.data || !searchResult.data->is_object())
        return;
    auto contacts = searchResult.data->find("contacts");
    if (contacts == searchResult.data->end() || !contacts->is_array())
        return;
    for (const Json& contact : *contacts) {
        if (!contact.is_object())
            continue;
        auto id = contact.find("id");
        // An empty id is skipped, so knows() stays false for an empty string.
        if (id != contact.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
            ids_.insert(json::toQString(id->get<std::string>()));
    }
}

} // namespace quillory
